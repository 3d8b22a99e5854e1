// Hostile text given to the command line: option values never become part of a statement,
// the sql command runs one statement as typed, and names the filing code page lacks are
// refused naming their row, with the earlier files left as they were.

#include "cli_runner.h"
#include "crash_fixture.h"
#include "hostile_text.h"
#include "table_dump.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>

using namespace vk;
using namespace vk::test;

namespace {

// A demo database no program holds open, with its CheminBase.ini and an output directory.
struct Files {
    // Declared first because members are initialized in declaration order, so `ini` and `out` are
    // built from a database that already exists in `t.dir()`.
    TestDatabase t{true};
    QString ini = t.writeIni();
    QString out = QDir(t.dir()).filePath("sortie");
    // Closes the fixture's own connection once the output directory exists, so each veskaro-cli
    // run finds a file that no program holds open.
    Files()
    {
        QDir().mkpath(out);
        (void)t.db().close();
    }
    // Takes `args` by value and puts `--ini` in front, so every command reads this database's
    // configuration and not one found elsewhere.
    CliRun run(QStringList args) const { return runCli(QStringList{"--ini", ini} + args); }
    QStringList dump() const
    {
        // Attaches a fresh connection for each snapshot, so it sees what the command committed. It
        // is closed again before returning, so the next run again meets a file no program has
        // open.
        auto db = t.attachAgain();
        QStringList all = dumpDatabase(db);
        (void)db.close();
        return all;
    }
};

// What the engine says when the text it was given is not the statement meant.
bool looksLikeSpliced(const QString& err)
{
    // These are the engine's parse-error texts. A match means a value was parsed as part of the
    // statement text rather than passed as a value.
    return err.contains("Dynamic SQL Error") || err.contains("Token unknown")
           || err.contains("SQLSTATE");
}

} // namespace

TEST(HostileText, OptionValuesOfEveryCommandAreOnlyValues)
{
    Files f;
    // The whole database, taken before any hostile run, is compared at the end against the state
    // after all of them.
    const QStringList before = f.dump();
    // Each command with a slot "@" for the hostile value, and its other options valid.
    const QStringList out = {"--out", f.out};
    const QString csv = QDir(f.t.dir()).filePath("annexe1.csv");
    // A readable CSV with one valid row, so the `--file` and `--template` slots meet their hostile
    // value while the other options stay valid.
    QFile sheet(csv);
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("CODESOCIETE;EXERCICE;NOMPRENOM\n1234567AM000;2025;IMPORTE\n");
    sheet.close();
    const std::vector<QStringList> commands = {
        {"verify", "--company", "@"},
        {"verify", "--company", kDemoCompany, "--exercise", "@"},
        {"verify", "--company", kDemoCompany, "--annex", "@"},
        {"recap", "--company", "@"},
        {"recap", "--company", kDemoCompany, "--exercise", "@"},
        QStringList{"generate", "--company", "@"} + out,
        QStringList{"generate", "--company", kDemoCompany, "--exercise", "@"} + out,
        QStringList{"generate", "--company", kDemoCompany, "--type", "@"} + out,
        QStringList{"tej-xml", "--company", "@", "--declaration", "1"} + out,
        QStringList{"tej-xml", "--company", kDemoCompany, "--declaration", "@"} + out,
        {"print", "annexe", "--company", "@", "--annexe", "1", "--out", f.out + "/a.pdf"},
        {"annexes-from-journal", "--company", "@", "--from", "01/01/2025", "--to", "31/12/2025"},
        {"annexes-from-journal", "--company", kDemoCompany, "--exercise", "@", "--from",
         "01/01/2025", "--to", "31/12/2025"},
        {"annexes-from-journal", "--company", kDemoCompany, "--from", "@", "--to", "31/12/2025"},
        {"annex1-from-salaries", "--company", "@"},
        {"import-payroll", "--company", "@", "--payroll", f.t.path()},
        {"import-payroll", "--company", kDemoCompany, "--payroll", "@"},
        {"import", "--table", "@", "--file", csv},
        {"import", "--table", "ANNEXEI", "--file", "@"},
        {"import", "--table", "ANNEXEI", "--file", csv, "--template", "@"},
    };
    // Twelve characters pass the length check of company codes and reach the database.
    const QStringList values = {"'", "1' OR '1'='1", "%", "'; DELETE FROM ANNEXEI; --",
                                ":code", "محمد", "😀", QString(300, u'9'), "1234567'M0;-",
                                "12345%_AM000", "محمد بن علي!"};
    // Counts the runs for the printed total: 20 commands times 11 values gives 220.
    int runs = 0;
    for (const QStringList& command : commands) {
        for (const QString& value : values) {
            QStringList args = command;
            // Anchored so only an argument that is exactly "@" is replaced. Arguments such as
            // `f.out + "/a.pdf"` are left whole.
            args.replaceInStrings(QRegularExpression("^@$"), value);
            const CliRun r = f.run(args);
            ++runs;
            const std::string what = (args.join(' ') + " -> " + r.err).toStdString();
            // Either status 1 or status 2 passes. A run that exits 0 fails, because every hostile
            // value must be refused.
            EXPECT_TRUE(r.exitCode == 1 || r.exitCode == 2) << what;
            EXPECT_FALSE(r.err.trimmed().isEmpty()) << what;
            EXPECT_FALSE(looksLikeSpliced(r.err)) << what;
        }
    }
    EXPECT_EQ(f.dump(), before);
    // Hidden entries are listed too, so even a temporary left by a refused write fails the test.
    EXPECT_TRUE(QDir(f.out).entryList(QDir::Files | QDir::Hidden).isEmpty());
    std::cout << runs << " commandes aux valeurs hostiles" << std::endl;
}

