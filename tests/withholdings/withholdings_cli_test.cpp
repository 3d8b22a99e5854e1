/*
 * Drives the withholdings command-line tool end to end. Each test builds a throwaway workspace
 * with its own demo database and runs commands through runCli. It then checks exit codes, output
 * text and table contents read back through the tool's sql command. Exit code 1 marks a refused
 * request and 2 a usage error.
 */
#include "cli_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vk::test::runCli;

namespace {

// A demo database reached through its own CheminBase.ini.
struct Workspace {
    QTemporaryDir dir;
    QString ini;
    // Writes an ini whose Rep key points at a data folder inside the temporary directory, so
    // init-db --demo creates the database there and it goes away with the workspace.
    Workspace()
    {
        ini = dir.filePath("CheminBase.ini");
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[CheminBase]\nRep=%1/data\n").arg(dir.path()).toUtf8());
        f.close();
        EXPECT_EQ(runCli(with({"init-db", "--demo"})).exitCode, 0);
    }
    // Every command gets --ini first so that it reaches this workspace's database.
    QStringList with(QStringList args) const { return QStringList{"--ini", ini} + args; }
    QString sql(const QString& statement) const
    {
        // Output is a header line, then one line per row with fields separated by semicolons, e.g.
        // "COUNT\n3\n".
        return runCli(with({"sql", statement})).out;
    }
};

} // namespace

TEST(CliWithholdings, AnnexesFromJournalChecksItsDatesThenAddsTheRows)
{
    Workspace w;
    // Annex II rows of type 4 are counted before and after, so a refusal that still wrote rows
    // would show up.
    const QString annexII = "select count(*) from ANNEXEII where NUMEROTYPE = 4";
    const QString before = w.sql(annexII);

    struct Case {
        QStringList args;
        int exit;
        const char* text;  // in stderr when failing
    };
    // Covers an impossible date, a range ending before it starts, a missing --to (a usage error,
    // exit 2) and an unknown company.
    const Case refused[] = {
        {{"--company", "1234567AM000", "--from", "31/02/2025", "--to", "31/12/2025"}, 1,
         "n'est pas une date valide"},
        {{"--company", "1234567AM000", "--from", "01/12/2025", "--to", "01/01/2025"}, 1,
         "précède"},
        {{"--company", "1234567AM000", "--from", "01/01/2025"}, 2, "Utilisation"},
        {{"--company", "9999999ZZ999", "--from", "01/01/2025", "--to", "31/12/2025"}, 1,
         "Société inconnue"},
    };
    for (const Case& c : refused) {
        auto run = runCli(w.with(QStringList{"annexes-from-journal"} + c.args));
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run.exitCode, c.exit);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.text))) << run.err.toStdString();
    }
    EXPECT_EQ(w.sql(annexII), before);

    // Unlike the refused cases, the successful run also names the exercise.
    auto done = runCli(w.with({"annexes-from-journal", "--company", "1234567AM000", "--exercise",
                               "2025", "--from", "01/01/2025", "--to", "31/12/2025"}));
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    // The two added rows split as one into annex II and one into annex V.
    EXPECT_TRUE(done.out.startsWith(QStringLiteral("Importation effectuée : 2 ligne(s) ajoutée(s) "
                                                   "(annexe II : 1, annexe V : 1)")))
        << done.out.toStdString();
    EXPECT_NE(w.sql(annexII), before);
}

TEST(CliWithholdings, Annex1FromSalariesRefusesToOverwriteAndCreatesOnceEmptied)
{
    Workspace w;
    // The demo Annex I already holds rows 1 to 3.
    auto refused = runCli(w.with({"annex1-from-salaries", "--company", "1234567AM000"}));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("rien n'a été créé")) << refused.err.toStdString();
    EXPECT_EQ(w.sql("select count(*) from ANNEXEI"), "COUNT\n3\n");

    w.sql("delete from ANNEXEI");
    auto done = runCli(w.with({"annex1-from-salaries", "--company", "1234567AM000"}));
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_TRUE(done.out.contains("Création Terminée : 2 ligne(s)")) << done.out.toStdString();
    // After the table was emptied, order numbers start again at 1.
    EXPECT_EQ(w.sql("select NUMEROORDRE, REVENUIMPOSABLE, RETENUEOPERES from ANNEXEI "
                    "order by NUMEROORDRE"),
              "NUMEROORDRE;REVENUIMPOSABLE;RETENUEOPERES\n1;4000;641.8\n2;3000;451.7\n");

    // An unknown option is a usage error, exit 2, even alongside valid arguments.
    EXPECT_EQ(runCli(w.with({"annex1-from-salaries", "--company", "1234567AM000", "--oops"}))
                  .exitCode,
              2);
}
