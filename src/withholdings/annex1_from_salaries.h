#pragma once

#include "database.h"
#include "result.h"

#include <QString>

namespace vk::withholdings {

// What the creation of Annex I from the monthly salary withholdings would do: one row per
// employee, numbered 1 to `employees`, and how many Annex I rows of the company and
// exercise already hold those numbers.
struct SalaryAnnexPlan {
    int employees = 0;
    int rowsInTheWay = 0;
};

Result<SalaryAnnexPlan> planAnnexIFromSalaries(const db::Database& db, const QString& code,
                                               const QString& exercise);

// Writes one Annex I row per employee with the sums of the months, numbered from 1 in
// employee-number order, identity from the personnel file when the employee is in it.
// The Annex I rows already holding those numbers are replaced when `replaceExisting`;
// otherwise their presence stops the run before anything is written. All rows are written
// or none. Returns the number of rows written.
Result<int> createAnnexIFromSalaries(const db::Database& db, const QString& code,
                                     const QString& exercise, bool replaceExisting);

// The question asked before replacing, and the refusal when not replacing.
QString annexIReplaceQuestion(const SalaryAnnexPlan& plan);

} // namespace vk::withholdings
