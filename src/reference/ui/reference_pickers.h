#pragma once

#include "app_context.h"

#include <QVariantMap>

#include <optional>

class QWidget;

namespace vk::reference {

// The pick-lists of the reference catalogues. Each opens its modal list (through
// ui::chooseRow, so tests can answer it) and returns the chosen row with all its columns,
// or nothing when closed without a choice. Each also writes the selection slots of the
// context as the program's convention says (third parties and personnel: first = 1000;
// operation codes and additional taxes: first = 1 and the rate; withholding types:
// second = 1000, first = the type number, rate = its rate).
std::optional<QVariantMap> pickThirdParty(ui::AppContext& context, QWidget* parent);
std::optional<QVariantMap> pickEmployee(ui::AppContext& context, QWidget* parent);
// Types offered in one annex's edit window (annex 1 to 7); annex 0 lists every type.
std::optional<QVariantMap> pickWithholdingType(ui::AppContext& context, QWidget* parent,
                                               int annex);
std::optional<QVariantMap> pickOperationCode(ui::AppContext& context, QWidget* parent);
std::optional<QVariantMap> pickCountry(ui::AppContext& context, QWidget* parent);
std::optional<QVariantMap> pickCurrency(ui::AppContext& context, QWidget* parent);
std::optional<QVariantMap> pickAdditionalTax(ui::AppContext& context, QWidget* parent);

} // namespace vk::reference
