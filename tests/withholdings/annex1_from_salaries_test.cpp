#include "annex1_from_salaries.h"
#include "journal_fixture.h"

#include <gtest/gtest.h>

using namespace vk;
using withholdings::createAnnexIFromSalaries;
using withholdings::planAnnexIFromSalaries;

namespace {

struct Salaries {
    test::TestDatabase t;
    // f is built from t.db(), so t must stay declared before f, because members are built in
    // declaration order.
    test::JournalFixture f{t.db()};

    // Every row is for company 1234567AM000 and exercise 2025. AVANTAGENATURE and REVENUREINVESTI
    // are always 0, at20 fills RETENUE20 and contribution fills CONTRIBUTIONSOCIALE.
    void month(const QString& matricule, int month, double taxable, double withheld,
               double contribution = 0, double at20 = 0)
    {
        f.exec("INSERT INTO RETENUEPERSONNEL (CODESOCIETE, EXERCICE, MATRICULE, MOIS, "
               "REVENUIMPOSABLE, AVANTAGENATURE, REVENUREINVESTI, RETENUE, RETENUE20, "
               "CONTRIBUTIONSOCIALE) VALUES ('1234567AM000', '2025', :m, :mois, :r, 0, 0, :w, "
               ":w20, :c)",
               {{"m", matricule}, {"mois", month}, {"r", taxable}, {"w", withheld},
                {"w20", at20}, {"c", contribution}});
    }
    // If the query fails, this records a non-fatal failure and returns an empty RowSet, so the
    // callers' size assertions fail instead of reading a missing result.
    db::RowSet annex()
    {
        auto rows = t.db().query("SELECT NUMEROORDRE, NOMPRENOM, TYPEIDENTIFIANT, "
                                 "IDENTIFIANTBENEFICIAIRE, REVENUIMPOSABLE, TOTALREVENU, "
                                 "RETENUEOPERES, RETENUECONJONCTURELLE, MONTANTNET, DATEDEBUT "
                                 "FROM ANNEXEI ORDER BY NUMEROORDRE");
        EXPECT_TRUE(rows.ok());
        return rows.ok() ? *rows : db::RowSet();
    }
};

} // namespace

TEST(Annex1FromSalaries, OneRowPerEmployeeWithTheSumsOfTheMonths)
{
    Salaries s;
    // The personnel number is written in lower case ('a01') while the salaries use 'A01'.
    s.f.exec("INSERT INTO PERSONNEL (MATRICULE, TYPEIDENTIFIANT, IDENTIFIANT, NOMPRENOM, "
             "DATEDEBUT) VALUES ('a01', '2', '08456123', 'BEN SALAH', '2025-01-01')");
    // Twelve months of 1000 taxable, 100 withheld and 10 contribution sum to 12000, 1200 and 120.
    for (int m = 1; m <= 12; ++m)
        s.month("A01", m, 1000, 100, 10);
    s.month("B02", 1, 500, 900);      // withholds more than it earns
    s.month("Z99", 1, 300, 0);        // not in the personnel file

    // false means existing rows are not replaced. None exist here, so A01, B02 and Z99 each get a
    // row, numbered in that order.
    auto written = createAnnexIFromSalaries(s.t.db(), "1234567AM000", "2025", false);
    ASSERT_TRUE(written.ok()) << written.error().message.toStdString();
    EXPECT_EQ(*written, 3);
    const db::RowSet rows = s.annex();
    ASSERT_EQ(rows.rows.size(), 3u);
    // The employee number is matched in any case.
    EXPECT_EQ(rows.value(0, "NOMPRENOM").toString(), "BEN SALAH");
    EXPECT_EQ(rows.value(0, "IDENTIFIANTBENEFICIAIRE").toString(), "08456123");
    EXPECT_EQ(rows.value(0, "DATEDEBUT").toDate(), QDate(2025, 1, 1));
    EXPECT_DOUBLE_EQ(rows.value(0, "REVENUIMPOSABLE").toDouble(), 12000);
    EXPECT_DOUBLE_EQ(rows.value(0, "TOTALREVENU").toDouble(), 12000);
    EXPECT_DOUBLE_EQ(rows.value(0, "RETENUEOPERES").toDouble(), 1200);
    // The social solidarity contribution of the months is the annex's.
    EXPECT_DOUBLE_EQ(rows.value(0, "RETENUECONJONCTURELLE").toDouble(), 120);
    // 12000 − 1200 − 120 = 10680: the net deducts both the withholding and the contribution.
    EXPECT_DOUBLE_EQ(rows.value(0, "MONTANTNET").toDouble(), 10680);
    // B02 would be 500 − 900 = −400, but its net comes out as 0.
    EXPECT_DOUBLE_EQ(rows.value(1, "MONTANTNET").toDouble(), 0);
    // Z99 has no personnel row: its name stays null, yet its identifier type is still "2".
    EXPECT_TRUE(rows.value(2, "NOMPRENOM").isNull());
    EXPECT_EQ(rows.value(2, "TYPEIDENTIFIANT").toString(), "2");
    EXPECT_DOUBLE_EQ(rows.value(2, "REVENUIMPOSABLE").toDouble(), 300);
}

