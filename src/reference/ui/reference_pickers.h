#pragma once

#include "app_context.h"

#include <QVariantMap>

#include <optional>

class QWidget;

namespace vk::reference {

// The pick-lists of the reference catalogues. Each opens its modal list (through
// ui::chooseRow, so tests can answer it) and returns the chosen row with all its columns,
// or nothing when closed without a choice. Each also writes the selection slots of the
// context as the program's convention says:
//   third parties, personnel      first = 1000, code = CODE / MATRICULE, label = name
//   operation codes, add. taxes   first = 1, code = CODETYPE, label = LIBELLE, rate = TAUX
//   withholding types             second = 1000, first = NUMEROTYPE, rate = TAUX,
//                                 label = LIBELLERETENUE, code = the number as text
//   countries, currencies         code = CODE / DEVISE, label = PAYS / LIBELLE
// A list closed without a choice leaves code, label and rate as they were and clears its
// own marker (first, or second for the types).
std::optional<QVariantMap> pickThirdParty(ui::AppContext& context, QWidget* parent);
std::optional<QVariantMap> pickEmployee(ui::AppContext& context, QWidget* parent);
// Types offered in one annex's edit window: annex 1 to 6 lists the types of that annex,
// annex 7 (whose edit window offers every type) and 0 list every type.
std::optional<QVariantMap> pickWithholdingType(ui::AppContext& context, QWidget* parent,
                                               int annex);
std::optional<QVariantMap> pickOperationCode(ui::AppContext& context, QWidget* parent);
std::optional<QVariantMap> pickCountry(ui::AppContext& context, QWidget* parent);
std::optional<QVariantMap> pickCurrency(ui::AppContext& context, QWidget* parent);
std::optional<QVariantMap> pickAdditionalTax(ui::AppContext& context, QWidget* parent);

// Named pickers for edit-window fields (data::FormField::picker): "tiers", "personnel",
// "typeretenue:<annex>", "typers", "autrestaxes", "pays", "devise". Each opens its list
// and, on a choice, writes the chosen code into the field's column (and, for "pays", the
// country's name into NOMPAYS when the row has that column).
void registerReferencePickers();

} // namespace vk::reference
