/*
 * Shares helpers between the TEJ checks and writer: cell text cleaning, tax-identifier
 * recognition, rate validation, scaled-integer amounts and their text, dates, and code catalogues.
 * Each catalogue is read from its CSV resource on first use and kept in a function-local static.
 */
#include "tej_format.h"

#include "money.h"
#include "schema.h"

#include <QRegularExpression>

#include <cmath>

namespace vk::monthly::tej {

namespace {

// Skips the heading line and keeps the text before the first ';' of each non-blank line.
QSet<QString> firstColumn(const char* resource)
{
    QSet<QString> codes;
    const QStringList lines = schema::resourceText(QString::fromLatin1(resource)).split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString code = lines[i].section(u';', 0, 0).trimmed();
        if (!code.isEmpty())
            codes.insert(code);
    }
    return codes;
}

} // namespace

QString cleanText(const QVariant& value)
{
    if (value.isNull())
        return {};
    QString text = value.toString();
    // A tab inside a name becomes a space, and a trailing newline disappears with the trim.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0xfffe
            || c.unicode() == 0xffff)
            c = u' ';
    return text.trimmed();
}

QString taxIdentifier(const QString& identifier)
{
    // An optional 1-2 letters and 3 digits may follow, but only the first 8 are returned:
    // "1234567am000" gives "1234567A".
    static const QRegularExpression form(
        QStringLiteral("^(\\d{7}[A-Z])([A-Z]{1,2}\\d{3})?$"));
    const auto m = form.match(identifier.trimmed().toUpper());
    return m.hasMatch() ? m.captured(1) : QString();
}

bool isSchemaRate(double rate)
{
    if (!std::isfinite(rate) || rate < 0 || rate > 100)
        return false;
    const auto hundredths = domain::roundToUnits(rate, 2);
    // 19.5 times 100 is 1950, an integer, so it passes; 12.345 gives 1234.5, which misses any
    // integer by more than 1e-6.
    return hundredths && std::fabs(rate * 100 - double(*hundredths)) < 1e-6;
}

qint64 toUnits(double value, int decimals)
{
    // The checks before writing keep every figure finite and within 15 digits.
    return domain::roundToUnits(value, decimals).value_or(0);
}

QString decimalText(double value, int maxDecimals)
{
    return domain::decimalText(toUnits(value, maxDecimals), maxDecimals);
}

QString scaledText(qint64 units, int decimals)
{
    return domain::decimalText(units, decimals, true);
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

const QSet<QString>& operationCodes()
{
    static const QSet<QString> codes = firstColumn(":/catalogues/typeretenuers.csv");
    return codes;
}

const QSet<QString>& countryCodes()
{
    static const QSet<QString> codes = firstColumn(":/catalogues/pays.csv");
    return codes;
}

const QSet<QString>& currencyCodes()
{
    static const QSet<QString> codes = firstColumn(":/catalogues/devise.csv");
    return codes;
}

} // namespace vk::monthly::tej
