#pragma once

#include "database.h"
#include "spreadsheet.h"
#include "table_descriptor.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace vk::data {
class Dataset;
}

namespace vk::imports {

// What a source cell must hold for its database column:
//   Text     any cell; numbers and dates become their text ("1234567", "15/03/2025")
//   Integer  a whole number (text "12" too); True/False give 1/0
//   Amount   a number, or a text amount ("1 234,500", "1234.5")
//   Date     a date cell, or a text date DD/MM/YYYY (D/M/YYYY, YYYY-MM-DD)
//   Flag     "O" or "N" (also Oui/Non, True/False, 1/0), stored "O"/"N"
//   Boolean  True/False, Vrai/Faux, 1/0, O/N; stored 1/0 (or "1"/"0" in a text column)
// Empty cells are null in every kind.
enum class ValueKind { Text, Integer, Amount, Date, Flag, Boolean };

struct ValueOptions {
    bool nullText = true;     // the text "Null" (any case) is an empty cell
    bool booleanText = true;  // the texts "True"/"False" (any case) are booleans
};

// One database column filled from one source column, found by its letter or by its title
// in the header row (case-insensitive, spaces trimmed). Give one of the two.
struct ImportColumn {
    QString column;
    ValueKind kind = ValueKind::Text;
    QString letter;
    QString header;
    bool required = false;  // an empty cell stops the import (key columns always do)

    static ImportColumn at(const QString& letter, const QString& column,
                           ValueKind kind = ValueKind::Text, bool required = false)
    {
        return {column, kind, letter, QString(), required};
    }
    static ImportColumn titled(const QString& header, const QString& column,
                               ValueKind kind = ValueKind::Text, bool required = false)
    {
        return {column, kind, QString(), header, required};
    }
};

// The first problem met, as the user sees it in the spreadsheet.
struct ImportError {
    QString file;     // as shown to the user
    int row = 0;      // spreadsheet row number (1 = first row), 0 when not about a row
    QString letter;   // source column letter, empty when not about a cell
    QString column;   // database column, empty when not about a column
    QString value;    // the cell as shown, empty when not about a cell
    QString reason;   // what is wrong, in French
    QString message() const;
};

// The values of one source row once converted: the mapped columns, then the fixed ones.
using RowValues = std::vector<std::pair<QString, QVariant>>;

struct TableImport {
    QString table;
    std::vector<ImportColumn> columns;
    int firstRow = 2;               // spreadsheet row number of the first data row
    int headerRow = 0;              // row of the titles for ImportColumn::titled; 0: firstRow - 1
    QString sheet;                  // sheet name; empty: the first sheet
    QVariantMap fixedValues;        // column -> value on every row, over what the file says
    ValueOptions options;
    Progress progress;              // rows done and total; false cancels (nothing is kept)
    // Per-row rules of the caller, run after the values are set and before the post.
    std::function<Status(data::Dataset& row)> beforePost;
    // A filter of the caller: true leaves the row out (not imported, not counted).
    std::function<bool(const RowValues& values)> skipRow;
    // When set, rows are converted and checked against their columns, then handed here
    // instead of the table: nothing is written (a preview of what would be imported).
    std::function<Status(int sheetRow, const RowValues& values)> preview;
    // A check of the caller on each row to import (0-based in the sheet): on every row before
    // any is imported when the sheet is read whole, on each row before its cells are
    // converted when it is fed. Its error stops the import as it stands.
    std::function<Status(const Sheet& sheet, int row)> checkSheetRow;
    // Where the failure is reported besides the returned message (the wizard's "error.log").
    std::function<void(const ImportError&)> onError;
    QString errorLogPath;           // appended to, one dated line per failed import
};

// Imports every non-blank row from firstRow on into the table, through a dataset of the
// table so its numbering, defaults and pre-save rules apply, as one unit: the first bad
// row, an engine refusal or a cancellation keeps nothing of the file. Returns the number
// of rows imported (or previewed). Rows whose mapped cells are all empty are skipped.
Result<int> importFile(const db::Database& db, const QString& path, const TableImport& job);
// The same, an .xlsx file imported as its rows are read on another thread (importFedSheet);
// the others, and an .xlsx whose rows come out of order, read whole first (importFile). The
// progress's total is then the count of rows the file says it has.
Result<int> importFileWhileReading(const db::Database& db, const QString& path,
                                   const TableImport& job);
// The same from a sheet already read; sourceName is the file named in messages.
Result<int> importSheet(const db::Database& db, const Sheet& sheet, const TableImport& job,
                        const QString& sourceName);
// The same from a sheet fed while it is read: the rows are imported as they come, into
// `sheet` (job.sheet is the feed's). When the feed says the file must be read whole, the
// import kept nothing: read it with readSpreadsheet and import the sheet.
Result<int> importFedSheet(const db::Database& db, SheetFeed& feed, Sheet& sheet,
                           const TableImport& job, const QString& sourceName);

// The import of a table from a descriptor's column letters (data::ImportColumn), the
// layout registers declare for their spreadsheets.
TableImport importByLetters(const QString& table, const std::vector<data::ImportColumn>& columns,
                            int firstRow = 2);

// One cell converted to a kind, or the reason it cannot be (French, without the cell).
Result<QVariant> convertCell(const QVariant& cell, ValueKind kind,
                             const ValueOptions& options = {});
// A cell as the user sees it in the spreadsheet, for messages.
QString cellText(const QVariant& cell);

} // namespace vk::imports
