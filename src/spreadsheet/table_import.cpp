/*
 * Imports the rows of one worksheet into a database table through a dataset of that table.
 * ImportRun holds either a sheet already read or a sheet that a SheetFeed fills as rows arrive;
 * reach and nextDataRow pull rows from the feed on demand, so the loop reads a fed sheet and a
 * whole sheet the same way. run first makes the header row available, then prepare opens the
 * dataset and resolves each mapping, fixed value and key. After that, one atomic unit converts and
 * posts each non-blank row through importRow and records a history batch. Every failure goes
 * through report, which notifies the caller, may append to a log and says that nothing was kept.
 * The public functions wrap ImportRun, and importFileWhileReading falls back to a whole read when
 * the feed says its rows came out of order.
 */
#include "table_import.h"

#include "dataset.h"
#include "history.h"
#include "import_values.h"
#include "spreadsheet_internal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace vk::imports {

namespace {

// Appended to every reported failure because the run is atomic: one failing row leaves no row of
// the file in the table.
const QString kNothingKept = QStringLiteral("Aucune ligne n'a été importée.");

QString shortened(const QString& text)
{
    // Texts longer than 80 characters keep their first 79 plus an ellipsis, so a 100-character
    // cell is shown as 80 characters.
    constexpr int kMax = 80;
    return text.size() <= kMax ? text : text.left(kMax - 1) + QChar(0x2026);
}

// The column whose title in headerRow (0-based) is the header, or -1.
int headerColumn(const Sheet& sheet, int headerRow, const QString& header)
{
    // An out-of-range header row, such as -1 when firstRow is 1 and headerRow is 0, finds no
    // title, so prepare reports the column as missing.
    if (headerRow < 0 || headerRow >= sheet.rowCount())
        return -1;
    // Both sides are simplified and compared without case, so the title " Code   client " matches
    // "code client"; with duplicate titles the leftmost one wins.
    const QString wanted = header.simplified();
    const auto& titles = sheet.rows[size_t(headerRow)];
    for (size_t col = 0; col < titles.size(); ++col)
        if (cellText(titles[col]).simplified().compare(wanted, Qt::CaseInsensitive) == 0)
            return int(col);
    return -1;
}

// One mapped column once resolved against the sheet and the table.
struct Mapping {
    ImportColumn job;
    int source = -1;      // 0-based spreadsheet column
    int target = -1;      // dataset column index
    // Always the letters of source, even for a column given by title, so messages name the cell
    // the user sees; "aa" is shown as "AA".
    QString letter;
    // The numbering parameters this column's value sets on each row (resolved once).
    QStringList numberingParams;
};

// A single run over one sheet; it keeps references to the database, the sheet and the job, so
// these must outlive it, and prepare fills m_mappings only once, so run is meant to be called
// once.
class ImportRun {
public:
    ImportRun(const db::Database& db, const Sheet& sheet, const TableImport& job,
              const QString& sourceName)
        : m_db(db), m_sheet(sheet), m_spec(job), m_file(detail::shownName(sourceName))
    {
    }
    // Rows that arrive while they are read, into `sheet`.
    ImportRun(const db::Database& db, SheetFeed& feed, Sheet& sheet, const TableImport& job,
              const QString& sourceName)
        : ImportRun(db, sheet, job, sourceName)
    {
        // m_sheet and m_growing are the same object, so each cell read sees the rows the feed
        // appended.
        m_feed = &feed;
        m_growing = &sheet;
    }

    Result<int> run();

private:
    Error report(ImportError e) const;
    Error rowError(int row, const Mapping* m, const QString& value, const QString& why) const;
    Status prepare(data::Dataset& ds);
    // True when the row was imported, false when the caller's filter left it out.
    Result<bool> importRow(data::Dataset& ds, int row);
    std::vector<int> dataRows() const;
    bool isBlankRow(int row) const;
    // Whether the sheet has that row (0-based), waiting for the feed to bring it.
    Result<bool> reach(int row);
    // The next row to import from `row` on, -1 after the last one.
    Result<int> nextDataRow(int row);
    // The total for the progress: while rows are still arriving, the file's own count (0
    // when it gives none).
    qint64 expectedTotal(qint64 done, qint64 known) const;

