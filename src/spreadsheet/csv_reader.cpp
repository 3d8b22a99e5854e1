// CSV reader: separator and encoding detected, every field kept as text.

#include "spreadsheet_internal.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vk::imports::detail {

namespace {

// Files above 512 MiB are refused before any byte is read.
constexpr qint64 kMaxCsvSize = 512ll * 1024 * 1024;
// Records parsed per candidate while guessing the separator.
constexpr int kSampleRecords = 20;

} // namespace

// A byte-order mark decides the encoding; without one the bytes are kept as UTF-8 when they decode
// without error, and are read as windows-1252 otherwise.
QString decodeCsvBytes(const QByteArray& bytes)
{
    // A byte-order mark says it all (UTF-8, or UTF-16 from "Unicode text" exports).
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: the Windows ANSI code page of French systems.
    QStringDecoder ansi("windows-1252");
    return ansi.decode(bytes);
}

// Splits text into records of fields: a quote opens a quoted field only at a field's start, and
// inside it a doubled quote gives one quote while separators and line breaks are kept as text. CR,
// LF and CRLF each end a record. A negative maxRecords means no limit; once the limit is reached
// the records so far are returned with no quote check.
CsvParse parseCsv(const QString& text, QChar separator, int maxRecords)
{
    CsvParse out;
    std::vector<QString> record;
    QString field;
    bool quoted = false;       // inside a quoted field
    bool wasQuoted = false;    // the current field began with a quote
    bool pending = false;      // the current record has content
    int line = 1;
    int quoteLine = 0;

    auto endField = [&] {
        record.push_back(field);
        field.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        out.records.push_back(std::move(record));
        record.clear();
        pending = false;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Checked before each character, so with a limit of 20 the 21st record is never begun.
        if (maxRecords >= 0 && int(out.records.size()) >= maxRecords)
            return out;
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Breaks inside quotes still count, so quoteLine and later line numbers follow the
                // file's physical lines.
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        // Any other quote is ordinary text: a"b gives a"b, and "a"b gives ab.
        if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = pending = true;
            quoteLine = line;
        } else if (c == separator) {
            endField();
            pending = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++line;
            // A line with nothing on it is an empty record, kept so row numbers hold.
            endRecord();
        } else {
            field += c;
            pending = true;
        }
    }
    // An unclosed quote leaves the last record unfinished; the error is all a caller needs to look
    // at.
    if (quoted) {
        out.error = QStringLiteral("un guillemet ouvert à la ligne %1 n'est jamais fermé")
                        .arg(quoteLine);
        return out;
    }
    // A last record without a trailing line break is kept, while text ending with a line break
    // adds no empty record after it, and empty text gives no records.
    if (pending || !field.isEmpty())
        endRecord();
    return out;
}

// Tries ';', tab and ',' in that order on the first 20 records, ignoring blank lines. A candidate
// wins at once when its first line has at least two fields and that count recurs on four fifths of
// the lines: with 10 lines and 8 matching, 8*5 = 40 >= 10*4 = 40. Otherwise the most fields on the
// first line wins, earlier candidates keeping ties, and ';' is returned when none splits the first
// line.
QChar detectCsvSeparator(const QString& text)
{
    // ';' first: French exports write decimal commas, which would fake a ',' layout.
    const QChar candidates[] = {u';', u'\t', u','};
    QChar best = candidates[0];
    size_t bestFields = 1;
    for (QChar sep : candidates) {
        const CsvParse sample = parseCsv(text, sep, kSampleRecords);
        std::vector<size_t> counts;
        for (const auto& r : sample.records)
            if (!(r.size() == 1 && r[0].isEmpty()))
                counts.push_back(r.size());
        if (counts.empty() || counts[0] < 2)
            continue;
        size_t same = 0;
        for (size_t c : counts)
            same += c == counts[0] ? 1 : 0;
        // The header's field count repeats on most lines: that is the separator.
        if (same * 5 >= counts.size() * 4)
            return sep;
        if (counts[0] > bestFields) {
            best = sep;
            bestFields = counts[0];
        }
    }
    return best;
}

// Reads the whole file, decodes it, parses it with the detected separator and builds one sheet;
// empty fields become null cells, which tidy then cuts from row ends, along with rows left empty
// at the end.
Result<Workbook> readCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error::of(QStringLiteral("Impossible de lire le fichier « %1 » : %2.")
                             .arg(shownName(path), file.errorString()));
    if (file.size() > kMaxCsvSize)
        return Error::of(QStringLiteral("Le fichier « %1 » est trop volumineux pour être lu.")
                             .arg(shownName(path)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error::of(QStringLiteral("Impossible de lire le fichier « %1 » : %2.")
                             .arg(shownName(path), file.errorString()));

    const QString text = decodeCsvBytes(bytes);
    CsvParse parsed = parseCsv(text, detectCsvSeparator(text));
    if (!parsed.error.isEmpty())
        return Error::of(QStringLiteral("Le fichier « %1 » est mal formé : %2.")
                             .arg(shownName(path), parsed.error));

    Sheet sheet;
    // Everything before the last dot: "sales.q1.csv" gives the sheet name "sales.q1".
    sheet.name = QFileInfo(path).completeBaseName();
    sheet.rows.reserve(parsed.records.size());
    for (auto& record : parsed.records) {
        std::vector<QVariant> cells;
        cells.reserve(record.size());
        for (QString& field : record)
            cells.push_back(field.isEmpty() ? QVariant() : QVariant(std::move(field)));
        sheet.rows.push_back(std::move(cells));
    }
    tidy(sheet);
    Workbook book;
    book.sheets.push_back(std::move(sheet));
    return book;
}

} // namespace vk::imports::detail
