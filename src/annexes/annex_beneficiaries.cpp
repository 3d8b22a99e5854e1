// Beneficiaries chosen in the third-party picker of the annexes of payments.

#include "annex_rules.h"

namespace vk::annexes {

std::optional<QString> annexIdentifierKind(const QString& thirdPartyKind)
{
    const QString kind = thirdPartyKind.trimmed();
    if (kind == QLatin1String("1") || kind == QLatin1String("2"))
        return kind;
    if (kind == QLatin1String("4"))
        return QStringLiteral("3");  // residence permit
    if (kind == QLatin1String("5"))
        return QStringLiteral("4");  // person not domiciled in Tunisia
    return std::nullopt;
}

void annexThirdPartyChosen(RowAccess& row, const QVariantMap& thirdParty)
{
    auto from = [&](const char* column) { return thirdParty.value(QString::fromLatin1(column)); };
    // A kind the annexes do not know (passport, empty) leaves the row's kind to the user.
    if (auto kind = annexIdentifierKind(from("TYPEIDENTIFIANT").toString()))
        row.setValue(QStringLiteral("TYPEIDENTIFIANT"), *kind);
    row.setValue(QStringLiteral("IDENTIFIANTBENEFICIAIRE"), from("IDENTIFIANT"));
    row.setValue(QStringLiteral("RAISONSOCIALE"), from("NOMBENEFICIAIRE"));
    row.setValue(QStringLiteral("ADRESSE"), from("ADRESSE"));
    row.setValue(QStringLiteral("ACTIVITE"), from("ACTIVITE"));
    row.setValue(QStringLiteral("PHYSIQUEMORALE"), from("PHYSIQUEMORALE"));
}

} // namespace vk::annexes
