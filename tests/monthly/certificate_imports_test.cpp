/*
 * Checks three ways certificate lines are added to monthly declaration 7: from the demo journal's
 * certificates marked for selection, from spreadsheet rows grouped by certificate reference, and
 * from cancellations of the company's earlier declared certificates, which end up in the generated
 * file. Each import is expected to be all or nothing, so the failing cases verify that the counts
 * of lines, operations and marks are unchanged. The helpers add a third journal certificate, build
 * sheet rows with consistent amounts and count rows through a scalar query.
 */
#include "monthly_fixture.h"
#include "certificate_imports.h"
#include "sheet_import.h"
#include "tej_declaration.h"

#include <QTemporaryDir>

using namespace vk;
using namespace vk::test;
using monthly::SheetRow;

namespace {

int count(const db::Database& db, const QString& sql)
{
    // Returns -1 when the query fails, so an error never reads as an expected count of zero.
    return db.scalar(sql).valueOr(QVariant(-1)).toInt();
}

// The demo journal holds certificate 1 (taken by declaration 1) and certificate 2 (not
// selected, one withholding line). Certificate 3 gets two withholding lines.
void addJournalCertificate3(const db::Database& db, const QVariant& secondInvoiceYear)
{
    // Header of certificate 3, marked Oui so that the marked import takes it; CODE 2 is the third
    // party expected later as CODETIERS.
    insertRow(db, "RTENUEALASOURCERECAP",
              {{"CODESOCIETE", "1234567AM000"}, {"EXERCICE", "2025"}, {"NUMERO", 3},
               {"TYPEIDENTIFIANT", "1"}, {"IDENTIFIANT", "0789012C"},
               {"NOMBENEFICIARE", "SOTUPRINT SARL"}, {"PHYSIQUEMORALE", "2"}, {"CODE", 2},
               {"DATERETENUE", QDate(2025, 3, 20)}, {"RESIDENT", 1},
               {"EMAIL", "compta@sotuprint.tn"}, {"REFERENCECERTIFICAT", "CERT-2025-003"},
               {"DEVISE", "TND"}, {"SELECTIONOUINON", "Oui"}});
    // Two lines with the same amounts: 1000 before tax, 1190 with 19% VAT, 1.5% of 1190 withheld =
    // 17.85, net 1172.15. Only the type-33 line takes the caller's invoice year, so a test can
    // leave one line without a year.
    for (int type : {32, 33})
        insertRow(db, "RTENUEALASOURCE",
                  {{"CODESOCIETE", "1234567AM000"}, {"EXERCICE", "2025"}, {"NUMERO", 3},
                   {"TYPERETENUE", type}, {"CODE", 2}, {"MONTANTHT", 1000.0},
                   {"TAUXTVA", 19.0}, {"MONTANTTVA", 190.0}, {"MONTANTBRUT", 1190.0},
                   {"TAUX", 1.5}, {"MONTANTRETENUE", 17.85}, {"MONTANTNETSERVI", 1172.15},
                   {"TYPECNCP", 0}, {"PRISENECHARGE", 0}, {"TYPERS", "RS7_000001"},
                   {"CODEDEVISE", "TND"},
                   {"ANNEEFACTURE", type == 32 ? QVariant(2025) : secondInvoiceYear}});
}

// Builds one sheet row, numbered as in the sheet, with cells from column A. Amounts are derived
// from the before-tax value; for 1000: VAT 190, total 1190, withholding 17.85, net 1172.15. Cell 4
// is the invoice year (column E) and cell 8 is the before-tax amount (column I).
SheetRow sheetRow(int number, const QString& reference, int thirdParty, double ht)
{
    // A  B  C  D  E  F  G  H  I  J  K  L  M  N  O ... V
    return {number,
            {1, "15/03/2025", reference, thirdParty, 2025, 0, 0, "RS7_000001", ht, 19.0,
             ht * 0.19, ht * 1.19, 1.5, ht * 1.19 * 0.015, ht * 1.19 * 0.985}};
}

} // namespace

