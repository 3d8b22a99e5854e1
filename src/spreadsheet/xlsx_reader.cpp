// .xlsx reader: the zip container through libzip, its XML parts through QXmlStreamReader.
// Elements are matched by local name, so prefixed producers (<x:c>) read the same.
// The two large parts, the cells and the shared strings, are first read by XmlScanner; a
// part it gives up on is read again by QXmlStreamReader, which then decides.

#include "spreadsheet_internal.h"
#include "xml_scanner.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace vk::imports::detail {

namespace {

// Reads .xlsx workbooks. XlsxReader::open opens the zip and follows the package and workbook
// relationships to the workbook, shared-strings and styles parts. It loads the shared strings and
// date styles into members and lists worksheet names and parts in workbook order. read() then
// parses every worksheet, while handOver() parses one chosen worksheet and passes its rows to a
// RowHandOver in batches as they are read. Sheet and shared-string parsing are templates run first
// with XmlScanner and, if it gives up, again with StreamXml; cellValue needs the members open
// fills, so open must come first.
const QString kKind = QStringLiteral("Excel (.xlsx)");
// A part larger than this is not a spreadsheet anyone types (and guards against zip bombs).
constexpr zip_uint64_t kMaxPartSize = 512ull * 1024 * 1024;
// Upper bounds for row numbers and column indexes. parseReference and the row attribute check
// refuse anything beyond them as invalid.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// Rows handed over at once to an import that reads them while the rest is read.
constexpr int kRowsHandedOver = 512;

// Uses zip_discard because the archive is opened read-only and nothing is ever written back.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct Relationship {
    QString type;
    QString target;  // resolved to a path inside the archive
};

// Holds the open archive plus the shared strings, date styles and 1904 flag that open() fills and
// cellValue() reads for every cell.
class XlsxReader {
public:
    explicit XlsxReader(QString path) : m_path(std::move(path)) {}
    Result<Workbook> read();
    // One worksheet (empty name: the first), its rows handed over as they are read.
    Status handOver(const QString& sheetName, RowHandOver& out);

private:
    // Everything before the cells: the workbook, its shared strings and styles, and the
    // worksheets' names and parts in the workbook's order.
    Status open(std::vector<std::pair<QString, QString>>& sheetParts);
    Error fail(const QString& detail) const { return damaged(m_path, kKind, detail); }
    // Empty optional when the part is absent.
    Result<std::optional<QByteArray>> part(const QString& name) const;
    Result<std::vector<std::pair<QString, Relationship>>> relationships(const QString& part) const;
    Status readSharedStrings(const QByteArray& xml);
    Status readStyles(const QByteArray& xml);
    Status readSheet(const QByteArray& xml, Sheet& sheet, RowHandOver* handOver) const;
    // The worksheet part `target`, named `name`.
    Status readSheetPart(const QString& name, const QString& target, Sheet& sheet,
                         RowHandOver* handOver) const;
    template <class Xml>
    Status readSharedStringsWith(Xml& xml);
    template <class Xml>
    Status readSheetWith(Xml& xml, Sheet& sheet, RowHandOver* handOver) const;
    template <class Xml>
    static QString readText(Xml& xml, QLatin1String endElement);
    Result<QVariant> cellValue(const QString& type, int style, const QString& raw,
                               const QString& inlineText) const;

    QString m_path;
    ZipPtr m_zip;
    // Indexed by the value of cells of type "s", in the order the <si> elements appear.
    std::vector<QString> m_sharedStrings;
    std::vector<bool> m_dateStyles;  // per cellXfs index
    // Set from workbookPr's date1904 attribute and passed to dateFromSerial for date-styled
    // numbers.
    bool m_date1904 = false;
};

// Resolves a relationship target against the folder of the part that declares it. From
// "xl/workbook.xml", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". An absolute
// "/xl/styles.xml" becomes "xl/styles.xml". With an empty fromPart (the package root) the target
// is only cleaned.
QString resolve(const QString& fromPart, const QString& target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = fromPart.lastIndexOf(u'/');
    const QString dir = slash < 0 ? QString() : fromPart.left(slash + 1);
    return QDir::cleanPath(dir + target);
}

// Where the relationships of a part live. "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels",
// and an empty part gives "_rels/.rels".
QString relsPathOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1)
           + QStringLiteral(".rels");
}

