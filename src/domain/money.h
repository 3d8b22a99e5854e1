#pragma once

// Money as the program holds it: whole millimes (1 dinar = 1000 millimes) from the moment an
// amount leaves the database, where it is a DOUBLE PRECISION, to the moment it is shown, filed
// or declared. One rounding, one parser, one formatter: a printed figure, a filed figure and a
// declared figure of the same amount cannot differ.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vk::domain {

using Millimes = qint64;

inline constexpr int kAmountDecimals = 3;

// The one rounding of a stored double: to whole units of 10^-decimals, halves away from zero,
// binary noise beyond fifteen significant digits removed first (16777.1985, stored as
// 16777.19849999…, gives 16777199 millimes). Empty for a non-finite or too large value.
std::optional<qint64> roundToUnits(double value, int decimals);
inline std::optional<Millimes> millimesOf(double dinars)
{
    return roundToUnits(dinars, kAmountDecimals);
}
// Back to a double for the database (exact for every amount of up to 15 digits).
double dinarsOf(Millimes millimes);

// "# ##0.000": spaces group the thousands, exactly `decimals` decimals, no "-0.000".
QString formatUnits(qint64 units, int decimals);
inline QString formatMillimes(Millimes millimes) { return formatUnits(millimes, 3); }
// A stored double shown after the one rounding; empty when it is not a number.
QString formatStored(double value, int decimals = kAmountDecimals);
// Plain decimal text for files: "-1234.5" (trailing zeros dropped) or, with keepZeros,
// every decimal ("1234.500").
QString decimalText(qint64 units, int decimals, bool keepZeros = false);
// Zero-padded digits of a non-negative number, as fixed-width file fields hold them.
QString fixedDigits(qint64 units, int width);

enum class Sign { PositiveOnly, NegativeAllowed };

// A typed number: its value or a French message naming the text.
template <class T>
class Reading {
public:
    static Reading of(T value) { return Reading(value, {}); }
    static Reading refused(QString message) { return Reading(std::nullopt, std::move(message)); }
    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    T value() const { return *m_value; }
    T operator*() const { return *m_value; }
    std::optional<T> toOptional() const { return m_value; }
    const QString& error() const { return m_error; }

private:
    Reading(std::optional<T> value, QString error) : m_value(value), m_error(std::move(error)) {}
    std::optional<T> m_value;
    QString m_error;
};

// Reads an amount as users and spreadsheets write it: "1234.5", "1234,5", "1 234,567",
// "1.234,5", "1,234.5", "1.234.567" (= 1 234 567). Spaces always group thousands; with both
// '.' and ',' the last one is the decimal separator; a separator written more than once groups
// thousands; a single '.' or ',' is the decimal separator. At most three decimals (zeros
// beyond them say nothing and are accepted); a leading minus only with NegativeAllowed.
Reading<Millimes> parseAmount(const QString& text, Sign sign = Sign::PositiveOnly);
// The same reading for other decimal numbers (rates, exchange rates): at most maxDecimals.
Reading<double> parseNumber(const QString& text, int maxDecimals, Sign sign);

} // namespace vk::domain