TEST(CertificateImports, MarkedJournalCertificatesBecomeLinesOnceAndAreMarkedDeclared)
{
    TestDatabase t(true);
    addJournalCertificate3(t.db(), 2025);
    addDeclaration(t.db(), 7, 2025, 3, 0);

    auto listed = monthly::undeclaredDailyCertificates(t.db(), 7);
    VK_ASSERT_OK(listed);
    // The list already excludes certificate 1, taken by declaration 1, but still shows the
    // unmarked certificate 2.
    ASSERT_EQ(listed->rows.size(), 2u);  // 2 and 3; 1 is already declared
    auto imported = monthly::importMarkedDailyCertificates(t.db(), 7);
    VK_ASSERT_OK(imported);
    // Only certificate 3 is imported, as one line that carries both of its withholding lines.
    EXPECT_EQ(imported->lines, 1);  // certificate 2 is not marked "Oui"
    EXPECT_EQ(imported->operations, 2);

    auto line = t.db().query("SELECT NUMLIGNE, TYPEDECLARATION, TYPEIDBENEFICIAIRE, CATEGORIE, "
                             "NOMRAISON, DATEPAYEMENT, CODETIERS, NUMCERTIFQUOTIDIEN, "
                             "TOTALMONTANTTTC, TOTALMONTANTRS FROM LIGNEDECLARATON "
                             "WHERE NUMERO = 7");
    VK_ASSERT_OK(line);
    ASSERT_EQ(line->rows.size(), 1u);
    const db::Row& r = line->rows[0];
    EXPECT_EQ(r[0].toInt(), 1);
    EXPECT_EQ(r[1].toInt(), 1);
    EXPECT_EQ(r[2].toInt(), 1);
    EXPECT_EQ(r[3].toString(), "PM");
    EXPECT_EQ(r[4].toString(), "SOTUPRINT SARL");
    EXPECT_EQ(r[5].toDate(), QDate(2025, 3, 20));
    EXPECT_EQ(r[6].toInt(), 2);
    EXPECT_EQ(r[7].toInt(), 3);
    // The totals add the two lines: 2 × 1190 = 2380 and 2 × 17.85 = 35.7.
    EXPECT_NEAR(r[8].toDouble(), 2380, 1e-9);
    EXPECT_NEAR(r[9].toDouble(), 35.7, 1e-9);
    // The certificate now points at declaration 7, which keeps it out of later imports.
    EXPECT_EQ(count(t.db(), "SELECT NUMDECLARATION FROM RTENUEALASOURCERECAP WHERE NUMERO = 3"),
              7);

    // Marked later, certificate 2 comes in alone: 3 is not taken a second time.
    auto mark = monthly::toggleDailySelection(t.db(), "1234567AM000", "2025", 2);
    VK_ASSERT_OK(mark);
    EXPECT_EQ(*mark, "Oui");
    auto again = monthly::importMarkedDailyCertificates(t.db(), 7);
    VK_ASSERT_OK(again);
    EXPECT_EQ(again->lines, 1);
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM LIGNEDECLARATON WHERE NUMERO = 7"), 2);
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM DETAILLIGNE WHERE NUMERO = 7 AND NUMLIGNE = 2 "
                            "AND TYPERS = 'RS1_000002' AND MONTANTTTC = 1200"),
              1);
}

TEST(CertificateImports, JournalImportFailingMidwayKeepsNothing)
{
    TestDatabase t(true);
    // Marks certificate 2 as well, so the all-or-nothing check covers a second certificate beside
    // the failing one.
    VK_ASSERT_OK(t.db().execute("UPDATE RTENUEALASOURCERECAP SET SELECTIONOUINON = 'Oui' "
                                "WHERE NUMERO = 2"));
    addJournalCertificate3(t.db(), QVariant());  // its second line has no invoice year
    addDeclaration(t.db(), 7, 2025, 3, 0);

    auto imported = monthly::importMarkedDailyCertificates(t.db(), 7);
    ASSERT_FALSE(imported.ok());
    EXPECT_TRUE(imported.error().message.contains("Certificat quotidien n° 3"))
        << imported.error().message.toStdString();
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM LIGNEDECLARATON WHERE NUMERO = 7"), 0);
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM DETAILLIGNE WHERE NUMERO = 7"), 0);
    // Neither certificate is left marked as declared.
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM RTENUEALASOURCERECAP "
                            "WHERE NUMERO IN (2, 3) AND NUMDECLARATION IS NOT NULL"),
              0);
}

