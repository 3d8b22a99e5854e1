// The office's status per company: the core and veskaro-cli status.

#include "annex_verification.h"
#include "cli_runner.h"
#include "dashboard.h"
#include "dashboard_fixture.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

QStringList lines(const QString& out)
{
    return out.split('\n', Qt::SkipEmptyParts);
}

// The status output's header. Every line has ten semicolon-separated fields.
const QString kHeader = QStringLiteral("CODE;RAISON_SOCIALE;EXERCICE;LIGNES;NON_VERIFIEES;"
                                       "DERNIER_DEPOT;MODIFIE_DEPUIS;MOIS_DECLARES;ECARTS;"
                                       "AVERTISSEMENTS");
// LIGNES holds seven row counts, one per annex. MOIS_DECLARES has one character per month, where
// '-' means not declared.
const QString kEmptyLine = QStringLiteral("1111111AM000;STE VIDE;2025;0/0/0/0/0/0/0;0;;N;"
                                          "------------;0;0");
// The quoted name, two unverified Annex II rows, January X, February missing, March C after its
// corrective act, and 3 differences.
const QString kEnteredLine = QStringLiteral("2222222BM000;\"STE SAISIE; ET FILS\";2025;"
                                            "0/2/0/0/0/0/0;2;;N;X-C---------;3;0");

// at and changed fill DERNIER_DEPOT and MODIFIE_DEPUIS; the counts 0/1/1 are one Annex II row and
// one Annex III row.
QString filedLine(const QString& at, const QString& changed)
{
    return QStringLiteral("3333333CM000;STE DEPOSEE;2025;0/1/1/0/0/0/0;0;%1;%2;------------;0;0")
        .arg(at, changed);
}

// veskaro-cli status on the fixture (closed while the command line has it: one process).
CliRun status(DashboardFixture& f, const QStringList& args = {})
{
    const QString ini = f.t.writeIni();
    // The fixture's attachment is closed before the command line attaches, and opened again once
    // the command has finished.
    EXPECT_TRUE(f.t.db().close().ok());
    CliRun run = runCli(QStringList{"--ini", ini, "status"} + args);
    f.t.db() = f.t.attachAgain();  // the command line has detached
    return run;
}

} // namespace

TEST(DashboardStatus, UnverifiedRowsAreThoseTheVerificationChanges)
{
    DashboardFixture f;
    auto before = dashboard::readStatus(f.t.db(), {kEnteredCompany, {}});
    VK_ASSERT_OK(before);
    ASSERT_EQ(before->size(), 1u);
    // Verifying Annex II of the entered company returns how many rows it changed.
    auto verified = annexes::runVerification(f.t.db(), 2, kEnteredCompany, "2025");
    VK_ASSERT_OK(verified);
    // Index 1 is Annex II, matching the second slot of LIGNES.
    EXPECT_EQ(before->front().unverified[1], verified->changedRows);
    EXPECT_EQ(before->front().firstUnverifiedAnnex(), 2);

    auto after = dashboard::readStatus(f.t.db(), {kEnteredCompany, {}});
    VK_ASSERT_OK(after);
    EXPECT_EQ(after->front().unverifiedTotal(), 0);
    // Verification leaves the row count at 2; only the unverified count drops.
    EXPECT_EQ(after->front().rows[1], 2);
    // Months 1 and 3 are declared, so month 2 is the first missing month up to 12.
    EXPECT_EQ(after->front().firstMissingMonth(12), 2);
}

TEST(DashboardStatus, AddsUpWhatEachAnnexFinds)
{
    // Annexes are read on two attachments at once: each one's warnings, rows and
    // beneficiaries count once.
    DashboardFixture f;
    struct Row {
        const char* table;
        const char* gross;
        const char* withheld;
    };
    const Row rows[] = {{"ANNEXEII", "HONORAIRESERVIS", "RETENUESOPERES"},
                        {"ANNEXEIII", "INTERETDESCOMPTES", "MONTANTRETENUES"},
                        {"ANNEXEV", "MARCHES", "RETENUESMARCHES"}};
    // Order numbers are 10, 11 and 12; %5 also builds the beneficiary, giving 9999910AM000 and so
    // on.
    for (int i = 0; i < 3; ++i)
        f.exec(QStringLiteral("INSERT INTO %1 (IDENTIFIANT, EXERCICE, NUMEROORDRE, "
                              "TYPEIDENTIFIANT, IDENTIFIANTBENEFICIAIRE, RAISONSOCIALE, %2, %3) "
                              "VALUES ('%4', '2025', %5, '1', '99999%5AM000', 'SOCIÉTÉ %1', "
                              "100, 15)")
                   .arg(rows[i].table, rows[i].gross, rows[i].withheld, kEnteredCompany)
                   .arg(10 + i));
    auto status = dashboard::readStatus(f.t.db(), {kEnteredCompany, {}});
    VK_ASSERT_OK(status);
    ASSERT_EQ(status->size(), 1u);
    const dashboard::CompanyStatus& s = status->front();
    // Annex II: the fixture's 2 rows plus 1 new one; Annex III: 1 row; Annex V (index 4): 1 row.
    EXPECT_EQ(s.rows, (std::array<int, 7>{0, 3, 1, 0, 1, 0, 0}));
    EXPECT_EQ(s.warnings, 3);     // "É" in each name
    EXPECT_EQ(s.differences, 6);  // the fixture's 3, and each new beneficiary
}

TEST(StatusCli, ListsEveryCompanyThenShowsTheChangeAfterTheFiling)
{
    DashboardFixture f;
    // Read before the change: changeAfterFiling files nothing, so DERNIER_DEPOT stays the same.
    const QString at = f.filedAt();
    CliRun all = status(f);
    EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
    EXPECT_EQ(lines(all.out), QStringList({kHeader, kEmptyLine, kEnteredLine,
                                           filedLine(at, "N")}));

    f.changeAfterFiling();
    CliRun one = status(f, {"--company", kFiledCompany});
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(lines(one.out), QStringList({kHeader, filedLine(at, "O")}));

    // Another exercise: nothing entered, nothing filed.
    CliRun other = status(f, {"--company", kEnteredCompany, "--exercise", "2024"});
    // Nothing exists for 2024, so every count is zero and the date is empty.
    EXPECT_EQ(lines(other.out),
              QStringList({kHeader, "2222222BM000;\"STE SAISIE; ET FILS\";2024;0/0/0/0/0/0/0;0;;N;"
                                    "------------;0;0"}));
}

TEST(StatusCli, RefusesWrongOptionsAndUnknownCompanies)
{
    DashboardFixture f;
    struct Case {
        QStringList args;
        int exitCode;
    };
    // Values that are refused exit with 1; an unknown option or a missing option value exits with
    // 2.
    for (const Case& c : {Case{{"--exercise", "25"}, 1}, Case{{"--company", "ABC"}, 1},
                          Case{{"--company", "9999999ZM000"}, 1}, Case{{"--unknown"}, 2},
                          Case{{"--company"}, 2}}) {
        CliRun run = status(f, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        // A refused run prints nothing, not even the header.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}
