/*
 * Turns the reconciliation into filing warnings. It reconciles the company and exercise with
 * default options and returns one whole-declaration warning carrying preFilingWarning's text when
 * the monthly declarations and annexes disagree. Otherwise it returns an empty list, and a read
 * error comes back as the error.
 */
#include "reconciliation_check.h"

#include "reconciliation.h"

namespace vk::reconciliation {

Result<std::vector<filing::FilingWarning>> reconciliationWarnings(const db::Database& db,
                                                                   const QString& company,
                                                                   const QString& exercise)
{
    auto r = reconcile(db, company, exercise);
    if (!r)
        return r.error();
    std::vector<filing::FilingWarning> warnings;
    const QString text = preFilingWarning(*r);
    if (!text.isEmpty()) {
        filing::FilingWarning w;
        w.annex = filing::FilingWarning::kWholeDeclaration;
        w.message = text;
        warnings.push_back(std::move(w));
    }
    return warnings;
}

} // namespace vk::reconciliation
