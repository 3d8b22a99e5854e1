// veskaro-cli history and filings, as an office would use them months later.

#include "cli_runner.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

using namespace vk;

namespace {

// The demo company's code, passed to every --company option below.
const QString kCompany = QStringLiteral("1234567AM000");

// Reads each regular file of a directory into a map of name to bytes; the map is sorted by name,
// so two results compare equal only when they hold the same names with the same contents. A file
// that cannot be opened fails the test.
std::map<QString, QByteArray> filesIn(const QString& dir)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        QFile f(QDir(dir).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        files[name] = f.readAll();
    }
    return files;
}

// Drops empty pieces, so the final newline of the output does not add an empty last line.
QStringList lines(const QString& out) { return out.split(u'\n', Qt::SkipEmptyParts); }

// A generated set and a TEJ file come back byte for byte from the database alone.
TEST(FilingsCommand, RestoresAGeneratedSetAndATejFileAfterTheyWereDeleted)
{
    test::TestDatabase t(true);
    const QString ini = t.writeIni();
    VK_ASSERT_OK(t.db().close());  // the embedded file takes one program at a time
    const QString filed = t.dir() + QStringLiteral("/filed");
    QDir().mkpath(filed);
    auto generated = test::runCli({"--ini", ini, "generate", "--company", kCompany, "--out", filed});
    ASSERT_EQ(generated.exitCode, 0) << generated.err.toStdString();
    auto tej = test::runCli({"--ini", ini, "tej-xml", "--company", kCompany, "--declaration", "1",
                             "--out", filed});
    ASSERT_EQ(tej.exitCode, 0) << tej.err.toStdString();
    // The snapshot taken before deletion; the set and the TEJ file together must make at least
    // three files.
    const auto original = filesIn(filed);
    ASSERT_GE(original.size(), 3u);
    // With the files gone, whatever the restore writes can only come from the database.
    ASSERT_TRUE(QDir(filed).removeRecursively());

    auto listed = test::runCli({"--ini", ini, "filings", "--company", kCompany});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QStringList rows = lines(listed.out);
    ASSERT_EQ(rows.front(), "NUMERO;DATEHEURE;UTILISATEUR;EXERCICE;MOIS;TYPE;FICHIER;TAILLE;SHA256");
    ASSERT_EQ(rows.size() - 1, qsizetype(original.size())) << "one line per file";
    // Captures the filing number, the month (may be empty), the type, the file name, the size in
    // bytes and a 64-digit lowercase hex digest; the exercise must be 2025.
    const QRegularExpression line(
        QStringLiteral("^(\\d+);\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d;[^;]+;2025;(\\d*);"
                       "(DECLARATION|TEJ);([^;]+);(\\d+);([0-9a-f]{64})$"));
    std::map<QString, QString> numberOfSet;  // type -> number
    for (const QString& row : rows.mid(1)) {
        const auto m = line.match(row);
        ASSERT_TRUE(m.hasMatch()) << row.toStdString();
        ASSERT_TRUE(original.count(m.captured(4))) << row.toStdString();
        EXPECT_EQ(m.captured(5).toLongLong(), original.at(m.captured(4)).size());
        EXPECT_EQ(m.captured(2).isEmpty(), m.captured(3) == "DECLARATION") << "TEJ has a month";
        // Keyed by type, so a later row of the same type overwrites the number; two entries mean
        // both DECLARATION and TEJ were filed, and restoring one number per type must bring back
        // every file.
        numberOfSet[m.captured(3)] = m.captured(1);
    }
    ASSERT_EQ(numberOfSet.size(), 2u);

    const QString again = t.dir() + QStringLiteral("/again");
    for (const auto& [type, number] : numberOfSet) {
        // The again directory is never made by the test, so the restore has to produce it.
        auto restored = test::runCli({"--ini", ini, "filings", "--restore", number, "--out", again});
        ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    }
    EXPECT_EQ(filesIn(again), original);

    // An unknown filing number exits with 1 and names that number in the error.
    auto unknown = test::runCli({"--ini", ini, "filings", "--restore", "999", "--out", again});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("999"));
}

