// veskaro-cli recap and generate on the demonstration company.

#include "cli_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vk::test::runCli;

namespace {

// Temporary workspace: its ini file points Rep in the CheminBase section to a data folder inside
// the temporary directory. init-db --demo is then run through that ini, and every later command is
// given it with --ini.
struct Workspace {
    QTemporaryDir dir;
    QString ini;
    Workspace()
    {
        ini = dir.filePath("CheminBase.ini");
        {
            QFile f(ini);
            f.open(QIODevice::WriteOnly);
            f.write(QStringLiteral("[CheminBase]\nRep=%1/data\n").arg(dir.path()).toUtf8());
        }
        EXPECT_EQ(runCli(with({"init-db", "--demo"})).exitCode, 0);
    }
    QStringList with(QStringList args) const { return QStringList{"--ini", ini} + args; }
};

} // namespace

TEST(FilingCli, RecapPrintsTheStoredRowsOneALine)
{
    Workspace w;
    auto recap = runCli(w.with({"recap", "--company", "1234567AM000"}));
    ASSERT_EQ(recap.exitCode, 0) << recap.err.toStdString();
    // Each line is order;code;base;rate;amount, with a blank base and rate written as spaces, as
    // the line of code 300 shows.
    const QStringList lines = recap.out.split('\n', Qt::SkipEmptyParts);
    // The demonstration exercise is 2025: 49 types, delivery services last.
    ASSERT_EQ(lines.size(), 50);
    EXPECT_EQ(lines[0], "1;010;000000043200000;00000;000000006560700");
    EXPECT_EQ(lines[2], "3;300;               ;     ;000000000432000");
    EXPECT_EQ(lines[48], "49;600;000000000000000;00300;000000000000000");
    // The fiftieth line is the total record, code 999.
    EXPECT_TRUE(lines[49].startsWith("50;999;               ;     ;"));

    // recap also stores its rows: the table holds the same 50.
    auto stored = runCli(w.with({"sql", "select count(*) from TABLEAURECAPITULATIF"}));
    EXPECT_EQ(stored.out, "COUNT\n50\n");
    // An unknown company exits with 1, an unknown option with 2.
    EXPECT_EQ(runCli(w.with({"recap", "--company", "9999999ZZ000"})).exitCode, 1);
    EXPECT_EQ(runCli(w.with({"recap", "--company", "1234567AM000", "--bogus"})).exitCode, 2);
}