TEST(CertificateImports, SheetRowsOfOneReferenceMakeOneLineWhateverTheirOrder)
{
    TestDatabase t(true);
    addDeclaration(t.db(), 7, 2025, 3, 0);
    // Row 1 is a heading and row 6 is blank; both are skipped. R1 rows come after and between R2
    // rows, yet each reference still yields one line.
    monthly::SheetRowList sheet({
        {1, {"Type", "Date", "Référence"}},  // heading
        sheetRow(2, "R2", 4, 100),
        sheetRow(3, "R1", 1, 1000),
        sheetRow(4, "R2", 4, 200),
        sheetRow(5, "R1", 1, 2000),
        {6, {}},  // blank row
        sheetRow(7, "R1", 1, 3000),
    });
    auto imported = monthly::importCertificateSheet(t.db(), 7, sheet);
    VK_ASSERT_OK(imported);
    // Two references make two lines out of five data rows.
    EXPECT_EQ(imported->lines, 2);
    EXPECT_EQ(imported->operations, 5);

    auto lines = t.db().query("SELECT REFERENCECERTIFICAT, NOMRAISON, TYPEIDBENEFICIAIRE, "
                              "CODEPAYS, DEVISE, TOTALMONTANTHT, "
                              "(SELECT COUNT(*) FROM DETAILLIGNE d WHERE d.NUMERO = l.NUMERO "
                              "AND d.NUMLIGNE = l.NUMLIGNE) FROM LIGNEDECLARATON l "
                              "WHERE NUMERO = 7 ORDER BY NUMLIGNE");
    VK_ASSERT_OK(lines);
    ASSERT_EQ(lines->rows.size(), 2u);
    EXPECT_EQ(lines->rows[0][0].toString(), "R1");
    EXPECT_EQ(lines->rows[0][1].toString(), "CABINET HAMDI CONSEIL");
    // 1000 + 2000 + 3000 = 6000 before tax, spread over three operations.
    EXPECT_NEAR(lines->rows[0][5].toDouble(), 6000, 1e-9);
    EXPECT_EQ(lines->rows[0][6].toInt(), 3);
    EXPECT_EQ(lines->rows[1][0].toString(), "R2");
    // Beneficiary details such as the identifier type and the country come from third party 4, not
    // from the sheet.
    EXPECT_EQ(lines->rows[1][2].toInt(), 5);
    EXPECT_EQ(lines->rows[1][3].toString(), "FR");
    EXPECT_EQ(lines->rows[1][6].toInt(), 2);
    // The operations keep the beneficiary's currency: the sheet has no column for it.
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM DETAILLIGNE WHERE NUMERO = 7 AND NUMLIGNE = 2 "
                            "AND CODEDEVISE = 'EUR'"),
              2);
    // Holds the rows of this import only.
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM CERTIFICATEXCEL"), 5);

    // The same sheet twice adds its certificates twice.
    monthly::SheetRowList same({sheetRow(2, "R1", 1, 10)});
    VK_ASSERT_OK(monthly::importCertificateSheet(t.db(), 7, same));
    EXPECT_EQ(count(t.db(), "SELECT MAX(NUMLIGNE) FROM LIGNEDECLARATON WHERE NUMERO = 7"), 3);
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM CERTIFICATEXCEL"), 1);
}

