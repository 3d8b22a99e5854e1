// The computations an annex edit window runs when a box is left, and the right-filling
// of text columns.

#include "annex_rules.h"
#include "dataset.h"
#include "test_database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vk::annexes;

namespace {

// One leaving of a box: the typed values are written into the row first, and then the rules run
// for the box named by left.
struct Step {
    QVariantMap typed;  // values typed in the boxes before leaving
    QString left;       // the box left
};

// A scenario for one annex: the starting row, the boxes left in order, and the values expected
// afterwards; columns not named in expected are not checked.
struct FieldCase {
    const char* name;
    int annex;
    QVariantMap row;
    std::vector<Step> steps;
    QVariantMap expected;
};

// Checks only the expected columns. Numbers of either int or double type are compared as doubles
// within 1e-9, so an expected int 0 matches a computed 0.0, while other values must compare equal
// as QVariants.
void expectValues(const MapRow& row, const QVariantMap& expected, const char* name)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QVariant actual = row.value(it.key());
        if (it.value().typeId() == QMetaType::Double || it.value().typeId() == QMetaType::Int) {
            EXPECT_NEAR(actual.toDouble(), it.value().toDouble(), 1e-9)
                << name << ": " << it.key().toStdString();
        } else {
            EXPECT_EQ(actual, it.value()) << name << ": " << it.key().toStdString();
        }
    }
}

} // namespace