TEST(FilingCli, GenerateWritesTheFilesAndPrintsTheirNames)
{
    Workspace w;
    const QString out = w.dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    auto run = runCli(
        w.with({"generate", "--company", "1234567AM000", "--type", "2", "--out", out}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The names of the written files come first, then the format line. Warnings go to the error
    // output only.
    EXPECT_EQ(run.out, "DECEMP_25\nANXEMP_1_25_1\nANXEMP_2_25_1\nANXEMP_3_25_1\nANXEMP_4_25_1\n"
                       "ANXEMP_5_25_1\nANXEMP_6_25_1\nANXEMP_7_25_1\nFormat 2025\n");
    // The demonstration declares one certificate a month for the four beneficiaries of its
    // annexes: the reconciliation warns, nothing else does.
    EXPECT_EQ(run.err, "Avertissement : 4 bénéficiaires présentent des écarts entre les "
                       "déclarations mensuelles et les annexes\n");
    QFile annexI(QDir(out).filePath("ANXEMP_1_25_1"));
    ASSERT_TRUE(annexI.open(QIODevice::ReadOnly));
    // After E1, the code, 2025 and An1 comes the declaration type 2 given by --type, then 000003.
    EXPECT_TRUE(annexI.readLine().startsWith("E11234567AM0002025An12000003"));

    auto badType = runCli(w.with({"generate", "--company", "1234567AM000", "--type", "3",
                                  "--out", out}));
    // An invalid type is a usage error with exit 2 and exactly one line of error output.
    EXPECT_EQ(badType.exitCode, 2);
    EXPECT_TRUE(badType.err.startsWith("Type de déclaration invalide"))
        << badType.err.toStdString();
    EXPECT_EQ(badType.err.count('\n'), 1) << badType.err.toStdString();  // that message only
    // Leaving out --out is also exit 2. An --out folder that does not exist gives exit 1 with a
    // message saying so.
    EXPECT_EQ(runCli(w.with({"generate", "--company", "1234567AM000"})).exitCode, 2);
    auto nowhere = runCli(w.with({"generate", "--company", "1234567AM000", "--out",
                                  w.dir.filePath("nowhere")}));
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_TRUE(nowhere.err.contains("n'existe pas")) << nowhere.err.toStdString();
}

TEST(FilingCli, GenerateAllWritesEachCompanyInItsOwnFolderAsAloneDoes)
{
    Workspace w;
    const QString alone = w.dir.filePath("alone");
    const QString all = w.dir.filePath("all");
    ASSERT_TRUE(QDir().mkpath(alone) && QDir().mkpath(all));
    ASSERT_EQ(runCli(w.with({"generate", "--company", "1234567AM000", "--out", alone})).exitCode,
              0);
    // --all puts each company in a subfolder named by its code and prints a summary line: code,
    // exercise, file count and format.
    auto run = runCli(w.with({"generate", "--all", "--out", all}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "1234567AM000 2025 : 8 fichier(s), Format 2025\n");
    const QStringList names = QDir(alone).entryList(QDir::Files);
    ASSERT_EQ(names.size(), 8);
    // Each file written by --all must be byte-identical to the one written for the company alone.
    for (const QString& name : names) {
        QFile a(QDir(alone).filePath(name)), b(QDir(all).filePath("1234567AM000/" + name));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly))
            << name.toStdString();
        EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
    }
    // With --all, an --exercise of 25 makes the run end with exit 1.
    EXPECT_EQ(runCli(w.with({"generate", "--all", "--exercise", "25", "--out", all})).exitCode, 1);
}

TEST(FilingCli, WarningsArePrintedBeforeWritingAndStrictRefusesThem)
{
    Workspace w;
    // Setting type 1 on row 1 of Annex IV breaks its rule of 3 or 4, giving exactly one row
    // warning.
    ASSERT_EQ(runCli(w.with({"sql", "update ANNEXEIV set TYPEIDENTIFIANT = '1' "
                                    "where NUMEROORDRE = 1"}))
                  .exitCode,
              0);
    const QString warning = QStringLiteral(
        "Avertissement : Annexe IV, N° d'ordre 1, colonne TYPEIDENTIFIANT : le type "
        "d'identifiant « 1 » n'est pas admis dans l'Annexe IV (3 ou 4 attendu)\n");
    const QString out = w.dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));

    // With --strict the warning is still printed first, but the run exits 1, prints nothing on the
    // output and leaves the folder empty.
    auto strict = runCli(
        w.with({"generate", "--company", "1234567AM000", "--strict", "--out", out}));
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_TRUE(strict.err.startsWith(warning)) << strict.err.toStdString();
    EXPECT_TRUE(strict.err.contains("aucun fichier n'a été écrit")) << strict.err.toStdString();
    EXPECT_EQ(strict.out, "");
    EXPECT_TRUE(QDir(out).isEmpty());

    // Without --strict the same warning is printed and generation goes on to write all eight
    // files.
    auto filed = runCli(w.with({"generate", "--company", "1234567AM000", "--out", out}));
    EXPECT_EQ(filed.exitCode, 0) << filed.err.toStdString();
    // The demonstration's monthly declaration holds one certificate of the four beneficiaries
    // of its annexes: the reconciliation's warning follows the row warnings.
    EXPECT_EQ(filed.err, warning + "Avertissement : 4 bénéficiaires présentent des écarts entre "
                                   "les déclarations mensuelles et les annexes\n");
    EXPECT_TRUE(filed.out.endsWith("ANXEMP_7_25_1\nFormat 2025\n"));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath("ANXEMP_4_25_1")));
}
