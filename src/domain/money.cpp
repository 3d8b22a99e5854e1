/*
 * Reads amounts and numbers typed with either dot or comma as decimal separator, and with spaces,
 * dots or commas between thousands, and writes integer units back as text grouped by spaces.
 * readWritten strips blanks and the sign, decides which separator is the decimal one, checks the
 * thousands groups through wholeDigits and returns sign, whole digits and decimals. parseAmount
 * and parseNumber then drop trailing zero decimals with fitDecimals, bound the size and build
 * millimes or a double. roundToUnits scales stored doubles to integer units, which formatUnits,
 * formatStored, decimalText and fixedDigits render.
 */
#include "money.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vk::domain {

namespace {

// Indexed by a count of decimals, from 10^0 to 10^17; kMaxDecimals is the last index.
constexpr qint64 kPowersOfTen[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000,
                                   100000000000,
                                   1000000000000,
                                   10000000000000,
                                   100000000000000,
                                   1000000000000000,
                                   10000000000000000,
                                   100000000000000000};
constexpr int kMaxDecimals = 17;

// A number as written, once its separators are understood: sign, whole digits, decimals.
struct WrittenNumber {
    bool negative = false;
    QString whole;
    QString fraction;
};

// Only ASCII 0 to 9 pass; an empty text returns true, so callers check emptiness themselves.
bool allDigits(QStringView text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The whole part with its thousands separators: one group of 1 to 3 digits, then groups of
// exactly 3. Without separators, any number of digits.
std::optional<QString> wholeDigits(const QString& text, QChar groupChar)
{
    // The group character becomes a space, so typed spaces and dots or commas split alike:
    // "1.234.567" gives 1, 234, 567 and "1234567", while "1.23.456" fails on its second group.
    QString spaced = text;
    if (!groupChar.isNull())
        spaced.replace(groupChar, u' ');
    const QStringList groups = spaced.split(u' ');
    // Without any separator the text is returned as it stands if it holds only digits.
    if (groups.size() == 1)
        return allDigits(text) ? std::optional<QString>(text) : std::nullopt;
    QString digits;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString& g = groups[i];
        const bool sizeFits = i == 0 ? g.size() >= 1 && g.size() <= 3 : g.size() == 3;
        if (!sizeFits || !allDigits(g))
            return std::nullopt;
        digits += g;
    }
    return digits;
}

Reading<WrittenNumber> readWritten(const QString& text, Sign sign, const QString& noun)
{
    QString t = text.trimmed();
    // Non-breaking, narrow non-breaking and thin spaces become plain spaces, so they count as
    // thousands separators too.
    for (QChar blank : {QChar(0xA0), QChar(0x202F), QChar(0x2009)})
        t.replace(blank, u' ');
    const auto refused = [&](const QString& why) {
        return Reading<WrittenNumber>::refused(
            why.isEmpty() ? QStringLiteral("« %1 » n'est pas %2").arg(text.trimmed(), noun)
                          : QStringLiteral("« %1 » n'est pas %2 : %3")
                                .arg(text.trimmed(), noun, why));
    };
    WrittenNumber n;
    // Both the hyphen and the U+2212 minus sign mark a negative.
    if (t.startsWith(u'-') || t.startsWith(QChar(0x2212))) {
        if (sign == Sign::PositiveOnly)
            return refused(QStringLiteral("le signe moins n'est pas admis ici"));
        n.negative = true;
        t.remove(0, 1);
    }
    if (t.isEmpty())
        return refused({});
    for (QChar c : t)
        if (!c.isDigit() && c != u' ' && c != u'.' && c != u',')
            return refused({});
    // isDigit also accepts digits of other scripts; only ASCII digits go on.
    for (QChar c : t)
        if (c.isDigit() && (c < u'0' || c > u'9'))
            return refused({});

    const qsizetype dots = t.count(u'.');
    const qsizetype commas = t.count(u',');
    QChar decimalChar;
    QChar groupChar;
    // With both separators present, the one written last is the decimal one: "1,234.5" gives '.',
    // "1.234.567,8" gives ','. "1,2.3.4" is refused, since '.' comes last yet appears twice.
    if (dots > 0 && commas > 0) {
        decimalChar = t.lastIndexOf(u'.') > t.lastIndexOf(u',') ? u'.' : u',';
        groupChar = decimalChar == u'.' ? u',' : u'.';
        if (t.count(decimalChar) > 1)
            return refused(QStringLiteral("séparateur décimal répété"));
    } else if (dots + commas == 1) {
        // A lone separator is always decimal, so "1,234" reads as 1.234, not 1234.
        decimalChar = dots ? u'.' : u',';
    } else if (dots + commas > 1) {
        // One kind of separator repeated can only be grouping, as in "1.234.567".
        groupChar = dots ? u'.' : u',';
    }

    QString wholeText = t;
    if (!decimalChar.isNull()) {
        const qsizetype at = t.indexOf(decimalChar);
        wholeText = t.left(at);
        n.fraction = t.mid(at + 1);
        if (n.fraction.isEmpty() || !allDigits(n.fraction))
            return refused({});
        // A missing whole part counts as zero, so ",5" reads as 0.5.
        if (wholeText.isEmpty())
            wholeText = QStringLiteral("0");
    }
    auto whole = wholeDigits(wholeText, groupChar);
    if (!whole)
        return refused(QStringLiteral("séparateurs de milliers mal placés"));
    n.whole = *whole;
    // Leading zeros go but one digit stays, so "007" gives "7" and "000" gives "0".
    while (n.whole.size() > 1 && n.whole.startsWith(u'0'))
        n.whole.remove(0, 1);
    return Reading<WrittenNumber>::of(n);
}

// Drops decimals beyond maxDecimals when they are zeros; false when they are not.
bool fitDecimals(QString& fraction, int maxDecimals)
{
    // Decimals past the limit are dropped only when all zeros: with 3 allowed, "2500" becomes
    // "250", while "2505" returns false.
    if (fraction.size() <= maxDecimals)
        return true;
    for (qsizetype i = maxDecimals; i < fraction.size(); ++i)
        if (fraction[i] != u'0')
            return false;
    fraction.truncate(maxDecimals);
    return true;
}

} // namespace