TEST(Annex1FromSalaries, RowsAlreadyNumberedAreReplacedOnlyWhenAsked)
{
    Salaries s;
    s.month("A01", 1, 1000, 100);
    s.month("B02", 1, 2000, 200);
    for (int n : {2, 3})
        s.f.exec("INSERT INTO ANNEXEI (CODESOCIETE, EXERCICE, NUMEROORDRE, NOMPRENOM) "
                 "VALUES ('1234567AM000', '2025', :n, 'ANCIEN')",
                 {{"n", n}});

    // The new rows would take numbers 1 and 2. Only the old row 2 collides, so one row is in the
    // way and row 3 is not.
    auto plan = planAnnexIFromSalaries(s.t.db(), "1234567AM000", "2025");
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan->employees, 2);
    EXPECT_EQ(plan->rowsInTheWay, 1);

    auto refused = createAnnexIFromSalaries(s.t.db(), "1234567AM000", "2025", false);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains("rien n'a été créé"));
    // The refused run leaves the two old rows untouched.
    EXPECT_EQ(s.annex().rows.size(), 2u);

    auto replaced = createAnnexIFromSalaries(s.t.db(), "1234567AM000", "2025", true);
    ASSERT_TRUE(replaced.ok()) << replaced.error().message.toStdString();
    const db::RowSet rows = s.annex();
    ASSERT_EQ(rows.rows.size(), 3u);
    // Index 1 holds NUMEROORDRE 2, now B02's 2000.
    EXPECT_DOUBLE_EQ(rows.value(1, "REVENUIMPOSABLE").toDouble(), 2000);  // row 2 replaced
    EXPECT_EQ(rows.value(2, "NOMPRENOM").toString(), "ANCIEN");             // row 3 kept
}

TEST(Annex1FromSalaries, AFailureUndoesTheWholeCreationIncludingTheReplacement)
{
    Salaries s;
    s.month("A01", 1, 1000, 100);
    s.month("B02", 1, 2000, 200);
    s.f.exec("INSERT INTO ANNEXEI (CODESOCIETE, EXERCICE, NUMEROORDRE, NOMPRENOM) "
             "VALUES ('1234567AM000', '2025', 1, 'ANCIEN')");
    // The second employee's row is refused by the base.
    s.f.exec("INSERT INTO PERSONNEL (MATRICULE, NOMPRENOM, ETATCIVIL) VALUES ('B02', 'DEUX', '9')");
    // B02's personnel row carries ETATCIVIL '9', which this check refuses, so inserting B02's
    // annex row fails after A01's.
    VK_ASSERT_OK(s.t.db().executeRaw(
        "ALTER TABLE ANNEXEI ADD CONSTRAINT CK_TEST_ETAT CHECK (ETATCIVIL IS NULL OR "
        "ETATCIVIL <> '9')"));
    // Committing makes the setup rows and the constraint durable, so undoing the failed creation
    // cannot take them away.
    VK_ASSERT_OK(s.t.db().commitRetaining());

    auto failed = createAnnexIFromSalaries(s.t.db(), "1234567AM000", "2025", true);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().message.contains("B02")) << failed.error().message.toStdString();
    const db::RowSet rows = s.annex();
    // Only the old row 1 remains: A01's replacement of it was undone along with the rest.
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.value(0, "NOMPRENOM").toString(), "ANCIEN");

    // No salary row: nothing to create, and that is not an error.
    s.f.exec("DELETE FROM RETENUEPERSONNEL");
    auto none = createAnnexIFromSalaries(s.t.db(), "1234567AM000", "2025", false);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, 0);
}
