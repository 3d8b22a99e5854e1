/*
 * Checks the rule that takes one line of withholding amounts and the column just edited, and
 * returns only the columns that follow from that edit. The table test passes each case to
 * lineAmountsAfterChange and compares the returned map key by key. A second test pins the
 * one-decimal VAT rounding through lineVat.
 */
#include "line_amounts.h"

#include <gtest/gtest.h>

using vk::withholdings::lineAmountsAfterChange;

namespace {

// One scenario: the line before the edit, the edited column, and what the returned map must and
// must not hold.
struct Case {
    const char* name;
    QVariantMap line;
    const char* changed;
    QVariantMap expected;       // columns set, with their values
    QStringList untouched;      // columns the rule must not set
};

} // namespace

TEST(LineAmounts, EachChangedFieldSetsWhatFollowsFromIt)
{
    // Worked numbers: HT 1000 at 19% gives VAT 190 and gross 1190, and 1.5% of 1190 is 17.85
    // withheld, leaving 1172.15. In the second case 333.33 × 19% = 63.3327 is held as 63.3, so the
    // gross is 396.63 and not 396.6327. In the additional tax case, 2% of 1000 is 20, so the
    // currency net is 1000 − 150 − 20 = 830.
    const Case cases[] = {
        {"HT and VAT rate give VAT, gross, withheld and net",
         {{"MONTANTHT", 1000}, {"TAUXTVA", 19}, {"TAUX", 1.5}},
         "MONTANTHT",
         {{"MONTANTTVA", 190.0}, {"MONTANTBRUT", 1190.0}, {"MONTANTRETENUE", 17.85},
          {"MONTANTNETSERVI", 1172.15}},
         {"MONTANTRSDEVISE"}},
        {"the VAT is held with one decimal and the gross uses that value",
         {{"MONTANTHT", 333.33}, {"TAUXTVA", 19}, {"TAUX", 0}},
         "TAUXTVA",
         {{"MONTANTTVA", 63.3}, {"MONTANTBRUT", 396.63}, {"MONTANTRETENUE", 0.0},
          {"MONTANTNETSERVI", 396.63}},
         {}},
        {"a VAT typed by hand",
         {{"MONTANTHT", 100}, {"MONTANTTVA", 7}, {"TAUX", 10}},
         "MONTANTTVA",
         {{"MONTANTBRUT", 107.0}, {"MONTANTRETENUE", 10.7}, {"MONTANTNETSERVI", 96.3}},
         {"MONTANTTVA"}},
        {"a rate without currency amount leaves the currency amounts alone",
         {{"MONTANTBRUT", 2000}, {"TAUX", 1.5}, {"MONTANTDEVISE", 0}, {"MONTANTRSDEVISE", 7}},
         "TAUX",
         {{"MONTANTRETENUE", 30.0}, {"MONTANTNETSERVI", 1970.0}},
         {"MONTANTRSDEVISE", "MONTANTNETSERVIDEVISE"}},
        {"a rate with a currency amount computes the currency withholding",
         {{"MONTANTBRUT", 0}, {"TAUX", 10}, {"MONTANTDEVISE", 500}, {"MONTANTTAXE", 0}},
         "TAUX",
         {{"MONTANTRSDEVISE", 50.0}, {"MONTANTNETSERVIDEVISE", 450.0}},
         {}},
        {"an amount withheld typed by hand only changes the net",
         {{"MONTANTBRUT", 1190}, {"TAUX", 1.5}, {"MONTANTRETENUE", 20}},
         "MONTANTRETENUE",
         {{"MONTANTNETSERVI", 1170.0}},
         {"MONTANTRETENUE", "MONTANTBRUT"}},
        {"the additional tax comes off the currency net",
         {{"MONTANTDEVISE", 1000}, {"MONTANTRSDEVISE", 150}, {"TAUXTAXEADD", 2}},
         "TAUXTAXEADD",
         {{"MONTANTTAXE", 20.0}, {"MONTANTNETSERVIDEVISE", 830.0}},
         {"MONTANTRSDEVISE"}},
        {"an empty line counts as zeros", {}, "MONTANTBRUT",
         {{"MONTANTRETENUE", 0.0}, {"MONTANTNETSERVI", 0.0}}, {}},
        {"a field that drives nothing", {{"MONTANTBRUT", 10}}, "LISTEFACTURE", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap got = lineAmountsAfterChange(c.line, c.changed);
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            // Presence is asserted first so that a missing column stops here instead of being
            // compared as a default of 0.
            ASSERT_TRUE(got.contains(it.key())) << it.key().toStdString();
            EXPECT_NEAR(got.value(it.key()).toDouble(), it.value().toDouble(), 1e-9)
                << it.key().toStdString();
        }
        for (const QString& u : c.untouched)
            EXPECT_FALSE(got.contains(u)) << u.toStdString();
        // An empty expectation means the edit drives nothing, as with LISTEFACTURE, so the
        // returned map must hold no column at all.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(got.isEmpty());
        }
    }
}

TEST(LineAmounts, VatIsKeptWithOneDecimalAsTheColumnStoresIt)
{
    EXPECT_DOUBLE_EQ(vk::withholdings::lineVat(1000, 19), 190.0);
    EXPECT_DOUBLE_EQ(vk::withholdings::lineVat(0.5, 10), 0.1);  // 0.05 goes up
    // Rounding works on the magnitude: −333.33 × 19% = −63.3327 keeps −63.3.
    EXPECT_DOUBLE_EQ(vk::withholdings::lineVat(-333.33, 19), -63.3);
}