// The r:id attribute, whatever its prefix and namespace (transitional or strict).
QString relationshipId(const QXmlStreamAttributes& attributes)
{
    // Only an attribute named id that has a namespace is taken; a plain, unprefixed id attribute
    // is skipped.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

QString zipOpenReason(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("ce n'est pas une archive .xlsx");
    case ZIP_ER_INCONS:
        return QStringLiteral("archive incohérente ou tronquée");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("erreur de lecture");
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT:
        return QStringLiteral("ouverture impossible");
    case ZIP_ER_MEMORY:
        return QStringLiteral("mémoire insuffisante");
    // Codes without a message of their own get libzip's text for the code.
    default: {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return why;
    }
    }
}

// QXmlStreamReader behind the calls of XmlScanner, for the parts the scanner gives up on.
class StreamXml {
public:
    explicit StreamXml(const QByteArray& data) : m_xml(data) {}
    bool atEnd() const { return m_xml.atEnd(); }
    // Always false, so the gaveUp branches in the templates never fire for this reader, and its
    // XML errors are reported through hasError.
    static constexpr bool gaveUp() { return false; }
    void readNext() { m_xml.readNext(); }
    bool isStartElement() const { return m_xml.isStartElement(); }
    bool isEndElement() const { return m_xml.isEndElement(); }
    bool nameIs(QLatin1String localName) const { return m_xml.name() == localName; }
    // Returns presence separately from the value, so a missing attribute can be told from an empty
    // one. readSheetWith uses this to give a cell with no s attribute style -1.
    bool attribute(QLatin1String qualifiedName, QString& out) const
    {
        const auto a = m_xml.attributes();
        out = a.value(qualifiedName).toString();
        return a.hasAttribute(qualifiedName);
    }
    // readText passes true, so markup nested inside a <t> contributes its text instead of raising
    // an error.
    void appendElementText(QString& out, bool includeChildren)
    {
        out += m_xml.readElementText(includeChildren ? QXmlStreamReader::IncludeChildElements
                                                     : QXmlStreamReader::ErrorOnUnexpectedElement);
    }
    void readElementText(QString& out) { out = m_xml.readElementText(); }
    void skipCurrentElement() { m_xml.skipCurrentElement(); }
    bool hasError() const { return m_xml.hasError(); }
    QString errorString() const { return m_xml.errorString(); }

private:
    QXmlStreamReader m_xml;
};

// Splits an A1-style reference into zero-based row and column. Letters are read in base 26, so
// "AB12" gives col 1×26+2 = 28 and row 12, hence column 27 and row 11. The column limit is checked
// after each letter, so a long run of letters cannot overflow.
bool parseReference(QStringView ref, int& row, int& column)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    // References without letters ("12") or without a number ("AB") are refused.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRows)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

} // namespace

// Parts are looked up without regard to case. An absent part is a successful empty optional, while
// a part that is present but unreadable, oversized or short is an error.
Result<std::optional<QByteArray>> XlsxReader::part(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index = zip_name_locate(m_zip.get(), utf8.constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return std::optional<QByteArray>();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &st) != 0
        || !(st.valid & ZIP_STAT_SIZE))
        return fail(QStringLiteral("élément %1 illisible").arg(name));
    // The declared size is checked before the buffer is allocated, so an oversized part fails
    // without allocating its declared size.
    if (st.size > kMaxPartSize)
        return fail(QStringLiteral("élément %1 trop volumineux").arg(name));
    zip_file_t* f = zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0);
    if (!f)
        return fail(QStringLiteral("élément %1 illisible (%2)")
                        .arg(name, QString::fromUtf8(zip_strerror(m_zip.get()))));
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_fread(f, data.data(), st.size);
    // The error text is taken before zip_fclose, which releases the file it belongs to.
    const QString why = QString::fromUtf8(zip_file_strerror(f));
    zip_fclose(f);
    if (n < 0 || zip_uint64_t(n) != st.size)
        return fail(QStringLiteral("élément %1 illisible (%2)").arg(name, why));
    return std::optional<QByteArray>(std::move(data));
}

