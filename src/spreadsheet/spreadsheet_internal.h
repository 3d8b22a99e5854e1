#pragma once

// Shared by the readers of spreadsheet.cpp; not part of the public interface.

#include "spreadsheet.h"

#include <QDate>

#include <optional>

namespace vk::imports::detail {

Result<Workbook> readXlsx(const QString& path);
Result<Workbook> readXls(const QString& path);
Result<Workbook> readCsv(const QString& path);

// The file as the user knows it, for messages.
QString shownName(const QString& path);
Error damaged(const QString& path, const QString& kind, const QString& detail);
Error passwordProtected(const QString& path);

// Drops trailing empty cells and rows so every reader returns the same shape.
void tidy(Sheet& sheet);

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
