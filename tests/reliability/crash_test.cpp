// Programs killed (SIGKILL) at random points of their work: the database stays consistent
// (gfix finds nothing), each unit of work is there whole or not at all, and the output
// directory holds the complete earlier files or the complete new ones.

#include "crash_fixture.h"
#include "file_set.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

using namespace vk;
using namespace vk::test;

namespace {

// Annex rows as typed, not yet verified: the generation's verification changes every one
// (null amounts become 0, texts are padded), annex by annex.
void addUnverifiedRows(const db::Database& db)
{
    VK_ASSERT_OK(cloneDemoRows(db, "ANNEXEI", 400, "AVANTAGENATURE"));
    VK_ASSERT_OK(cloneDemoRows(db, "ANNEXEII", 400, "PLUSVALUE"));
    VK_ASSERT_OK(cloneDemoRows(db, "ANNEXEV", 400, "RISTOURNES"));
}

// A supplier journal of `thirdParties` more beneficiaries, each with a certificate of two
// lines (a rent withheld in Annex II, a purchase in Annex V), copied from the demo's.
void addJournal(const db::Database& db, int thirdParties)
{
    const QVariantMap company{{"s", kDemoCompany}};
    for (int i = 1; i <= thirdParties; ++i) {
        const int code = 1000 + i;
        VK_ASSERT_OK(copyRows(db, "TIERS", "CODE = 3", {},
                              {{"CODE", code},
                               {"IDENTIFIANT", QStringLiteral("%1").arg(i, 8, 10, QChar('0'))},
                               {"NOMBENEFICIAIRE", QStringLiteral("BAILLEUR %1").arg(i)}}));
        VK_ASSERT_OK(copyRows(db, "RTENUEALASOURCERECAP",
                              "CODESOCIETE = :s AND EXERCICE = '2025' AND NUMERO = 2", company,
                              {{"NUMERO", code}, {"CODE", code}}));
        VK_ASSERT_OK(copyRows(db, "RTENUEALASOURCE",
                              "CODESOCIETE = :s AND EXERCICE = '2025' AND NUMERO IN (1, 2)",
                              company, {{"NUMERO", code}, {"CODE", code}}));
    }
    VK_ASSERT_OK(db.commitRetaining());
}

// Monthly salary withholdings of `employees` more employees, Annex I emptied for them.
void addSalaries(const db::Database& db, int employees)
{
    const QVariantMap company{{"s", kDemoCompany}};
    for (int i = 1; i <= employees; ++i)
        VK_ASSERT_OK(copyRows(db, "RETENUEPERSONNEL",
                              "CODESOCIETE = :s AND EXERCICE = '2025' AND MATRICULE = '000101'",
                              company,
                              {{"MATRICULE", QStringLiteral("%1").arg(1000 + i, 6, 10, QChar('0'))},
                               {"NOMPRENOM", QStringLiteral("SALARIE %1").arg(i)}}));
    VK_ASSERT_OK(db.execute("DELETE FROM ANNEXEI WHERE CODESOCIETE = :s", company));
    VK_ASSERT_OK(db.commitRetaining());
}

} // namespace

TEST(Killed, GenerationLeavesVerifiedOrUnverifiedAnnexesAndTheOldOrNewFiles)
{
    KillCase generation;
    generation.units = {"ANNEXEI",  "ANNEXEII", "ANNEXEIII",           "ANNEXEIV",
                        "ANNEXEV",  "ANNEXEVI", "ANNEXEVII",           "TYPERETENUE",
                        "TABLEAURECAPITULATIF"};
    generation.prepare = addUnverifiedRows;
    // The files of an earlier spontaneous declaration are there; the run files a corrective
    // one, whose every record differs.
    generation.earlier = {"generate", "--company", kDemoCompany, "--type", "0", "--out", "@OUT"};
    generation.run = {"generate", "--company", kDemoCompany, "--type", "1", "--out", "@OUT"};
    const KillReport report = killRepeatedly(generation, 16, 20251201u);
    EXPECT_GT(report.killedWhileRunning, 0);
    std::cout << report.summary("generate") << std::endl;
}

