/*
 * Runs the command-line tool end to end against a throwaway database and checks its exit status,
 * standard output and error text. Each test builds a Workspace, a temporary directory holding a
 * CheminBase.ini whose Rep key points at a data subdirectory. Every runCli call then passes that
 * file with --ini, so separate runs of the tool share one database. Within a test the calls depend
 * on order: a later command reads what an earlier one committed, so init-db must come first.
 */
#include "cli_runner.h"
#include "database.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vk::test::runCli;

namespace {

struct Workspace {
    QTemporaryDir dir;
    QString ini;
    Workspace()
    {
        // The ini file is closed when f goes out of scope at the end of the constructor, so its
        // text is on disk before any command runs.
        ini = dir.filePath("CheminBase.ini");
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[CheminBase]\nRep=%1/data\n").arg(dir.path()).toUtf8());
    }
    // Puts --ini first so every command in the test uses this workspace's database and not one
    // found near the working directory.
    QStringList with(QStringList args) const { return QStringList{"--ini", ini} + args; }
};

} // namespace

TEST(CliDatabase, InitDbCreatesTheCataloguesAndRefusesToOverwrite)
{
    Workspace w;
    auto created = runCli(w.with({"init-db", "--demo"}));
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_TRUE(created.out.contains("VESKARO.gdb"));

    auto count = runCli(w.with({"sql", "select count(*) from TYPERETENUE"}));
    EXPECT_EQ(count.exitCode, 0);
    EXPECT_EQ(count.out, "COUNT\n49\n");

    // Without --force a second init-db exits with 1 and keeps the demo company (count 1); with
    // --force the database is made again without --demo, so SOCIETE is empty.
    auto again = runCli(w.with({"init-db"}));
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("existe déjà")) << again.err.toStdString();
    auto kept = runCli(w.with({"sql", "select count(*) from SOCIETE"}));
    EXPECT_EQ(kept.out, "COUNT\n1\n");

    auto forced = runCli(w.with({"init-db", "--force"}));
    ASSERT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    auto empty = runCli(w.with({"sql", "select count(*) from SOCIETE"}));
    EXPECT_EQ(empty.out, "COUNT\n0\n");
}

TEST(CliDatabase, SqlPrintsRowsWithDatesAndStoredPrecisionAndCommitsOtherStatements)
{
    Workspace w;
    ASSERT_EQ(runCli(w.with({"init-db", "--demo"})).exitCode, 0);
    auto rows = runCli(w.with({"sql", "select NUMEROORDRE, DATEDEBUT, RETENUEOPERES, NBJOURS, "
                                      "NOMPRENOM from ANNEXEI where NUMEROORDRE = 1"}));
    ASSERT_EQ(rows.exitCode, 0) << rows.err.toStdString();
    // Output is a heading of column names and then one line per row, all separated by semicolons;
    // dates print as dd/MM/yyyy, NBJOURS keeps two decimals while RETENUEOPERES shows 3850.5.
    EXPECT_EQ(rows.out, "NUMEROORDRE;DATEDEBUT;RETENUEOPERES;NBJOURS;NOMPRENOM\n"
                        "1;01/01/2025;3850.5;360.00;BEN SALAH MOHAMED\n");

    // A statement that returns no rows prints a fixed confirmation and is committed: the next,
    // separate run reads 2026.
    auto update = runCli(w.with({"sql", "update SOCIETE set EXERCICE = 2026"}));
    EXPECT_EQ(update.exitCode, 0);
    EXPECT_EQ(update.out, "Sql Exécuté\n");
    EXPECT_EQ(runCli(w.with({"sql", "select EXERCICE from SOCIETE"})).out, "EXERCICE\n2026\n");

    // A failing statement exits with 1, writes its message to standard error only and leaves
    // standard output empty.
    auto bad = runCli(w.with({"sql", "select * from NOWHERE"}));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.startsWith("Erreur SQL")) << bad.err.toStdString();
    EXPECT_TRUE(bad.out.isEmpty());
}

// A database made by an earlier version is brought up to date when a command opens it: the
// filing history's copies may then be stored ahead of their set.
TEST(CliDatabase, AnOlderDatabaseIsUpgradedWhenOpened)
{
    Workspace w;
    ASSERT_EQ(runCli(w.with({"init-db"})).exitCode, 0);
    // Each statement gets its own attach and close, putting back an older trigger body and version
    // number '9'; the next command must raise the version and store a trigger whose source
    // contains EXISTS.
    for (const char* older :
         {"CREATE OR ALTER TRIGGER DEPOTFICHIER_FIGE FOR DEPOTFICHIER ACTIVE BEFORE UPDATE OR "
          "DELETE POSITION 0 AS BEGIN EXCEPTION HISTORIQUE_INALTERABLE; END",
          "UPDATE PARAMETRESBASE SET VALEUR = '9' WHERE CLE = 'VERSION'"}) {
        auto db = vk::db::Database::attach(w.dir.filePath("data/VESKARO.gdb"));
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db->executeRaw(QString::fromLatin1(older)).ok()) << older;
        ASSERT_TRUE(db->close().ok());
    }
    auto version = runCli(w.with({"sql", "select VALEUR from PARAMETRESBASE where CLE = "
                                         "'VERSION'"}));
    ASSERT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_NE(version.out, "VALEUR\n9\n");
    auto trigger = runCli(w.with({"sql", "select count(*) from RDB$TRIGGERS where "
                                         "RDB$TRIGGER_NAME = 'DEPOTFICHIER_FIGE' and "
                                         "RDB$TRIGGER_SOURCE containing 'EXISTS'"}));
    EXPECT_EQ(trigger.out, "COUNT\n1\n");
}

TEST(CliDatabase, ConfigurationFailuresAreFrenchMessagesWithAnExitStatus)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("run");
    // No ../CheminBase.ini next to the working directory: the default text is the path.
    auto missing = runCli({"sql", "select 1 from rdb$database"}, dir.filePath("run"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("Vérifier le chemin de la base!/VESKARO.gdb"))
        << missing.err.toStdString();

    // Usage errors, an unknown command or option, exit with 2, apart from the 1 given for
    // configuration and SQL failures.
    EXPECT_EQ(runCli({"no-such-command"}).exitCode, 2);
    EXPECT_EQ(runCli({"init-db", "--bogus"}).exitCode, 2);
}