// Lists the Id, Type and resolved Target of each relationship of ofPart. A part with no .rels file
// simply has no relationships.
Result<std::vector<std::pair<QString, Relationship>>>
XlsxReader::relationships(const QString& ofPart) const
{
    std::vector<std::pair<QString, Relationship>> out;
    auto data = part(relsPathOf(ofPart));
    if (!data)
        return data.error();
    if (!data->has_value())
        return out;
    QXmlStreamReader xml(**data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Relationship") {
            const auto a = xml.attributes();
            Relationship r{a.value(QLatin1String("Type")).toString(),
                           resolve(ofPart, a.value(QLatin1String("Target")).toString())};
            out.emplace_back(a.value(QLatin1String("Id")).toString(), std::move(r));
        }
    }
    if (xml.hasError())
        return fail(QStringLiteral("%1 : %2").arg(relsPathOf(ofPart), xml.errorString()));
    return out;
}

// Text of <t> elements up to endElement, leaving out phonetic runs (<rPh>).
template <class Xml>
QString XlsxReader::readText(Xml& xml, QLatin1String endElement)
{
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.nameIs(QLatin1String("rPh")))
                ++phonetic;
            else if (xml.nameIs(QLatin1String("t")) && phonetic == 0)
                xml.appendElementText(text, true);
        } else if (xml.isEndElement()) {
            if (xml.nameIs(QLatin1String("rPh")))
                --phonetic;
            else if (xml.nameIs(endElement))
                break;
        }
    }
    return text;
}

// Pushes one string per <si> in document order, which keeps each index equal to the number that
// "s" cells store.
template <class Xml>
Status XlsxReader::readSharedStringsWith(Xml& xml)
{
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.nameIs(QLatin1String("si")))
            m_sharedStrings.push_back(readText(xml, QLatin1String("si")));
    }
    // After a give-up the status is success; readSharedStrings checks gaveUp itself and reads the
    // part again.
    if (xml.gaveUp())
        return {};
    if (xml.hasError())
        return fail(QStringLiteral("chaînes partagées : %1").arg(xml.errorString()));
    return {};
}

Status XlsxReader::readSharedStrings(const QByteArray& data)
{
    {
        XmlScanner fast(data);
        Status s = readSharedStringsWith(fast);
        if (!fast.gaveUp())
            return s;
    }
    // Strings pushed before the scanner gave up are dropped, so the second reading numbers them
    // from 0 again.
    m_sharedStrings.clear();
    StreamXml xml(data);
    return readSharedStringsWith(xml);
}

// Records one date flag per <xf> inside <cellXfs>, so a cell's s attribute indexes m_dateStyles
// directly. <xf> elements elsewhere (cellStyleXfs) are ignored. A custom format counts only if its
// <numFmt> came before the <xf> that uses it.
Status XlsxReader::readStyles(const QByteArray& data)
{
    QHash<int, QString> customFormats;
    QXmlStreamReader xml(data);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == u"numFmt")
                customFormats.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                     a.value(QLatin1String("formatCode")).toString());
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (xml.name() == u"xf" && inCellXfs) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                m_dateStyles.push_back(isDateFormat(id, customFormats.value(id)));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (xml.hasError())
        return fail(QStringLiteral("styles : %1").arg(xml.errorString()));
    return {};
}

namespace {

// A number cell's text. Nearly every one is plain digits, a point, a sign and an exponent,
// read here without Qt's locale machinery (a quarter of reading a large sheet); anything
// else goes through QString::toDouble. Both round correctly: the value is the same.
double numberOf(const QString& raw, bool* ok)
{
    char bytes[64];
    const qsizetype size = raw.size();
    bool plain = size > 0 && size <= qsizetype(sizeof bytes) && raw.front() != u'+';
    for (qsizetype i = 0; plain && i < size; ++i) {
        const char16_t c = raw[i].unicode();
        plain = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e'
                || c == u'E';
        bytes[i] = char(c);
    }
    if (plain) {
        double value = 0;
        const auto [end, error] = std::from_chars(bytes, bytes + size, value);
        if (error == std::errc() && end == bytes + size) {
            *ok = true;
            return value;
        }
    }
    return raw.toDouble(ok);
}

} // namespace

