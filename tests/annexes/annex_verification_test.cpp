// The verification of each annex on small fixtures: normalisation, recomputation,
// idempotence and all-or-nothing.

#include "annex_rules.h"
#include "annex_verification.h"
#include "test_database.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::annexes;

namespace {

// The same company code as the window fixture's kCompany.
const QString kCompany = "1234567AM000";

// Inserts one row of an annex with the given columns (company, exercise and number added).
void insertRow(const db::Database& db, int annex, const QString& exercise, int number,
               QVariantMap values, const QString& company = kCompany)
{
    // Takes values by copy and adds the company under the annex's own company column, with the
    // exercise and number. Keys and ":KEY" markers both come from QVariantMap::keys(), which is
    // sorted, so column names and markers line up.
    const AnnexRules* rules = annexRules(annex);
    values.insert(rules->companyColumn(), company);
    values.insert("EXERCICE", exercise);
    values.insert("NUMEROORDRE", number);
    QStringList markers;
    for (const QString& c : values.keys())
        markers << ":" + c;
    VK_ASSERT_OK(db.execute(QString("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(rules->table(), values.keys().join(','), markers.join(',')),
                            values));
}

// Returns an empty map when the query fails or finds no row, so callers then read nulls. Otherwise
// it maps each column name to the first row's value.
QVariantMap readRow(const db::Database& db, int annex, const QString& exercise, int number,
                    const QString& company = kCompany)
{
    const AnnexRules* rules = annexRules(annex);
    auto rows = db.query(QString("SELECT * FROM %1 WHERE %2 = :c AND EXERCICE = :e "
                                 "AND NUMEROORDRE = :n")
                             .arg(rules->table(), rules->companyColumn()),
                         {{"c", company}, {"e", exercise}, {"n", number}});
    QVariantMap map;
    if (!rows || rows->rows.empty())
        return map;
    for (size_t i = 0; i < rows->columns.size(); ++i)
        map.insert(rows->columns[i].name, rows->rows.front()[i]);
    return map;
}

// Checks only the keys given in expected, ignoring the row's other columns. A null fails at once
// and returns from this helper. Strings must match exactly, trailing spaces included, and other
// values within 1e-9.
void expectRow(const QVariantMap& row, const QVariantMap& expected, const std::string& what)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QVariant actual = row.value(it.key());
        ASSERT_FALSE(actual.isNull()) << what << ": " << it.key().toStdString() << " is null";
        if (it.value().typeId() == QMetaType::QString)
            EXPECT_EQ(actual.toString(), it.value().toString())
                << what << ": " << it.key().toStdString();
        else
            EXPECT_NEAR(actual.toDouble(), it.value().toDouble(), 1e-9)
                << what << ": " << it.key().toStdString();
    }
}

// Pads on the right with spaces, for example "BEN SALAH MOHAMED" (17 characters) to 40, which adds
// 23 spaces.
QString padded(const QString& text, int width) { return text + QString(width - text.size(), ' '); }

} // namespace

class AnnexIVerification : public testing::TestWithParam<int> {};

