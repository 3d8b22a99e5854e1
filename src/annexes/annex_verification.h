#pragma once

#include "database.h"
#include "result.h"

#include <QString>

namespace vk::annexes {

// Normalises and recomputes every row of one annex (1 to 7) of a company and exercise,
// all or nothing: on failure the message names the annex and the row, and nothing of
// that annex's run is kept.
Status verifyAnnex(const db::Database& db, int annex, const QString& company,
                   const QString& exercise);

// The seven verifications in order, as the file generation runs them.
Status verifyAllAnnexes(const db::Database& db, const QString& company, const QString& exercise);

} // namespace vk::annexes
