#pragma once

#include "database.h"
#include "result.h"
#include "table_descriptor.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace vk::ui {
class EditWindow;
class RegisterRules;
class RegisterWindow;
}

namespace vk::annexes::ui {

// The edit window of the current row of annex n's register: the descriptor's form under
// the annex's frames, the first focus on the order number, the hints, and for Annex VII
// the kinds of amount of TYPERETENUEANNEXEVII.
vk::ui::EditWindow* createAnnexEditor(vk::ui::RegisterWindow& window, int annex,
                                      vk::ui::RegisterRules* rules);

// What a pick-list's choice does to the row of an edit window (the pick-lists only return
// the chosen row). Texts copied into the row are right-filled to their columns; one too
// long for its column is reported and left whole.
//   A TYPERETENUE row: the annex's type rule; in Annex I, the boxes the type locks.
Status applyWithholdingType(vk::ui::EditWindow& editor, int annex, const QVariantMap& type);
//   A TIERS row (Annexes II to VI).
Status applyThirdParty(vk::ui::EditWindow& editor, int annex, const QVariantMap& thirdParty);
//   A PERSONNEL row (Annex I), for the exercise of the register.
Status applyEmployee(vk::ui::EditWindow& editor, const QVariantMap& person,
                     const QString& exercise);

// Annex I: the children box follows the family situation (single: read-only, skipped).
void applyFamilySituation(vk::ui::EditWindow& editor);

// The beneficiary button does not open its list when the typed identifier is a known
// MATRICULE of the personnel (Annex I) or CODE of a third party (Annexes II to VI).
Result<bool> beneficiaryCodeKnown(const db::Database& db, int annex, const QString& typed);

// Whether a 12-character company code names a SOCIETE row.
Result<bool> companyExists(const db::Database& db, const QString& code);

// The kinds of amount of Annex VII (" 1:LABEL", stored " 1"), in number order; kinds
// numbered above 99 do not fit the column and are left out.
Result<std::vector<data::Choice>> annexVIIKindChoices(const db::Database& db);

} // namespace vk::annexes::ui
