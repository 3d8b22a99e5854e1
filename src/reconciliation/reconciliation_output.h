#pragma once

#include "reconciliation.h"
#include "report.h"

#include <memory>

namespace vk::reconciliation {

// The beneficiaries a listing shows: those with a difference, or every one.
std::vector<const Beneficiary*> listedBeneficiaries(const Reconciliation& r, bool all);

// Sums of the listed beneficiaries' amounts and differences.
struct Totals {
    std::array<Amounts, kSourceCount> amounts{};
    Millimes spread = 0;
};
Totals totalsOf(const Reconciliation& r, const std::vector<const Beneficiary*>& listed);

// The command line's lines: the header, one line a beneficiary, "TOTAL;;..." last.
QString listingHeader();
QString listingLine(const Reconciliation& r, const Beneficiary& b);
QString totalsLine(const Totals& totals);

// The listed beneficiaries as an .xlsx file (one row each, then the totals row).
Status writeWorkbook(const QString& path, const Reconciliation& r,
                     const std::vector<const Beneficiary*>& listed);

// The printed statement: landscape, the company's identity, one line a beneficiary with the
// differences marked, the totals and the page numbers.
std::shared_ptr<reports::Report> statement(const Reconciliation& r,
                                           const std::vector<const Beneficiary*>& listed);
// The statement prepared for the preview or a PDF (needs a QGuiApplication to write).
Result<reports::Prepared> prepareStatement(const db::Database& db, const Reconciliation& r,
                                           const std::vector<const Beneficiary*>& listed);
Status writeStatementPdf(const db::Database& db, const QString& path, const Reconciliation& r,
                         const std::vector<const Beneficiary*>& listed);

} // namespace vk::reconciliation