    const db::Database& m_db;
    const Sheet& m_sheet;
    SheetFeed* m_feed = nullptr;
    // Set once more() returns false; after that reach stops asking the feed and the row count is
    // final.
    bool m_feedEnded = false;
    Sheet* m_growing = nullptr;
    const TableImport& m_spec;
    QString m_file;
    std::vector<Mapping> m_mappings;
    std::vector<std::pair<int, QVariant>> m_fixed;  // dataset column, value
    std::vector<std::pair<QString, QVariant>> m_fixedParams;
    // For each key column of the table, the last mapping that fills it (-1: none).
    std::vector<int> m_keyMappings;
};

// Stamps the file name, calls the caller's onError, and appends one dated line to the error log
// when a path is set; a log that cannot be written only adds a note to the returned message, and
// the import error stays the one reported.
Error ImportRun::report(ImportError e) const
{
    e.file = m_file;
    if (m_spec.onError)
        m_spec.onError(e);
    QString message = e.message() + u' ' + kNothingKept;
    if (!m_spec.errorLogPath.isEmpty()) {
        QFile log(m_spec.errorLogPath);
        const QByteArray line =
            (QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
             + QStringLiteral("  ") + e.message() + u'\n')
                .toUtf8();
        // A partial write counts as a failure, just as a failed open does.
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append) || log.write(line) != line.size())
            message += QStringLiteral(" (Le journal « %1 » n'a pas pu être écrit : %2.)")
                           .arg(detail::shownName(m_spec.errorLogPath), log.errorString());
    }
    return Error::of(message);
}

Error ImportRun::rowError(int row, const Mapping* m, const QString& value,
                          const QString& why) const
{
    ImportError e;
    // Rows are 0-based inside the run; the +1 gives the number the user sees, so row 4 is reported
    // as "ligne 5".
    e.row = row + 1;
    if (m) {
        e.letter = m->letter;
        e.column = m->job.column;
    }
    e.value = value;
    e.reason = why;
    return report(e);
}

