#include "monthly_fixture.h"
#include "operation_rules.h"

#include "dataset.h"

using namespace vk;
using namespace vk::test;
using monthly::OperationAmounts;

TEST(OperationRules, AmountsCascadeFromTheFieldThatChanged)
{
    struct Case {
        const char* changed;
        OperationAmounts before;
        OperationAmounts after;
    };
    OperationAmounts base;
    base.montantHT = 1000;
    base.tauxTVA = 19;
    base.tauxRS = 1.5;
    const auto with = [](OperationAmounts a, auto&&... setters) {
        (setters(a), ...);
        return a;
    };
    const Case cases[] = {
        // HT 1000 at 19 % withheld at 1.5 %: VAT 190, TTC 1190, RS 17.85, net 1172.15.
        {"MONTANTHT", base, with(base, [](auto& a) {
             a.montantTVA = 190, a.montantTTC = 1190, a.montantRS = 17.85,
             a.montantNetServi = 1172.15;
         })},
        {"MONTANTTVA", with(base, [](auto& a) { a.montantTVA = 100; }),
         with(base, [](auto& a) {
             a.montantTVA = 100, a.montantTTC = 1100, a.montantRS = 16.5,
             a.montantNetServi = 1083.5;
         })},
        // Without an amount in currency the rate leaves the currency columns alone.
        {"TAUXRS", with(base, [](auto& a) { a.montantTTC = 200, a.montantRSDevise = 7; }),
         with(base, [](auto& a) {
             a.montantTTC = 200, a.montantRS = 3, a.montantNetServi = 197, a.montantRSDevise = 7;
         })},
        {"TAUXRS", with(base, [](auto& a) { a.montantTTCDevise = 400, a.montantTaxe = 10; }),
         with(base, [](auto& a) {
             a.montantTTCDevise = 400, a.montantTaxe = 10, a.montantRSDevise = 6,
             a.montantNetDevise = 384;
         })},
        // The additional tax is taken on the amount in currency, not from the net in dinars.
        {"TAUXTAXEADD",
         with(base, [](auto& a) {
             a.montantTTCDevise = 400, a.montantRSDevise = 6, a.tauxTaxeAdd = 25,
             a.montantNetServi = 50;
         }),
         with(base, [](auto& a) {
             a.montantTTCDevise = 400, a.montantRSDevise = 6, a.tauxTaxeAdd = 25,
             a.montantTaxe = 100, a.montantNetDevise = 294, a.montantNetServi = 50;
         })},
        {"TAUXDECHANGE", base, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changed);
        OperationAmounts a = c.before;
        monthly::recomputeAmounts(a, c.changed);
        const double* got = &a.montantHT;
        const double* want = &c.after.montantHT;
        for (size_t i = 0; i < sizeof(OperationAmounts) / sizeof(double); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9) << "field " << i;
    }
}

// The operation and line windows' use: datasets over the line and its operations.
TEST(OperationRules, LineTotalsFollowEverySavedOrDeletedOperation)
{
    TestDatabase t(true);
    addDeclaration(t.db(), 7, 2024, 3, 0);
    data::Dataset declaration(t.db(), "DECLARATIONMOIS");
    declaration.setSql("SELECT * FROM DECLARATIONMOIS WHERE NUMERO = 7");
    VK_ASSERT_OK(declaration.open());
    data::Dataset line(t.db(), "LIGNEDECLARATON");
    line.setSql("SELECT * FROM LIGNEDECLARATON WHERE NUMERO = 7");
    line.setMaster(&declaration);
    VK_ASSERT_OK(line.open());
    VK_ASSERT_OK(line.insert());
    VK_ASSERT_OK(line.setValue("DEVISE", "EUR"));
    VK_ASSERT_OK(line.post());
    EXPECT_EQ(line.value("NUMLIGNE").toInt(), 1);

    data::Dataset ops(t.db(), "DETAILLIGNE");
    ops.setSql("SELECT * FROM DETAILLIGNE WHERE NUMERO = 7 AND NUMLIGNE = 1 ORDER BY LG");
    ops.setMaster(&line);
    VK_ASSERT_OK(ops.open());
    monthly::keepLineTotals(ops, line);
    // Typing amounts recomputes what follows, as the operation window does.
    QObject::connect(&ops, &data::Dataset::valueChanged, [&](const QString& column) {
        VK_EXPECT_OK(monthly::recomputeOperation(ops, column));
    });

    VK_ASSERT_OK(ops.insert());
    EXPECT_EQ(ops.value("LG").toInt(), 1);
    EXPECT_EQ(ops.value("CODEDEVISE").toString(), "EUR");
    VK_ASSERT_OK(ops.setValue("MONTANTHT", 1000.0));
    VK_ASSERT_OK(ops.setValue("TAUXTVA", 19.0));
    VK_ASSERT_OK(monthly::applyOperationCode(ops, "RS7_000001", 1.5));
    EXPECT_NEAR(ops.value("MONTANTRS").toDouble(), 17.85, 1e-9);
    EXPECT_NEAR(ops.value("MONTANTNETSERVI").toDouble(), 1172.15, 1e-9);
    // A code delivered without a rate keeps the rate typed.
    VK_ASSERT_OK(monthly::applyOperationCode(ops, "RS7_000002", QVariant()));
    EXPECT_DOUBLE_EQ(ops.value("TAUXRS").toDouble(), 1.5);
    // Without an invoice year nothing is stored, and what was typed stays for correction.
    EXPECT_FALSE(ops.post().ok());
    EXPECT_EQ(ops.state(), data::Dataset::State::Insert);
    VK_ASSERT_OK(ops.setValue("ANNEEFACTURE", 2024));
    VK_ASSERT_OK(ops.post());

    VK_ASSERT_OK(ops.insert());
    VK_ASSERT_OK(ops.setValue("ANNEEFACTURE", 2024));
    VK_ASSERT_OK(ops.setValue("MONTANTTTC", 500.0));
    VK_ASSERT_OK(ops.post());
    EXPECT_EQ(ops.value("LG").toInt(), 2);

    auto stored = [&](const char* column) {
        return t.db()
            .scalar(QStringLiteral("SELECT %1 FROM LIGNEDECLARATON WHERE NUMERO = 7 "
                                   "AND NUMLIGNE = 1").arg(column))
            .valueOr({})
            .toDouble();
    };
    EXPECT_NEAR(stored("TOTALMONTANTTTC"), 1690, 1e-9);
    EXPECT_NEAR(stored("TOTALMONTANTRS"), 17.85, 1e-9);
    EXPECT_NEAR(line.value("TOTALMONTANTTTC").toDouble(), 1690, 1e-9);

    // A deleted operation leaves the totals at once, not at the next save.
    VK_ASSERT_OK(monthly::removeOperation(ops, line));
    EXPECT_NEAR(stored("TOTALMONTANTTTC"), 1190, 1e-9);
    // The line window saving its row afterwards does not bring the old totals back.
    VK_ASSERT_OK(line.edit());
    VK_ASSERT_OK(line.setValue("NOMRAISON", "CABINET HAMDI"));
    VK_ASSERT_OK(line.post());
    EXPECT_NEAR(stored("TOTALMONTANTTTC"), 1190, 1e-9);
}
