#pragma once

#include "database.h"
#include "result.h"
#include "task_control.h"

#include <QString>

#include <functional>
#include <vector>

namespace vk::annexes {

// What one verification did.
struct VerificationSummary {
    int annex = 0;
    int rows = 0;         // rows of the company and exercise, all verified
    int changedRows = 0;  // rows whose normalisation changed something (written back)
};

// Shown every row once verified, exactly as stored (a changed row as the engine wrote it),
// in NUMEROORDRE order, with the columns of the annex table: the file generation builds its
// files and checks in the same pass instead of reading the rows again. The row is the
// visitor's to keep (it may move it away).
using VerifiedRowVisitor =
    std::function<void(const std::vector<db::ColumnInfo>& columns, db::Row& row)>;

// Normalises and recomputes every row of one annex (1 to 7) of a company and exercise,
// all or nothing: on failure the message names the annex and the row, and nothing of
// that annex's run is kept. Every row of the company and exercise is verified, whatever
// a register shows. The rules are those of annexRules(annex)->verifyRow(). A control's
// cancel stops it as a failure.
Result<VerificationSummary> runVerification(const db::Database& db, int annex,
                                            const QString& company, const QString& exercise,
                                            const VerifiedRowVisitor& visit = {},
                                            const TaskControl* control = nullptr);

Status verifyAnnex(const db::Database& db, int annex, const QString& company,
                   const QString& exercise);

// The seven verifications in order, as the file generation runs them (each annex is
// one unit: a failure keeps the annexes verified before it).
Status verifyAllAnnexes(const db::Database& db, const QString& company, const QString& exercise);

// The message a register shows after its verification when ShowVerificationMessage is 1.
QString verificationFinishedMessage();

} // namespace vk::annexes
