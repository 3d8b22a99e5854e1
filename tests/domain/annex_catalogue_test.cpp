#include "annex_catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace vk::domain {
namespace {

// A slip in one line of the catalogue moves every later field of a filing record, or
// leaves a template column unread: each annex's lists must be complete and in order.
TEST(AnnexCatalogue, EveryAnnexListsItsFieldsWithoutGapsOrOverlaps)
{
    for (int n = 1; n <= kAnnexCount; ++n) {
        SCOPED_TRACE(n);
        const Annex& a = *annex(n);

        // The L record: record code, company and exercise take positions 1 to 18.
        int next = 19;
        for (const AnnexColumn* c : a.filedColumns(9999)) {
            EXPECT_EQ(c->file.position, next) << c->name.toStdString();
            next = c->file.position + c->file.width;
        }
        EXPECT_LE(next, 400);

        // A right-filled text fills exactly its field of the file.
        for (const AnnexColumn* c : a.filledColumns()) {
            if (c->file.position > 0) {
                EXPECT_EQ(c->width, c->file.width) << c->name.toStdString();
            }
        }

        char letter = 'A';
        for (const AnnexColumn* c : a.importColumns())
            EXPECT_EQ(c->importLetter, QString(QChar(letter++))) << c->name.toStdString();

        int position = 1;
        for (const AnnexColumn* c : a.gridColumns())
            EXPECT_EQ(c->gridPosition, position++) << c->name.toStdString();

        std::set<QString> names;
        for (const AnnexColumn& c : a.columns)
            EXPECT_TRUE(names.insert(c.name).second) << c.name.toStdString();
        ASSERT_NE(a.column(a.companyColumn), nullptr);
    }
}

TEST(AnnexCatalogue, NamesTablesAndFormats)
{
    EXPECT_EQ(annex(0), nullptr);
    EXPECT_EQ(annex(8), nullptr);
    EXPECT_EQ(annexTable(8), QString());
    EXPECT_EQ(annexName(4), "Annexe IV");
    EXPECT_EQ(annexCompanyColumn(1), "CODESOCIETE");
    EXPECT_EQ(annexCompanyColumn(7), "IDENTIFIANT");
    EXPECT_EQ(annexOfTable(" annexevi "), annex(6));
    EXPECT_EQ(annexOfTable("ANNEXE"), nullptr);

    // Annex V files the delivery services withholding from the 2025 format on only.
    auto names = [](const std::vector<const AnnexColumn*>& columns) {
        QStringList out;
        for (const AnnexColumn* c : columns)
            out << c->name;
        return out;
    };
    const QStringList before = names(annex(5)->filedColumns(2023));
    const QStringList after = names(annex(5)->filedColumns(2025));
    EXPECT_FALSE(before.contains("RETENUELIVRAISON"));
    EXPECT_EQ(after.indexOf("RETENUELIVRAISON") + 1, after.indexOf("RETENUESMARCHES"));
    EXPECT_EQ(before.size() + 1, after.size());
}

} // namespace
} // namespace vk::domain
