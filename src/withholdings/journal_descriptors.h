#pragma once

#include "table_descriptor.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace vk::withholdings {

// The registers of the daily journals: grids, searches, edit forms, imports and exports.

// Supplier journal: certificate headers (list and header form).
data::TableDescriptor certificateListDescriptor();
// Lines of one certificate (grid of the header form and line form); its statement selects
// with :code, :exercice and :numero and adds the looked-up labels LIBELLERS and LIBELLETAXE.
data::TableDescriptor certificateLineDescriptor();
// Every line of the company and exercise ("Anexe/Type Retenue" box of the list).
data::TableDescriptor linesByTypeDescriptor();
std::vector<data::ImportColumn> certificateLineImportColumns();

// Help pages of the header form.
QStringList annexCategoryTexts();      // "1: Traitements, ..." to "6: ..."
QString kindOfAmountHelpTitle();
QStringList kindOfAmountHelpTexts();   // "0: Montant Brut Nul" to "8: ..."

// Salary withholdings, rebates and withholdings suffered from clients.
data::TableDescriptor salaryWithholdingDescriptor();
data::TableDescriptor rebateDescriptor();
data::TableDescriptor clientWithholdingDescriptor();

// Columns of an Excel export titled with their column names (the layout the import reads).
std::vector<data::GridColumn>
exportColumns(const std::vector<std::pair<QString, data::FieldKind>>& columns);

// Choices shared by the forms.
std::vector<data::Choice> identifierKindsWithPassport();  // five kinds (third parties)
std::vector<data::Choice> identifierKinds();              // four kinds (rebates, clients)
std::vector<data::Choice> personKinds();

} // namespace vk::withholdings
