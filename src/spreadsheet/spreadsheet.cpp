/*
 * Chooses a reader for a spreadsheet file and holds helpers its readers share: cell and sheet
 * lookups, column-letter arithmetic, French error messages, progress with cancellation, and the
 * reading of stored date serials and number formats. readSpreadsheet goes by content before name:
 * the first eight bytes pick the zip or OLE reader whatever the extension says. The extension
 * decides only when neither signature matches, or when an OLE file has an xlsx name.
 */
#include "spreadsheet_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace vk::imports {

namespace {

enum class Container { Zip, Ole, Other };

Container containerOf(const QByteArray& head)
{
    if (detail::isZipHead(head))
        return Container::Zip;
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return Container::Ole;
    return Container::Other;
}

} // namespace

// Matches either a local file header or an end-of-central-directory record, which is what an empty
// archive begins with.
bool detail::isZipHead(const QByteArray& head)
{
    return head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06");
}

// Rows or columns out of range, and cells past a short row's end, read as null, so rows need not
// be padded.
QVariant Sheet::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    const auto& r = rows[size_t(row)];
    return column < int(r.size()) ? r[size_t(column)] : QVariant();
}

// Names compare case-insensitively; the first match wins.
const Sheet* Workbook::sheet(const QString& name) const
{
    for (const Sheet& s : sheets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

Error sheetNotFound(const QString& sheetName, const QString& path)
{
    return Error::of(QStringLiteral("La feuille « %1 » est introuvable dans le fichier « %2 ».")
                         .arg(sheetName, detail::shownName(path)));
}

// Existence and directory checks come first so each gets its own message; the file is opened only
// to read its signature.
Result<Workbook> readSpreadsheet(const QString& path)
{
    QFileInfo info(path);
    if (!info.exists())
        return Error::of(QStringLiteral("Le fichier « %1 » est introuvable.")
                             .arg(detail::shownName(path)));
    if (info.isDir())
        return Error::of(QStringLiteral("« %1 » est un répertoire, pas un fichier.")
                             .arg(detail::shownName(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error::of(QStringLiteral("Impossible de lire le fichier « %1 » : %2.")
                             .arg(detail::shownName(path), file.errorString()));
    const Container container = containerOf(file.read(8));
    file.close();

    const QString ext = info.suffix().toLower();
    const bool xlsxName = ext == u"xlsx" || ext == u"xlsm";
    if (container == Container::Zip)
        return detail::readXlsx(path);
    if (container == Container::Ole)
        // An .xlsx inside an OLE container is an encrypted workbook.
        return xlsxName ? Result<Workbook>(detail::passwordProtected(path)) : detail::readXls(path);
    // CSV and text files are chosen by extension alone, since plain text has no signature.
    if (ext == u"csv" || ext == u"txt")
        return detail::readCsv(path);
    // An xlsx or xls name without the matching signature is reported as damaged rather than as an
    // unknown type.
    if (xlsxName)
        return detail::damaged(path, QStringLiteral("Excel (.xlsx)"),
                               QStringLiteral("ce n'est pas une archive .xlsx"));
    if (ext == u"xls")
        return detail::damaged(path, QStringLiteral("Excel 97-2003 (.xls)"),
                               QStringLiteral("en-tête de classeur absent"));
    return Error::of(QStringLiteral("Le fichier « %1 » n'est pas d'un type reconnu "
                                    "(types acceptés : .xlsx, .xls, .csv).")
                         .arg(detail::shownName(path)));
}

// Bijective base 26, where 0 is A, 25 is Z and 26 is AA; for 27, n is 28, (28 - 1) % 26 = 1 gives
// B, then n = 27 / 26 = 1 gives A, so AB.
QString columnLetters(int index)
{
    if (index < 0)
        return {};
    QString out;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

// Inverse of columnLetters: "AB" gives 1 * 26 + 2 = 28, minus 1 is 27; blank text, a non-letter or
// more than three letters gives -1.
int columnIndex(const QString& letters)
{
    const QString t = letters.trimmed().toUpper();
    if (t.isEmpty() || t.size() > 3)  // XFD, the last column, has three letters
        return -1;
    int n = 0;
    for (QChar c : t) {
        if (c < u'A' || c > u'Z')
            return -1;
        n = n * 26 + (c.unicode() - u'A' + 1);
    }
    return n - 1;
}

Error cancelledError(const QString& message)
{
    Error e = Error::of(message);
    e.cancelled = true;
    return e;
}

bool isCancelled(const Error& error) { return error.cancelled; }

// The returned callback reports progress and answers false once the task is cancelled; it holds
// control by reference, so it must not outlive it, and the counts are narrowed to int.
Progress progressOf(const TaskControl& control)
{
    return [&control](qint64 done, qint64 total) {
        control.report(int(done), int(total), QString());
        return !control.cancelled();
    };
}

namespace detail {

QString shownName(const QString& path) { return QDir::toNativeSeparators(path); }

Error damaged(const QString& path, const QString& kind, const QString& detail)
{
    return Error::of(QStringLiteral("Le fichier « %1 » est endommagé ou n'est pas un classeur "
                                    "%2 valide : %3.")
                         .arg(shownName(path), kind, detail));
}

Error passwordProtected(const QString& path)
{
    return Error::of(QStringLiteral("Le fichier « %1 » est protégé par un mot de passe : "
                                    "enregistrez-le sans mot de passe puis recommencez.")
                         .arg(shownName(path)));
}

// Only nulls at the end go; nulls inside a row stay so later cells keep their columns.
void tidyRow(std::vector<QVariant>& cells)
{
    while (!cells.empty() && cells.back().isNull())
        cells.pop_back();
}

// Then rows left empty at the end of the sheet go; empty rows between others stay so row numbers
// hold.
void tidy(Sheet& sheet)
{
    for (auto& row : sheet.rows)
        tidyRow(row);
    while (!sheet.rows.empty() && sheet.rows.back().empty())
        sheet.rows.pop_back();
}

// Whole days count from the epoch and the fraction is the time of day: 45000.5 in the 1900 system
// is day 45000 plus 43200 seconds, a date-time at noon.
std::optional<QVariant> dateFromSerial(double serial, bool date1904)
{
    // 2958465 is 31/12/9999, the last day a spreadsheet shows.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    double days = std::floor(serial);
    qint64 seconds = std::llround((serial - days) * 86400.0);
    // Rounding to the second can reach 86400, which rolls over into the next day.
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(qint64(days));
    } else {
        // The 1900 system counts a 29/02/1900 that never was: serials below 61 are one
        // day ahead of the real calendar.
        if (days < 61)
            days += 1;
        // Serial 1 becomes day 2, 01/01/1900; serial 60, the day that never was, lands on
        // 01/03/1900 like serial 61.
        date = QDate(1899, 12, 30).addDays(qint64(days));
    }
    if (seconds == 0)
        return QVariant(date);
    return QVariant(QDateTime(date, QTime(0, 0).addSecs(int(seconds))));
}

// The listed built-in format ids are always dates; any other id is judged by its format code.
bool isDateFormat(int numFmtId, const QString& formatCode)
{
    if ((numFmtId >= 14 && numFmtId <= 17) || numFmtId == 22 || (numFmtId >= 27 && numFmtId <= 36)
        || (numFmtId >= 50 && numFmtId <= 58))
        return true;
    if (formatCode.isEmpty())
        return false;
    // Look at the first section only, without literals, escapes, fills and [colours].
    QString code;
    bool quoted = false;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = formatCode.indexOf(u']', i);
            if (end < 0)
                break;
            i = end;
        } else if (c == u';') {
            break;
        } else {
            code += c.toLower();
        }
    }
    // An m counts as month only when no h or s is present: "mm:ss" gives false, while "dd/mm" has
    // a d and gives true.
    const bool hasTime = code.contains(u'h') || code.contains(u's');
    return code.contains(u'd') || code.contains(u'y') || (code.contains(u'm') && !hasTime);
}

} // namespace detail

} // namespace vk::imports
