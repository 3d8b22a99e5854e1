/*
 * Checks XmlScanner against QXmlStreamReader by turning the same document into a text trace
 * through each one. The trace records each element, the attributes listed in kAttributes and the
 * text of <v> and <t>. For documents that spreadsheet producers write, the two traces must be
 * equal and the scanner must not give up. For malformed or unusual documents the scanner must give
 * up, and the stream reader must reject the malformed ones.
 */
#include "xml_scanner.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using vk::imports::detail::XmlScanner;

namespace {

// Only these attributes go into the trace. "xml:space" is looked up under its prefixed name in
// both readers.
const char* const kAttributes[] = {"r", "t", "s", "xml:space"};

bool holdsText(QStringView name) { return name == u"v" || name == u"t"; }

// The elements, the attributes the sheet reader asks for and the text of <v> and <t> (a
// value holds no elements, a text may), as QXmlStreamReader reads them; error set when it
// refuses the document.
QString streamed(const QByteArray& xml, bool& error)
{
    // readElementText leaves the reader on the end element, so the next readNext moves past it.
    // The </v> and </t> end tags therefore never appear in the trace, and the scanned trace must
    // leave them out too.
    QXmlStreamReader reader(xml);
    QString trace;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            trace += u'<' + reader.name().toString();
            const QXmlStreamAttributes a = reader.attributes();
            for (const char* name : kAttributes)
                if (a.hasAttribute(QLatin1String(name)))
                    trace += QStringLiteral(" %1=%2").arg(name, a.value(QLatin1String(name)));
            trace += u'>';
            if (holdsText(reader.name()))
                trace += u'['
                         + reader.readElementText(
                             reader.name() == u"t" ? QXmlStreamReader::IncludeChildElements
                                                   : QXmlStreamReader::ErrorOnUnexpectedElement)
                         + u']';
        } else if (reader.isEndElement()) {
            trace += QStringLiteral("</%1>").arg(reader.name());
        }
    }
    error = reader.hasError();
    return trace;
}

// The same through XmlScanner; gaveUp set when it left the document to QXmlStreamReader.
QString scanned(const QByteArray& xml, bool& gaveUp)
{
    XmlScanner scanner(xml);
    QString trace, value;
    while (!scanner.atEnd()) {
        scanner.readNext();
        if (scanner.isStartElement()) {
            const QString name = scanner.localName();
            trace += u'<' + name;
            for (const char* attribute : kAttributes)
                if (scanner.attribute(QLatin1String(attribute), value))
                    trace += QStringLiteral(" %1=%2").arg(attribute, value);
            trace += u'>';
            if (holdsText(name)) {
                // value still holds the last attribute read, and appendElementText appends, so it
                // is cleared first.
                value.clear();
                // true for <t>, which mirrors IncludeChildElements on the reader side.
                scanner.appendElementText(value, name == u"t");
                trace += u'[' + value + u']';
            }
        } else if (scanner.isEndElement()) {
            trace += QStringLiteral("</%1>").arg(scanner.localName());
        }
    }
    gaveUp = scanner.gaveUp();
    return trace;
}

} // namespace

