#pragma once

#include "database.h"
#include "spreadsheet.h"

#include <QString>

namespace vk::imports {

// Item labels of the payroll's monthly details that Annex I carries.
inline constexpr const char* kSolidarityItem = "Contribution Sociale Solidaire";
inline constexpr const char* kCovidItem = "Don Covid 19";

struct PayrollImport {
    QString companyCode;  // 12 characters
    QString exercise;     // four digits
    QString payrollPath;  // the payroll database: a file, or host:/path on a server
    Progress progress;    // employees written and their number; false cancels
};

struct PayrollSummary {
    int employees = 0;    // Annex I rows written
    int replacedRows = 0; // rows of the company and exercise there before
};

// Fills Annex I of the company and exercise from its payroll database: one row per
// employee with pay months declared to the social security fund (COLONNECNSS > 0), with
// the year's taxable base, tax, solidarity contribution and Covid donation. The rows the
// company had for the exercise are replaced as one unit: when the payroll cannot be read,
// holds no employee, or a row is refused, Annex I stays as it was. The payroll database
// is only read, through its own attachment, closed before returning.
Result<PayrollSummary> importPayroll(const db::Database& db, const PayrollImport& request);

// SOCIETE.LIENPAIE of the company (trimmed), empty when it has none.
Result<QString> payrollLink(const db::Database& db, const QString& companyCode);

} // namespace vk::imports
