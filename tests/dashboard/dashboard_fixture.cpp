/*
 * Builds a database of three companies in different states for the dashboard tests. The
 * constructor inserts the companies, their Annex II and III rows and the monthly declarations,
 * then verifies the filed company's annexes, records a filing for it and verifies again. exec
 * commits after each statement, so a second attachment such as the command line or the window sees
 * the rows at once. changeAfterFiling edits one amount after that filing, and filedAt reads the
 * filing's stamp as the status output prints it.
 */
#include "dashboard_fixture.h"

#include "annex_verification.h"
#include "filing_history.h"

#include <QThread>

#include <gtest/gtest.h>

namespace vk::test {

namespace {

// The first seven characters of the id go to IDENTIFIANT and the key letter to CLE, with category
// M and establishment 000 fixed: ("2222222", "B") gives the code 2222222BM000.
QString company(const QString& id, const QString& key, const QString& name)
{
    return QStringLiteral("INSERT INTO SOCIETE (IDENTIFIANT, CLE, CATEGORIE, ETABSECONDAIRE, "
                          "RAISON_SOCIALE, EXERCICE, TVA) VALUES ('%1', '%2', 'M', '000', '%3', "
                          "2025, 'A')")
        .arg(id.left(7), key, name);
}

// An Annex II or III row as a plain insert leaves it: the other amounts null, the net not
// computed, the texts not padded.
QString annexRow(int annex, const QString& code, int order, const QString& id,
                 const QString& name, double gross, double withheld)
{
    // Annex 2 selects the ANNEXEII table and its amount columns; any other number selects
    // ANNEXEIII.
    const bool second = annex == 2;
    // The first arg call fills %1 to %4, then order fills %5, id and name fill %6 and %7, and the
    // two amounts fill %8 and %9. For example, (2, kEnteredCompany, 1, …, 1000, 150) inserts 1000
    // into HONORAIRESERVIS and 150 into RETENUESOPERES.
    return QStringLiteral("INSERT INTO %1 (IDENTIFIANT, EXERCICE, NUMEROORDRE, TYPEIDENTIFIANT, "
                          "IDENTIFIANTBENEFICIAIRE, RAISONSOCIALE, %2, %3) VALUES "
                          "('%4', '2025', %5, '1', '%6', '%7', %8, %9)")
        .arg(second ? "ANNEXEII" : "ANNEXEIII", second ? "HONORAIRESERVIS" : "INTERETDESCOMPTES",
             second ? "RETENUESOPERES" : "MONTANTRETENUES", code)
        .arg(order)
        .arg(id, name)
        .arg(gross)
        .arg(withheld);
}

} // namespace

DashboardFixture::DashboardFixture()
{
    exec(company("1111111", "A", "STE VIDE"));
    // The semicolon in this name forces the status output to quote the field.
    exec(company("2222222", "B", "STE SAISIE; ET FILS"));
    exec(company("3333333", "C", "STE DEPOSEE"));
    // The entered company gets two Annex II rows; the filed company gets one Annex II row and one
    // Annex III row.
    for (const QString& sql :
         {annexRow(2, kEnteredCompany, 1, "1234567AM000", "CABINET ALPHA", 1000, 150),
          annexRow(2, kEnteredCompany, 2, "7654321BM000", "CABINET BETA", 500, 75),
          annexRow(2, kFiledCompany, 1, "1234567AM000", "CABINET ALPHA", 1000, 150),
          annexRow(3, kFiledCompany, 1, "1234567AM000", "CABINET ALPHA", 200, 40)})
        exec(sql);
    // Monthly declarations: January, March and March's corrective act.
    exec("INSERT INTO DECLARATIONMOIS VALUES (1, '2222222BM000', 2025, 1, 0)");
    // The values are id, company, year, month and a last flag, which is 1 only on March's
    // corrective act.
    exec("INSERT INTO DECLARATIONMOIS VALUES (2, '2222222BM000', 2025, 3, 0)");
    exec("INSERT INTO DECLARATIONMOIS VALUES (3, '2222222BM000', 2025, 3, 1)");
    // This line of January's declaration names a beneficiary that is not in the annex, which gives
    // the differences the dashboard counts.
    exec("INSERT INTO LIGNEDECLARATON (NUMERO, NUMLIGNE, TYPEDECLARATION, TYPEIDBENEFICIAIRE, "
         "IDENTIFIANT, NOMRAISON, REFERENCECERTIFICAT, TOTALMONTANTTTC, TOTALMONTANTRS) VALUES "
         "(1, 1, 1, 2, '01234567', 'BEN ALI SAMI', 'C-1', 0, 0)");
    exec("INSERT INTO DETAILLIGNE (NUMERO, NUMLIGNE, LG, ANNEEFACTURE, MONTANTTTC, MONTANTRS) "
         "VALUES (1, 1, 1, 2025, 500, 5)");

    // Reports a failed step with its message without stopping the constructor.
    const auto ok = [](const Status& s) {
        EXPECT_TRUE(s.ok()) << s.error().message.toStdString();
    };
    // Verifying before the filing makes the filed rows count as verified.
    ok(annexes::verifyAllAnnexes(t.db(), kFiledCompany, QStringLiteral("2025")));
    history::FilingRecord filing{kFiledCompany, 2025, 0,
                                 QString::fromLatin1(history::kDeclarationFiling),
                                 t.dir(),
                                 {{QStringLiteral("DECEMP_01.txt"), QByteArray("E")}}};
    // Records one filed file, DECEMP_01.txt, whose content is "E", against the test directory.
    auto filed = history::recordFiling(t.db(), filing);
    EXPECT_TRUE(filed.ok()) << filed.error().message.toStdString();
    // A verification after the filing changes nothing filed.
    ok(annexes::verifyAllAnnexes(t.db(), kFiledCompany, QStringLiteral("2025")));
}

void DashboardFixture::exec(const QString& sql)
{
    auto done = t.db().execute(sql);
    // A fatal assertion here leaves only exec, not the caller; the SQL text is printed to show
    // which statement failed.
    ASSERT_TRUE(done.ok()) << done.error().message.toStdString() << "\n" << sql.toStdString();
    // commitRetaining makes the row visible to other attachments while keeping this one's
    // transaction.
    ASSERT_TRUE(t.db().commitRetaining().ok());
}

void DashboardFixture::changeAfterFiling()
{
    // The change is stamped later than the filing, never in the same instant.
    QThread::msleep(20);
    // 3333333CM000 is the filed company; its Annex II withheld amount goes from 150 to 160.
    exec("UPDATE ANNEXEII SET RETENUESOPERES = 160 WHERE IDENTIFIANT = '3333333CM000'");
    // Verified again, as the edit window leaves a row: changed, yet nothing to verify.
    auto verified = annexes::verifyAllAnnexes(t.db(), kFiledCompany, QStringLiteral("2025"));
    EXPECT_TRUE(verified.ok()) << verified.error().message.toStdString();
}

QString DashboardFixture::filedAt()
{
    // MAX takes the latest DEPOT row; only the filed company has one in this fixture.
    auto at = t.db().scalar(QStringLiteral("SELECT MAX(DATEHEURE) FROM DEPOT"));
    EXPECT_TRUE(at.ok());
    // Minutes only, seconds dropped; an empty string if the read fails.
    return at ? at->toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

} // namespace vk::test