// A write killed between its renames (its files complete, the note of its renames written):
// the next look at the directory finishes it, and a write killed before its files were
// complete leaves only hidden temporaries, which the next write of those names removes.
TEST(Killed, FileRenamesLeftHalfwayAreCompletedBeforeTheNextWrite)
{
    QTemporaryDir dir;
    auto put = [&](const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    put("DECEMP_25", "nouveau D");  // already renamed when killed
    put(".DECEMP_25.aB3dE9.ancien", "ancien D");
    put(".ANXEMP_1_25_1.x1Y2z3", "nouveau A1");
    put("ANXEMP_1_25_1", "ancien A1");
    put(".ANXEMP_2_25_1.QQ11ww", "reste d'une écriture tuée plus tôt");
    put(".veskaro-ecriture",
        ".DECEMP_25.aB3dE9\tDECEMP_25\n.ANXEMP_1_25_1.x1Y2z3\tANXEMP_1_25_1\n");

    VK_ASSERT_OK(filing::finishInterruptedWrite(dir.path()));
    EXPECT_EQ(visibleFiles(dir.path()),
              (std::map<QString, QByteArray>{{"ANXEMP_1_25_1", "nouveau A1"},
                                             {"DECEMP_25", "nouveau D"}}));

    VK_ASSERT_OK(filing::writeFilesTogether(dir.path(), {{"ANXEMP_2_25_1", "A2"}}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"ANXEMP_1_25_1", "ANXEMP_2_25_1", "DECEMP_25"}));
}

TEST(Killed, ImportLeavesAllItsRowsOrNone)
{
    KillCase import;
    import.units = {"ANNEXEI"};
    import.inputs = [](const QString& dir) {
        QFile csv(QDir(dir).filePath("annexe1.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("CODESOCIETE;EXERCICE;NOMPRENOM;REVENUIMPOSABLE\n");
        for (int i = 1; i <= 10000; ++i)
            csv.write(QStringLiteral("%1;2025;SALARIE %2;%3\n").arg(kDemoCompany).arg(i).arg(i * 10)
                          .toUtf8());
    };
    import.run = {"import", "--table", "ANNEXEI", "--file", "@DIR/annexe1.csv"};
    const KillReport report = killRepeatedly(import, 10, 20251202u);
    EXPECT_GT(report.killedWhileRunning, 0);
    std::cout << report.summary("import") << std::endl;
}

// SIGTERM (a logout) and SIGINT (Ctrl+C) end a batch with 143 or 130: its transaction rolled
// back, the earlier files in place, no temporary file, nothing for gfix to report.
TEST(Killed, TerminationSignalsUndoTheBatchAndKeepTheEarlierFiles)
{
    KillCase generation;
    generation.units = {"ANNEXEI", "ANNEXEII", "ANNEXEIII", "ANNEXEIV", "ANNEXEV", "ANNEXEVI",
                        "ANNEXEVII", "TYPERETENUE", "TABLEAURECAPITULATIF"};
    generation.prepare = addUnverifiedRows;
    generation.earlier = {"generate", "--company", kDemoCompany, "--type", "0", "--out", "@OUT"};
    generation.run = {"generate", "--company", kDemoCompany, "--type", "1", "--out", "@OUT"};
    generation.signal = SIGTERM;
    const KillReport terminated = killRepeatedly(generation, 10, 20261213u);
    EXPECT_GT(terminated.undoneOnSignal, 0);
    std::cout << terminated.summary("generate, SIGTERM") << std::endl;

    KillCase fromJournal;
    fromJournal.units = {"ANNEXEII", "ANNEXEV"};
    fromJournal.oneBatch = true;
    fromJournal.prepare = [](const db::Database& db) { addJournal(db, 1000); };
    fromJournal.run = {"annexes-from-journal", "--company", kDemoCompany, "--exercise", "2025",
                       "--from", "01/01/2025", "--to", "31/12/2025"};
    fromJournal.signal = SIGINT;
    const KillReport interrupted = killRepeatedly(fromJournal, 8, 20261214u);
    EXPECT_GT(interrupted.undoneOnSignal, 0);
    std::cout << interrupted.summary("annexes-from-journal, SIGINT") << std::endl;
}

TEST(Killed, AnnexCreationLeavesTheWholeBatchOrNothing)
{
    KillCase fromJournal;
    fromJournal.units = {"ANNEXEII", "ANNEXEV"};
    fromJournal.oneBatch = true;
    fromJournal.prepare = [](const db::Database& db) { addJournal(db, 1000); };
    fromJournal.run = {"annexes-from-journal", "--company", kDemoCompany, "--exercise", "2025",
                       "--from", "01/01/2025", "--to", "31/12/2025"};
    const KillReport journal = killRepeatedly(fromJournal, 8, 20251203u);
    EXPECT_GT(journal.killedWhileRunning, 0);
    std::cout << journal.summary("annexes-from-journal") << std::endl;

    KillCase fromSalaries;
    fromSalaries.units = {"ANNEXEI"};
    fromSalaries.prepare = [](const db::Database& db) { addSalaries(db, 2000); };
    fromSalaries.run = {"annex1-from-salaries", "--company", kDemoCompany, "--exercise", "2025"};
    const KillReport salaries = killRepeatedly(fromSalaries, 8, 20251204u);
    EXPECT_GT(salaries.killedWhileRunning, 0);
    std::cout << salaries.summary("annex1-from-salaries") << std::endl;
}
