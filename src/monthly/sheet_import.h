#pragma once

#include "certificate_imports.h"
#include "database.h"
#include "result.h"

#include <QVariantList>

#include <optional>
#include <vector>

namespace vk::monthly {

// One row of a spreadsheet: its number in the sheet (the heading is row 1) and its cells from
// column A on. Cells hold what the reader found: text, a number, a date, a boolean or nothing.
struct SheetRow {
    int number = 0;
    QVariantList cells;
};

// Where the rows of a certificate sheet come from (a spreadsheet reader, a test).
class SheetSource {
public:
    virtual ~SheetSource() = default;
    // The next row, or an empty optional at the end of the sheet.
    virtual Result<std::optional<SheetRow>> nextRow() = 0;
};

// Rows held in memory.
class SheetRowList : public SheetSource {
public:
    explicit SheetRowList(std::vector<SheetRow> rows) : m_rows(std::move(rows)) {}
    Result<std::optional<SheetRow>> nextRow() override;

private:
    std::vector<SheetRow> m_rows;
    size_t m_next = 0;
};

// Imports a certificate sheet into a declaration: one row per operation from row 2, columns
// A to V (type, payment date, reference, third party, invoice year, CNPC, borne by payer,
// operation code, HT, VAT rate, VAT, TTC, RS rate, RS, net paid, TTC in currency, exchange
// rate, RS in currency, net in currency, additional tax code, rate and amount). The rows go
// through the staging table CERTIFICATEXCEL (emptied first), then rows of one reference
// become one certificate line whose beneficiary comes from the third party, whatever their
// order in the sheet. A bad cell, a missing reference, certificate type or invoice year, or a
// third party that does not exist stops the import with a message naming the sheet row, and
// nothing of it is kept.
Result<ImportSummary> importCertificateSheet(const db::Database& db, int declaration,
                                             SheetSource& source);

} // namespace vk::monthly