// Both dialects: the filing databases are dialect 1.
TEST_P(AnnexIVerification, DeductsTheOtherWithholdingsOnceAndKeepsTheNetOnASecondRun)
{
    // The parameter selects the database dialect; both dialect 3 and dialect 1 run this test.
    test::TestDatabase t(false, GetParam());
    const db::Database& db = t.db();
    // The expected figures are sums and differences of these amounts: 1000 + 200 = 1200, and 1200
    // − 100 − 150 − 30 − 20 = 900. The 20 moves from CONTRIBUTIONE2020 to AUTRESRETENUESDEDUITES,
    // and the texts are padded to their widths.
    insertRow(db, 1, "2025", 1,
              {{"REVENUIMPOSABLE", 1000}, {"AVANTAGENATURE", 200}, {"REVENUREINVESTI", 100},
               {"RETENUEOPERES", 150}, {"RETENUES20", 0}, {"RETENUECONJONCTURELLE", 30},
               {"CONTRIBUTIONE2020", 20}, {"NOMPRENOM", "BEN SALAH MOHAMED"},
               {"ADRESSE", "  10 RUE DE ROME"}});
    // Another exercise and another company are not touched.
    insertRow(db, 1, "2024", 1, {{"REVENUIMPOSABLE", 500}});
    insertRow(db, 1, "2025", 1, {{"REVENUIMPOSABLE", 700}}, "7654321BM000");

    auto first = runVerification(db, 1, kCompany, "2025");
    VK_ASSERT_OK(first);
    // Only kCompany's 2025 row is counted and changed; the other two rows inserted are outside the
    // run.
    EXPECT_EQ(first->rows, 1);
    EXPECT_EQ(first->changedRows, 1);
    const QVariantMap once = readRow(db, 1, "2025", 1);
    expectRow(once,
              {{"TOTALREVENU", 1200}, {"MONTANTNET", 900}, {"CONTRIBUTIONE2020", 0},
               {"AUTRESRETENUESDEDUITES", 20}, {"TYPEIDENTIFIANT", "2"}, {"NBJOURS", 0},
               {"ENFANT", 0}, {"REDEVANCECOMPENSATION", 0},
               {"NOMPRENOM", padded("BEN SALAH MOHAMED", 40)},
               {"ADRESSE", padded("  10 RUE DE ROME", 120)},
               {"IDENTIFIANTBENEFICIAIRE", QString(13, ' ')}},
              "first run");

    auto second = runVerification(db, 1, kCompany, "2025");
    VK_ASSERT_OK(second);
    EXPECT_EQ(second->changedRows, 0);
    // The whole row must equal the first run's result, so the moved 20 is not deducted from the
    // net again.
    EXPECT_EQ(readRow(db, 1, "2025", 1), once);

    EXPECT_TRUE(readRow(db, 1, "2024", 1).value("MONTANTNET").isNull());
    EXPECT_TRUE(readRow(db, 1, "2025", 1, "7654321BM000").value("MONTANTNET").isNull());
}

INSTANTIATE_TEST_SUITE_P(Dialects, AnnexIVerification, testing::Values(3, 1));