TEST(HostileText, TheSqlCommandRunsOneStatementExactlyAsTyped)
{
    Files f;
    const QString stored = "a;b -- c /* d */ 'e' :code ? محمد 😀";
    auto update = f.run({"sql", "UPDATE SOCIETE SET RUE = 'a;b -- c /* d */ ''e'' :code ? "
                                "محمد 😀'"});
    ASSERT_EQ(update.exitCode, 0) << update.err.toStdString();
    auto rue = f.run({"sql", "SELECT RUE FROM SOCIETE"});
    // The sql command prints the column name on one line, then the value.
    EXPECT_EQ(rue.out, "RUE\n" + stored + "\n");

    // Two statements, a parameter marker or a named one outside a literal: refused whole.
    const QStringList before = f.dump();
    // Each statement would delete rows if it ran, so the dump compared below shows that nothing of
    // any of them ran.
    for (const char* refused : {"DELETE FROM ANNEXEVII; DELETE FROM ANNEXEI",
                                "DELETE FROM ANNEXEI WHERE NUMEROORDRE = ?",
                                "DELETE FROM ANNEXEI WHERE NUMEROORDRE = :code"}) {
        auto r = f.run({"sql", refused});
        EXPECT_EQ(r.exitCode, 1) << refused;
        EXPECT_TRUE(r.err.startsWith("Erreur SQL")) << r.err.toStdString();
    }
    EXPECT_EQ(f.dump(), before);
}

TEST(HostileText, NamesTheFilingCodePageLacksAreRefusedNamingTheRow)
{
    Files f;
    const QStringList generate = {"generate", "--company", kDemoCompany, "--out", f.out};
    // A first successful generation provides the earlier files that each refused run must leave
    // untouched.
    ASSERT_EQ(f.run(generate).exitCode, 0);
    const auto earlier = visibleFiles(f.out);
    ASSERT_FALSE(earlier.empty());

    struct Case {
        const char* update;
        const char* where;  // the row and column the refusal names
        const char* character;
    };
    // Each case puts into one row a character that Windows-1252 cannot encode: an Arabic letter,
    // then an emoji.
    const Case cases[] = {
        {"UPDATE ANNEXEI SET NOMPRENOM = 'محمد بن علي' WHERE NUMEROORDRE = 2",
         "Annexe I, N° d'ordre 2, colonne NOMPRENOM", "م"},
        {"UPDATE ANNEXEII SET RAISONSOCIALE = 'CAFÉ 😀' WHERE NUMEROORDRE = 1",
         "Annexe II, N° d'ordre 1, colonne RAISONSOCIALE", "😀"},
    };
    for (const Case& c : cases) {
        // The row is changed through its own connection, closed before the command runs so the
        // command can open the file.
        auto db = f.t.attachAgain();
        ASSERT_TRUE(db.execute(QString::fromUtf8(c.update)).ok());
        (void)db.close();
        const CliRun r = f.run(generate);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.where))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("« %1 »").arg(QString::fromUtf8(c.character))))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Windows-1252")) << r.err.toStdString();
        // The contents must match and the count includes hidden files, so the refused generation
        // replaced nothing and left no temporary.
        EXPECT_TRUE(visibleFiles(f.out) == earlier);
        EXPECT_EQ(QDir(f.out).entryList(QDir::Files | QDir::Hidden).size(),
                  qsizetype(earlier.size()));
        // Sets the ANNEXEI name changed by the first case back to a name the code page has, before
        // the next case runs.
        auto restore = f.t.attachAgain();
        ASSERT_TRUE(restore.execute("UPDATE ANNEXEI SET NOMPRENOM = 'BEN ALI MOHAMED' "
                                    "WHERE NUMEROORDRE = 2")
                        .ok());
        (void)restore.close();
    }
}

