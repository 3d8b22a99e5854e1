#include "tej_format.h"

#include "schema.h"

#include <QRegularExpression>

#include <cmath>

namespace vk::monthly::tej {

namespace {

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
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0xfffe
            || c.unicode() == 0xffff)
            c = u' ';
    return text.trimmed();
}

QString taxIdentifier(const QString& identifier)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{7}[A-Z])([A-Z]{1,2}\\d{3})?$"));
    const auto m = form.match(identifier.trimmed().toUpper());
    return m.hasMatch() ? m.captured(1) : QString();
}

bool isSchemaRate(double rate)
{
    if (!std::isfinite(rate) || rate < 0 || rate > 100)
        return false;
    const double hundredths = rate * 100;
    return std::fabs(hundredths - std::round(hundredths)) < 1e-6;
}

qint64 toUnits(double value, int decimals)
{
    // Rounding first to 10^-6 drops the representation error (2.0005 is 2.000499999...).
    const double micro = std::round(value * 1e6);
    return std::llround(micro / std::pow(10.0, 6 - decimals));
}

QString decimalText(double value, int maxDecimals)
{
    const double scale = std::pow(10.0, maxDecimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0;  // no "-0"
    QString text = QString::number(rounded, 'g', 15);
    if (text.contains(u'e')) {
        text = QString::number(rounded, 'f', maxDecimals);
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
    }
    return text;
}

QString scaledText(qint64 units, int decimals)
{
    const bool negative = units < 0;
    const quint64 magnitude = negative ? quint64(-(units + 1)) + 1 : quint64(units);
    quint64 divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    QString text = QString::number(magnitude / divisor);
    if (decimals > 0)
        text += u'.' + QString::number(magnitude % divisor).rightJustified(decimals, u'0');
    return negative ? u'-' + text : text;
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
