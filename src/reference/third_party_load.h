#pragma once

#include "database.h"
#include "table_descriptor.h"

#include <QString>

#include <functional>
#include <vector>

namespace vk::reference {

struct ThirdPartyLoadCounts {
    int added = 0;
    int updated = 0;
};

// Copies the staging table TIERSCOPI into TIERS, in code order: a third party with the
// same code takes the staged values, a new code is added; the person kind "PP" becomes
// "1" (natural person), anything else "2". Every staged row is checked first (code
// present and unique, identifier type 1 to 5, residence 1 or 0, values of the column's
// type and length); the first bad row stops the load with a message naming its line and
// column, and nothing of the load is kept. Rows are written as one unit.
Result<ThirdPartyLoadCounts> loadThirdPartiesFromStaging(const db::Database& db);

// Deletes every staged row (committed).
Status emptyThirdPartyStaging(const db::Database& db);

// Layout of a third-party spreadsheet: the column letter that feeds each TIERS column,
// data from row 2 on.
std::vector<data::ImportColumn> thirdPartySpreadsheetColumns();
constexpr int kThirdPartySpreadsheetFirstRow = 2;

// Loads third parties from a spreadsheet (.xlsx, .xls or .csv) laid out as above, as one
// unit; returns the rows imported.
Result<int> importThirdPartiesFromSpreadsheet(const db::Database& db, const QString& path);

} // namespace vk::reference
