/*
 * Splits a 12-character company code into its four parts and checks those parts, refusing the
 * first part that fails with a French message naming it and its value. checkCompanyCode first
 * demands exactly 12 characters, then cuts the code with fromCode and passes the parts to
 * checkCompanyKey, which tests identifier, check letter, category and establishment in that order.
 */
#include "company_key.h"

namespace vk::data {

namespace {

bool allDigits(const QString& text, int count)
{
    if (text.size() != count)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool oneOf(const QString& text, QStringView letters)
{
    // Empty or longer text is refused before front() is read, so front() only ever sees a
    // one-character string.
    return text.size() == 1 && letters.contains(text.front());
}

Error wrong(const QString& part, const QString& value, const QString& expected)
{
    return Error::of(QStringLiteral("%1 invalide : « %2 » (%3).").arg(part, value, expected));
}

} // namespace

CompanyKey CompanyKey::fromCode(const QString& code)
{
    // Cuts by position alone, 7, 1, 1 and the rest, without checking anything; a short code gives
    // short or empty parts, which checkCompanyKey then refuses.
    return {code.left(7), code.mid(7, 1), code.mid(8, 1), code.mid(9)};
}

Status checkCompanyKey(const CompanyKey& key)
{
    if (!allDigits(key.identifier, 7))
        return wrong(QStringLiteral("Matricule fiscal"), key.identifier,
                     QStringLiteral("sept chiffres"));
    if (!oneOf(key.checkLetter, u"ABCDEFGHJKLMNPQRSTVWXYZ"))
        return wrong(QStringLiteral("Clé du matricule fiscal"), key.checkLetter,
                     QStringLiteral("une lettre majuscule sauf I, O et U"));
    if (!oneOf(key.category, u"MCPN"))
        return wrong(QStringLiteral("Catégorie"), key.category,
                     QStringLiteral("M, C, P ou N"));
    if (!allDigits(key.establishment, 3))
        return wrong(QStringLiteral("N° d'établissement secondaire"), key.establishment,
                     QStringLiteral("trois chiffres"));
    return {};
}

Status checkCompanyCode(const QString& code)
{
    if (code.size() != 12)
        return Error::of(QStringLiteral("Code de société invalide : « %1 » (douze caractères : "
                                        "matricule, clé, catégorie, établissement).")
                             .arg(code));
    return checkCompanyKey(CompanyKey::fromCode(code));
}

} // namespace vk::data
