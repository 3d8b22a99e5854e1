/*
 * Fills a test database with one company and its withholding journal, monthly declarations with
 * certificate lines, and annex rows for exercise 2025, so the reconciliation meets both agreeing
 * and differing beneficiaries. The helpers format INSERT text with QString::arg. Some return two
 * statements joined by ";\n", which the constructor splits before passing each one to exec. exec
 * commits after every statement. settleDifferences later edits the same rows so that no
 * differences remain.
 */
#include "reconciliation_fixture.h"

#include <gtest/gtest.h>

namespace vk::test {

namespace {

// Builds one recap row holding the beneficiary's identity and one detail row holding the
// withholding type, joined by ";\n". Each arg call fills the lowest remaining markers, so the
// single .arg(number) fills both %1 and .arg(kind, id, name) fills %2 to %4.
QString journal(int number, const QString& kind, const QString& id, const QString& name,
                int type, double gross, double withheld)
{
    return QStringLiteral(
               "INSERT INTO RTENUEALASOURCERECAP (CODESOCIETE, EXERCICE, NUMERO, "
               "TYPEIDENTIFIANT, IDENTIFIANT, NOMBENEFICIARE, CODE, MONTANTBRUT, MONTANTRETENUE) "
               "VALUES ('7654321BM000', '2025', %1, '%2', '%3', '%4', 1, %6, %7);\n"
               "INSERT INTO RTENUEALASOURCE (CODESOCIETE, EXERCICE, NUMERO, TYPERETENUE, "
               "MONTANTBRUT, MONTANTRETENUE, CODE) "
               "VALUES ('7654321BM000', '2025', %1, %5, %6, %7, 1)")
        .arg(number)
        .arg(kind, id, name)
        .arg(type)
        .arg(gross)
        .arg(withheld);
}

QString declaration(int number, int month, int act)
{
    // Positional insert into every column: number, company, year, month and act (0 initial, 1
    // corrective, per the constructor's comments).
    return QStringLiteral("INSERT INTO DECLARATIONMOIS VALUES (%1, '7654321BM000', 2025, %2, %3)")
        .arg(number)
        .arg(month)
        .arg(act);
}

// A certificate line with one operation.
QString line(int declaration, int line, int type, int kind, const QString& id,
             const QString& name, const QString& reference, double gross, double withheld)
{
    // Line totals are stored as 0; the single operation, numbered LG 1 with invoice year 2025,
    // carries the amounts.
    return QStringLiteral(
               "INSERT INTO LIGNEDECLARATON (NUMERO, NUMLIGNE, TYPEDECLARATION, "
               "TYPEIDBENEFICIAIRE, IDENTIFIANT, NOMRAISON, REFERENCECERTIFICAT, "
               "TOTALMONTANTTTC, TOTALMONTANTRS) VALUES (%1, %2, %3, %4, '%5', '%6', '%7', 0, 0);\n"
               "INSERT INTO DETAILLIGNE (NUMERO, NUMLIGNE, LG, ANNEEFACTURE, MONTANTTTC, "
               "MONTANTRS) VALUES (%1, %2, 1, 2025, %8, %9)")
        .arg(declaration)
        .arg(line)
        .arg(type)
        .arg(kind)
        .arg(id, name, reference)
        .arg(gross)
        .arg(withheld);
}

QString annex(const QString& table, int order, const QString& kind, const QString& id,
              const QString& name, const QString& grossColumn, double gross,
              const QString& withheldColumn, double withheld)
{
    // Table and column names vary by annex, so they are pasted in first as %1 to %3; order, kind,
    // identifier, name and amounts fill %4 to %9.
    return QStringLiteral("INSERT INTO %1 (IDENTIFIANT, EXERCICE, NUMEROORDRE, TYPEIDENTIFIANT, "
                          "IDENTIFIANTBENEFICIAIRE, RAISONSOCIALE, %2, %3) VALUES "
                          "('7654321BM000', '2025', %4, '%5', '%6', '%7', %8, %9)")
        .arg(table, grossColumn, withheldColumn)
        .arg(order)
        .arg(kind, id, name)
        .arg(gross)
        .arg(withheld);
}

} // namespace

ReconciliationFixture::ReconciliationFixture()
{
    // The company's code is split across IDENTIFIANT, CLE, CATEGORIE and ETABSECONDAIRE; joined,
    // they give the code used in every other row.
    exec("INSERT INTO SOCIETE (IDENTIFIANT, CLE, CATEGORIE, ETABSECONDAIRE, RAISON_SOCIALE, "
         "EXERCICE, TVA) VALUES ('7654321', 'B', 'M', '000', 'STE DU RAPPROCHEMENT', 2025, 'A')");
    const QStringList statements = {
        // Journal: types 8, 12 (Annex II), 14 (III), 29 (V), 6 (IV), and 1 (Annex I: left out).
        journal(1, "1", "123456/a/m/000", "CABINET ALPHA", 8, 1000, 150),
        journal(3, "1", "7777777Z", "TRAVAUX ZITOUNA", 29, 3000, 45),
        journal(4, "3", "AB123456", "JOHN SMITH", 6, 800, 120),
        journal(5, "1", "5555555K", "KAPPA SARL", 12, 2000, 300),
        journal(6, "1", "6666666L", "LAMBDA SA", 12, 1000, 15),
        journal(7, "2", "09999999", "SALARIE", 1, 4000, 400),
        // Monthly: January (1, initial), February (2, initial), January corrective act (3).
        declaration(1, 1, 0),
        declaration(2, 2, 0),
        declaration(3, 1, 1),
        line(1, 1, 1, 1, "0123456AM000", "CABINET ALPHA", "A-1", 1000, 150),
        line(1, 2, 1, 2, "1234567", "BEN ALI SAMI", "B-1", 500, 5),
        line(1, 3, 1, 3, "AB-123 456", "JOHN SMITH", "P-1", 800, 120),
        line(1, 4, 1, 1, "5555555K", "KAPPA SARL", "C-9", 2000, 200),
        line(1, 5, 1, 1, "6666666L", "LAMBDA SA", "M-1", 1000, 10),
        line(1, 6, 1, 1, "7777777Z", "TRAVAUX ZITOUNA", "Z-1", 3000, 30),
        // The passport's certificate declared again twice, both cancelled by declaration 3:
        // one marked on the line, one by the cancellation row alone.
        line(2, 1, 1, 3, "AB123456", "JOHN SMITH", "P-2", 800, 120),
        line(2, 2, 1, 3, "ab123456", "JOHN SMITH", "P-3", 800, 120),
        "UPDATE LIGNEDECLARATON SET NUMDECLARATIONSUPPRESSION = 3 WHERE NUMERO = 2 "
        "AND NUMLIGNE = 1",
        "INSERT INTO CERTIFICATSUPPRIME VALUES (3, 1, 'P-2', 2)",
        "INSERT INTO CERTIFICATSUPPRIME VALUES (3, 2, 'P-3', 2)",
        line(2, 3, 0, 1, "6666666L", "LAMBDA SA", "M-1", 1000, 15),
        line(3, 1, 1, 1, "5555555K", "KAPPA SARL", " c-9", 2000, 300),
        // Annexes.
        annex("ANNEXEII", 1, "1", "123456 A", "CABINET ALPHA", "HONORAIRESERVIS", 1000,
              "RETENUESOPERES", 150),
        annex("ANNEXEII", 2, "1", "5555555K", "KAPPA SARL", "MONTANTBRUT", 2000,
              "RETENUESOPERES", 300),
        annex("ANNEXEII", 3, "1", "6666666L", "LAMBDA SA", "MONTANTBRUT", 1000, "RETENUESOPERES",
              15),
        annex("ANNEXEIII", 1, "2", "08888888", "BANQUE OMEGA", "INTERETCAPITAUX", 2000,
              "MONTANTRETENUES", 400),
        annex("ANNEXEIV", 1, "4", "AB123456", "JOHN SMITH", "MONTANTBRUTS", 800, "RETENUS", 120),
        annex("ANNEXEV", 1, "1", "7777777Z", "TRAVAUX ZITOUNA", "MONTANT15", 3000,
              "RETENUESMARCHES", 45),
    };
    // Splits so each statement reaches exec alone; strings without the separator pass through as
    // one.
    for (const QString& s : statements)
        for (const QString& one : s.split(";\n"))
            exec(one);
}

void ReconciliationFixture::exec(const QString& sql)
{
    auto done = t.db().execute(sql);
    // A failing statement fails the test with its message and SQL. The fatal assertion leaves only
    // exec, and the constructor goes on.
    ASSERT_TRUE(done.ok()) << done.error().message.toStdString() << "\n" << sql.toStdString();
    // Commits after each statement while keeping the transaction usable, so later readers,
    // including the command line once the database is closed, see every row.
    ASSERT_TRUE(t.db().commitRetaining().ok());
}

void ReconciliationFixture::settleDifferences()
{
    // Removes BEN ALI SAMI's monthly certificate: its operation first, then the line.
    exec("DELETE FROM DETAILLIGNE WHERE NUMERO = 1 AND NUMLIGNE = 2");
    exec("DELETE FROM LIGNEDECLARATON WHERE NUMERO = 1 AND NUMLIGNE = 2");
    exec("DELETE FROM RTENUEALASOURCE WHERE NUMERO = 2");
    exec("DELETE FROM RTENUEALASOURCERECAP WHERE NUMERO = 2");
    // BANQUE OMEGA appears only in Annex III, so emptying that table removes the beneficiary.
    exec("DELETE FROM ANNEXEIII");
    // Raises TRAVAUX ZITOUNA's monthly withheld from 30 to the 45 of the journal and Annex V.
    exec("UPDATE DETAILLIGNE SET MONTANTRS = 45 WHERE NUMERO = 1 AND NUMLIGNE = 6");
}

} // namespace vk::test
