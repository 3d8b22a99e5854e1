/*
 * Tests the seam between withholding registers and spreadsheets. exportListing hands the listing
 * to whatever writer setSpreadsheetWriter installed. importRows turns sheet rows into register
 * rows in a single all-or-nothing step. Both tests run against the demo test database for company
 * 1234567AM000 and exercise 2025.
 */
#include "dataset.h"
#include "journal_descriptors.h"
#include "journal_fixture.h"
#include "spreadsheet_seam.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::withholdings;

TEST(SpreadsheetSeam, ExportSendsTheListingToTheWriterPluggedIn)
{
    test::TestDatabase t(true);
    const QVariantMap params{{"code", "1234567AM000"}, {"exercice", "2025"}};
    // Before any writer is installed, the export is expected to report a failure rather than
    // succeed.
    EXPECT_FALSE(exportListing(t.db(), salaryWithholdingExport(), params, "x.xlsx").ok());

    QStringList titles;
    std::vector<db::Row> rows;
    // The capturing lambda records the titles and rows it receives and checks that each title has
    // one column kind.
    setSpreadsheetWriter([&](const QString&, const QStringList& t, const auto& kinds,
                             const std::vector<db::Row>& r, const Progress&) -> Status {
        titles = t;
        rows = r;
        EXPECT_EQ(kinds.size(), size_t(t.size()));
        return {};
    });
    auto written = exportListing(t.db(), salaryWithholdingExport(), params, "x.xlsx");
    // Cleared straight away, since the installed writer captures locals of this test.
    setSpreadsheetWriter({});
    ASSERT_TRUE(written.ok()) << written.error().message.toStdString();
    // The count returned matches the four demo salary rows passed to the writer.
    EXPECT_EQ(*written, 4);
    EXPECT_EQ(titles.last(), "NETSERVI");
    ASSERT_EQ(rows.size(), 4u);
    // 2000 + 100 - 320.9 - 0 - 21 for the first employee's first month.
    EXPECT_DOUBLE_EQ(rows[0].back().toDouble(), 1758.1);
}

TEST(SpreadsheetSeam, AnImportIsAllOrNothingAndNamesTheLineRefused)
{
    test::TestDatabase t(true);
    data::Dataset salaries(t.db(), "RETENUEPERSONNEL");
    salaries.setSql("SELECT * FROM RETENUEPERSONNEL WHERE CODESOCIETE = :code "
                    "AND EXERCICE = :exercice");
    salaries.setParam("code", "1234567AM000");
    salaries.setParam("exercice", "2025");
    VK_ASSERT_OK(salaries.open());
    const auto columns = salaryWithholdingDescriptor().importColumns;
    // Builds a sheet row with the two leading company cells blank, then matricule, month, name and
    // taxable income.
    auto month = [](const QVariant& matricule, const QVariant& mois, const QVariant& taxable) {
        return db::Row{QVariant(), QVariant(), matricule, mois, "NOM", taxable};
    };
    // Line 3 of the sheet repeats employee and month of line 2: refused, nothing kept.
    const std::vector<db::Row> bad = {month("000103", 1, "1 000,500"), month("000103", 2, 10),
                                      month("000103", 2, 20)};
    auto refused = importRows(salaries, columns, bad, 2);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains("ligne 4"))
        << refused.error().message.toStdString();
    // The table still holds only the demo's four rows, so the two valid rows before the duplicate
    // were not kept either.
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM RETENUEPERSONNEL")->toInt(), 4);
    auto unreadable = importRows(salaries, columns, {month("000103", "mars", 1)}, 2);
    ASSERT_FALSE(unreadable.ok());
    // A month written as a word cannot be read, and the message points at column D, the fourth
    // cell, where the month sits.
    EXPECT_TRUE(unreadable.error().message.contains("colonne D"))
        << unreadable.error().message.toStdString();

    VK_ASSERT_OK(salaries.open());
    // "1 000,500" uses a space for thousands and a comma for decimals and is read as 1000.5. The
    // empty row is skipped, so two rows are imported.
    auto imported = importRows(salaries, columns, {month("000103", 1, "1 000,500"), db::Row{},
                                                   month("000103", 2, QVariant())}, 2);
    ASSERT_TRUE(imported.ok()) << imported.error().message.toStdString();
    EXPECT_EQ(*imported, 2);
    // Reads back through a second connection, so the check sees what was stored.
    auto other = t.attachAgain();
    // Blank company cells take the register's company; blank amounts become 0.
    EXPECT_EQ(other.scalar("SELECT SUM(REVENUIMPOSABLE) FROM RETENUEPERSONNEL WHERE "
                           "MATRICULE = '000103' AND CODESOCIETE = '1234567AM000'")->toDouble(),
              1000.5);
}
