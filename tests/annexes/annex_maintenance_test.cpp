// Copy of the previous exercise, clearing (with a register's search), the verify
// command and the upgrade that adds the column of deducted withholdings.

#include "annex_maintenance.h"
#include "cli_runner.h"
#include "schema.h"
#include "test_database.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::annexes;

namespace {

// Every helper defaults to this company, so rows of a second company can be added to check that an
// operation stays within one company.
const QString kCompany = "1234567AM000";

void insertAnnexI(const db::Database& db, const QString& exercise, int number,
                  const QString& name, const QString& company = kCompany)
{
    VK_ASSERT_OK(db.execute("INSERT INTO ANNEXEI (CODESOCIETE, EXERCICE, NUMEROORDRE, NOMPRENOM, "
                            "REVENUIMPOSABLE, CONTRIBUTIONE2020, AUTRESRETENUESDEDUITES) "
                            "VALUES (:c, :e, :n, :name, 1000, 20, 5)",
                            {{"c", company}, {"e", exercise}, {"n", number}, {"name", name}}));
}

QStringList namesOf(const db::Database& db, const QString& exercise,
                    const QString& company = kCompany)
{
    auto rows = db.query("SELECT NOMPRENOM FROM ANNEXEI WHERE CODESOCIETE = :c AND EXERCICE = :e "
                         "ORDER BY NUMEROORDRE",
                         {{"c", company}, {"e", exercise}});
    QStringList names;
    if (rows)
        for (const auto& r : rows->rows)
            names << r.front().toString();
    return names;
}

} // namespace

TEST(AnnexMaintenance, CopyOfThePreviousExerciseKeepsNumbersAndResetsOtherWithholdings)
{
    test::TestDatabase t;
    const db::Database& db = t.db();
    insertAnnexI(db, "2024", 1, "A");
    insertAnnexI(db, "2024", 2, "B");
    insertAnnexI(db, "2025", 7, "ALREADY");
    VK_ASSERT_OK(db.execute("INSERT INTO ANNEXEVII (IDENTIFIANT, EXERCICE, NUMEROORDRE, "
                            "NUMERORECAP) VALUES (:c, '2024', 3, 9)",
                            {{"c", kCompany}}));

    auto copied = copyPreviousExercise(db, 1, kCompany, "2025");
    VK_ASSERT_OK(copied);
    EXPECT_EQ(*copied, 2);
    EXPECT_EQ(namesOf(db, "2025"), QStringList({"A", "B", "ALREADY"}));
    auto row = db.query("SELECT CONTRIBUTIONE2020, AUTRESRETENUESDEDUITES, REVENUIMPOSABLE, "
                        "TYPEIDENTIFIANT FROM ANNEXEI WHERE EXERCICE = '2025' AND NUMEROORDRE = 2");
    VK_ASSERT_OK(row);
    EXPECT_EQ(row->rows.front()[0].toDouble(), 0.0);
    EXPECT_EQ(row->rows.front()[1].toDouble(), 0.0);
    EXPECT_EQ(row->rows.front()[2].toDouble(), 1000.0);
    EXPECT_EQ(row->rows.front()[3].toString(), "2");  // the defaults of a saved row

    VK_ASSERT_OK(copyPreviousExercise(db, 7, kCompany, "2025"));
    EXPECT_EQ(db.scalar("SELECT NUMERORECAP FROM ANNEXEVII WHERE EXERCICE = '2025' "
                        "AND NUMEROORDRE = 3")
                  ->toInt(),
              9);
}

// Number 2 already taken in 2025 makes the whole copy fail with a message naming that number, and
// not even row 1 is copied; an exercise containing letters is refused as well.
TEST(AnnexMaintenance, CopyOntoATakenNumberCopiesNothing)
{
    test::TestDatabase t;
    const db::Database& db = t.db();
    insertAnnexI(db, "2024", 1, "A");
    insertAnnexI(db, "2024", 2, "B");
    insertAnnexI(db, "2025", 2, "TAKEN");

    auto refused = copyPreviousExercise(db, 1, kCompany, "2025");
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains("N° 2")) << refused.error().message.toStdString();
    EXPECT_EQ(namesOf(db, "2025"), QStringList({"TAKEN"}));
    EXPECT_FALSE(copyPreviousExercise(db, 1, kCompany, "ABCD").ok());
}

