#pragma once

#include "filing_checks.h"

namespace vk::reconciliation {

// The reconciliation as a check before filing (GenerationRequest::extraChecks): one warning
// for the whole declaration when beneficiaries of the monthly declarations and of the annexes
// disagree, none otherwise.
Result<std::vector<filing::FilingWarning>> reconciliationWarnings(const db::Database& db,
                                                                   const QString& company,
                                                                   const QString& exercise);

} // namespace vk::reconciliation
