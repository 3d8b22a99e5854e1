#pragma once

#include "dataset.h"
#include "result.h"

#include <QVariantMap>

namespace vk::monthly {

// What the entry windows do with the row a pick-list returns. Each puts the row being shown
// in edit when it is not, and writes through the dataset so that the amounts that depend on a
// rate follow at once.

// Operation (DETAILLIGNE): an operation code (TYPERETENUERS row) sets TYPERS and TAUXRS.
Status applyChosenOperationCode(data::Dataset& operation, const QVariantMap& code);
// Operation: an additional tax (AUTRESTAXES row) sets CODETAXEADD and TAUXTAXEADD. A code longer
// than the operation's column is refused rather than cut.
Status applyChosenAdditionalTax(data::Dataset& operation, const QVariantMap& tax);
// A currency (DEVISE row) into `column` (CODEDEVISE of an operation, DEVISE of a line).
Status applyChosenCurrency(data::Dataset& row, const QString& column, const QVariantMap& currency);
// Certificate line (LIGNEDECLARATON): a country (PAYS row) into CODEPAYS.
Status applyChosenCountry(data::Dataset& line, const QVariantMap& country);
// Certificate line: the beneficiary columns from a third party (TIERS row).
Status applyChosenThirdParty(data::Dataset& line, const QVariantMap& thirdParty);

} // namespace vk::monthly
