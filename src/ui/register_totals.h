#pragma once

#include "database.h"
#include "result.h"
#include "table_descriptor.h"

#include <QStringList>
#include <QVariantMap>

namespace vk::ui {

// The totals of a register's scope, as shown under its grid (one text per total). An amount
// total adds each row's millimes, as the filing files and the statements do. Runs on any
// attachment (the register computes them on a worker thread).
Result<QStringList> computeRegisterTotals(const db::Database& db,
                                          const std::vector<data::TotalField>& totals,
                                          const QString& table, const QString& scope,
                                          const QVariantMap& params);

} // namespace vk::ui
