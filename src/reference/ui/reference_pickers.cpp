#include "reference_pickers.h"

// Placeholder until the reference catalogue windows exist: every pick-list is closed
// without a choice.

namespace vk::reference {

std::optional<QVariantMap> pickThirdParty(ui::AppContext&, QWidget*) { return std::nullopt; }
std::optional<QVariantMap> pickEmployee(ui::AppContext&, QWidget*) { return std::nullopt; }
std::optional<QVariantMap> pickWithholdingType(ui::AppContext&, QWidget*, int)
{
    return std::nullopt;
}
std::optional<QVariantMap> pickOperationCode(ui::AppContext&, QWidget*) { return std::nullopt; }
std::optional<QVariantMap> pickCountry(ui::AppContext&, QWidget*) { return std::nullopt; }
std::optional<QVariantMap> pickCurrency(ui::AppContext&, QWidget*) { return std::nullopt; }
std::optional<QVariantMap> pickAdditionalTax(ui::AppContext&, QWidget*) { return std::nullopt; }

} // namespace vk::reference