Status ImportRun::prepare(data::Dataset& ds)
{
    auto setupError = [&](const QString& why) {
        ImportError e;
        e.reason = why;
        return report(e);
    };
    // The table name is pasted into the SQL text below, so it is checked first: a letter, then
    // letters, digits, '_' or '$'.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identifier.match(m_spec.table).hasMatch())
        return setupError(QStringLiteral("nom de table « %1 » invalide").arg(m_spec.table));
    if (m_spec.firstRow < 1)
        return setupError(QStringLiteral("première ligne de données invalide (%1)")
                              .arg(m_spec.firstRow));
    // FIRST 0: the columns without a row, and without the engine reading the table through
    // (as it does for WHERE 1 = 0).
    ds.setSql(QStringLiteral("SELECT FIRST 0 * FROM %1").arg(m_spec.table));
    ds.setBatchNumbering(true);
    ds.setKeepsLastPostedOnly(true);
    if (Status s = ds.open(); !s)
        return setupError(QStringLiteral("table %1 inaccessible : %2")
                              .arg(m_spec.table, s.error().message));
    if (ds.isReadOnly())
        return setupError(QStringLiteral("la table %1 ne peut pas recevoir de lignes importées")
                              .arg(m_spec.table));

    // 0-based row of the titles; with headerRow 0 it is the row before the data: firstRow 2 gives
    // row 1, which is index 0.
    const int headerRow = (m_spec.headerRow > 0 ? m_spec.headerRow : m_spec.firstRow - 1) - 1;
    for (const ImportColumn& c : m_spec.columns) {
        Mapping m{c, -1, ds.columnIndex(c.column), QString()};
        if (m.target < 0)
            return setupError(QStringLiteral("la colonne %1 n'existe pas dans la table %2")
                                  .arg(c.column, m_spec.table));
        // Two mappings aimed at the same dataset column are refused before any row is read.
        for (const Mapping& other : m_mappings)
            if (other.target == m.target)
                return setupError(QStringLiteral("la colonne %1 est associée deux fois")
                                      .arg(c.column));
        if (!c.letter.isEmpty()) {
            m.source = columnIndex(c.letter);
            if (m.source < 0)
                return setupError(
                    QStringLiteral("lettre de colonne « %1 » invalide").arg(c.letter));
        } else {
            m.source = headerColumn(m_sheet, headerRow, c.header);
            if (m.source < 0)
                return setupError(QStringLiteral("la colonne « %1 » est introuvable dans la "
                                                 "ligne d'en-tête (ligne %2)")
                                      .arg(c.header)
                                      .arg(headerRow + 1));
        }
        m.letter = columnLetters(m.source);
        m_mappings.push_back(std::move(m));
    }
    for (auto it = m_spec.fixedValues.begin(); it != m_spec.fixedValues.end(); ++it) {
        const int target = ds.columnIndex(it.key());
        if (target < 0)
            return setupError(QStringLiteral("la colonne %1 n'existe pas dans la table %2")
                                  .arg(it.key(), m_spec.table));
        // A fixed value is converted to its column once here, not on every row, and a value that
        // does not fit stops the import before any row is read.
        auto fitted = detail::fitToColumn(it.value(), ds.columns()[size_t(target)]);
        if (!fitted)
            return setupError(QStringLiteral("valeur « %1 » imposée à la colonne %2 : %3")
                                  .arg(cellText(it.value()), it.key(), fitted.error().message));
        m_fixed.emplace_back(target, *fitted);
        // The numbering groups by these columns: they must be known at insert time.
        for (const data::ColumnSource& s : ds.rules().fromParamsOnInsert)
            if (s.column.compare(it.key(), Qt::CaseInsensitive) == 0)
                ds.setParam(s.source, *fitted);
    }
    const QStringList& keys = ds.rules().key;
    // Keys with no mapping stay -1; the row check in importRow then reads them from the dataset,
    // where a fixed value or an insert rule may have filled them.
    m_keyMappings.assign(size_t(keys.size()), -1);
    for (qsizetype k = 0; k < keys.size(); ++k)
        for (size_t i = 0; i < m_mappings.size(); ++i)
            if (m_mappings[i].job.column.compare(keys[k], Qt::CaseInsensitive) == 0)
                m_keyMappings[size_t(k)] = int(i);
    // A company or exercise read from the file groups the numbering of its row, unless a
    // fixed value gives it.
    for (Mapping& m : m_mappings) {
        // A fixed value for the same column wins: the mapped cell then sets no numbering
        // parameter, since the fixed one was already set in prepare.
        bool fixed = false;
        for (const auto& f : m_fixed)
            fixed = fixed || f.first == m.target;
        for (const data::ColumnSource& s : ds.rules().fromParamsOnInsert)
            if (!fixed && s.column.compare(m.job.column, Qt::CaseInsensitive) == 0)
                m.numberingParams << s.source;
    }
    return {};
}

// Only the mapped cells count; text in unmapped columns does not make a row non-blank. With no
// mappings at all, every row is blank.
bool ImportRun::isBlankRow(int row) const
{
    for (const Mapping& m : m_mappings)
        if (!detail::isEmptyCell(m_sheet.cell(row, m.source), m_spec.options))
            return false;
    return true;
}

// Used only for a sheet read whole, to know the row count and to run checkSheetRow on every row
// ahead of the import.
std::vector<int> ImportRun::dataRows() const
{
    std::vector<int> rows;
    for (int r = m_spec.firstRow - 1; r < m_sheet.rowCount(); ++r)
        if (!isBlankRow(r))
            rows.push_back(r);
    return rows;
}

// Keeps asking the feed for rows until the wanted row exists or the feed has ended; without a feed
// the answer is immediate. A feed error, including a required whole read, is passed on as is.
Result<bool> ImportRun::reach(int row)
{
    while (m_feed && !m_feedEnded && row >= m_sheet.rowCount()) {
        auto more = m_feed->more(*m_growing);
        if (!more)
            return more.error();
        m_feedEnded = !*more;  // every row is there
    }
    return row < m_sheet.rowCount();
}

