/*
 * Holds the program's single spreadsheet writer and reader, and uses them to send listings out to
 * a sheet and to bring sheet rows into a dataset. Both are function-local statics reached through
 * writer() and reader(). They stay empty until setSpreadsheetWriter or setSpreadsheetReader is
 * called, and each entry point reports an error while its one is empty. exportListing runs the
 * listing's query and hands every row to the writer in one call. importRows walks the rows read,
 * converts each non-blank cell by its column's kind, and appends the rows inside one atomic
 * database run, with the dataset's per-post commit switched off for the duration.
 */
#include "spreadsheet_seam.h"

#include "formats.h"

#include <QDate>
#include <QDateTime>

namespace vk::withholdings {

namespace {

// Constructed on first use; it is an empty std::function until a writer is set, which is what
// canWriteSpreadsheets tests.
SpreadsheetWriter& writer()
{
    static SpreadsheetWriter w;
    return w;
}

SpreadsheetReader& reader()
{
    static SpreadsheetReader r;
    return r;
}

// A zero number is not blank; only null, invalid or whitespace-only text counts, so " " is blank
// and 0 is kept.
bool isBlank(const QVariant& v)
{
    return v.isNull() || !v.isValid()
           || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// A cell as the column's kind stores it.
Result<QVariant> cellValue(const QVariant& cell, data::FieldKind kind)
{
    using data::FieldKind;
    // Cells the reader already typed (numbers, dates) are converted directly; only strings go
    // through the text parsers.
    const bool text = cell.typeId() == QMetaType::QString;
    switch (kind) {
    case FieldKind::Amount:
    case FieldKind::Rate: {
        if (!text)
            return QVariant(cell.toDouble());
        std::optional<double> v = parseAmount(cell.toString());
        if (!v)
            return Error::of(QStringLiteral("« %1 » n'est pas un nombre.").arg(cell.toString()));
        return QVariant(*v);
    }
    case FieldKind::Integer: {
        bool ok = false;
        // Text " 42 " is trimmed to 42, text "4.5" fails toLongLong and is refused, and a numeric
        // cell 42.7 is truncated to 42 by the cast.
        const qlonglong v = text ? cell.toString().trimmed().toLongLong(&ok)
                                 : qlonglong(cell.toDouble(&ok));
        if (!ok)
            return Error::of(QStringLiteral("« %1 » n'est pas un nombre entier.")
                                 .arg(cell.toString()));
        return QVariant(v);
    }
    case FieldKind::Date: {
        // A date cell is kept as is, a date-time loses its time, and anything else must parse as
        // JJ/MM/AAAA text.
        if (cell.typeId() == QMetaType::QDate)
            return cell;
        if (cell.typeId() == QMetaType::QDateTime)
            return QVariant(cell.toDateTime().date());
        std::optional<QDate> d = parseDate(cell.toString().trimmed());
        if (!d)
            return Error::of(QStringLiteral("« %1 » n'est pas une date (JJ/MM/AAAA).")
                                 .arg(cell.toString()));
        return QVariant(*d);
    }
    // Every other kind stores the cell's text form.
    default:
        return QVariant(cell.toString());
    }
}

} // namespace

void setSpreadsheetWriter(SpreadsheetWriter w) { writer() = std::move(w); }
void setSpreadsheetReader(SpreadsheetReader r) { reader() = std::move(r); }
bool canWriteSpreadsheets() { return bool(writer()); }
bool canReadSpreadsheets() { return bool(reader()); }

int columnIndexOfLetter(const QString& letter)
{
    // Worked example: "ab" becomes "AB"; A gives 1, then 1*26 + 2 = 28, minus 1 = 27. "A" is 0,
    // "Z" is 25 and "AA" is 26. A digit or inner space returns -1.
    const QString l = letter.trimmed().toUpper();
    if (l.isEmpty())
        return -1;
    int index = 0;
    for (QChar c : l) {
        if (c < u'A' || c > u'Z')
            return -1;
        index = index * 26 + (c.unicode() - u'A' + 1);
    }
    return index - 1;
}

Result<std::vector<db::Row>> readSpreadsheet(const QString& path, int firstRow)
{
    if (!reader())
        return Error::of(QStringLiteral("L'importation depuis Excel n'est pas disponible."));
    return reader()(path, firstRow);
}

Result<int> exportListing(const db::Database& db, const ExportListing& listing,
                          const QVariantMap& params, const QString& path,
                          const Progress& progress)
{
    if (!writer())
        return Error::of(QStringLiteral("L'export vers Excel n'est pas disponible."));
    auto rows = db.query(listing.sql, params);
    if (!rows)
        return rows.error();
    // 0 is reported before the writer runs and 100 only after it succeeds; the writer may report
    // its own steps in between.
    if (progress)
        progress(0);
    if (Status s = writer()(path, listing.titles, listing.kinds, rows->rows, progress); !s)
        return s.error();
    if (progress)
        progress(100);
    // The count comes from the query's rows, so it includes every row handed to the writer.
    return int(rows->rows.size());
}

Result<int> importRows(data::Dataset& target, const std::vector<data::ImportColumn>& columns,
                       const std::vector<db::Row>& rows, int firstRow,
                       const std::function<Status(const db::Row&)>& beforeInsert,
                       const Progress& progress)
{
    // Posts inside the run must not commit one by one, or the rows posted before a failing row
    // would stay.
    target.setCommitAfterPost(false);  // the import commits once, at the end
    int imported = 0;
    Status s = target.database().runAtomically([&]() -> Status {
        for (size_t r = 0; r < rows.size(); ++r) {
            const db::Row& cells = rows[r];
            // A row whose every cell is blank is skipped and not counted; a row with no cells at
            // all also counts as blank.
            bool empty = true;
            for (const QVariant& c : cells)
                empty = empty && isBlank(c);
            if (empty)
                continue;  // blank lines of the sheet
            // Immediately invoked so that VK_TRY's early returns end only this row, which lets the
            // failure be caught below to cancel the insert and add the line number.
            Status row = [&]() -> Status {
                if (beforeInsert)
                    VK_TRY(beforeInsert(cells));
                VK_TRY(target.insert());
                for (const data::ImportColumn& c : columns) {
                    const int at = columnIndexOfLetter(c.letter);
                    // An invalid letter, a column past the row's last cell, or a blank cell leaves
                    // the value that insert() gave the new row.
                    if (at < 0 || size_t(at) >= cells.size() || isBlank(cells[size_t(at)]))
                        continue;
                    auto v = cellValue(cells[size_t(at)], c.kind);
                    if (!v)
                        return v.error().withContext(
                            QStringLiteral("colonne %1 (%2)").arg(c.letter, c.column));
                    VK_TRY(target.setValue(c.column, *v));
                }
                return target.post();
            }();
            if (!row) {
                // Drops the row inserted but not posted, so the dataset does not stay in insert
                // state.
                target.cancel();
                return row.error().withContext(
                    QStringLiteral("Importation arrêtée à la ligne %1 du fichier ; rien n'a été "
                                   "importé")
                        .arg(firstRow + int(r)));
            }
            ++imported;
            if (progress)
                progress(int((r + 1) * 100 / rows.size()));
        }
        return {};
    });
    // Restored after both success and failure, because the run's status is held in s before any
    // return.
    target.setCommitAfterPost(true);
    if (!s)
        return s.error();
    return imported;
}

} // namespace vk::withholdings