// Company keys that would be paths, or simply not keys, never name a folder or a file: the
// import refuses them with nothing kept, and the rows made behind the program's back (with
// `sql`) are refused by the filing, which writes nothing for them, anywhere.
TEST(HostileText, CompanyKeysThatArePathsAreRefusedAndNothingIsWrittenForThem)
{
    Files f;
    // The four parts are joined, in this order, into the company code used at generation.
    struct Key {
        const char* identifier;
        const char* letter;
        const char* category;
        const char* establishment;
    };
    // Eleven keys: path-like identifiers, an empty one, and parts with wrong letters, digits or
    // lengths. Each must be refused on import.
    const Key hostile[] = {
        {"../../x", "A", "M", "000"}, {"/tmp/x", "A", "M", "000"}, {"a/b", "A", "M", "000"},
        {"", "A", "M", "000"},        {"1234567", "I", "M", "000"}, {"1234567", "/", "M", "000"},
        {"12E4567", "A", "M", "000"}, {"1234567", "A", "X", "000"}, {"1234567", "A", "M", "/.."},
        {"1234567", "A", "M", "12"},  {"123456", "A", "M", "000"},
    };
    const QString csv = QDir(f.t.dir()).filePath("societes.csv");
    const QStringList before = f.dump();
    for (const Key& k : hostile) {
        QFile sheet(csv);
        // Truncated on each pass, so the file holds only the header and this one key.
        ASSERT_TRUE(sheet.open(QIODevice::WriteOnly | QIODevice::Truncate));
        sheet.write(QStringLiteral("IDENTIFIANT;CLE;CATEGORIE;ETABSECONDAIRE;RAISON_SOCIALE\n"
                                   "%1;%2;%3;%4;HOSTILE\n")
                        .arg(k.identifier, k.letter, k.category, k.establishment)
                        .toUtf8());
        sheet.close();
        const CliRun r = f.run({"import", "--table", "SOCIETE", "--file", csv});
        EXPECT_EQ(r.exitCode, 1) << k.identifier << k.letter << k.establishment;
        EXPECT_FALSE(r.err.trimmed().isEmpty());
    }
    EXPECT_EQ(f.dump(), before);

    // The same keys are written with bound parameters, past the import's checks, so the filing
    // meets them as stored rows.
    auto db = f.t.attachAgain();
    for (const Key& k : hostile)
        VK_ASSERT_OK(db.execute("INSERT INTO SOCIETE (IDENTIFIANT, CLE, CATEGORIE, "
                                "ETABSECONDAIRE, EXERCICE) VALUES (:i, :c, :k, :e, 2025)",
                                {{"i", k.identifier}, {"c", k.letter}, {"k", k.category},
                                 {"e", k.establishment}}));
    VK_ASSERT_OK(db.commit());
    VK_ASSERT_OK(db.close());
    // Where each code would have led from the output directory.
    QStringList reached;
    // Where each code would lead from `out` if used as a folder name. For example,
    // "../../x"+"A"+"M"+"000" cleans to the directory two levels above `out` plus "xAM000".
    // "1234567AM/.." cleans to `out` itself, hence the exclusion below.
    for (const Key& k : hostile) {
        const QString code = QString::fromUtf8(k.identifier) + k.letter + k.category
                             + k.establishment;
        reached << QDir::cleanPath(QDir(f.out).filePath(code));
    }
    for (const QString& path : reached)
        ASSERT_FALSE(QFileInfo::exists(path) && path != QDir::cleanPath(f.out))
            << path.toStdString();

    // Generating every company must refuse the hostile ones and still process the demo company.
    const CliRun all = f.run({"generate", "--all", "--out", f.out});
    EXPECT_EQ(all.exitCode, 1);
    // One "invalide" per hostile key: eleven in all.
    EXPECT_EQ(all.err.count("invalide"), int(std::size(hostile))) << all.err.toStdString();
    EXPECT_TRUE(all.out.startsWith(QStringLiteral("%1 2025 : ").arg(kDemoCompany)))
        << all.out.toStdString();
    // Only the demo company's folder may exist in the output directory afterwards.
    EXPECT_EQ(QDir(f.out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{kDemoCompany});
    for (const QString& path : reached)
        EXPECT_FALSE(QFileInfo::exists(path) && path != QDir::cleanPath(f.out))
            << path.toStdString();

    // A hostile code given on the command line is refused before any path is formed. The message
    // quotes only its identifier part.
    const CliRun one = f.run({"generate", "--company", "../../xAM000", "--out", f.out});
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_TRUE(one.err.startsWith("Matricule fiscal invalide : « ../../x »"))
        << one.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(f.out).filePath("../../xAM000")));
}
