#pragma once

#include "money.h"
#include "statement.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

namespace vk {

// Dinar amounts as the program shows them: "# ##0.000" (space thousands separator), after the
// one rounding of money.h, so the screen shows the millimes the files hold.
QString formatAmount(double value, int decimals = 3);
// Reads an amount typed by a user or found in a file (money.h: "1 234,5", "1.234,5",
// "1,234.5"…), at most three decimals, a leading minus allowed (the column's rules decide).
std::optional<double> parseAmount(const QString& text);
// The same reading for other decimal numbers (rates, exchange rates, counts).
std::optional<double> parseDecimal(const QString& text, int maxDecimals = 10);

// Text right-filled with spaces to exactly width characters. Leading blanks count; a
// longer text is returned unchanged (the database refuses it with its own message).
QString rightFill(const QString& text, int width);

QString formatDate(const QDate& date);  // DD/MM/YYYY
// DD/MM/YYYY (also D/M/YYYY and YYYY-MM-DD); empty optional when not a real date.
std::optional<QDate> parseDate(const QString& text);

// A column value as plain text for files and the command line: dates DD/MM/YYYY,
// scaled numerics with their stored decimals, doubles in their shortest exact form.
QString formatPlain(const QVariant& value, const db::ColumnInfo& column);
QString shortestDouble(double value);

} // namespace vk
