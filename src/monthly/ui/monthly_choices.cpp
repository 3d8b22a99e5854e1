/*
 * Turns the row a pick-list returns into writes on the dataset being shown. Each function takes
 * the chosen row's code column, trimmed. The operation-code and additional-tax choices hand that
 * code and the row's TAUX to the operation rules. The currency, country and third-party choices
 * first put the dataset in edit, then write the columns themselves.
 */
#include "monthly_choices.h"

#include "certificate_lines.h"
#include "operation_rules.h"

namespace vk::monthly {

namespace {

Status editing(data::Dataset& ds)
{
    // A dataset already in edit is left alone, so a pending change is kept rather than restarted
    // by a second edit().
    return ds.isEditing() ? Status() : ds.edit();
}

QString codeOf(const QVariantMap& row, const char* column)
{
    return row.value(QLatin1String(column)).toString().trimmed();
}

} // namespace

Status applyChosenOperationCode(data::Dataset& operation, const QVariantMap& code)
{
    return applyOperationCode(operation, codeOf(code, "CODETYPE"), code.value("TAUX"));
}

Status applyChosenAdditionalTax(data::Dataset& operation, const QVariantMap& tax)
{
    const QString code = codeOf(tax, "CODETYPE");
    constexpr int kCodeWidth = 10;  // DETAILLIGNE.CODETAXEADD
    // The length is checked before applyAdditionalTax is called: a 10-character code passes, while
    // an 11-character one is refused with this message and the operation is not touched.
    if (code.size() > kCodeWidth)
        return Error::of(QStringLiteral("Le code de taxe « %1 » dépasse %2 caractères : il ne "
                                        "peut pas être porté sur une opération.")
                             .arg(code)
                             .arg(kCodeWidth));
    return applyAdditionalTax(operation, code, tax.value("TAUX"));
}

Status applyChosenCurrency(data::Dataset& row, const QString& column, const QVariantMap& currency)
{
    VK_TRY(editing(row));
    return row.setValue(column, codeOf(currency, "DEVISE"));
}

Status applyChosenCountry(data::Dataset& line, const QVariantMap& country)
{
    VK_TRY(editing(line));
    return line.setValue(QStringLiteral("CODEPAYS"), codeOf(country, "CODE"));
}

Status applyChosenThirdParty(data::Dataset& line, const QVariantMap& thirdParty)
{
    VK_TRY(editing(line));
    const QVariantMap values = beneficiaryFromThirdParty(thirdParty);
    // Stops at the first column the dataset refuses; the columns written before it keep their new
    // values and the dataset stays in edit.
    for (auto it = values.begin(); it != values.end(); ++it)
        VK_TRY(line.setValue(it.key(), it.value()));
    return {};
}

} // namespace vk::monthly
