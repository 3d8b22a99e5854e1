// veskaro-cli reconcile, and the reconciliation as a warning of the generation.

#include "cli_runner.h"
#include "generation.h"
#include "reconciliation_check.h"
#include "reconciliation_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;
using vk::test::kReconciledCompany;
using vk::test::runCli;

namespace {

// Listing columns: identifier and name, then gross and withheld for the journal, the monthly
// declarations and the annexes, and last the spread.
const QString kHeader = QStringLiteral("IDENTIFIANT;NOM;JOURNAL_BRUT;JOURNAL_RETENUE;MENSUEL_BRUT;"
                                       "MENSUEL_RETENUE;ANNEXES_BRUT;ANNEXES_RETENUE;ECART");
// The generation test compares this exact text with the warning seen by the callback and with the
// command's stderr.
const QString kWarning = QStringLiteral("4 bénéficiaires présentent des écarts entre les "
                                        "déclarations mensuelles et les annexes");

// The fixture, closed so that the command line may attach it (one process at a time).
struct Closed {
    // Owns the database, which stays open until the constructor closes it.
    test::ReconciliationFixture f;
    QString ini;
    // settled removes the differing beneficiaries first. The ini is written before the database
    // closes, so the command reaches the same data.
    explicit Closed(bool settled = false)
    {
        if (settled)
            f.settleDifferences();
        ini = f.t.writeIni();
        // EXPECT rather than ASSERT, since gtest's fatal assertions are not usable in a
        // constructor.
        EXPECT_TRUE(f.t.db().close().ok());
    }
    test::CliRun run(QStringList args) const
    {
        return runCli(QStringList{"--ini", ini, "reconcile"} + args);
    }
};

// SkipEmptyParts drops the empty piece after the final newline, so the lists compare line by line.
QStringList lines(const QString& out)
{
    return out.split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(ReconcileCli, ListsTheDifferencesOrEveryBeneficiaryWithTheirTotals)
{
    Closed c;
    auto differences = c.run({"--company", kReconciledCompany});
    // Exit 3 signals differences; only the three differing beneficiaries and TOTAL are listed.
    EXPECT_EQ(differences.exitCode, 3) << differences.err.toStdString();
    // TOTAL sums each column over the listed rows: journal gross 0 + 0 + 3000 = 3000, monthly
    // gross 500 + 0 + 3000 = 3500, and spread 5 + 400 + 15 = 420.
    EXPECT_EQ(lines(differences.out),
              QStringList({kHeader,
                           "01234567;BEN ALI SAMI;0.000;0.000;500.000;5.000;0.000;0.000;5.000",
                           "08888888;BANQUE OMEGA;0.000;0.000;0.000;0.000;2000.000;400.000;400.000",
                           "7777777Z;TRAVAUX ZITOUNA;3000.000;45.000;3000.000;30.000;3000.000;"
                           "45.000;15.000",
                           "TOTAL;;3000.000;45.000;3500.000;35.000;5000.000;445.000;420.000"}));

    auto all = c.run({"--company", kReconciledCompany, "--exercise", "2025", "--all"});
    EXPECT_EQ(all.exitCode, 3);
    const QStringList everyone = lines(all.out);
    // With --all, the header, seven beneficiaries and TOTAL make nine lines; the exit code stays
    // 3.
    ASSERT_EQ(everyone.size(), 9);
    EXPECT_EQ(everyone[2], "0123456A;CABINET ALPHA;1000.000;150.000;1000.000;150.000;1000.000;"
                           "150.000;0.000");
    EXPECT_TRUE(everyone[8].startsWith("TOTAL;;7800.000;630.000;")) << everyone[8].toStdString();
}

TEST(ReconcileCli, ExitStatusesAndOutputFiles)
{
    QTemporaryDir dir;
    {
        Closed c;
        const QString xlsx = dir.filePath("rapprochement.xlsx");
        const QString pdf = dir.filePath("rapprochement.pdf");
        // The output format follows the file extension; both runs still exit 3 because differences
        // remain.
        EXPECT_EQ(c.run({"--company", kReconciledCompany, "--out", xlsx}).exitCode, 3);
        EXPECT_EQ(c.run({"--company", kReconciledCompany, "--all", "--out", pdf}).exitCode, 3);
        QFile written(pdf);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.read(4) == "%PDF");
        EXPECT_GT(QFileInfo(xlsx).size(), 0);

        // Wrong usage, told before anything is read or written.
        const QString other = dir.filePath("rapprochement.txt");
        // .txt is not an accepted extension: exit 2, and no file is created.
        EXPECT_EQ(c.run({"--company", kReconciledCompany, "--out", other}).exitCode, 2);
        EXPECT_FALSE(QFile::exists(other));
        EXPECT_EQ(c.run({}).exitCode, 2);
        EXPECT_EQ(c.run({"--company", kReconciledCompany, "--bogus"}).exitCode, 2);
        EXPECT_EQ(c.run({"--company", kReconciledCompany, "extra"}).exitCode, 2);
        EXPECT_EQ(c.run({"--company"}).exitCode, 2);
        // Failures.
        auto unknown = c.run({"--company", "9999999ZZ000"});
        // An unknown company and an output directory that does not exist are failures, exit 1.
        EXPECT_EQ(unknown.exitCode, 1);
        EXPECT_TRUE(unknown.err.contains("Société inconnue")) << unknown.err.toStdString();
        EXPECT_EQ(c.run({"--company", kReconciledCompany, "--out",
                         dir.filePath("absent/r.xlsx")})
                      .exitCode,
                  1);
    }
    // With the differences settled, the command exits 0 and lists only the header and a zero
    // TOTAL.
    Closed agreed(true);
    auto run = agreed.run({"--company", kReconciledCompany});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(lines(run.out),
              QStringList({kHeader, "TOTAL;;0.000;0.000;0.000;0.000;0.000;0.000;0.000"}));
}

TEST(ReconcileBeforeFiling, TheGenerationWarnsAndStrictRefuses)
{
    test::TestDatabase t(true);
    QTemporaryDir out;
    filing::GenerationRequest request;
    request.company = "1234567AM000";
    request.exercise = "2025";
    request.directory = out.path();
    // extraChecks adds the reconciliation warnings to the generation's own checks.
    request.extraChecks = reconciliation::reconciliationWarnings;
    std::vector<filing::FilingWarning> seen;
    // Records the warnings and declines them, so generateDeclaration fails and the directory stays
    // empty.
    request.confirmWarnings = [&](const std::vector<filing::FilingWarning>& warnings) {
        seen = warnings;
        return false;
    };
    EXPECT_FALSE(filing::generateDeclaration(t.db(), request).ok());
    ASSERT_FALSE(seen.empty());
    // The reconciliation warning is the last one shown.
    EXPECT_EQ(seen.back().text(), kWarning);
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    const QString ini = t.writeIni();
    ASSERT_TRUE(t.db().close().ok());
    // --strict turns the warning into a failure, exit 1, before any file is written.
    auto strict = runCli({"--ini", ini, "generate", "--company", "1234567AM000", "--strict",
                          "--out", out.path()});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_TRUE(strict.err.contains("Avertissement : " + kWarning)) << strict.err.toStdString();
    EXPECT_TRUE(QDir(out.path()).isEmpty());
    // Without --strict the same warning goes to stderr and the files are written.
    auto filed = runCli({"--ini", ini, "generate", "--company", "1234567AM000", "--out",
                         out.path()});
    EXPECT_EQ(filed.exitCode, 0) << filed.err.toStdString();
    EXPECT_TRUE(filed.err.contains(kWarning));
    EXPECT_FALSE(QDir(out.path()).isEmpty());
}