TEST(AnnexVerification, EachAnnexNormalisesAsItsRulesSayAndASecondRunChangesNothing)
{
    struct Case {
        int annex;
        QVariantMap stored;
        QVariantMap expected;
    };
    // Expected nets match the stored amounts: annex II 1000 − 150 = 850, annex III 500 − 100 =
    // 400, annex IV 1000 + 200 + 300 − 150 = 1350, annex V 3000 − 45 = 2955. Many other amounts
    // are expected to come back as 0.
    const std::vector<Case> cases = {
        {2,
         {{"MONTANTBRUT", 1000}, {"RETENUESOPERES", 150}, {"RETENUESURTVA", 40},
          {"JETONSPRESENCES", 5}, {"RISTOURNES", 7}, {"HONORAIREBUREAU", 100},
          {"MONTANTBRUTACTEXPORT", 30}, {"REDEVANCE_C_G_C", 50}, {"MONTANTPERFORMANCE", 9}},
         {{"NETSERVIS", 850}, {"HONORAIRESERVIS", 0}, {"JETONSPRESENCES", 0}, {"RISTOURNES", 0},
          {"HONORAIREBUREAU", 0}, {"MONTANTBRUTACTEXPORT", 0}, {"REDEVANCE_C_G_C", 0},
          {"MONTANTPERFORMANCE", 0}, {"RETENUESURTVA", 40}, {"NONSOUMISEREGIMEREEL", "N"},
          {"TYPEMONTSERVISEXPORTATION", "0"}, {"RAISONSOCIALE", QString(40, ' ')}}},
        {3,
         {{"INTERETDESCOMPTES", 500}, {"MONTANTRETENUES", 100}, {"RETENUESC_G_C", 10}},
         {{"NETSERVIS", 400}, {"RETENUESC_G_C", 10}, {"INTERETPRETS", 0}}},
        {4,
         {{"MONTANTBRUTS", 1000}, {"MONTACTNONCOMM", 200}, {"MONTANPARADIS", 300},
          {"RETENUS", 150}},
         {{"NETSERVIS", 1350}, {"RETENUESURTVA", 0}, {"TAUXVALEURMOBILIERE", 0},
          {"TYPEMONTANTSERVIS", "0"}}},
        {5,
         {{"MONTANT2_3_10", 3000}, {"RETENUESMARCHES", 45}, {"RETENUESURTVA", 12},
          {"MONTANTC_G_C", 5}, {"RETENUEEXPORT10", 3}},
         {{"NETSERVIS", 2955}, {"MARCHES", 0}, {"RETENUESURTVA", 0}, {"MONTANTC_G_C", 0},
          {"RETENUEEXPORT10", 0}, {annexVDeliveryWithholding, 0}}},
        {6,
         {{"MONTANTRISTOURNES", 3200}, {"TAUXRETENUE", 25}, {"MONTANTJEUX", 4000},
          {"RETENUEJEUX", 7}},
         {{"MONTANTRISTOURNES", 3200}, {"RETENUEJEUX", 7}, {"MONTANTINF20000", 0},
          {"VENTESVIN", 0}, {"RETENUESVIN", 0}}},
        {7,
         {{"MONTANTPAYES", 1000}, {"MONTANTNETSERVIS", 900}},
         {{"MONTANTNETSERVIS", 900}, {"RETENUALASOURCE", 0},
          {"ADRESSE", QString(120, ' ')}}},
    };
    // One database serves every case. Each annex has its own table, so reusing order number 4
    // causes no clash.
    test::TestDatabase t;
    const db::Database& db = t.db();
    for (const Case& c : cases) {
        const std::string what = annexRules(c.annex)->name().toStdString();
        insertRow(db, c.annex, "2025", 4, c.stored);
        auto first = runVerification(db, c.annex, kCompany, "2025");
        VK_ASSERT_OK(first);
        EXPECT_EQ(first->rows, 1) << what;
        const QVariantMap once = readRow(db, c.annex, "2025", 4);
        expectRow(once, c.expected, what);

        auto second = runVerification(db, c.annex, kCompany, "2025");
        VK_ASSERT_OK(second);
        EXPECT_EQ(second->changedRows, 0) << what;
        EXPECT_EQ(readRow(db, c.annex, "2025", 4), once) << what;
    }
}

TEST(AnnexVerification, ARowRefusedMidwayKeepsNothingAndIsNamed)
{
    test::TestDatabase t;
    const db::Database& db = t.db();
    // Gross amounts are 2000, 4000 and 6000 with no withholding, so each recomputed net equals its
    // gross amount.
    for (int n = 1; n <= 3; ++n)
        insertRow(db, 2, "2025", n, {{"MONTANTBRUT", n * 2000}, {"RETENUESOPERES", 0}});
    // The rows and the constraint are committed first so that a failed run cannot also undo them.
    VK_ASSERT_OK(db.commit());
    // Only row 2's recomputed net (4000) breaks this rule of the database.
    VK_ASSERT_OK(db.executeRaw("ALTER TABLE ANNEXEII ADD CONSTRAINT CK_TEST_NET "
                               "CHECK (NETSERVIS IS NULL OR NETSERVIS <> 4000)"));
    VK_ASSERT_OK(db.commit());

    auto refused = runVerification(db, 2, kCompany, "2025");
    ASSERT_FALSE(refused.ok());
    const QString message = refused.error().message;
    EXPECT_TRUE(message.contains("Annexe II") && message.contains("N° 2"))
        << message.toStdString();
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(readRow(db, 2, "2025", n).value("NETSERVIS").isNull()) << n;

    // The whole run of the seven annexes stops at the same place.
    EXPECT_FALSE(verifyAllAnnexes(db, kCompany, "2025").ok());
    EXPECT_TRUE(readRow(db, 2, "2025", 1).value("NETSERVIS").isNull());
}

