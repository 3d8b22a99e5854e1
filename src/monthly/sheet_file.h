#pragma once

#include "certificate_imports.h"
#include "database.h"
#include "result.h"
#include "sheet_import.h"
#include "spreadsheet.h"

namespace vk::monthly {

// The rows of one worksheet read by the spreadsheet reader, numbered as the user sees them
// (the heading is row 1).
class WorksheetSource : public SheetSource {
public:
    explicit WorksheetSource(imports::Sheet sheet) : m_sheet(std::move(sheet)) {}
    Result<std::optional<SheetRow>> nextRow() override;

private:
    imports::Sheet m_sheet;
    int m_next = 0;
};

// Imports the first sheet of a certificate spreadsheet (.xlsx, .xls or .csv) into the
// declaration (see importCertificateSheet): all of it or, on the first bad row, nothing.
Result<ImportSummary> importCertificateFile(const db::Database& db, int declaration,
                                            const QString& path);

} // namespace vk::monthly