// Chooses by the t attribute. "s" indexes the shared strings, and an index out of range is an
// error. "inlineStr" prefers the <is> text, "str" is formula text, and "e" (error) gives null. "b"
// is true for "1" or "true", and "d" is an ISO date. Any other type is a number, converted to a
// date when its style is a date style and dateFromSerial gives a value.
Result<QVariant> XlsxReader::cellValue(const QString& type, int style, const QString& raw,
                                       const QString& inlineText) const
{
    auto nonEmpty = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    if (type == u"s") {
        if (raw.isEmpty())
            return QVariant();
        bool ok = false;
        const int i = raw.toInt(&ok);
        if (!ok || i < 0 || size_t(i) >= m_sharedStrings.size())
            return fail(QStringLiteral("chaîne partagée n° %1 absente").arg(raw));
        return nonEmpty(m_sharedStrings[size_t(i)]);
    }
    if (type == u"inlineStr")
        return nonEmpty(inlineText.isEmpty() ? raw : inlineText);
    if (type == u"str")
        return nonEmpty(raw);
    if (type == u"e")
        return QVariant();
    if (type == u"b")
        return raw.isEmpty() ? QVariant() : QVariant(raw.trimmed() == u"1" || raw == u"true");
    if (type == u"d") {
        // ISO 8601 date cells (strict producers).
        const QDateTime dt = QDateTime::fromString(raw, Qt::ISODate);
        if (dt.isValid())
            return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
        const QDate d = QDate::fromString(raw, Qt::ISODate);
        return d.isValid() ? QVariant(d) : nonEmpty(raw);
    }
    if (raw.isEmpty())
        return QVariant();
    bool ok = false;
    const double number = numberOf(raw, &ok);
    if (!ok)
        return fail(QStringLiteral("nombre illisible « %1 »").arg(raw));
    // style is -1 when the cell had no s attribute, and -1 never indexes a date flag.
    if (style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)])
        if (auto date = dateFromSerial(number, m_date1904))
            return *date;
    return QVariant(number);
}

// The scanner fills a separate Sheet, so a give-up leaves `sheet` as it was. On success the result
// is moved in.
Status XlsxReader::readSheet(const QByteArray& data, Sheet& sheet, RowHandOver* handOver) const
{
    {
        XmlScanner fast(data);
        Sheet read;
        read.name = sheet.name;
        Status s = readSheetWith(fast, read, handOver);
        if (!fast.gaveUp()) {
            if (s)
                sheet = std::move(read);
            return s;
        }
    }
    // The rows handed over already are not handed over again.
    if (handOver)
        handOver->replaying = true;
    StreamXml xml(data);
    return readSheetWith(xml, sheet, handOver);
}

namespace {

// The rows from `published` up to `upTo` (complete: the cells come in row order) handed
// over without their trailing empty cells; false when the receiver gave up.
bool handOverRows(Sheet& sheet, RowHandOver& h, int upTo)
{
    // Cells are moved out and the source rows cleared but kept, so sheet.rows indexes still equal
    // row numbers while the memory is released. published advances even when the receiver refuses
    // the rows.
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(size_t(upTo - h.published));
    for (int r = h.published; r < upTo; ++r) {
        auto& cells = sheet.rows[size_t(r)];
        tidyRow(cells);
        rows.push_back(std::move(cells));
        cells.clear();
    }
    h.published = upTo;
    if (rows.empty() || h.deliver(std::move(rows)))
        return true;
    h.stopped = true;
    return false;
}

} // namespace

