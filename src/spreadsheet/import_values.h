#pragma once

// Fitting converted cells to the database column they go to; used by the table import.

#include "statement.h"
#include "table_import.h"

namespace vk::imports::detail {

// True for a cell that holds nothing to import: null, blank text, or "Null" when the
// options say so.
bool isEmptyCell(const QVariant& cell, const ValueOptions& options);

// The converted value in the column's own type, checked against its declared length
// (text) or range (integers and scaled numerics); the reason in French otherwise.
Result<QVariant> fitToColumn(const QVariant& value, const db::ColumnInfo& column);

} // namespace vk::imports::detail