TEST(AnnexRules, AmountsComputedWhenABoxIsLeftFollowTheWorkedExamples)
{
    const std::vector<FieldCase> cases = {
        {"I: total and net, reinvested income not deducted",
         1,
         {{"REVENUIMPOSABLE", 1000}, {"AVANTAGENATURE", 200}, {"REVENUREINVESTI", 100},
          {"RETENUEOPERES", 150}, {"RETENUES20", 0}, {"RETENUECONJONCTURELLE", 30},
          {"CONTRIBUTIONE2020", 20}},
         {{{}, "REVENUIMPOSABLE"}},
         {{"TOTALREVENU", 1200.0}, {"MONTANTNET", 1000.0}}},
        {"I: other withholdings moved out by a verification stay deducted",
         1,
         {{"REVENUIMPOSABLE", 1000}, {"AVANTAGENATURE", 200}, {"RETENUEOPERES", 150},
          {"RETENUECONJONCTURELLE", 30}, {"CONTRIBUTIONE2020", 0},
          {"AUTRESRETENUESDEDUITES", 20}},
         {{{}, "RETENUEOPERES"}},
         {{"MONTANTNET", 1000.0}}},
        {"I: days of the period, both ends counted",
         1,
         {{"DATEDEBUT", QDate(2025, 3, 1)}, {"DATEFIN", QDateTime(QDate(2025, 12, 31), {})}},
         {{{}, "DATEFIN"}},
         {{"NBJOURS", 306.0}}},
        {"I: single resets the children",
         1,
         {{"ETATCIVIL", "1"}, {"ENFANT", 3}},
         {{{}, "ETATCIVIL"}},
         {{"ENFANT", 0}}},
        {"I: married keeps the children",
         1,
         {{"ETATCIVIL", "2"}, {"ENFANT", 3}},
         {{{}, "ETATCIVIL"}},
         {{"ENFANT", 3}}},
        {"II: withholding from the rate",
         2,
         {{"TAUXRETENUE", 15}},
         {{{{"MONTANTBRUT", 1000}}, "MONTANTBRUT"}},
         {{"RETENUESOPERES", 150.0}, {"NETSERVIS", 850.0}}},
        {"II: the box left last gives the withholding",
         2,
         {{"TAUXRETENUE", 15}},
         {{{{"MONTANTBRUT", 1000}}, "MONTANTBRUT"}, {{{"LOYERSHOTELS", 2000}}, "LOYERSHOTELS"}},
         {{"RETENUESOPERES", 300.0}, {"NETSERVIS", 2700.0}}},
        {"II: without a rate the typed withholding stays",
         2,
         {{"TAUXRETENUE", 0}, {"RETENUESOPERES", 120}},
         {{{{"MONTANTBRUT", 1000}}, "MONTANTBRUT"}},
         {{"RETENUESOPERES", 120.0}, {"NETSERVIS", 880.0}}},
        {"II: the window deducts the compensation levy",
         2,
         {{"TAUXRETENUE", 15}, {"REDEVANCE_C_G_C", 50}},
         {{{{"MONTANTBRUT", 1000}}, "MONTANTBRUT"}},
         {{"NETSERVIS", 800.0}}},
        {"II: the VAT withholding box computes from the fees",
         2,
         {{"TAUXRETENUE", 10}, {"HONORAIRESERVIS", 1000}, {"RETENUESURTVA", 5}},
         {{{}, "RETENUESURTVA"}},
         {{"RETENUESOPERES", 100.0}, {"NETSERVIS", 900.0}}},
        {"III: savings interest",
         3,
         {{"TAUXRETENUE", 20}},
         {{{{"INTERETDESCOMPTES", 500}}, "INTERETDESCOMPTES"}},
         {{"MONTANTRETENUES", 100.0}, {"NETSERVIS", 400.0}}},
        {"III: the window deducts the compensation levy",
         3,
         {{"TAUXRETENUE", 20}, {"RETENUESC_G_C", 10}},
         {{{{"INTERETDESCOMPTES", 500}}, "INTERETDESCOMPTES"}},
         {{"NETSERVIS", 390.0}}},
        {"IV: each amount takes its own rate",
         4,
         {{"TAUXRETENUE", 15}, {"TAUXPLUSVALUE", 10}},
         {{{{"PLUSVALUE", 1000}}, "PLUSVALUE"}},
         {{"RETENUS", 100.0}, {"NETSERVIS", 900.0}}},
        {"IV: no withholding without the type's rate",
         4,
         {{"TAUXRETENUE", 0}, {"TAUXMONTANT", 15}, {"RETENUS", 0}},
         {{{{"MONTANTBRUTS", 1000}}, "MONTANTBRUTS"}},
         {{"RETENUS", 0.0}, {"NETSERVIS", 1000.0}}},
        {"IV: privileged territory at the securities rate",
         4,
         {{"TAUXRETENUE", 10}, {"TAUXVALEURMOBILIERE", 25}},
         {{{{"MONTANPARADIS", 1000}}, "MONTANPARADIS"}},
         {{"RETENUS", 250.0}, {"NETSERVIS", 750.0}}},
        {"IV: the second VAT box computes from the privileged territory",
         4,
         {{"TAUXRETENUE", 10}, {"TAUXVALEURMOBILIERE", 25}, {"MONTANPARADIS", 1000}},
         {{{}, annexIVSecondVatBox}},
         {{"RETENUS", 250.0}, {"NETSERVIS", 750.0}}},
        {"V: one purchase",
         5,
         {{"TAUXRETENUE", 1.5}},
         {{{{"MARCHES", 10000}}, "MARCHES"}},
         {{"RETENUESMARCHES", 150.0}, {"NETSERVIS", 9850.0}}},
        {"V: another category takes the row",
         5,
         {{"TAUXRETENUE", 1.5}},
         {{{{"MARCHES", 10000}}, "MARCHES"}, {{{"MONTANT15", 2000}}, "MONTANT15"}},
         {{"MARCHES", 0.0}, {"RETENUESMARCHES", 30.0}, {"NETSERVIS", 1970.0}}},
        {"V: the delivery services withholding is deducted too",
         5,
         {{"TAUXRETENUE", 1.5}, {annexVDeliveryWithholding, 300}},
         {{{{"MARCHES", 10000}}, "MARCHES"},
          {{{annexVDeliveryWithholding, 200}}, annexVDeliveryWithholding}},
         {{"RETENUESMARCHES", 150.0}, {"NETSERVIS", 9650.0}}},
        {"V: leaving an empty purchase box changes nothing",
         5,
         {{"TAUXRETENUE", 1.5}, {"MARCHES", 10000}, {"RETENUESMARCHES", 150},
          {"NETSERVIS", 9850}, {"EXPORT10", 0}},
         {{{}, "EXPORT10"}},
         {{"MARCHES", 10000}, {"RETENUESMARCHES", 150}, {"NETSERVIS", 9850}}},
        {"VI: gaming income",
         6,
         {{"TAUXRETENUE", 25}},
         {{{{"MONTANTJEUX", 4000}}, "MONTANTJEUX"}},
         {{"RETENUEJEUX", 1000.0}}},
        {"VII: the net follows the withholding box only",
         7,
         {},
         {{{{"MONTANTPAYES", 1000}}, "MONTANTPAYES"},
          {{{"RETENUALASOURCE", 150}}, "RETENUALASOURCE"},
          {{{"MONTANTPAYES", 2000}}, "MONTANTPAYES"}},
         {{"MONTANTNETSERVIS", 850.0}}},
    };
    // Each case starts from a fresh MapRow, and every step must succeed. For annex V the net of
    // 9650 is 10000 - 150 - 200, using the delivery withholding typed last, and leaving a zero
    // purchase box keeps the earlier figures. For annex VII the net follows only RETENUALASOURCE,
    // so 1000 - 150 = 850 stays after the payment is retyped as 2000.
    for (const FieldCase& c : cases) {
        MapRow row(c.row);
        for (const Step& step : c.steps) {
            for (auto it = step.typed.begin(); it != step.typed.end(); ++it)
                row.setValue(it.key(), it.value());
            auto s = annexRules(c.annex)->onFieldLeft(row, step.left);
            EXPECT_TRUE(s.ok()) << c.name;
        }
        expectValues(row, c.expected, c.name);
    }
}