// Rows without r follow the previous row, and cells without r take the next column. Reaching a new
// <row> proves earlier rows complete, so once kRowsHandedOver of them wait they are handed over.
// With published at 512 and a row starting at index 1024, rows 512 to 1023 go out.
template <class Xml>
Status XlsxReader::readSheetWith(Xml& xml, Sheet& sheet, RowHandOver* handOver) const
{
    int row = -1;
    int column = -1;
    int highest = -1;  // the last row of the cells read so far
    // Reused from cell to cell: a large sheet has millions of them.
    QString r, ref, type, styleText, raw, inlineText;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.nameIs(QLatin1String("row"))) {
            xml.attribute(QLatin1String("r"), r);
            bool ok = false;
            const int n = r.toInt(&ok);
            if (!r.isEmpty() && (!ok || n < 1 || n > kMaxRows))
                return fail(QStringLiteral("%1 : numéro de ligne « %2 » invalide")
                                .arg(sheet.name, r));
            // The first row without r becomes row 0, since row starts at -1.
            row = r.isEmpty() ? row + 1 : n - 1;
            column = -1;
            if (handOver) {
                // sheet.rows can be shorter than row when the last rows had no stored cells, so
                // only rows that exist are handed over.
                const int complete = std::min(row, int(sheet.rows.size()));
                if (complete - handOver->published >= kRowsHandedOver
                    && !handOverRows(sheet, *handOver, complete))
                    return {};
            }
            continue;
        }
        if (handOver && xml.nameIs(QLatin1String("dimension"))) {
            // "A1:T50001": the rows the sheet says it has, for the progress of an import.
            int lastRow = -1, lastColumn = -1;
            xml.attribute(QLatin1String("ref"), ref);
            // For "A1:T50001" the part after ':' gives lastRow 50000, so 50001 rows are expected.
            // A ref with no colon gives indexOf -1, so the whole ref is read.
            if (parseReference(QStringView(ref).mid(ref.indexOf(u':') + 1), lastRow, lastColumn))
                handOver->expect(lastRow + 1);
            continue;
        }
        if (!xml.nameIs(QLatin1String("c")))
            continue;
        xml.attribute(QLatin1String("r"), ref);
        xml.attribute(QLatin1String("t"), type);
        const int style = xml.attribute(QLatin1String("s"), styleText) ? styleText.toInt() : -1;
        // A cell without r goes into the next column of the current row, and into row 0 if no
        // <row> has been seen yet.
        if (ref.isEmpty()) {
            row = std::max(row, 0);
            ++column;
        } else if (!parseReference(ref, row, column)) {
            return fail(QStringLiteral("%1 : référence de cellule « %2 » invalide")
                            .arg(sheet.name, ref));
        }
        if (column >= kMaxColumns)
            return fail(QStringLiteral("%1 : trop de colonnes").arg(sheet.name));
        // resize(0) keeps the capacity of the reused strings.
        raw.resize(0);
        inlineText.resize(0);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.nameIs(QLatin1String("c")))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.nameIs(QLatin1String("v")))
                xml.readElementText(raw);
            else if (xml.nameIs(QLatin1String("is")))
                inlineText = readText(xml, QLatin1String("is"));
            else
                xml.skipCurrentElement();  // <f>, <extLst>
        }
        if (xml.gaveUp())
            return {};
        auto value = cellValue(type, style, raw, inlineText);
        if (!value)
            return value.error().withContext(QStringLiteral("feuille %1, cellule %2")
                                                 .arg(sheet.name, ref));
        // Null values such as empty text and error cells are not stored, so rows and columns grow
        // only for cells that hold something.
        if (value->isNull())
            continue;
        // During a replay, cells of rows already handed over are skipped while their rows do not
        // go down. Otherwise a cell for a published row means that row went out incomplete:
        // outOfOrder is set and success is returned, leaving the decision to the caller.
        if (handOver && row < handOver->published) {
            if (handOver->replaying && row >= highest) {
                highest = row;
                continue;  // handed over by the first reading
            }
            handOver->outOfOrder = true;  // a row handed over was not complete
            return {};
        }
        highest = std::max(highest, row);
        if (int(sheet.rows.size()) <= row)
            sheet.rows.resize(size_t(row) + 1);
        auto& cells = sheet.rows[size_t(row)];
        if (int(cells.size()) <= column)
            cells.resize(size_t(column) + 1);
        cells[size_t(column)] = std::move(*value);
    }
    if (xml.gaveUp())
        return {};
    if (xml.hasError())
        return fail(QStringLiteral("feuille %1 : %2").arg(sheet.name, xml.errorString()));
    tidy(sheet);
    // The remaining rows go out at the end; a refusal here only marks the hand-over as stopped.
    if (handOver && int(sheet.rows.size()) > handOver->published)
        handOverRows(sheet, *handOver, int(sheet.rows.size()));
    return {};
}

