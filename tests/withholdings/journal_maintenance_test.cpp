/*
 * Tests three journal maintenance operations directly against a test database. The first moves
 * certificates dated in another year into that year's exercise. The second deletes the journal of
 * every exercise but the active one. The third changes the withholding type of a company's lines.
 * Each test builds a fresh Journal, which also seeds a second company so that its rows can show
 * they are left alone. Results are checked through the returned count or error, and through
 * where(), which reads back a certificate's header exercise and the exercises of its lines.
 */
#include "journal_fixture.h"
#include "journal_maintenance.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

// Member order matters: t is built before f, which is handed t's database.
struct Journal {
    test::TestDatabase t;
    test::JournalFixture f{t.db()};
    Journal()
    {
        f.thirdParty(1, "UN");
        // The second company's code is its columns joined: '7654321' + 'B' + 'M' + '000' gives
        // "7654321BM000", the code the tests pass for rows that must stay untouched.
        f.exec("INSERT INTO SOCIETE (IDENTIFIANT, CLE, CATEGORIE, ETABSECONDAIRE) "
               "VALUES ('7654321', 'B', 'M', '000')");
    }
    // Exercise of each certificate (and of its lines) of a company, by number.
    QString where(int numero, const QString& company = "1234567AM000")
    {
        auto header = t.db().scalar("SELECT EXERCICE FROM RTENUEALASOURCERECAP WHERE NUMERO = :n "
                                    "AND CODESOCIETE = :c",
                                    {{"n", numero}, {"c", company}});
        // LIST over no rows gives null, and the null prints as empty, so a certificate without
        // lines reads "2025/". Lines split across years would list more than one exercise after
        // the slash.
        auto lines = t.db().scalar("SELECT LIST(DISTINCT EXERCICE) FROM RTENUEALASOURCE "
                                   "WHERE NUMERO = :n AND CODESOCIETE = :c",
                                   {{"n", numero}, {"c", company}});
        return header->toString() + "/" + lines->toString();
    }
};

} // namespace

// Only certificate 1 is dated outside 2025. Certificate 3 has no date, and the other company's
// certificate falls outside the company filter, so the call returns 1.
TEST(CorrectExercise, MovesCertificatesDatedInAnotherYearWithTheirLinesAndNothingElse)
{
    Journal j;
    j.f.certificate(1, 1, QDate(2024, 12, 30));  // typed in 2025, dated 2024
    j.f.line(1, 8, 100, 3);
    j.f.line(1, 26, 200, 5);
    j.f.certificate(2, 1, QDate(2025, 1, 5));
    j.f.line(2, 8, 100, 3);
    j.f.exec("INSERT INTO RTENUEALASOURCERECAP (CODESOCIETE, EXERCICE, NUMERO, CODE) "
             "VALUES ('1234567AM000', '2025', 3, 1)");  // no date: stays
    j.f.certificate(1, 1, QDate(2024, 6, 1), "7654321BM000");  // another company
    j.f.line(1, 8, 1, 1, 10, {}, "7654321BM000");

    auto moved = withholdings::correctCertificateExercise(j.t.db(), "1234567AM000", "2025");
    ASSERT_TRUE(moved.ok()) << moved.error().message.toStdString();
    EXPECT_EQ(*moved, 1);
    EXPECT_EQ(j.where(1), "2024/2024");
    EXPECT_EQ(j.where(2), "2025/2025");
    EXPECT_EQ(j.where(3), "2025/");
    EXPECT_EQ(j.where(1, "7654321BM000"), "2025/2025");
    // Two lines of certificate 1, one of certificate 2 and one of the other company: lines are
    // moved, never added or deleted.
    EXPECT_EQ(j.f.count("RTENUEALASOURCE"), 4);
}

TEST(CorrectExercise, ANumberTakenInTheTargetYearStopsItWithNothingMoved)
{
    Journal j;
    j.f.certificate(1, 1, QDate(2024, 3, 1));
    j.f.certificate(2, 1, QDate(2024, 3, 2));
    j.f.line(2, 8, 100, 3);
    // Number 2 already exists in 2024, so moving certificate 2 collides, and the error names it.
    j.f.certificate(2, 1, QDate(2024, 1, 1), "1234567AM000", "2024");

    auto moved = withholdings::correctCertificateExercise(j.t.db(), "1234567AM000", "2025");
    ASSERT_FALSE(moved.ok());
    EXPECT_TRUE(moved.error().message.contains("N°2")) << moved.error().message.toStdString();
    EXPECT_EQ(j.where(1), "2025/");  // moved before the failure, then put back
    EXPECT_EQ(j.where(2), "2025/2025");
}