// An end before the start is reported as an error, and NBJOURS keeps its earlier value of 30.
TEST(AnnexRules, ImpossibleWorkPeriodIsReportedAndLeavesTheDays)
{
    MapRow row({{"DATEDEBUT", QDate(2025, 6, 1)}, {"DATEFIN", QDate(2025, 5, 1)},
                {"NBJOURS", 30}});
    EXPECT_FALSE(annexRules(1)->onFieldLeft(row, "DATEFIN").ok());
    EXPECT_EQ(row.value("NBJOURS").toInt(), 30);
}

// Width 13 counts characters: leading blanks count toward the width, a null value becomes 13
// blanks, a character of two UTF-16 units takes one place so 12 blanks follow, and 14 letters are
// refused instead of cut.
TEST(AnnexRules, TextsAreFilledToExactlyTheirWidthAndNeverCut)
{
    struct Case {
        QVariant value;
        QString expected;  // empty: refused
    };
    const QString thirteen = "ABCDEFGHIJKLM";
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two units
    const std::vector<Case> cases = {
        {"ABC", "ABC" + QString(10, ' ')},
        {"  10 RUE", "  10 RUE" + QString(5, ' ')},  // leading blanks do not overflow
        {"ABC" + QString(10, ' '), "ABC" + QString(10, ' ')},
        {thirteen, thirteen},
        {QVariant(), QString(13, ' ')},
        {smiley, smiley + QString(12, ' ')},
        {thirteen + "N", QString()},
    };
    for (const Case& c : cases) {
        auto filled = fillToWidth(c.value, 13);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(filled.ok()) << c.value.toString().toStdString();
        } else {
            ASSERT_TRUE(filled.ok()) << c.value.toString().toStdString();
            EXPECT_EQ(*filled, c.expected) << c.value.toString().toStdString();
        }
    }

    // Through a window: a name too long is reported and left as typed.
    const QString longName(41, 'X');
    // On annex II a 41-character RAISONSOCIALE is refused and left as typed, while ADRESSE is
    // filled to 120 characters and keeps its leading blanks.
    MapRow row({{"RAISONSOCIALE", longName}, {"ADRESSE", "  10 RUE DE ROME"}});
    auto refused = annexRules(2)->onFieldLeft(row, "RAISONSOCIALE");
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains("raison sociale"));
    EXPECT_EQ(row.value("RAISONSOCIALE").toString(), longName);
    ASSERT_TRUE(annexRules(2)->onFieldLeft(row, "ADRESSE").ok());
    EXPECT_EQ(row.value("ADRESSE").toString().size(), 120);
    EXPECT_TRUE(row.value("ADRESSE").toString().startsWith("  10 RUE DE ROME "));
}

