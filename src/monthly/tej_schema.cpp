/*
 * Checks a rendered TEJ document against the platform's XSD using libxml2. tejSchemaPath looks for
 * the schema beside the installed program first, then in the source data directory. loadedSchema
 * parses that file once per process and keeps the result for every later check; if no file is
 * found or parsing fails, the result stays null for the whole run. tejSchemaProblems parses the
 * bytes without network access, validates them against the kept schema and turns each structured
 * libxml2 error into a French line carrying the document line number.
 */
#include "tej_schema.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <mutex>

namespace vk::monthly {

namespace {

const char* const kSchemaFile = "TEJDeclarationRS_v1.0.xsd";

// Swallows the schema parser's messages, so a schema that fails to parse leaves nothing on stderr
// and just leaves the pointer null.
void ignoreMessage(void*, const char*, ...) {}

// Structured validation callback. Its first argument is the QStringList that tejSchemaProblems
// hands to xmlSchemaSetValidStructuredErrors. Errors without a message are skipped.
void collectProblem(void* problems, xmlErrorPtr error)
{
    if (!error || !error->message)
        return;
    QString text = QString::fromUtf8(error->message).trimmed();
    static_cast<QStringList*>(problems)->append(
        QStringLiteral("Ligne %1 : %2").arg(error->line).arg(text));
}

// Parsed once; the schema is only read afterwards, which libxml2 allows from any thread.
xmlSchemaPtr loadedSchema()
{
    static std::once_flag once;
    static xmlSchemaPtr schema = nullptr;
    // The once flag is spent even when the path is empty or parsing fails. The schema then stays
    // null for the rest of the run, and every check returns an empty list.
    std::call_once(once, [] {
        const QString path = tejSchemaPath();
        if (path.isEmpty())
            return;
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.toLocal8Bit().constData());
        if (!parser)
            return;
        xmlSchemaSetParserErrors(parser, ignoreMessage, ignoreMessage, nullptr);
        schema = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
    });
    return schema;
}

} // namespace

QString tejSchemaPath()
{
    QStringList candidates;
    // The installed location depends on the application directory, so it is only tried when a
    // QCoreApplication exists. The build-time source data directory is always the last candidate.
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath()
                          + QStringLiteral("/../share/veskaro/tej/");
    candidates << QStringLiteral(VK_SOURCE_DATA_DIR "/tej/");
    for (const QString& dir : candidates) {
        const QFileInfo schema(dir + QLatin1String(kSchemaFile));
        // canonicalFilePath resolves the "/../" in the installed candidate into a plain absolute
        // path.
        if (schema.isFile())
            return schema.canonicalFilePath();
    }
    return {};
}

QStringList tejSchemaProblems(const QByteArray& xml)
{
    xmlSchemaPtr schema = loadedSchema();
    if (!schema)
        return {};
    QStringList problems;
    // XML_PARSE_NONET stops libxml2 from fetching external resources over the network. NOERROR and
    // NOWARNING keep parse messages off stderr; a document that cannot be parsed at all is
    // reported as one French line.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "tej.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return {QStringLiteral("Le document XML est mal formé.")};
    xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema);
    // Every error found during validation is appended to problems through collectProblem, with the
    // line libxml2 attributes to it.
    xmlSchemaSetValidStructuredErrors(context, collectProblem, &problems);
    const int result = xmlSchemaValidateDoc(context, doc);
    xmlSchemaFreeValidCtxt(context);
    xmlFreeDoc(doc);
    // xmlSchemaValidateDoc can return nonzero without any message having been collected, for
    // example on an internal error. A generic line is added so such a refusal still shows.
    if (result != 0 && problems.isEmpty())
        problems << QStringLiteral("Refusé par le schéma TEJ.");
    return problems;
}

} // namespace vk::monthly
