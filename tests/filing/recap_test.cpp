// The recap table computed from the annexes, its stored rows and the hand corrections.

#include "filing_fixture.h"
#include "filing_format.h"
#include "recap.h"
#include "recap_sums.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>

using namespace vk;
using namespace vk::test;

namespace {

const QString kZeros(15, u'0');
const QString kBlank15(15, u' ');

// Formats a count of millimes as a 15-digit field padded on the left with zeros, so 1500 becomes
// "000000000001500", the form ZONE2 and ZONE4 are compared against.
QString millimes(qint64 m)
{
    return QString::number(m).rightJustified(15, u'0');
}

// Computes the recap for kCompany and the exercise, then reads back the stored rows. Failures are
// recorded as non-fatal expectations and give an empty vector, so the caller's size assertion
// reports the problem instead of reading out of range.
std::vector<filing::RecapRow> computeAndRead(const db::Database& db,
                                             const QString& exercise = QStringLiteral("2023"))
{
    auto computed = filing::computeRecap(db, kCompany, exercise);
    EXPECT_TRUE(computed.ok()) << computed.error().message.toStdString();
    auto rows = filing::readRecapRows(db);
    EXPECT_TRUE(rows.ok());
    return rows.ok() ? *rows : std::vector<filing::RecapRow>{};
}

} // namespace

TEST(Recap, WithoutAnnexRowsEveryRowIsZeroAndRowThreeHasNoBase)
{
    TestDatabase t;
    addCompany(t.db());
    // A recap left by another computation is replaced.
    insertRow(t.db(), "TABLEAURECAPITULATIF", {{"ORDRE", 1}, {"ZONE1", "XXX"}});
    // With no annex rows at all, the recap still holds 49 rows, and no annex is reported as
    // present.
    auto computed = filing::computeRecap(t.db(), kCompany, "2023");
    VK_ASSERT_OK(computed);
    EXPECT_EQ(computed->present, filing::AnnexPresence({}));
    auto rows = filing::readRecapRows(t.db());
    VK_ASSERT_OK(rows);
    ASSERT_EQ(rows->size(), 49u);
    for (const filing::RecapRow& r : *rows) {
        SCOPED_TRACE(r.ordre);
        // Rows 3 and 49 are the only rows whose base is blank spaces and whose montantsbrut is
        // unset; every other row stores a zero base.
        const bool blankBase = r.ordre == 3 || r.ordre == 49;
        EXPECT_EQ(r.zone2, blankBase ? kBlank15 : kZeros);
        EXPECT_EQ(r.zone4, kZeros);
        EXPECT_EQ(r.montantsbrut.has_value(), !blankBase);
    }
    EXPECT_EQ(rows->at(0).zone1, "010");
    EXPECT_EQ(rows->at(0).label.left(13), "Traitements, ");
    EXPECT_EQ(rows->at(2).zone3, "     ");  // ZONERESERVEESPACE
    EXPECT_FALSE(rows->at(2).taux.has_value());
    // A rate is kept as five digits with two decimals, so "02000" reads back as 20.0 and a blank
    // zone3 gives no rate.
    EXPECT_EQ(rows->at(1).taux, 20.0);    // "02000"
    EXPECT_EQ(rows->at(48).zone1, "999");
    EXPECT_EQ(rows->at(48).zone3, "     ");
}