TEST(AnnexRules, TypeChoiceSetsTheRatesEachAnnexUses)
{
    MapRow iv;
    annexRules(4)->onTypeChosen(iv, 41, 15);
    for (const char* rate : {"TAUXRETENUE", "TAUXMONTANT", "TAUXREMUNIRATIONS", "TAUXPLUSVALUE",
                             "TAUXPLUSVALUECESSION", "TAUXVALEURMOBILIERE"})
        EXPECT_EQ(iv.value(rate).toDouble(), 15.0) << rate;
    EXPECT_EQ(iv.value("NUMEROTYPE").toInt(), 41);

    MapRow vii;
    annexRules(7)->onTypeChosen(vii, 9, 25);
    EXPECT_EQ(vii.value("NUMERORECAP").toInt(), 9);
    EXPECT_TRUE(vii.value("TAUXRETENUE").isNull());

    EXPECT_EQ(annexIForeignersBoxEditable(2), true);
    EXPECT_EQ(annexIForeignersBoxEditable(3), false);
    EXPECT_FALSE(annexIForeignersBoxEditable(7).has_value());
}

// The chosen person's period is fitted to the exercise: a start in 2019 becomes 1 January 2025 and
// an end of 30 June 2025 becomes 31 December 2025, while a start of 15 March inside the exercise
// stays. The identifier is copied to IDENTIFIANTBENEFICIAIRE, a trailing blank in the exercise is
// accepted, and an exercise containing a letter is refused.
TEST(AnnexRules, PersonChosenSetsThePeriodWithinTheExercise)
{
    MapRow fromLastYear;
    ASSERT_TRUE(annexIPersonChosen(fromLastYear,
                                   {{"IDENTIFIANT", "08456123"},
                                    {"NOMPRENOM", "BEN SALAH"},
                                    {"DATEDEBUT", QDate(2019, 4, 1)},
                                    {"DATEFIN", QDate(2025, 6, 30)}},
                                   "2025")
                    .ok());
    EXPECT_EQ(fromLastYear.value("DATEDEBUT").toDate(), QDate(2025, 1, 1));
    EXPECT_EQ(fromLastYear.value("DATEFIN").toDate(), QDate(2025, 12, 31));
    EXPECT_EQ(fromLastYear.value("IDENTIFIANTBENEFICIAIRE").toString(), "08456123");

    MapRow hiredThisYear;
    ASSERT_TRUE(
        annexIPersonChosen(hiredThisYear, {{"DATEDEBUT", QDate(2025, 3, 15)}}, "2025 ").ok());
    EXPECT_EQ(hiredThisYear.value("DATEDEBUT").toDate(), QDate(2025, 3, 15));

    MapRow bad;
    EXPECT_FALSE(annexIPersonChosen(bad, {}, "20A5").ok());
}

// Kind numbers are right-aligned on two characters, so 1 gets a leading blank and 15 none, while
// 100, which needs three characters, is refused.
TEST(AnnexRules, AnnexVIIKindOfAmountIsRightAlignedOnTwoCharacters)
{
    EXPECT_EQ(*annexVIIKindItem(1, "LOYERS"), " 1:LOYERS");
    EXPECT_EQ(*annexVIIKindItem(15, "AUTRES"), "15:AUTRES");
    EXPECT_EQ(*annexVIIKindCode(2), " 2");
    EXPECT_FALSE(annexVIIKindCode(100).ok());
}