TEST(CertificateImports, SheetProblemStopsTheImportNamingTheRowAndKeepsNothing)
{
    struct Case {
        int badRow;
        SheetRow row;
        const char* expected;
    };
    // Variants of a valid row 4, each wrong in one cell: the year emptied, the amount given as
    // text, an unknown third party, an empty reference.
    SheetRow noYear = sheetRow(4, "R9", 1, 50);
    noYear.cells[4] = QVariant();
    SheetRow badAmount = sheetRow(4, "R9", 1, 50);
    badAmount.cells[8] = "douze";
    SheetRow noReference = sheetRow(4, "", 1, 50);
    const Case cases[] = {
        {4, noYear, "Ligne 4 de la feuille : l'année de facture (colonne E) est vide"},
        {4, badAmount, "Ligne 4 de la feuille : la valeur « douze » de la colonne I (MONTANTHT)"},
        {4, sheetRow(4, "R9", 99, 50), "Ligne 4 de la feuille : aucun tiers n'a le code 99"},
        {4, noReference, "Ligne 4 de la feuille : la référence du certificat (colonne C)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A fresh database per case, with one earlier sheet import whose line, operation and
        // CERTIFICATEXCEL row must all survive the failing import.
        TestDatabase t(true);
        addDeclaration(t.db(), 7, 2025, 3, 0);
        monthly::SheetRowList earlier({sheetRow(2, "OLD", 1, 10)});
        VK_ASSERT_OK(monthly::importCertificateSheet(t.db(), 7, earlier));

        // The bad row sits after two valid rows of R1 and before a row of R2, so the failure
        // happens part-way through the sheet.
        monthly::SheetRowList sheet({sheetRow(2, "R1", 1, 1000), sheetRow(3, "R1", 1, 10),
                                     c.row, sheetRow(5, "R2", 2, 10)});
        auto imported = monthly::importCertificateSheet(t.db(), 7, sheet);
        ASSERT_FALSE(imported.ok());
        EXPECT_TRUE(imported.error().message.contains(QString::fromUtf8(c.expected)))
            << imported.error().message.toStdString();
        EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM LIGNEDECLARATON WHERE NUMERO = 7"), 1);
        EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM DETAILLIGNE WHERE NUMERO = 7"), 1);
        EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM CERTIFICATEXCEL "
                                "WHERE REFERENCECERTIFICAT = 'OLD'"),
                  1);
    }
}

TEST(CertificateImports, CancellationsOfTheCompanysEarlierCertificatesGoIntoTheFile)
{
    TestDatabase t(true);
    // Declaration 1 (demo) declared CERT-2025-001; declaration 2 is another company's.
    addDeclaration(t.db(), 2, 2025, 2, 0, "7654321BM000");
    addLine(t.db(), 2, 1, {{"REFERENCECERTIFICAT", "AUTRE"}});
    addDeclaration(t.db(), 3, 2025, 4, 1);

    // Only the company's certificate from an earlier declaration is offered: not the other
    // company's line, and nothing from declaration 3 itself.
    auto candidates = monthly::cancellableLines(t.db(), 3);
    VK_ASSERT_OK(candidates);
    ASSERT_EQ(candidates->rows.size(), 1u);
    EXPECT_EQ(candidates->value(0, "REFERENCECERTIFICAT").toString(), "CERT-2025-001");
    // Rejected because the line belongs to another company's declaration.
    EXPECT_FALSE(monthly::addCancellation(t.db(), 3, 2, 1).ok());  // another company's
    // Rejected because a declaration cannot cancel one of its own lines.
    EXPECT_FALSE(monthly::addCancellation(t.db(), 1, 1, 1).ok());  // not an earlier one

    VK_ASSERT_OK(monthly::addCancellation(t.db(), 3, 1, 1));
    // A second cancellation of the same line is refused.
    EXPECT_FALSE(monthly::addCancellation(t.db(), 3, 1, 1).ok());  // already cancelled
    auto left = monthly::cancellableLines(t.db(), 3);
    VK_ASSERT_OK(left);
    EXPECT_TRUE(left->rows.empty());

    QTemporaryDir out;
    auto path = monthly::writeTejFile(t.db(), 3, out.path());
    VK_ASSERT_OK(path);
    // The file must validate against the schema, with no error text.
    EXPECT_EQ(schemaErrors(*path), "");
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file's lines end in CRLF, which the byte search has to match.
    EXPECT_TRUE(f.readAll().contains("<AnnulerCertificats>\r\n<Certificat>\r\n"
                                     "<Ref_certif_chez_declarant>CERT-2025-001<"));

    // Removing the cancellation makes the line cancellable again.
    VK_ASSERT_OK(monthly::removeCancellation(t.db(), 3, 1, 1));
    auto back = monthly::cancellableLines(t.db(), 3);
    VK_ASSERT_OK(back);
    EXPECT_EQ(back->rows.size(), 1u);
}