// Scans forward from row, pulling rows from the feed as needed and skipping blank ones; -1 means
// the sheet ended.
Result<int> ImportRun::nextDataRow(int row)
{
    for (;; ++row) {
        auto there = reach(row);
        if (!there)
            return there.error();
        if (!*there)
            return -1;
        if (!isBlankRow(row))
            return row;
    }
}

qint64 ImportRun::expectedTotal(qint64 done, qint64 known) const
{
    if (!m_feed)
        return known;
    // A sheet that does not say how many rows it has: 0, a progress without its end, until
    // every row is there.
    const qint64 expected = m_feedEnded ? m_sheet.rowCount() : m_feed->expectedRows();
    // Rows above firstRow are not data: 1000 announced rows with firstRow 2 give 999. The max with
    // done + 1 keeps the total ahead of the count when the file undercounts, and 0 shows a
    // progress with no known end.
    return expected > 0 ? std::max(expected - (m_spec.firstRow - 1), done + 1) : 0;
}

// Conversion, the required check and the numbering parameters come first. Then the caller's filter
// or preview runs; only then does the dataset get a row. The first failure returns, and that
// failure ends the whole run.
Result<bool> ImportRun::importRow(data::Dataset& ds, int row)
{
    std::vector<QVariant> values(m_mappings.size());
    for (size_t i = 0; i < m_mappings.size(); ++i) {
        const Mapping& m = m_mappings[i];
        const QVariant cell = m_sheet.cell(row, m.source);
        // The cell is first read as its kind, then fitted to the dataset column; a failure at
        // either step reports the shortened cell text.
        auto converted = convertCell(cell, m.job.kind, m_spec.options);
        if (converted)
            converted = detail::fitToColumn(*converted, ds.columns()[size_t(m.target)]);
        if (!converted)
            return rowError(row, &m, shortened(cellText(cell)), converted.error().message);
        if (data::isBlank(*converted) && m.job.required)
            return rowError(row, &m, QString(), QStringLiteral("valeur obligatoire absente"));
        values[i] = std::move(*converted);
        // Set before insert so that the numbering groups by this row's own company or exercise.
        for (const QString& param : m.numberingParams)
            ds.setParam(param, values[i]);
    }

    // skipRow runs before preview, so a filtered row is neither previewed nor counted; a preview
    // returns here and never touches the dataset.
    if (m_spec.skipRow || m_spec.preview) {
        RowValues named;
        named.reserve(m_mappings.size() + m_fixed.size());
        for (size_t i = 0; i < m_mappings.size(); ++i)
            named.emplace_back(m_mappings[i].job.column, values[i]);
        for (const auto& [target, value] : m_fixed)
            named.emplace_back(ds.columns()[size_t(target)].name, value);
        if (m_spec.skipRow && m_spec.skipRow(named))
            return false;
        if (m_spec.preview) {
            if (Status s = m_spec.preview(row + 1, named); !s)
                return rowError(row, nullptr, QString(), s.error().message);
            return true;
        }
    }

    if (Status s = ds.insert(); !s)
        return rowError(row, nullptr, QString(), s.error().message);
    for (size_t i = 0; i < m_mappings.size(); ++i)
        if (Status s = ds.setValueAt(m_mappings[i].target, values[i]); !s)
            return rowError(row, &m_mappings[i], QString(), s.error().message);
    for (const auto& [target, value] : m_fixed)
        if (Status s = ds.setValueAt(target, value); !s)
            return rowError(row, nullptr, QString(), s.error().message);

    // Keys are checked after every value is set, so a key filled by a fixed value or by the
    // dataset on insert passes; an empty one stops the import.
    const QStringList& keys = ds.rules().key;
    const Mapping* lastKey = nullptr;
    std::vector<QVariant> keyValues;  // put in words only for a refusal
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QString& key = keys[k];
        const int mappedAt = m_keyMappings[size_t(k)];
        const Mapping* mapped = mappedAt < 0 ? nullptr : &m_mappings[size_t(mappedAt)];
        if (mapped)
            lastKey = mapped;
        const QVariant v = ds.value(key);
        if (data::isBlank(v)) {
            ImportError e;
            e.row = row + 1;
            e.letter = mapped ? mapped->letter : QString();
            e.column = key;
            e.reason = QStringLiteral("la clé %1 est vide").arg(key);
            return report(e);
        }
        keyValues.push_back(v);
    }
    if (m_spec.beforePost)
        if (Status s = m_spec.beforePost(ds); !s)
            return rowError(row, nullptr, QString(), s.error().message);
    if (Status s = ds.post(); !s) {
        // A duplicate key is reported against the last mapped key column, with every key value
        // listed, for example "CODE = 12, EXERCICE = 2024".
        if (s.error().isUniqueViolation()) {
            const QString value = lastKey ? cellText(ds.value(lastKey->job.column)) : QString();
            QStringList keyText;
            for (size_t k = 0; k < keyValues.size(); ++k)
                keyText << QStringLiteral("%1 = %2").arg(ds.rules().key[qsizetype(k)],
                                                        cellText(keyValues[k]).trimmed());
            return rowError(row, lastKey, value,
                            QStringLiteral("une ligne de même clé (%1) existe déjà dans %2")
                                .arg(keyText.join(QStringLiteral(", ")), m_spec.table));
        }
        return rowError(row, nullptr, QString(), s.error().message);
    }
    return true;
}

