#pragma once

#include "database.h"
#include "dataset.h"
#include "result.h"
#include "statement.h"
#include "table_descriptor.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace vk::withholdings {

// The journals read and write spreadsheets (.xlsx) through the program's one spreadsheet
// reader and writer, plugged in here when the program starts. Until then the commands that
// need them are disabled.
using Progress = std::function<void(int percent)>;
// Writes the rows under a title row; cells are shown as their kind says.
using SpreadsheetWriter =
    std::function<Status(const QString& path, const QStringList& titles,
                         const std::vector<data::FieldKind>& kinds,
                         const std::vector<db::Row>& rows, const Progress& progress)>;
// Reads the rows of the first sheet from `firstRow` (1-based) on; cell 0 is column A.
using SpreadsheetReader =
    std::function<Result<std::vector<db::Row>>(const QString& path, int firstRow)>;

void setSpreadsheetWriter(SpreadsheetWriter writer);
void setSpreadsheetReader(SpreadsheetReader reader);
bool canWriteSpreadsheets();
bool canReadSpreadsheets();

// A listing sent to a spreadsheet: its statement (with :code and :exercice), column titles
// and kinds, in the statement's column order.
struct ExportListing {
    QString sql;
    QStringList titles;
    std::vector<data::FieldKind> kinds;
};

// Runs the listing and writes its rows to `path`; returns the number of rows written.
Result<int> exportListing(const db::Database& db, const ExportListing& listing,
                          const QVariantMap& params, const QString& path,
                          const Progress& progress = {});

// Reads a spreadsheet through the reader plugged in.
Result<std::vector<db::Row>> readSpreadsheet(const QString& path, int firstRow);

// Appends the rows read from a spreadsheet to the dataset, cell by cell as the columns say
// (a blank cell leaves the row's default), with the table's numbering and defaults. All
// rows or none: the first row refused stops the import with its line number.
// `beforeInsert` runs before each row is appended (to place a master row). After a failure
// the dataset still lists the rows undone: reopen it.
Result<int> importRows(data::Dataset& target, const std::vector<data::ImportColumn>& columns,
                       const std::vector<db::Row>& rows, int firstRow,
                       const std::function<Status(const db::Row&)>& beforeInsert = {},
                       const Progress& progress = {});

// Index of a column letter ("A" = 0, "AA" = 26), -1 when not a letter.
int columnIndexOfLetter(const QString& letter);

} // namespace vk::withholdings
