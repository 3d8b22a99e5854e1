/*
 * Turns amounts, decimals, dates and query values into display text and parses typed text back,
 * leaving amount and number rules to the domain layer. Blank input parses to no value.
 */
#include "formats.h"

#include <QDateTime>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace vk {

QString formatAmount(double value, int decimals)
{
    return domain::formatStored(value, decimals);
}

std::optional<double> parseAmount(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    auto millimes = domain::parseAmount(text, domain::Sign::NegativeAllowed);
    // The text is parsed as a whole count of millimes, and only then converted to dinars.
    return millimes ? std::optional<double>(domain::dinarsOf(*millimes)) : std::nullopt;
}

std::optional<double> parseDecimal(const QString& text, int maxDecimals)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return domain::parseNumber(text, maxDecimals, domain::Sign::NegativeAllowed).toOptional();
}

QString rightFill(const QString& text, int width)
{
    // Longer text is returned whole, never cut: "AB" at width 5 gives "AB   ".
    return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}

QString formatDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

std::optional<QDate> parseDate(const QString& text)
{
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QString t = text.trimmed();
    QDate d;
    // ISO is tried first, and the day-first pattern needs its four-digit year last, so
    // "2024-03-05" can only match ISO.
    if (auto m = iso.match(t); m.hasMatch())
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else if (auto m2 = dmy.match(t); m2.hasMatch())
        d = QDate(m2.captured(3).toInt(), m2.captured(2).toInt(), m2.captured(1).toInt());
    // A match with impossible values, such as 31/02/2024, gives an invalid QDate and so no value.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString shortestDouble(double value)
{
    char buf[64];
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // double, so 0.1 gives "0.1".
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString formatPlain(const QVariant& value, const db::ColumnInfo& column)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return formatDate(value.toDate());
    case QMetaType::QDateTime: {
        QDateTime dt = value.toDateTime();
        // A datetime at exactly midnight shows as its date alone.
        if (dt.time() == QTime(0, 0))
            return formatDate(dt.date());
        return formatDate(dt.date()) + u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::Double:
        // A fixed-point column of scale -3 shows 12.5 as "12.500".
        if (column.scale < 0 && !column.isFloating())
            return QString::number(value.toDouble(), 'f', -column.scale);
        return shortestDouble(value.toDouble());
    default:
        return value.toString();
    }
}

} // namespace vk