std::optional<qint64> roundToUnits(double value, int decimals)
{
    // The count must index kPowersOfTen.
    if (decimals < 0 || decimals > kMaxDecimals)
        return std::nullopt;
    const double scaled = value * double(kPowersOfTen[decimals]);
    // The bound keeps the rounded result inside qint64 and below 10^18.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e17)
        return std::nullopt;
    // Fifteen significant digits is what the amount held as typed; beyond is binary noise.
    // The cleaning moves a value by less than 1e-14 of its size: unless the value lies that
    // close to a half, it cannot change the rounding, and the text round trip is skipped.
    const double half = std::floor(scaled) + 0.5;
    if (std::fabs(scaled - half) > std::max(std::fabs(scaled), 1.0) * 2e-14)
        return static_cast<qint64>(std::round(scaled));
    const double cleaned = QString::number(scaled, 'g', 15).toDouble();
    return static_cast<qint64>(std::round(cleaned));
}

double dinarsOf(Millimes millimes)
{
    return double(millimes) / 1000.0;
}

QString formatUnits(qint64 units, int decimals)
{
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    // Negating in unsigned arithmetic keeps the smallest qint64 from overflowing.
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    const quint64 scale = quint64(kPowersOfTen[decimals]);
    QString whole = QString::number(magnitude / scale);
    // Spaces go in from the right every three digits: "1234567" becomes "1 234 567".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u' ');
    QString text = units < 0 ? QStringLiteral("-") + whole : whole;
    // The remainder is left-padded to the decimal count: units -1234567 with 3 decimals give "-1
    // 234.567".
    if (decimals > 0)
        text += u'.' + QString::number(magnitude % scale).rightJustified(decimals, u'0');
    return text;
}

QString formatStored(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    if (auto units = roundToUnits(value, decimals))
        return formatUnits(*units, decimals);
    // Beyond any amount the program holds: shown as it is, still grouped.
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype dot = digits.indexOf(u'.');
    for (qsizetype i = (dot < 0 ? digits.size() : dot) - 3; i > 0; i -= 3)
        digits.insert(i, u' ');
    return (value < 0 ? QStringLiteral("-") : QString()) + digits;
}

QString decimalText(qint64 units, int decimals, bool keepZeros)
{
    QString text = formatUnits(units, decimals);
    text.remove(u' ');
    // Trailing zeros go only from a decimal part: "1 234.500" becomes "1234.5", "2.000" becomes
    // "2", and "1200" keeps its zeros.
    if (!keepZeros && text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString fixedDigits(qint64 units, int width)
{
    return QString::number(units).rightJustified(width, u'0');
}

Reading<Millimes> parseAmount(const QString& text, Sign sign)
{
    const QString noun = QStringLiteral("un montant");
    auto written = readWritten(text, sign, noun);
    if (!written)
        return Reading<Millimes>::refused(written.error());
    WrittenNumber n = written.value();
    if (!fitDecimals(n.fraction, kAmountDecimals))
        return Reading<Millimes>::refused(
            QStringLiteral("« %1 » n'est pas un montant : au plus trois décimales (millimes)")
                .arg(text.trimmed()));
    // Fifteen whole digits times 1000 stay within qint64.
    if (n.whole.size() > 15)
        return Reading<Millimes>::refused(
            QStringLiteral("« %1 » n'est pas un montant : nombre trop grand").arg(text.trimmed()));
    // The decimals are padded to three: "1 234,5" gives 1234 × 1000 + 500 = 1234500 millimes.
    const Millimes millimes =
        n.whole.toLongLong() * 1000 + n.fraction.leftJustified(3, u'0').toLongLong();
    return Reading<Millimes>::of(n.negative ? -millimes : millimes);
}

Reading<double> parseNumber(const QString& text, int maxDecimals, Sign sign)
{
    auto written = readWritten(text, sign, QStringLiteral("un nombre"));
    if (!written)
        return Reading<double>::refused(written.error());
    WrittenNumber n = written.value();
    if (!fitDecimals(n.fraction, maxDecimals))
        return Reading<double>::refused(
            QStringLiteral("« %1 » n'est pas un nombre : au plus %2 décimales")
                .arg(text.trimmed())
                .arg(maxDecimals));
    if (n.whole.size() > 18)
        return Reading<double>::refused(
            QStringLiteral("« %1 » n'est pas un nombre : nombre trop grand").arg(text.trimmed()));
    const QString plain = (n.negative ? QStringLiteral("-") : QString()) + n.whole
                          + (n.fraction.isEmpty() ? QString() : u'.' + n.fraction);
    return Reading<double>::of(plain.toDouble());
}

} // namespace vk::domain