// The company every imported row belongs to, when the import fixes it.
QString importedCompany(const TableImport& job)
{
    // An explicit CODESOCIETE wins. Otherwise, for ANNEXE tables only, IDENTIFIANT stands in, and
    // any other table gives an empty text.
    const QVariant code = job.fixedValues.value(QStringLiteral("CODESOCIETE"));
    if (!code.isNull() || !job.table.startsWith(QLatin1String("ANNEXE")))
        return code.toString();
    return job.fixedValues.value(QStringLiteral("IDENTIFIANT")).toString();
}

Result<int> ImportRun::run()
{
    const int headerRow = (m_spec.headerRow > 0 ? m_spec.headerRow : m_spec.firstRow - 1) - 1;
    // A fed sheet must already hold the header row before prepare looks up titles in it; the
    // header row is also pulled when it is row 0.
    if (auto there = reach(std::max(headerRow, 0)); !there)
        return there.error();
    data::Dataset ds(m_db, m_spec.table);
    VK_TRY(prepare(ds));
    // A sheet read whole gives its count of rows to import at once, and the caller's check
    // of each row passes on them all before any is imported.
    qint64 known = 0;
    // Only a sheet read whole knows its data rows up front; a fed sheet leaves known at 0 and
    // checks each row as it comes, inside the loop.
    if (!m_feed) {
        const std::vector<int> rows = dataRows();
        known = qint64(rows.size());
        if (m_spec.checkSheetRow)
            for (int row : rows)
                VK_TRY(m_spec.checkSheetRow(m_sheet, row));
    }
    // Built once and returned on any cancellation, so the message names the file and says nothing
    // was kept.
    const Error cancelled = cancelledError(
        QStringLiteral("Importation de « %1 » interrompue. %2").arg(m_file, kNothingKept));
    int imported = 0;
    qint64 done = 0;
    // A batch: the history keeps one summary instead of the rows (none for a preview).
    std::optional<history::BatchMark> batch;
    if (!m_spec.preview)
        batch.emplace(m_db);
    // Every error returned from this lambda fails the whole unit, so no row of the file stays in
    // the table.
    Status s = m_db.runAtomically([&]() -> Status {
        for (int row = m_spec.firstRow - 1;; ++row) {
            auto next = nextDataRow(row);
            if (!next)
                return next.error();
            if (*next < 0)
                break;
            // The loop's ++row then resumes after this row, so each non-blank row is visited once.
            row = *next;
            if (m_spec.progress && !m_spec.progress(done, expectedTotal(done, known)))
                return cancelled;
            if (m_feed && m_spec.checkSheetRow)
                VK_TRY(m_spec.checkSheetRow(m_sheet, row));
            auto kept = importRow(ds, row);
            if (!kept)
                return kept.error();
            imported += *kept ? 1 : 0;
            ++done;
        }
        // A final report of done over done; the caller can still cancel here, and then nothing is
        // kept.
        if (m_spec.progress && !m_spec.progress(done, done))
            return cancelled;
        if (m_spec.preview)
            return {};
        return history::recordBatch(m_db, {m_spec.table, importedCompany(m_spec),
                                           m_spec.fixedValues.value(QStringLiteral("EXERCICE"))
                                               .toString(),
                                           QStringLiteral("Importation de « %1 » : %2")
                                               .arg(m_file, history::rowCount(imported))});
    });
    // Called whatever the outcome, before the status is examined.
    ds.cancel();
    if (!s)
        return s.error();
    return imported;
}

} // namespace

