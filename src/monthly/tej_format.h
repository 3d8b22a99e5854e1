#pragma once

// Value formats of the TEJ file, shared by its checks and its writer.

#include <QDate>
#include <QSet>
#include <QString>
#include <QVariant>

namespace vk::monthly::tej {

// A stored text as it goes into the file: trimmed, line breaks and other control characters
// (which XML 1.0 cannot carry) turned into spaces.
QString cleanText(const QVariant& value);

// The 8-character tax identifier (7 digits and the key letter) of an identifier typed so, or
// followed by the category letter (and the VAT code letter before it) and the 3-digit
// establishment, as in 1234567AM000 or 1234567ABM000; empty when it is none of these.
QString taxIdentifier(const QString& identifier);

// A percentage the schema takes: 0 to 100 with at most two decimals.
bool isSchemaRate(double rate);
// Shortest decimal text with '.' and no exponent, rounded to maxDecimals: 19, 1.5, 17.85.
QString decimalText(double value, int maxDecimals);
// Whole units of 10^-decimals written with exactly that many decimals: (1250, 2) is 12.50.
QString scaledText(qint64 units, int decimals);
// Whole units of 10^-decimals by the one rounding of money.h (2.0005 dinars are 2001
// millimes); 0 for what the checks refuse (not finite, beyond 15 digits).
qint64 toUnits(double value, int decimals);

// DD/MM/YYYY.
QString dateText(const QDate& date);

// Code lists of the platform (operation codes, ISO countries without Tunisia, ISO currencies
// without the dinar), as delivered in the catalogues.
const QSet<QString>& operationCodes();
const QSet<QString>& countryCodes();
const QSet<QString>& currencyCodes();

} // namespace vk::monthly::tej
