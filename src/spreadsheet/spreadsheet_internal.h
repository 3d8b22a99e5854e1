#pragma once

// Shared by the readers of spreadsheet.cpp; not part of the public interface.

#include "spreadsheet.h"

#include <QDate>

#include <functional>
#include <optional>
#include <vector>

namespace vk::imports::detail {

Result<Workbook> readXlsx(const QString& path);
Result<Workbook> readXls(const QString& path);
Result<Workbook> readCsv(const QString& path);

// Where a sheet read for an import hands its rows over, in order, as they are read.
struct RowHandOver {
    std::function<void(const QString& name)> named;  // the sheet chosen, before its rows
    std::function<void(int rows)> expect;             // the rows the sheet says it has
    // The next rows; false when the receiver gave up (the reading then stops).
    std::function<bool(std::vector<std::vector<QVariant>>&& rows)> deliver;
    int published = 0;        // rows [0, published) handed over
    bool replaying = false;   // a second reading of the part: those rows are not again
    bool outOfOrder = false;  // a cell came for a row handed over: the reading stopped
    bool stopped = false;     // the receiver gave up
};
// One worksheet of an .xlsx file (empty name: the first), handed over as it is read.
Status readXlsxSheet(const QString& path, const QString& sheetName, RowHandOver& handOver);

// The first bytes of a zip container (an .xlsx file, whatever its name).
bool isZipHead(const QByteArray& head);

// The file as the user knows it, for messages.
QString shownName(const QString& path);
Error damaged(const QString& path, const QString& kind, const QString& detail);
Error passwordProtected(const QString& path);

// Drops trailing empty cells and rows so every reader returns the same shape.
void tidy(Sheet& sheet);
// The same for the cells of one row.
void tidyRow(std::vector<QVariant>& cells);

// Excel date serials (1900 or 1904 system): a QDate, or a QDateTime when the serial has
// a time of day; empty for serials no date format can show.
std::optional<QVariant> dateFromSerial(double serial, bool date1904);

// True when a number format shows a date: the built-in date formats and custom codes
// with day, month or year parts (a pure time format such as "h:mm" stays a number).
bool isDateFormat(int numFmtId, const QString& formatCode);

// CSV text split into records with the given separator; an error text when a quoted
// field is never closed. maxRecords < 0 reads all.
struct CsvParse {
    std::vector<std::vector<QString>> records;
    QString error;
};
CsvParse parseCsv(const QString& text, QChar separator, int maxRecords = -1);
QChar detectCsvSeparator(const QString& text);
QString decodeCsvBytes(const QByteArray& bytes);

} // namespace vk::imports::detail
