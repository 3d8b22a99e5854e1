#pragma once

#include "database.h"
#include "result.h"

#include <QString>

namespace vk::monthly {

struct ImportSummary {
    int lines = 0;
    int operations = 0;
};

// ---- Certificates of the daily supplier journal ----

// Journal certificates of the declaration's company and exercise that no monthly declaration
// has taken yet, by number.
Result<db::RowSet> undeclaredDailyCertificates(const db::Database& db, int declaration);
// Switches the selection mark ("Oui"/"Non") of one journal certificate; returns the new mark.
Result<QString> toggleDailySelection(const db::Database& db, const QString& company,
                                     const QString& exercise, int certificate);
// Copies every undeclared journal certificate marked "Oui" into the declaration (one line
// per certificate, one operation per withholding line) and marks it with the declaration's
// number, so that it is taken only once. All or nothing.
Result<ImportSummary> importMarkedDailyCertificates(const db::Database& db, int declaration);

// ---- Cancellation of certificates declared earlier ----

// Certificate lines of the same company's earlier declarations not cancelled yet.
Result<db::RowSet> cancellableLines(const db::Database& db, int declaration);
// Records the cancellation of line `line` of declaration `declaredIn` by `declaration` and
// marks that line as cancelled. All or nothing.
Status addCancellation(const db::Database& db, int declaration, int declaredIn, int line);
// Removes a cancellation recorded by `declaration` and clears the mark of the line.
Status removeCancellation(const db::Database& db, int declaration, int declaredIn, int line);

} // namespace vk::monthly