TEST(Recap, AnnexRowsFeedTheirRows)
{
    struct Case {
        const char* label;
        int annex;
        QVariantMap row;
        std::map<int, std::pair<qint64, qint64>> expected;  // row -> base, withheld (millimes)
    };
    // Each case puts one annex row in exercise 2023 and lists the recap rows it must fill; every
    // row not listed must stay at zero. In the Annex VII rounding case, 1.0625 dinars is 1062.5
    // millimes and is written 1063, and 0.0625 is 62.5 and is written 63.
    const Case cases[] = {
        {"salary without withholding goes to row 1", 1,
         {{"TOTALREVENU", 100}, {"RETENUEOPERES", 0}, {"RETENUES20", 0}},
         {{1, {100000, 0}}}},
        {"salary of a foreigner goes to row 2 only", 1,
         {{"TOTALREVENU", 100}, {"RETENUEOPERES", 0}, {"RETENUES20", 20},
          {"RETENUECONJONCTURELLE", 1}},
         {{2, {100000, 20000}}, {3, {0, 1000}}}},
        {"VAT withheld at 100 % is filed in row 33", 2,
         {{"BASERETENUETVA", 100}, {"RETENUESURTVA", 100}}, {{33, {100000, 100000}}}},
        {"telephone distributor, legal person", 2,
         {{"MONTANTBRUT", 50}, {"RETENUESOPERES", 1}, {"TYPEMONTANTSERVIS", "1"},
          {"OPERATEURTELEPHONIQUE", "O"}, {"PHYSIQUEMORALE", "2"}},
         {{46, {50000, 1000}}}},
        {"capital interest of a non-domiciled person counts twice", 3,
         {{"TYPEIDENTIFIANT", "4"}, {"PHYSIQUEMORALE", "1"}, {"INTERETCAPITAUX", 50},
          {"MONTANTRETENUES", 10}},
         {{14, {50000, 10000}}, {16, {50000, 10000}}}},
        {"non-resident fees of an individual", 4,
         {{"TYPEMONTANTSERVIS", "3"}, {"PHYSIQUEMORALE", "1"}, {"MONTANTBRUTS", 10},
          {"RETENUS", 1.5}},
         {{6, {10000, 1500}}}},
        {"public purchase stays out of row 32", 5,
         {{"MARCHES", 10}, {"RETENUESMARCHES", 1}, {"ENTREPRISEPUBLIQUE", "O"}}, {}},
        {"wine sales on every row", 6, {{"VENTESVIN", 3}, {"RETENUESVIN", 0.3}},
         {{39, {3000, 300}}}},
        {"Annex VII goes to the row it names, halves away from zero", 7,
         {{"MONTANTPAYES", 1.0625}, {"RETENUALASOURCE", 0.0625}, {"NUMERORECAP", 9}},
         {{9, {1063, 63}}}},
        {"Annex VII naming no recap row adds nothing", 7,
         {{"MONTANTPAYES", 5}, {"RETENUALASOURCE", 1}, {"NUMERORECAP", 60}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestDatabase t;
        addCompany(t.db());
        addAnnexRow(t.db(), c.annex, 1, c.row);
        addAnnexRow(t.db(), c.annex, 1, c.row, "2022");  // another exercise is ignored
        auto rows = computeAndRead(t.db());
        ASSERT_EQ(rows.size(), 49u);
        qint64 total = 0;
        for (const filing::RecapRow& r : rows) {
            // Row 49 is the total and is checked after the loop against the sum of rows 1 to 48.
            if (r.ordre == 49)
                break;
            auto it = c.expected.find(r.ordre);
            // A row missing from the expected map is taken as a zero base and zero withholding.
            const auto [base, withheld] = it == c.expected.end() ? std::pair<qint64, qint64>()
                                                                 : it->second;
            // Row 3 keeps a blank base whatever the annex feeds it.
            EXPECT_EQ(r.zone2, r.ordre == 3 ? kBlank15 : millimes(base)) << "row " << r.ordre;
            EXPECT_EQ(r.zone4, millimes(withheld)) << "row " << r.ordre;
            // The total adds the millimes each row shows, so row 49 must equal the sum of the
            // withholdings as filed.
            total += withheld;
        }
        EXPECT_EQ(rows.back().zone4, millimes(total));
    }
}

TEST(Recap, TheTotalIsTheSumOfTheRowsAsFiledAndTypesKeepTheirTotals)
{
    TestDatabase t;
    addCompany(t.db());
    // Each withholding of 0.0005 dinar is half a millime and is filed as 1 millime on its own row,
    // row 9 and row 4.
    addAnnexRow(t.db(), 7, 1,
                {{"MONTANTPAYES", 1}, {"RETENUALASOURCE", 0.0005}, {"NUMERORECAP", 9}});
    addAnnexRow(t.db(), 7, 2,
                {{"MONTANTPAYES", 2}, {"RETENUALASOURCE", 0.0005}, {"NUMERORECAP", 4}});
    auto rows = computeAndRead(t.db());
    ASSERT_EQ(rows.size(), 49u);
    EXPECT_EQ(rows[3].zone4, millimes(1));
    EXPECT_EQ(rows[8].zone4, millimes(1));
    EXPECT_EQ(rows[48].zone4, millimes(2));  // not 0.001 dinar rounded once

    // The type catalogue receives each row's totals in dinars: type 3, whose base is blank, stores
    // 0, and type 9 stores the 1 millime it filed as 0.001.
    auto types = t.db().query("SELECT NUMEROTYPE, TOTALBASE, TOTALRETENUE FROM TYPERETENUE "
                              "WHERE NUMEROTYPE IN (3, 9) ORDER BY NUMEROTYPE");
    VK_ASSERT_OK(types);
    EXPECT_EQ(types->rows[0][1].toDouble(), 0.0);  // blank base stores 0
    EXPECT_EQ(types->rows[1][1].toDouble(), 1.0);
    EXPECT_EQ(types->rows[1][2].toDouble(), 0.001);
}

TEST(Recap, ACatalogueWithGapsOrFewerTypesShiftsCodesNotLabels)
{
    TestDatabase t;
    addCompany(t.db());
    // Removing types 7, 48 and 49 leaves 46 types. Codes are then handed out in catalogue order,
    // while labels follow the type number.
    VK_ASSERT_OK(t.db().execute("DELETE FROM TYPERETENUE WHERE NUMEROTYPE IN (7, 48, 49)"));
    auto rows = computeAndRead(t.db());
    ASSERT_EQ(rows.size(), 49u);
    EXPECT_EQ(rows[6].label, "");       // no type 7
    EXPECT_EQ(rows[6].zone1, "027");    // the seventh type is type 8
    EXPECT_EQ(rows[45].zone1, "280");   // the 46th type is type 47
    // The row after the last remaining type becomes the total row, with code "999" and a blank
    // zone3. Rows beyond it get an empty code and a zero rate.
    EXPECT_EQ(rows[46].zone1, "999");   // after the last type
    EXPECT_EQ(rows[46].zone3, "     ");
    EXPECT_EQ(rows[47].zone1, "");      // beyond it
    EXPECT_EQ(rows[47].zone3, "00000");
}

TEST(Recap, SumsThatCannotBeFiledStopTheComputationAndKeepThePreviousRecap)
{
    struct Case {
        const char* label;
        int annex;
        QVariantMap row;
        const char* message;
    };
    // Each case stops the computation with a message that names where the bad value came from. In
    // the third case, 1e13 dinars is 1e16 millimes, which is 17 digits and more than the 15 a
    // field holds.
    const Case cases[] = {
        {"negative withholding summed into row 1", 1,
         {{"TOTALREVENU", 10}, {"RETENUEOPERES", -2}, {"RETENUES20", 0}},
         "Annexe I, N° d'ordre 1, colonne RETENUEOPERES : montant négatif"},
        {"kind of amount that is not a digit", 4, {{"TYPEMONTANTSERVIS", "X"}, {"MONTANTBRUTS", 5}},
         "Annexe IV, N° d'ordre 1, colonne TYPEMONTANTSERVIS"},
        {"base above 15 digits", 7,
         {{"MONTANTPAYES", 1e13}, {"RETENUALASOURCE", 0}, {"NUMERORECAP", 9}},
         "Tableau récapitulatif, ligne 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestDatabase t;
        addCompany(t.db());
        // A first successful computation leaves 49 rows, and the failed computation that follows
        // must not replace or remove them.
        ASSERT_EQ(computeAndRead(t.db()).size(), 49u);
        addAnnexRow(t.db(), c.annex, 1, c.row);
        auto computed = filing::computeRecap(t.db(), kCompany, "2023");
        ASSERT_FALSE(computed.ok());
        EXPECT_TRUE(computed.error().message.contains(QString::fromUtf8(c.message)))
            << computed.error().message.toStdString();
        auto rows = filing::readRecapRows(t.db());
        VK_ASSERT_OK(rows);
        EXPECT_EQ(rows->size(), 49u);
    }
}

TEST(Recap, AHandCorrectionKeepsTheTotalTheSumOfTheRows)
{
    TestDatabase t;
    addCompany(t.db());
    addAnnexRow(t.db(), 7, 1, {{"MONTANTPAYES", 100}, {"RETENUALASOURCE", 10}, {"NUMERORECAP", 9}});
    ASSERT_EQ(computeAndRead(t.db()).size(), 49u);

    // A correction gives the recap line, its base and its withholding, all in dinars. With
    // std::nullopt as the base, row 3 keeps its blank base while its withholding is set to 1.
    VK_ASSERT_OK(filing::correctRecapLine(t.db(), {5, 200.5, 20.25}));
    VK_ASSERT_OK(filing::correctRecapLine(t.db(), {3, std::nullopt, 1}));
    auto rows = filing::readRecapRows(t.db());
    VK_ASSERT_OK(rows);
    EXPECT_EQ(rows->at(4).zone2, millimes(200500));
    EXPECT_EQ(rows->at(4).zone4, millimes(20250));
    EXPECT_EQ(rows->at(2).zone2, kBlank15);
    // The total is rebuilt from the rows: 10000 millimes from Annex VII on row 9, 20250 from the
    // corrected row 5 and 1000 from row 3, which makes 31250.
    EXPECT_EQ(rows->at(48).zone4, millimes(10000 + 20250 + 1000));
    auto type5 = t.db().scalar("SELECT TOTALRETENUE FROM TYPERETENUE WHERE NUMEROTYPE = 5");
    VK_ASSERT_OK(type5);
    EXPECT_EQ(type5->toDouble(), 20.25);

    EXPECT_FALSE(filing::correctRecapLine(t.db(), {49, 0.0, 5}).ok());
    EXPECT_FALSE(filing::correctRecapLine(t.db(), {5, -1.0, 5}).ok());
    EXPECT_FALSE(filing::correctRecapLine(t.db(), {60, 0.0, 5}).ok());
    auto after = filing::readRecapRows(t.db());
    VK_ASSERT_OK(after);
    EXPECT_EQ(after->at(48).zone4, millimes(31250));
}

TEST(Recap, ADialectOneDatabaseGivesTheSameRows)
{
    TestDatabase d3;
    // The second database uses dialect 1. Both are filled with the same annex rows so their recaps
    // can be compared field by field.
    TestDatabase d1(false, 1);
    for (TestDatabase* t : {&d3, &d1}) {
        addCompany(t->db());
        addAnnexRow(t->db(), 1, 1, {{"TOTALREVENU", 1234.567}, {"RETENUEOPERES", 12.3455}});
        addAnnexRow(t->db(), 2, 1, {{"HONORAIRESERVIS", 40}, {"RETENUESOPERES", 1.2}});
    }
    auto rows3 = computeAndRead(d3.db());
    auto rows1 = computeAndRead(d1.db());
    ASSERT_EQ(rows1.size(), rows3.size());
    for (size_t i = 0; i < rows1.size(); ++i)
        EXPECT_EQ(rows1[i].zone2 + rows1[i].zone4, rows3[i].zone2 + rows3[i].zone4) << i;
    // 12.3455 dinars is 12345.5 millimes and rounds away from zero to 12346 in either dialect.
    EXPECT_EQ(rows1[0].zone4, millimes(12346));
}

TEST(Recap, DeliveryServicesMakeRow49From2025AndTheTotalRowIsNoTypes)
{
    TestDatabase t;
    addCompany(t.db());
    // The same Annex V row is added to 2024 and 2025, and each computation reads only its own
    // exercise.
    for (const char* exercise : {"2024", "2025"})
        addAnnexRow(t.db(), 5, 1, {{"MARCHES", 2000}, {"RETENUESMARCHES", 30},
                                   {"RETENUELIVRAISON", 60}}, exercise);
    // Reads the withholding total stored for type 49. The result is dereferenced without a check,
    // so a failed query is not reported here.
    auto typeTotal = [&] {
        return t.db().scalar("SELECT TOTALRETENUE FROM TYPERETENUE WHERE NUMEROTYPE = 49")
            ->toDouble();
    };

    auto rows = computeAndRead(t.db(), "2025");
    // From 2025 the recap has 50 rows. Row 49 carries the delivery withholding with code "600", a
    // zero base and rate "00300", and row 50 is the total: 30000 plus 60000 millimes.
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows[48].zone1 + rows[48].zone2 + rows[48].zone3 + rows[48].zone4,
              "600" + kZeros + "00300" + millimes(60000));
    EXPECT_EQ(rows[48].label, "Prestataires de services de livraison");
    EXPECT_EQ(rows[49].zone4, millimes(90000));
    EXPECT_EQ(rows[49].label, "");
    EXPECT_EQ(typeTotal(), 60.0);

    // Up to 2024 the withholding is not filed, and the total row (49) takes no type's label
    // nor gives its total to type 49.
    rows = computeAndRead(t.db(), "2024");
    ASSERT_EQ(rows.size(), 49u);
    EXPECT_EQ(rows[48].zone1, "999");
    EXPECT_EQ(rows[48].zone4, millimes(30000));
    EXPECT_EQ(rows[48].label, "");
    EXPECT_EQ(typeTotal(), 0.0);
}

// The conditions of the recap's rules are evaluated on the rows as read; the engine, given
// the same conditions, is the reference: nulls, blanks, trailing spaces, zeros, negatives.
TEST(Recap, RuleConditionsHoldOnTheRowsTheEngineSelects)
{
    TestDatabase t;
    addCompany(t.db());
    // Numeric columns draw from a null, zero, a negative, whole and decimal values, and an amount
    // below half a millime.
    const QVariant numbers[] = {QVariant(), 0, -1, 5, 12.5, 0.0004};
    // A fixed seed makes the 200 random rows the same on every run.
    std::mt19937 random(7);
    const filing::FilingFormat& format = filing::filingFormatFor(2025);
    for (int annex = 1; annex <= 6; ++annex) {
        SCOPED_TRACE(annex);
        std::vector<const char*> conditions;
        // Annex IV is also checked against two extra conditions: a positive MONTANTBRUTS and a
        // kind of amount that is a single digit.
        if (annex == 4)
            conditions = {"MONTANTBRUTS > 0",
                          "TYPEMONTANTSERVIS IN ('0', '1', '2', '3', '4', '5', '6', '7', '8', "
                          "'9')"};
        for (const filing::RecapRule& r : format.recapRules)
            if (r.annex == annex)
                conditions.push_back(r.condition);
        // A text column takes a null, blanks, another letter or a value it is compared to.
        std::map<QString, QVariantList> texts;
        // Captures a column compared with =, <> or IN, together with its quoted literals. The
        // column may sit inside a call that ends with an optional ", ''" argument and a closing
        // parenthesis.
        static const QRegularExpression compared(
            "([A-Z0-9_]+)(?:, '')?\\)? (?:=|<>|IN) \\(?('[^']*'(?:, '[^']*')*)");
        for (const char* condition : conditions)
            for (const auto& m : compared.globalMatch(QLatin1String(condition))) {
                QVariantList& pool = texts[m.captured(1)];
                // Each text column's pool starts with a null, an empty string, a blank, and a
                // letter no condition names. The literals the conditions compare it to are then
                // added without their quotes.
                if (pool.isEmpty())
                    pool = {QVariant(), "", " ", "X"};
                for (const QString& quoted : m.captured(2).split(QStringLiteral(", ")))
                    pool << quoted.mid(1, quoted.size() - 2);
            }
        const QString columns = filing::RecapSums::columnsFor(format, annex);
        // The WHERE 1 = 0 query returns no rows, only the columns and their types, which decide
        // how each value is drawn.
        auto shape = t.db().query(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                                      .arg(columns, filing::annexTable(annex)));
        VK_ASSERT_OK(shape);
        for (int order = 1; order <= 200; ++order) {
            QVariantMap values;
            // Column 0 is skipped because it holds the order number, which addAnnexRow sets and
            // the checks below read from row[0]. Text columns no condition names are left unset.
            for (size_t i = 1; i < shape->columns.size(); ++i) {
                const QString& name = shape->columns[i].name;
                if (!shape->columns[i].isText())
                    values[name] = numbers[random() % std::size(numbers)];
                else if (texts.count(name))
                    values[name] = texts[name][qsizetype(random() % texts[name].size())];
            }
            addAnnexRow(t.db(), annex, order, values);
        }
        auto rows = t.db().query(QStringLiteral("SELECT %1 FROM %2 ORDER BY NUMEROORDRE")
                                     .arg(columns, filing::annexTable(annex)));
        VK_ASSERT_OK(rows);
        for (const char* condition : conditions) {
            SCOPED_TRACE(condition);
            auto selected = t.db().query(QStringLiteral("SELECT NUMEROORDRE FROM %1 WHERE %2 "
                                                        "ORDER BY NUMEROORDRE")
                                             .arg(filing::annexTable(annex),
                                                  QLatin1String(condition)));
            VK_ASSERT_OK(selected);
            QStringList expected, held;
            for (const db::Row& row : selected->rows)
                expected << row[0].toString();
            // The compiled condition is evaluated on the rows as read back, and must pick exactly
            // the order numbers the database selects with the same WHERE clause.
            auto compiled = filing::RowCondition::compile(condition, rows->columns);
            VK_ASSERT_OK(compiled);
            for (const db::Row& row : rows->rows)
                if (compiled->holds(row))
                    held << row[0].toString();
            EXPECT_EQ(held, expected);
            // Each condition must select at least one of the 200 rows, so the comparison never
            // passes on two empty lists.
            EXPECT_FALSE(expected.isEmpty());
        }
    }
}

TEST(Recap, ConditionsOutsideTheirGrammarAreRefused)
{
    TestDatabase t;
    auto shape = t.db().query("SELECT MONTANTBRUT, PHYSIQUEMORALE FROM ANNEXEII WHERE 1 = 0");
    VK_ASSERT_OK(shape);
    // Refused forms are negation, a number compared with a text column, text compared with a
    // number, ordering on text, an unknown column, >=, a stray column after a comparison, and a
    // parenthesised condition.
    for (const char* condition :
         {"MONTANTBRUT > 0 AND NOT PHYSIQUEMORALE = '1'", "PHYSIQUEMORALE = 1",
          "MONTANTBRUT = '1'", "PHYSIQUEMORALE > '1'", "AUTRE > 0", "MONTANTBRUT >= 0",
          "MONTANTBRUT > 0 PHYSIQUEMORALE", "(MONTANTBRUT > 0)"})
        EXPECT_FALSE(filing::RowCondition::compile(condition, shape->columns).ok()) << condition;
}
