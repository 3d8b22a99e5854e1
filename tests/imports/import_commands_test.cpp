/*
 * Drives the command-line tool through runCli against an ini file and checks exit codes, console
 * text and the rows that end up in the database. Each test closes the fixture's own connection
 * before the first runCli call. Results are then read through look, and written through run, and
 * both attach a fresh connection for each call. In these cases exit code 0 goes with a completed
 * import, 1 with a refused one, and 2 with a bad command line (the "Utilisation" case and an
 * unknown option).
 */
#include "cli_runner.h"
#include "import_fixtures.h"
#include "import_plan.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;
using test::runCli;

namespace {

// Company code passed to --company in every payroll call.
const QString kCompany = QStringLiteral("1234567AM000");

// The embedded engine serves one process at a time: each look attaches and lets go.
QVariant look(test::TestDatabase& t, const QString& sql)
{
    db::Database db = t.attachAgain();
    auto v = db.scalar(sql);
    EXPECT_TRUE(v.ok());
    (void)db.close();
    return v ? *v : QVariant();
}

// Write counterpart of look: the work gets a freshly attached connection, its Status is checked,
// and the connection is closed again whatever the result.
void run(test::TestDatabase& t, const std::function<Status(const db::Database&)>& work)
{
    db::Database db = t.attachAgain();
    VK_EXPECT_OK(work(db));
    (void)db.close();
}

} // namespace