Status XlsxReader::open(std::vector<std::pair<QString, QString>>& sheetParts)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(m_path).constData(), ZIP_RDONLY, &code);
    if (!z)
        return fail(zipOpenReason(code));
    m_zip.reset(z);

    // The package relationships name the workbook part; xl/workbook.xml by default.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    // An empty part name reads the package relationships at "_rels/.rels". When several
    // relationships point to the workbook, the last one wins.
    auto rootRels = relationships(QString());
    if (!rootRels)
        return rootRels.error();
    for (const auto& [id, rel] : *rootRels)
        if (rel.type.endsWith(u"/officeDocument"))
            workbookPart = rel.target;
    auto workbookXml = part(workbookPart);
    if (!workbookXml)
        return workbookXml.error();
    if (!workbookXml->has_value())
        return fail(QStringLiteral("classeur (%1) absent").arg(workbookPart));
    auto rels = relationships(workbookPart);
    if (!rels)
        return rels.error();

    QString sharedPart = QStringLiteral("xl/sharedStrings.xml");
    QString stylesPart = QStringLiteral("xl/styles.xml");
    for (const auto& [id, rel] : *rels) {
        if (rel.type.endsWith(u"/sharedStrings"))
            sharedPart = rel.target;
        else if (rel.type.endsWith(u"/styles"))
            stylesPart = rel.target;
    }
    auto shared = part(sharedPart);
    if (!shared)
        return shared.error();
    // A workbook without shared strings or styles still opens. Any "s" cell then fails as absent,
    // and no number reads as a date.
    if (shared->has_value())
        VK_TRY(readSharedStrings(**shared));
    auto styles = part(stylesPart);
    if (!styles)
        return styles.error();
    if (styles->has_value())
        VK_TRY(readStyles(**styles));

    // The workbook part is parsed last, so the list of sheet parts keeps the order of its <sheet>
    // elements.
    QXmlStreamReader xml(**workbookXml);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const auto v = a.value(QLatin1String("date1904"));
            m_date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            const QString id = relationshipId(a);
            const Relationship* found = nullptr;
            for (const auto& [relId, rel] : *rels)
                if (relId == id)
                    found = &rel;
            // A <sheet> whose r:id matches no relationship fails the whole open, even if it is not
            // a worksheet.
            if (!found)
                return fail(QStringLiteral("feuille %1 sans contenu")
                                .arg(a.value(QLatin1String("name"))));
            // Chart sheets and dialogs have no cells: only worksheets are read.
            if (found->type.endsWith(u"/worksheet"))
                sheetParts.emplace_back(a.value(QLatin1String("name")).toString(), found->target);
        }
    }
    if (xml.hasError())
        return fail(QStringLiteral("%1 : %2").arg(workbookPart, xml.errorString()));

    return {};
}

Result<Workbook> XlsxReader::read()
{
    // One failing worksheet fails the whole workbook.
    std::vector<std::pair<QString, QString>> sheetParts;  // name, part
    VK_TRY(open(sheetParts));
    Workbook book;
    for (const auto& [name, target] : sheetParts) {
        Sheet sheet;
        VK_TRY(readSheetPart(name, target, sheet, nullptr));
        book.sheets.push_back(std::move(sheet));
    }
    if (book.sheets.empty())
        return fail(QStringLiteral("aucune feuille de calcul"));
    return book;
}

Status XlsxReader::handOver(const QString& sheetName, RowHandOver& out)
{
    std::vector<std::pair<QString, QString>> sheetParts;  // name, part
    VK_TRY(open(sheetParts));
    if (sheetParts.empty())
        return fail(QStringLiteral("aucune feuille de calcul"));
    // An empty sheetName picks the first worksheet; otherwise names are compared without regard to
    // case.
    auto chosen = sheetParts.begin();
    if (!sheetName.isEmpty()) {
        chosen = std::find_if(sheetParts.begin(), sheetParts.end(), [&](const auto& named) {
            return named.first.compare(sheetName, Qt::CaseInsensitive) == 0;
        });
        if (chosen == sheetParts.end())
            return sheetNotFound(sheetName, m_path);
    }
    // The receiver learns the sheet's exact name before any rows arrive.
    out.named(chosen->first);
    Sheet sheet;
    return readSheetPart(chosen->first, chosen->second, sheet, &out);
}

// The rows are read into a local Sheet; with a RowHandOver they reach the caller only through it.
Status XlsxReader::readSheetPart(const QString& name, const QString& target, Sheet& sheet,
                                 RowHandOver* handOver) const
{
    auto data = part(target);
    if (!data)
        return data.error();
    if (!data->has_value())
        return fail(QStringLiteral("feuille %1 absente (%2)").arg(name, target));
    sheet.name = name;
    return readSheet(**data, sheet, handOver);
}

Result<Workbook> readXlsx(const QString& path) { return XlsxReader(path).read(); }

Status readXlsxSheet(const QString& path, const QString& sheetName, RowHandOver& handOver)
{
    return XlsxReader(path).handOver(sheetName, handOver);
}

} // namespace vk::imports::detail
