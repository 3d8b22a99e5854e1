#pragma once

// Pieces shared by the rules of the seven annexes; not for use outside src/annexes.

#include "annex_rules.h"

#include <initializer_list>
#include <memory>

namespace vk::annexes {

std::unique_ptr<AnnexRules> makeAnnexIRules();
std::unique_ptr<AnnexRules> makeAnnexIIRules();
std::unique_ptr<AnnexRules> makeAnnexIIIRules();
std::unique_ptr<AnnexRules> makeAnnexIVRules();
std::unique_ptr<AnnexRules> makeAnnexVRules();
std::unique_ptr<AnnexRules> makeAnnexVIRules();
std::unique_ptr<AnnexRules> makeAnnexVIIRules();

// withholding := amount x rate / 100 when the amount and the type's rate (TAUXRETENUE)
// are both above 0; otherwise the withholding is left alone. True when it was set.
bool withholdingFromRate(RowAccess& row, const QString& amountColumn, const QString& rateColumn,
                         const QString& withholdingColumn);

// Sum of the amounts, added in the order given.
double sumOf(const RowAccess& row, const QStringList& columns);
// The same for names written in a rule: no list of strings is built for each row.
double sumOf(const RowAccess& row, std::initializer_list<const char*> columns);

} // namespace vk::annexes
