/*
 * Normalises a beneficiary identifier as the tables store it. cleaned() drops separators and
 * upper-cases the text. classOf() takes the class from the kind code, or from the text's shape
 * when the kind is empty or unknown. taxIdentifier() rebuilds a tax identifier in one canonical
 * form, and key() prefixes the value with its class.
 */
#include "beneficiary_identifier.h"

namespace vk::reconciliation {

namespace {

bool isSeparator(QChar c)
{
    return c.isSpace() || c == u'.' || c == u'/' || c == u'-' || c == u'_';
}

QString cleaned(const QString& identifier)
{
    QString out;
    out.reserve(identifier.size());
    for (QChar c : identifier)
        if (!isSeparator(c))
            out += c.toUpper();
    return out;
}

bool allDigits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

// 1 to 7 digits, the key letter, an optional category letter, an optional establishment of
// up to three digits. Empty when the text has another shape.
QString taxIdentifier(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isDigit())
        ++i;
    // For "123456AM000" the digits end at i=6 on the key letter 'A'. "12345678A" (eight digits)
    // and "123456" (no letter after the digits) both return empty.
    if (i == 0 || i > 7 || i == text.size() || !text[i].isLetter())
        return {};
    // "123456AM000" gives "0123456A" here; 'M' is skipped and establishment "000" is dropped,
    // while "12A7" gives "0000012A/007".
    QString value = text.left(i).rightJustified(7, u'0') + text[i];
    ++i;
    if (i < text.size() && text[i].isLetter())
        ++i;  // the category says nothing about who the beneficiary is
    const QString establishment = text.mid(i);
    if (establishment.isEmpty())
        return value;
    // Four or more characters, or a non-digit, after the letters (as in "123456AMX1") reject the
    // whole text as a tax identifier.
    if (establishment.size() > 3 || !allDigits(establishment))
        return {};
    const QString padded = establishment.rightJustified(3, u'0');
    return padded == QLatin1String("000") ? value : value + u'/' + padded;
}

IdentifierClass classOf(const QString& kind, const QString& text)
{
    const QString k = kind.trimmed();
    if (k == QLatin1String("1"))
        return IdentifierClass::TaxIdentifier;
    if (k == QLatin1String("2"))
        return IdentifierClass::IdentityCard;
    if (k == QLatin1String("3") || k == QLatin1String("4") || k == QLatin1String("5"))
        return IdentifierClass::Other;
    // Without a known kind, the tax shape is tried first: "1234567" has no key letter, so it is
    // read as an identity card, while "123456789" (nine digits) falls to Other.
    if (!taxIdentifier(text).isEmpty())
        return IdentifierClass::TaxIdentifier;
    if (allDigits(text) && text.size() <= 8)
        return IdentifierClass::IdentityCard;
    return IdentifierClass::Other;
}

} // namespace

QString BeneficiaryIdentifier::key() const
{
    static const char* const prefixes[] = {"MF:", "CIN:", "ID:"};
    // Indexed by the enum's order, so the prefix also keeps equal values of different classes
    // apart.
    return QLatin1String(prefixes[int(kind)]) + value;
}

BeneficiaryIdentifier normaliseIdentifier(const QString& kind, const QString& identifier)
{
    const QString text = cleaned(identifier);
    BeneficiaryIdentifier result;
    result.kind = classOf(kind, text);
    result.value = text;
    if (result.kind == IdentifierClass::TaxIdentifier) {
        const QString tax = taxIdentifier(text);
        if (!tax.isEmpty())
            result.value = tax;
    } else if (result.kind == IdentifierClass::IdentityCard) {
        // An identity card with non-digits or eight or more digits keeps its cleaned text, just as
        // a tax-kind value that does not parse does.
        if (allDigits(text) && text.size() < 8)
            result.value = text.rightJustified(8, u'0');
    }
    return result;
}

} // namespace vk::reconciliation