// Rows enough for several hand-overs to the core that checks them: every row reaches the
// visitor once, in its order and as stored (the changed ones with their new values), and a
// row refused by the engine far into the annex keeps nothing and is named.
TEST(AnnexVerification, ManyRowsAreShownInTheirOrderAsStoredAndARefusalFarInKeepsNothing)
{
    test::TestDatabase t;
    const db::Database& db = t.db();
    const int count = 700;
    for (int n = 1; n <= count; ++n)
        insertRow(db, 2, "2025", n, {{"MONTANTBRUT", n * 10}, {"RETENUESOPERES", 0}});
    VK_ASSERT_OK(db.commit());

    // Returns a visitor that appends (order number, net) to seen. The column positions are looked
    // up from the columns passed on each call.
    auto visitAll = [&](std::vector<std::pair<int, double>>& seen) {
        return [&seen](const std::vector<db::ColumnInfo>& columns, db::Row& row) {
            const int number = db::columnIndex(columns, "NUMEROORDRE");
            const int net = db::columnIndex(columns, "NETSERVIS");
            seen.emplace_back(row[size_t(number)].toInt(), row[size_t(net)].toDouble());
        };
    };
    for (int run = 1; run <= 2; ++run) {
        std::vector<std::pair<int, double>> seen;
        auto summary = runVerification(db, 2, kCompany, "2025", visitAll(seen));
        VK_ASSERT_OK(summary);
        VK_ASSERT_OK(db.commit());
        EXPECT_EQ(summary->rows, count);
        // The first run changes all 700 nets from null to n × 10; the second finds nothing to
        // change. Both runs must show the nets n × 10 in order.
        EXPECT_EQ(summary->changedRows, run == 1 ? count : 0);
        ASSERT_EQ(seen.size(), size_t(count)) << run;
        for (int n = 1; n <= count; ++n) {
            EXPECT_EQ(seen[size_t(n - 1)].first, n) << run;
            EXPECT_DOUBLE_EQ(seen[size_t(n - 1)].second, n * 10.0) << run << " " << n;
        }
    }

    for (int n = count + 1; n <= 2 * count; ++n)
        insertRow(db, 2, "2026", n, {{"MONTANTBRUT", n * 10}, {"RETENUESOPERES", 0}});
    VK_ASSERT_OK(db.commit());
    // Row n's net is n × 10, so only row 1300 (net 13000) is refused. The visitor sees rows 701 to
    // 1299, which is 1300 − 700 − 1 = 599 rows, and never the refused one.
    VK_ASSERT_OK(db.executeRaw("ALTER TABLE ANNEXEII ADD CONSTRAINT CK_TEST_FAR "
                               "CHECK (NETSERVIS IS NULL OR NETSERVIS <> 13000)"));
    VK_ASSERT_OK(db.commit());
    std::vector<std::pair<int, double>> seen;
    auto refused = runVerification(db, 2, kCompany, "2026", visitAll(seen));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains("N° 1300"))
        << refused.error().message.toStdString();
    ASSERT_EQ(seen.size(), 1300u - count - 1);
    EXPECT_EQ(seen.back().first, 1299);
    for (int n : {count + 1, 1299, 1301, 2 * count})
        EXPECT_TRUE(readRow(db, 2, "2026", n).value("NETSERVIS").isNull()) << n;
}

TEST(AnnexVerification, UnknownAnnexIsRefused)
{
    test::TestDatabase t;
    // Annex numbers outside 1 to 7 have no rules, so annex 8 is refused.
    EXPECT_FALSE(runVerification(t.db(), 8, kCompany, "2025").ok());
    EXPECT_EQ(verificationFinishedMessage(), QString("Vérification Terminée"));
}
