#pragma once

#include <QString>
#include <QVariantMap>

namespace vk::withholdings {

// Largest VAT amount the certificate line's MONTANTTVA column can hold (NUMERIC(4,1)).
inline constexpr double kMaxLineVat = 3276.7;

// The amounts of a certificate line that follow from the one just changed (typed in its box
// or set by a lookup): VAT from the amount before tax and its rate, gross (TTC), amount
// withheld and net, and the currency amounts. `line` holds the line's current values by
// column (missing or null values count as 0); the result holds only the columns to set.
// The amounts a rule sets would, changed in turn, give the same values again, so one pass
// is enough.
QVariantMap lineAmountsAfterChange(const QVariantMap& line, const QString& changedColumn);

// The columns whose change recomputes other amounts.
bool drivesLineAmounts(const QString& column);

// VAT = HT x rate / 100 rounded to 0.0001 (ties to even), then held with one decimal as
// the column stores it.
double lineVat(double amountBeforeTax, double vatRate);

} // namespace vk::withholdings