// For file "a.xlsx", row 5, letter "C", column "MONTANT", value "abc" and reason "nombre
// invalide", the text is "Fichier « a.xlsx », ligne 5, colonne C (MONTANT), valeur « abc » :
// nombre invalide." A letter without a column is not shown.
QString ImportError::message() const
{
    QString where = QStringLiteral("Fichier « %1 »").arg(file);
    if (row > 0)
        where += QStringLiteral(", ligne %1").arg(row);
    if (!letter.isEmpty() && !column.isEmpty())
        where += QStringLiteral(", colonne %1 (%2)").arg(letter, column);
    else if (!column.isEmpty())
        where += QStringLiteral(", colonne %1").arg(column);
    if (!value.isEmpty())
        where += QStringLiteral(", valeur « %1 »").arg(value);
    QString text = where + QStringLiteral(" : ") + reason;
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

Result<int> importSheet(const db::Database& db, const Sheet& sheet, const TableImport& job,
                        const QString& sourceName)
{
    return ImportRun(db, sheet, job, sourceName).run();
}

Result<int> importFedSheet(const db::Database& db, SheetFeed& feed, Sheet& sheet,
                           const TableImport& job, const QString& sourceName)
{
    return ImportRun(db, feed, sheet, job, sourceName).run();
}

Result<int> importFileWhileReading(const db::Database& db, const QString& path,
                                  const TableImport& job)
{
    // A null feed means the file is not a zip container, so it goes straight to the whole read
    // below.
    if (auto feed = feedSheet(path, job.sheet)) {
        Sheet sheet;
        auto rows = importFedSheet(db, *feed, sheet, job, QFileInfo(path).fileName());
        // Success, or a failure unrelated to row order, is final; only a feed whose rows came out
        // of order is read again whole.
        if (rows || !feed->mustReadWhole())
            return rows;
    }
    return importFile(db, path, job);
}

Result<int> importFile(const db::Database& db, const QString& path, const TableImport& job)
{
    auto book = readSpreadsheet(path);
    if (!book)
        return book.error();
    // front() relies on readSpreadsheet refusing a workbook without sheets.
    const Sheet* sheet = job.sheet.isEmpty() ? &book->sheets.front() : book->sheet(job.sheet);
    if (!sheet)
        return sheetNotFound(job.sheet, path);
    return importSheet(db, *sheet, job, QFileInfo(path).fileName());
}

TableImport importByLetters(const QString& table, const std::vector<data::ImportColumn>& columns,
                            int firstRow)
{
    TableImport job;
    job.table = table;
    job.firstRow = firstRow;
    for (const data::ImportColumn& c : columns) {
        ValueKind kind = ValueKind::Text;
        // Amount and Rate both become Amount, and any other field kind is imported as text; every
        // column is built as not required.
        switch (c.kind) {
        case data::FieldKind::Integer: kind = ValueKind::Integer; break;
        case data::FieldKind::Amount:
        case data::FieldKind::Rate: kind = ValueKind::Amount; break;
        case data::FieldKind::Date: kind = ValueKind::Date; break;
        case data::FieldKind::Flag: kind = ValueKind::Flag; break;
        default: break;
        }
        job.columns.push_back(ImportColumn::at(c.letter, c.column, kind));
    }
    return job;
}

} // namespace vk::imports