// The same rules run on a Dataset row as on a MapRow. A type chosen at 15% gives its rate to the
// new ANNEXEII row, leaving MONTANTBRUT at 1000 yields 150 and 850, and RAISONSOCIALE is filled to
// 40 characters (9 typed plus 31 blanks), all kept through post.
TEST(AnnexRules, AnEditWindowRunsTheRulesOnItsDatasetRow)
{
    vk::test::TestDatabase t;
    vk::data::Dataset ds(t.db(), "ANNEXEII");
    ds.setSql("SELECT * FROM ANNEXEII WHERE IDENTIFIANT = :code AND EXERCICE = :exercice");
    ds.setParam("code", "1234567AM000");
    ds.setParam("exercice", "2025");
    VK_ASSERT_OK(ds.open());
    VK_ASSERT_OK(ds.insert());
    const AnnexRules& rules = *annexRules(2);
    MapRow picked;
    rules.onTypeChosen(picked, 21, 15);
    VK_ASSERT_OK(ds.setValue("TAUXRETENUE", picked.value("TAUXRETENUE")));
    VK_ASSERT_OK(ds.setValue("MONTANTBRUT", 1000));
    VK_ASSERT_OK(rules.onFieldLeft(ds, "MONTANTBRUT"));
    VK_ASSERT_OK(ds.setValue("RAISONSOCIALE", "SOTUPRINT"));
    VK_ASSERT_OK(rules.onFieldLeft(ds, "RAISONSOCIALE"));
    VK_ASSERT_OK(ds.post());
    EXPECT_DOUBLE_EQ(ds.value("RETENUESOPERES").toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(ds.value("NETSERVIS").toDouble(), 850.0);
    EXPECT_EQ(ds.value("RAISONSOCIALE").toString(), "SOTUPRINT" + QString(31, ' '));
}

// The verification finds a column by any spelling of its name a rule or a caller uses, and
// the first of two columns of one name; an absent one reads as null and ignores writes.
TEST(AnnexRules, ARowReadByTheVerificationFindsItsColumnsByAnySpelling)
{
    // Six columns whose second and fourth names differ only in case, so the index holds 5 names
    // and the first spelling wins at position 1. Positions count in the column list, which makes
    // RETENUESOPERES 4 even though only 5 names are held.
    std::vector<vk::db::ColumnInfo> columns;
    for (const char* name : {"NUMEROORDRE", "MontantBrut", "NETSERVIS", "MONTANTBRUT",
                             "RETENUESOPERES", "R\xC3\x89SIDENT"})
        columns.push_back({QString::fromUtf8(name), {}, {}, 0, 0, 0, 0, 0, true});
    const ColumnIndex index(columns);
    EXPECT_EQ(index.size(), 5);
    // Look-ups ignore case and accept UTF-16, Latin-1 and UTF-8 views, the last column's name
    // included; a prefix, an empty name or a 200-character name finds nothing.
    EXPECT_EQ(index.indexOf("MONTANTBRUT"), 1);
    EXPECT_EQ(index.indexOf(u"montantbrut"), 1);
    EXPECT_EQ(index.indexOf(QLatin1StringView("NetServis")), 2);
    EXPECT_EQ(index.indexOf(QStringLiteral("RETENUESOPERES")), 4);
    EXPECT_EQ(index.indexOf(QString::fromUtf8("r\xC3\xA9sident")), 5);
    EXPECT_EQ(index.indexOf("R\xC3\x89SIDENT"), 5);  // UTF-8 beyond ASCII
    EXPECT_EQ(index.indexOf("MONTANTBRU"), -1);
    EXPECT_EQ(index.indexOf(""), -1);
    EXPECT_EQ(index.indexOf(QString(200, u'A')), -1);
    // Names found again by where their text lies: a buffer written over between two
    // look-ups, or the same bytes read as another encoding, is another name.
    char name[] = "NETSERVIS";
    EXPECT_EQ(index.indexOf(QAnyStringView(name)), 2);
    std::memcpy(name, "NUMEROORD", 9);
    EXPECT_EQ(index.indexOf(QAnyStringView(name)), -1);
    std::memcpy(name, "NETSERVIS", 9);
    EXPECT_EQ(index.indexOf(QAnyStringView(name)), 2);
    const char16_t wide[] = u"NETSERVIS";
    EXPECT_EQ(index.indexOf(QStringView(wide)), 2);
    // A UTF-8 view of only the first 3 bytes of the buffer is a different, shorter name and is not
    // found.
    EXPECT_EQ(index.indexOf(QAnyStringView(QUtf8StringView(name, 3))), -1);

    // The row reads and writes the caller's vector in place: NETSERVIS at position 2 gets 100 - 20
    // = 80, while a write to a column not in the index is dropped, reads as null, and adds no
    // element.
    vk::db::Row values = {1, 100.0, 0.0, 5.0, 20.0, QStringLiteral("O")};
    BufferRow row(index, values);
    row.setAmount("NetServis", row.amount("MONTANTBRUT") - row.amount(u"RETENUESOPERES"));
    row.setValue("ABSENTE", 1);
    EXPECT_EQ(values[2].toDouble(), 80.0);
    EXPECT_TRUE(row.isNull("ABSENTE"));
    EXPECT_EQ(values.size(), 6u);
}