// Searching names for BEN removes the two 2025 rows that match it, but not the 2024 row or the
// other company's row; a lower-case column name and a value containing an apostrophe also work.
TEST(AnnexMaintenance, ClearDeletesWhatTheRegisterShows)
{
    test::TestDatabase t;
    const db::Database& db = t.db();
    insertAnnexI(db, "2025", 1, "BEN SALAH");
    insertAnnexI(db, "2025", 2, "TRABELSI");
    insertAnnexI(db, "2025", 3, "BENALI");
    insertAnnexI(db, "2025", 10, "O'BRIEN");
    insertAnnexI(db, "2024", 1, "BEN OMAR");
    insertAnnexI(db, "2025", 1, "BEN AMOR", "7654321BM000");

    auto byName = clearAnnex(db, 1, kCompany, "2025", RegisterSearch{"NOMPRENOM", "BEN"});
    VK_ASSERT_OK(byName);
    EXPECT_EQ(*byName, 2);
    EXPECT_EQ(namesOf(db, "2025"), QStringList({"TRABELSI", "O'BRIEN"}));

    auto quoted = clearAnnex(db, 1, kCompany, "2025", RegisterSearch{"nomprenom", "O'B"});
    VK_ASSERT_OK(quoted);
    EXPECT_EQ(*quoted, 1);

    // Not a search column of the annex: refused, nothing deleted.
    EXPECT_FALSE(clearAnnex(db, 1, kCompany, "2025", RegisterSearch{"ADRESSE", "X"}).ok());
    EXPECT_EQ(namesOf(db, "2025"), QStringList({"TRABELSI"}));

    insertAnnexI(db, "2025", 12, "ZED");
    // With rows 2 and 12 left, searching for the number 1 deletes row 12 and keeps row 2, so the
    // number is matched as text, as the name is, and not as an equal number.
    auto byNumber = clearAnnex(db, 1, kCompany, "2025", RegisterSearch{"NUMEROORDRE", "1"});
    VK_ASSERT_OK(byNumber);
    EXPECT_EQ(*byNumber, 1);
    EXPECT_EQ(namesOf(db, "2025"), QStringList({"TRABELSI"}));

    // Without a search, every remaining row of that company and exercise is deleted, here only the
    // one left.
    auto all = clearAnnex(db, 1, kCompany, "2025");
    VK_ASSERT_OK(all);
    EXPECT_EQ(*all, 1);
    EXPECT_TRUE(namesOf(db, "2025").isEmpty());
    EXPECT_EQ(namesOf(db, "2024"), QStringList({"BEN OMAR"}));
    EXPECT_EQ(namesOf(db, "2025", "7654321BM000"), QStringList({"BEN AMOR"}));
    // Committed: another workstation sees the deletion.
    EXPECT_EQ(t.attachAgain()
                  .scalar("SELECT COUNT(*) FROM ANNEXEI WHERE EXERCICE = '2025' "
                          "AND CODESOCIETE = '1234567AM000'")
                  ->toInt(),
              0);
}

// Simulates a database from before the column existed: the column is dropped, the stored version
// is set back to 1 and committed, and then the upgrade must restore both the column and the
// current version.
TEST(AnnexMaintenance, UpgradeAddsTheDeductedWithholdingsColumnToOlderDatabases)
{
    test::TestDatabase t;
    const db::Database& db = t.db();
    EXPECT_EQ(*schema::version(db), schema::currentVersion());
    VK_ASSERT_OK(db.executeRaw("DROP TRIGGER HIS_ANNEXEI"));  // nor had they the history
    VK_ASSERT_OK(db.executeRaw("ALTER TABLE ANNEXEI DROP AUTRESRETENUESDEDUITES"));
    VK_ASSERT_OK(db.execute("UPDATE PARAMETRESBASE SET VALEUR = '1' WHERE CLE = 'VERSION'"));
    VK_ASSERT_OK(db.commit());

    VK_ASSERT_OK(schema::upgrade(db));
    VK_ASSERT_OK(db.commit());
    EXPECT_EQ(*schema::version(db), schema::currentVersion());
    VK_EXPECT_OK(db.query("SELECT AUTRESRETENUESDEDUITES FROM ANNEXEI"));
}

// Runs the command line against a fresh database in the temporary directory named by the ini file,
// filled with demo data by init-db.
TEST(AnnexMaintenance, VerifyCommandPrintsOneLinePerAnnexAndFailsInFrench)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("CheminBase.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[CheminBase]\nRep=%1/data\n").arg(dir.path()).toUtf8());
    f.close();
    auto with = [&](QStringList args) { return QStringList{"--ini", ini} + args; };
    ASSERT_EQ(test::runCli(with({"init-db", "--demo"})).exitCode, 0);

    auto all = test::runCli(with({"verify", "--company", kCompany}));
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    const QStringList lines = all.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 7) << all.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Annexe I : 3 ligne(s) vérifiée(s)"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[6].startsWith("Annexe VII : 1 ligne(s)")) << lines[6].toStdString();

    auto one = test::runCli(with({"verify", "--company", kCompany, "--exercise", "2025",
                                  "--annex", "2"}));
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(one.out, "Annexe II : 2 ligne(s) vérifiée(s), 0 modifiée(s)\n");

    // An annex number past VII and an unknown company both exit with code 1 and a French message
    // on the error stream.
    auto badAnnex = test::runCli(with({"verify", "--company", kCompany, "--annex", "8"}));
    EXPECT_EQ(badAnnex.exitCode, 1);
    EXPECT_TRUE(badAnnex.err.contains("Annexe invalide")) << badAnnex.err.toStdString();

    auto unknown = test::runCli(with({"verify", "--company", "0000000XX000"}));
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("Société inconnue")) << unknown.err.toStdString();
}