TEST(ImportCommands, PayrollFromTheCompanyLinkOrAGivenPath)
{
    test::TestDatabase t(true);
    // The fixture's connection is closed before the first runCli so the command can attach on its
    // own.
    VK_ASSERT_OK(t.db().close());
    const QString ini = t.writeIni();
    QTemporaryDir dir;
    const QString payroll = dir.filePath("PAIE.GDB");
    test::writePayrollDatabase(payroll, test::samplePayroll());

    // Before LIENPAIE is set the command has no payroll to read: it exits 1 and stderr says the
    // company has no payroll database.
    auto noLink = runCli({"--ini", ini, "import-payroll", "--company", kCompany});
    EXPECT_EQ(noLink.exitCode, 1);
    EXPECT_TRUE(noLink.err.contains("n'a pas de base de paie")) << noLink.err.toStdString();

    // The UPDATE has no WHERE, so every SOCIETE row gets the link; runAtomically wraps it so the
    // change is committed before the next runCli.
    run(t, [&](const db::Database& db) {
        return db.runAtomically([&] {
            return db.execute("UPDATE SOCIETE SET LIENPAIE = :p", {{"p", payroll}});
        });
    });
    auto linked = runCli({"--ini", ini, "import-payroll", "--company", kCompany});
    ASSERT_EQ(linked.exitCode, 0) << linked.err.toStdString();
    // Of the three sample employees only two have a declared month (cnss > 0), hence 2 imported;
    // the 3 replaced lines are rows already in the demo's Annex I.
    EXPECT_TRUE(linked.out.contains("2 salarié(s) importé(s)")) << linked.out.toStdString();
    EXPECT_TRUE(linked.out.contains("3 ligne(s) remplacée(s)")) << linked.out.toStdString();
    // With no --exercise given, the imported rows land under 2025, as this count shows.
    EXPECT_EQ(look(t, "SELECT COUNT(*) FROM ANNEXEI WHERE EXERCICE = '2025'").toInt(), 2);

    // An explicit --payroll path is read in place of the link, and --exercise 2024 files the same
    // two employees under another year.
    auto given = runCli({"--ini", ini, "import-payroll", "--company", kCompany, "--exercise",
                         "2024", "--payroll", payroll});
    ASSERT_EQ(given.exitCode, 0) << given.err.toStdString();
    EXPECT_EQ(look(t, "SELECT COUNT(*) FROM ANNEXEI WHERE EXERCICE = '2024'").toInt(), 2);

    // A path to a file that does not exist is refused with exit 1, and the 2025 rows from the
    // earlier run stay as they were.
    auto missing = runCli({"--ini", ini, "import-payroll", "--company", kCompany, "--payroll",
                           dir.filePath("absente.gdb")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("inaccessible")) << missing.err.toStdString();
    EXPECT_EQ(look(t, "SELECT COUNT(*) FROM ANNEXEI WHERE EXERCICE = '2025'").toInt(), 2);

    // --verbose is not an option of import-payroll, so the command line itself is rejected with
    // exit code 2.
    EXPECT_EQ(runCli({"--ini", ini, "import-payroll", "--company", kCompany, "--verbose"})
                  .exitCode,
              2);
}

TEST(ImportCommands, ImportByTitlesOrTemplateAndNothingOfABadFile)
{
    test::TestDatabase t;
    // Template fields in order: target table, two empty strings, header row 1, first data row 2,
    // empty options, then columns given as {target column, letter, title, fixed value}, here
    // letters A to D.
    VK_ASSERT_OK(imports::saveTemplate(
        t.db(), "Honoraires",
        {"ANNEXEII", QString(), QString(), 1, 2, {}, {{"IDENTIFIANT", "A", {}, {}},
                                                      {"EXERCICE", "B", {}, {}},
                                                      {"RAISONSOCIALE", "C", {}, {}},
                                                      {"MONTANTBRUT", "D", {}, {}}}}));
    // The template is saved through the fixture's connection, which must be closed before the CLI
    // attaches.
    VK_ASSERT_OK(t.db().close());
    const QString ini = t.writeIni();
    QTemporaryDir dir;

    const QString tiers = dir.filePath("tiers.csv");
    // "Code" matches CODE despite its case; "Note" names no TIERS column, so it is reported under
    // ignored columns instead of failing the import.
    test::writeSource(tiers, {"Code", "NOMBENEFICIAIRE", "Note"},
                      {{"31", "Alpha", "x"}, {"32", "Beta", ""}});
    auto byTitles = runCli({"--ini", ini, "import", "--table", "TIERS", "--file", tiers});
    ASSERT_EQ(byTitles.exitCode, 0) << byTitles.err.toStdString();
    EXPECT_TRUE(byTitles.out.contains("2 ligne(s) importée(s) dans la table TIERS"));
    EXPECT_TRUE(byTitles.out.contains("Colonnes ignorées")) << byTitles.out.toStdString();
    EXPECT_EQ(look(t, "SELECT NOMBENEFICIAIRE FROM TIERS WHERE CODE = 32").toString(), "Beta");

    const QString annex = dir.filePath("annexe2.xlsx");
    test::writeSource(annex, {"Société", "Exercice", "Bénéficiaire", "Brut"},
                      {{kCompany, "2026", "ALPHA", 100.0}, {kCompany, "2026", "BETA", 200.5}});
    // The table name is accepted in lower case, and the template maps by letter, so the French
    // titles of the sheet play no part; 100.0 + 200.5 gives the expected sum of 300.5.
    auto byTemplate = runCli({"--ini", ini, "import", "--table", "annexeii", "--file", annex,
                              "--template", "Honoraires"});
    ASSERT_EQ(byTemplate.exitCode, 0) << byTemplate.err.toStdString();
    EXPECT_DOUBLE_EQ(look(t, "SELECT SUM(MONTANTBRUT) FROM ANNEXEII").toDouble(), 300.5);

    // A bad row between good ones: nothing imported, the row named on screen and in the log.
    const QString bad = dir.filePath("tiers2.csv");
    test::writeSource(bad, {"CODE", "NOMBENEFICIAIRE"},
                      {{"41", "Un"}, {"4x2", "Deux"}, {"43", "Trois"}});
    QTemporaryDir work;
    // The second argument is the working directory of the run; error.log is looked for there.
    auto refused = runCli({"--ini", ini, "import", "--table", "TIERS", "--file", bad}, work.path());
    EXPECT_EQ(refused.exitCode, 1);
    const QString where = QStringLiteral("ligne 3, colonne A (CODE), valeur « 4x2 »");
    EXPECT_TRUE(refused.err.contains(where)) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("Aucune ligne n'a été importée"));
    // Still the 2 rows from the first import: neither 41 nor 43, which were valid, was kept.
    EXPECT_EQ(look(t, "SELECT COUNT(*) FROM TIERS").toInt(), 2);
    QFile log(QDir(work.path()).filePath("error.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(where));

    // One bad command line: its arguments after --ini, the expected exit code and a text that
    // stderr must contain.
    struct Usage {
        QStringList args;
        int exitCode;
        const char* message;
    };
    // Cases in order: no --file (usage error), a table that is not importable, an unknown template
    // name, and a source file that does not exist.
    const Usage usages[] = {
        {{"import", "--table", "TIERS"}, 2, "Utilisation"},
        {{"import", "--table", "RETENUES", "--file", tiers}, 1, "Table non importable"},
        {{"import", "--table", "TIERS", "--file", tiers, "--template", "Aucun"}, 1,
         "n'existe pas"},
        {{"import", "--table", "TIERS", "--file", dir.filePath("absent.xlsx")}, 1, "introuvable"},
    };
    for (const Usage& u : usages) {
        // --ini is prepended so each case differs only by its own arguments.
        auto r = runCli(QStringList{"--ini", ini} + u.args);
        // The expected message is streamed as context so a failing case can be told apart in the
        // output.
        EXPECT_EQ(r.exitCode, u.exitCode) << u.message;
        EXPECT_TRUE(r.err.contains(u.message)) << r.err.toStdString();
    }
}
