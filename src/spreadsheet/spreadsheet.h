#pragma once

#include "result.h"
#include "task_control.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace vk::imports {

// One worksheet as read from a file. rows[0] is the spreadsheet's row 1 and
// rows[r][0] its column A; rows may be shorter than others and empty rows stay in
// place, so a cell keeps the row and column the user sees. Cell values:
//   QString              text (shared, inline or rich text; CSV fields are always text)
//   double               any number (integers too)
//   QDate / QDateTime    a number shown with a date format (QDateTime when it has a time)
//   bool                 a boolean cell
//   null QVariant        an empty cell, an error cell (#N/A, #DIV/0!...) or an empty CSV field
struct Sheet {
    QString name;
    std::vector<std::vector<QVariant>> rows;

    int rowCount() const { return int(rows.size()); }
    // 0-based row and column; null outside the sheet.
    QVariant cell(int row, int column) const;
};

struct Workbook {
    std::vector<Sheet> sheets;
    // The sheet of that name (case-insensitive), or nullptr.
    const Sheet* sheet(const QString& name) const;
};

// Reads a whole workbook, choosing the reader by the file's extension (.xlsx/.xlsm,
// .xls, .csv/.txt); a file whose content says otherwise (an .xlsx saved under .xls)
// is read by the reader its content calls for.
//  - .xlsx: stored formula results are read (the formula itself is not evaluated).
//  - .xls (BIFF, through FreeXL): text, numbers and dates; formula cells come back
//    empty because FreeXL does not return their cached results.
//  - .csv: ';', ',' or tab detected from the first lines; quoted fields may hold the
//    separator, doubled quotes and line breaks; UTF-8 (with or without BOM), else
//    Windows-1252. One sheet named after the file.
// Errors are French and name the file (missing, unreadable, damaged, unknown type). A
// workbook read has at least one sheet: a file without any is refused as damaged.
Result<Workbook> readSpreadsheet(const QString& path);
// The error of a sheet asked for by name that the file does not have.
Error sheetNotFound(const QString& sheetName, const QString& path);

// A sheet read on another thread and handed over in rows as they are read, so that an
// import works on the first rows while the others are still being read.
class SheetFeed {
public:
    virtual ~SheetFeed() = default;  // stops the reading
    // Appends the next rows to `sheet` and names it; false once every row is there. The
    // errors are readSpreadsheet's.
    virtual Result<bool> more(Sheet& sheet) = 0;
    // The rows the sheet says it has, 0 when it does not say (known after a first more()).
    virtual int expectedRows() const = 0;
    // The file's rows came out of order: the rows handed over may lack cells; the sheet
    // must be read whole instead (more() then fails).
    virtual bool mustReadWhole() const = 0;
};
// One sheet of an .xlsx file (empty name: the first), fed as it is read; nullptr for a
// file that is not a zip container (read it whole with readSpreadsheet).
std::unique_ptr<SheetFeed> feedSheet(const QString& path, const QString& sheetName = {});

// Spreadsheet column letters: 0 <-> "A", 25 <-> "Z", 26 <-> "AA", 701 <-> "ZZ".
QString columnLetters(int index);
// -1 when the text is not made of letters only (case-insensitive, spaces trimmed).
int columnIndex(const QString& letters);

// Progress of a long task: rows done so far and the total; return false to stop it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The error a task returns when its Progress callback asked it to stop (Error::cancelled,
// as a TaskControl's cancellation).
Error cancelledError(const QString& message);
bool isCancelled(const Error& error);
// A worker's control as a Progress: told the rows done, false once cancelled.
Progress progressOf(const TaskControl& control);

} // namespace vk::imports