TEST(XmlScanner, ReadsWhatProducersWriteAsTheStreamReaderDoes)
{
    // The first case mixes quote styles, spaces around '=' and every predefined entity inside
    // preserved whitespace. The second has a byte order mark, decimal and hex character references
    // (one beyond the basic plane), multi-byte UTF-8, rich text runs with a phonetic run, and a
    // reference inside an attribute. The third has prefixed names, a prefix declared on an inner
    // element and a number with an exponent.
    const QByteArray cases[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"urn:main\" xmlns:r=\"urn:rel\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" s=\"3\" t=\"s\"><v>12</v></c><c r=\"B1\"/>"
        "<c r='C1' t = 'inlineStr'><is><t xml:space=\"preserve\">  a &amp; b &lt;c&gt; "
        "&quot;d&quot; &apos;e&apos;\n\tfin </t></is></c></row></sheetData></worksheet>",
        // References, multi-byte characters and a rich text with a phonetic run.
        "\xEF\xBB\xBF<sst><si><r><t>Soci&#233;t&#xE9; </t></r><r><t>\xC3\xA0 Tunis "
        "\xE2\x82\xAC &#x1F600;</t></r><rPh><t>x</t></rPh></si>"
        "<si><t r=\"A&#49;\"></t></si></sst>",
        // Prefixed producers, declarations on inner elements, formulas.
        "<x:worksheet xmlns:x=\"urn:main\"><x:sheetData><x:row><x:c t=\"str\">"
        "<x:f>SUM(A1:A2)</x:f><x:v>3</x:v></x:c></x:row>"
        "<y:row xmlns:y=\"urn:main\" r=\"4\"><y:c><y:v>-1.5E-3</y:v></y:c></y:row>"
        "</x:sheetData></x:worksheet>\n",
    };
    for (const QByteArray& xml : cases) {
        bool error = false, gaveUp = false;
        const QString expected = streamed(xml, error);
        // The reference trace is only meaningful when the stream reader accepts the document.
        ASSERT_FALSE(error) << xml.toStdString();
        EXPECT_EQ(scanned(xml, gaveUp), expected) << xml.toStdString();
        EXPECT_FALSE(gaveUp) << xml.toStdString();
    }
}

// Whatever it is not sure of goes to the stream reader, which then refuses the malformed
// documents with its own message: the scanner never takes what the reader would refuse.
TEST(XmlScanner, LeavesMalformedOrUnusualDocumentsToTheStreamReader)
{
    // The flag says whether the stream reader must report an error. The false cases are
    // well-formed but unusual: comments, CDATA, DOCTYPE, a non-UTF-8 encoding, CRLF, a tab in an
    // attribute and a non-ASCII element name. The scanner must still hand each of them over.
    const std::pair<QByteArray, bool> cases[] = {  // document, malformed
        {"<a><b></a></b>", true},
        {"<a><v>12", true},
        {"<a><v>12</v>", true},
        {"", true},
        {"<x:a/>", true},
        {"<a><v>&nbsp;</v></a>", true},
        {"<a><c r=\"A1\" r=\"A2\"/></a>", true},
        {"<a xmlns:p=\"urn:p\" xmlns:q=\"urn:p\"><c p:r=\"1\" q:r=\"2\"/></a>", true},
        {"<a><v>&#0;</v></a>", true},
        {"<a><v>&#xD800;</v></a>", true},
        {"<a><v>\xC3\x28</v></a>", true},
        {"<a><v>\x01</v></a>", true},
        {"<a/>junk", true},
        {"<a/><b/>", true},
        {"text<a/>", true},
        {"<a><v>]]></v></a>", true},
        {"<a b=\"<\"/>", true},
        {"<a><c r=\"A1\"t=\"s\"/></a>", true},
        {"<a><c r=\"A1/></a>", true},
        {"<a><v>1</v ></a ><", true},
        {" <?xml version=\"1.0\"?><a/>", true},
        {"<a><1/></a>", true},
        {"<a:b:c xmlns:a=\"urn:a\"/>", true},
        {"<a><!-- note --><v>1</v></a>", false},
        {"<a><v><![CDATA[1]]></v></a>", false},
        {"<!DOCTYPE a><a/>", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><v>\xE9</v></a>", false},
        {"<a><v>1\r\n2</v></a>", false},
        {"<a b=\"x\ty\"/>", false},
        {"<a><v>1<b/></v></a>", true},
        {"<\xC3\xA9l\xC3\xA9ment/>", false},
    };
    // Every case must make the scanner give up. The stream reader runs on each one to confirm the
    // malformed ones really are errors.
    for (const auto& [xml, malformed] : cases) {
        bool error = false, gaveUp = false;
        streamed(xml, error);
        scanned(xml, gaveUp);
        EXPECT_TRUE(gaveUp) << xml.toStdString();
        if (malformed) {
            EXPECT_TRUE(error) << xml.toStdString();
        }
    }
}