TEST(Purge, RemovesTheJournalOfOtherExercisesOnly)
{
    Journal j;
    j.f.certificate(1, 1, QDate(2025, 2, 1));
    j.f.line(1, 8, 100, 3);
    j.f.certificate(1, 1, QDate(2024, 2, 1), "1234567AM000", "2024");
    j.f.line(1, 8, 100, 3, 10, {}, "1234567AM000", "2024");
    j.f.exec("INSERT INTO ANNEXEII (IDENTIFIANT, EXERCICE, NUMEROORDRE) "
             "VALUES ('1234567AM000', '2024', 1)");

    // One 2024 certificate with its one line goes, and the call reports 1; the ANNEXEII row of
    // 2024 is kept.
    auto removed = withholdings::purgeOtherExercises(j.t.db(), "2025");
    ASSERT_TRUE(removed.ok()) << removed.error().message.toStdString();
    EXPECT_EQ(*removed, 1);
    // Reading through a second connection proves the deletion was committed, not just made visible
    // in the test's own transaction.
    auto other = j.t.attachAgain();  // committed
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM RTENUEALASOURCERECAP WHERE EXERCICE = '2024'")
                  ->toInt(), 0);
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM RTENUEALASOURCE WHERE EXERCICE = '2024'")
                  ->toInt(), 0);
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM RTENUEALASOURCE")->toInt(), 1);
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM ANNEXEII")->toInt(), 1);

    // Without an active exercise nothing runs (the base would lose every year).
    EXPECT_FALSE(withholdings::purgeOtherExercises(j.t.db(), "").ok());
    // The refused call left the single 2025 line in place.
    EXPECT_EQ(j.f.count("RTENUEALASOURCE"), 1);
}

TEST(ChangeLinesType, ChangesTypeAndLabelOfTheCompanyLinesAllOrNothing)
{
    Journal j;
    j.f.certificate(1, 1, QDate(2025, 2, 1));
    j.f.line(1, 8, 100, 3, 3, "1");
    j.f.certificate(2, 1, QDate(2025, 2, 2));
    j.f.line(2, 8, 100, 3, 3);
    j.f.line(2, 9, 50, 1, 3);
    j.f.certificate(1, 1, QDate(2025, 2, 1), "7654321BM000");
    j.f.line(1, 8, 1, 1, 10, {}, "7654321BM000");

    // Certificate 2 already has a line of type 9: nothing changes.
    auto refused = withholdings::changeLinesType(j.t.db(), "1234567AM000", "2025", 8, 9);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains("N°2")) << refused.error().message.toStdString();
    EXPECT_EQ(j.f.count("RTENUEALASOURCE", "TYPERETENUE = 8"), 3);

    // A target type that does not exist is refused as well.
    auto unknown = withholdings::changeLinesType(j.t.db(), "1234567AM000", "2025", 8, 999);
    EXPECT_FALSE(unknown.ok());

    auto changed = withholdings::changeLinesType(j.t.db(), "1234567AM000", "2025", 8, 4);
    ASSERT_TRUE(changed.ok()) << changed.error().message.toStdString();
    // Only the two lines of 1234567AM000 change. Their label is taken from the new type, while
    // TAUX and TYPEMONTANTS stay on the line.
    EXPECT_EQ(*changed, 2);
    auto rows = j.t.db().query("SELECT LIBELLERETENUE, TAUX, TYPEMONTANTS FROM RTENUEALASOURCE "
                               "WHERE TYPERETENUE = 4");
    ASSERT_EQ(rows->rows.size(), 2u);
    EXPECT_TRUE(rows->rows[0][0].toString().startsWith("Commissions, courtages"));
    EXPECT_DOUBLE_EQ(rows->rows[0][1].toDouble(), 3);  // the rate stays
    EXPECT_EQ(j.f.count("RTENUEALASOURCE", "TYPERETENUE = 8 AND CODESOCIETE = '7654321BM000'"), 1);
}
