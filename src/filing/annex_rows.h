#pragma once

#include "annex_verification.h"
#include "database.h"

namespace vk::filing {

// Every row of an annex for a company and exercise as stored, in NUMEROORDRE order; `columns`
// is the select list ("*" or column names joined by commas).
Status readAnnexRows(const db::Database& db, int annex, const QString& company,
                     const QString& exercise, const annexes::VerifiedRowVisitor& visit,
                     const QString& columns = QStringLiteral("*"),
                     const TaskControl* control = nullptr);

} // namespace vk::filing