// A change by `sql`, a deletion and a batch (verification, import) as the history prints them.
TEST(HistoryCommand, PrintsRowChangesAndOneLineForEachBatch)
{
    test::TestDatabase t(true);
    const QString ini = t.writeIni();
    VK_ASSERT_OK(t.db().close());  // the embedded file takes one program at a time
    // Fails the test on any non-zero exit, showing the arguments and standard error, and returns
    // the result so its output can be read.
    auto run = [&](const QStringList& args) {
        auto r = test::runCli(QStringList{"--ini", ini} + args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r;
    };
    // The name holds a semicolon, the output's separator, so the history must quote it.
    run({"sql", "UPDATE ANNEXEI SET NOMPRENOM = 'BEN ALI; FILS', MONTANTNET = 10.25 "
                "WHERE CODESOCIETE = '1234567AM000' AND EXERCICE = '2025' AND NUMEROORDRE = 2"});
    run({"sql", "DELETE FROM ANNEXEI WHERE CODESOCIETE = '1234567AM000' AND NUMEROORDRE = 3"});
    run({"verify", "--company", kCompany, "--annex", "1"});
    const QString csv = t.dir() + QStringLiteral("/tiers.csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three data rows, which the import line further down reports as 3 lignes.
    file.write("CODE;NOMBENEFICIAIRE\n501;SOTUVER\n502;STAR\n503;COFAT\n");
    file.close();
    run({"import", "--table", "TIERS", "--file", csv});

    const QStringList all = lines(run({"history", "--company", kCompany}).out);
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.front(), "DATEHEURE;UTILISATEUR;POSTE;TABLE;CLE;OPERATION;COLONNE;AVANT;APRES");
    const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d;"));
    for (const QString& l : all.mid(1))
        EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();

    const QStringList annex = lines(run({"history", "--company", kCompany, "--exercise", "2025",
                                         "--table", "ANNEXEI"}).out);
    auto withText = [&](const QStringList& in, const QString& text) {
        return in.filter(text);
    };
    // filter keeps the lines containing the text, so each search below isolates one kind of
    // history line.
    const QStringList name = withText(annex, ";MODIFICATION;NOMPRENOM;");
    ASSERT_EQ(name.size(), 1);
    // The row key is written as company/exercise/order number.
    EXPECT_TRUE(name[0].contains(";1234567AM000/2025/2;"));
    EXPECT_TRUE(name[0].endsWith(";\"BEN ALI; FILS\"")) << name[0].toStdString();
    const QStringList net = withText(annex, ";MODIFICATION;MONTANTNET;");
    ASSERT_EQ(net.size(), 1);
    // The amount 10.25 prints with three decimals as 10.250.
    EXPECT_TRUE(net[0].endsWith(";10.250")) << net[0].toStdString();
    const QStringList deleted = withText(annex, ";1234567AM000/2025/3;SUPPRESSION;NOMPRENOM;");
    ASSERT_EQ(deleted.size(), 1);
    // A deletion leaves the APRES column empty, so the line ends with the separator.
    EXPECT_TRUE(deleted[0].endsWith(';')) << "nothing after a deletion";
    const QStringList batches = withText(annex, ";LOT;");
    ASSERT_EQ(batches.size(), 1) << "the verification: one line, not one per row";
    EXPECT_TRUE(batches[0].contains("Vérification de l'Annexe I"));
    // Only the two changes made by sql appear as MODIFICATION; the verification's own row changes
    // are folded into its single LOT line.
    EXPECT_EQ(annex.filter(";MODIFICATION;").size(), 2) << "the verified rows are not listed";

    const QStringList tiers = lines(run({"history", "--company", kCompany, "--table", "TIERS"}).out);
    // The heading plus the one batch line of the import, not one line per imported row.
    ASSERT_EQ(tiers.size(), 2) << "the import: one line";
    EXPECT_TRUE(tiers[1].contains(";TIERS;;LOT;;;Importation de « tiers.csv » : 3 lignes"))
        << tiers[1].toStdString();

    // Nothing is dated after today, so only the heading is printed.
    const QStringList later = lines(run({"history", "--company", kCompany, "--since",
                                         QDate::currentDate().addDays(1).toString("dd/MM/yyyy")})
                                        .out);
    EXPECT_EQ(later.size(), 1) << "only the heading";
    // A date that does not exist is refused with status 1.
    EXPECT_EQ(test::runCli({"--ini", ini, "history", "--company", kCompany, "--since", "31/02/2025"})
                  .exitCode,
              1);
}

} // namespace
