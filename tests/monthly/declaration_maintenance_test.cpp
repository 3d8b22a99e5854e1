/*
 * Checks deletion of monthly declarations and of their certificate lines, and the CSV reader that
 * feeds the sheet import. Deleting must cascade by declaration number through lines, operations
 * and cancellation records. It must also clear marks left on other declarations and release the
 * journal certificates the deleted lines had taken. The CSV test writes files with a heading and
 * expects errors to name both the file and the row as numbered in the file.
 */
#include "declaration_maintenance.h"
#include "monthly_fixture.h"
#include "sheet_file.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vk;
using namespace vk::test;

namespace {

int count(const db::Database& db, const QString& sql)
{
    // Returns -1 on failure, so an error cannot pass as a count of zero.
    return db.scalar(sql).valueOr(QVariant(-1)).toInt();
}

} // namespace

// Declaration 1 of the demo took journal certificate 1; declaration 2 cancels its line 1.
TEST(DeclarationMaintenance, DeletingADeclarationTakesEverythingHangingOnItsNumber)
{
    TestDatabase t(true);
    addDeclaration(t.db(), 2, 2025, 3, 0);
    addLine(t.db(), 2, 1);
    addOperation(t.db(), 2, 1, 1);
    insertRow(t.db(), "CERTIFICATSUPPRIME",
              {{"NUMERODECLARATIONSUPPRESSION", 2}, {"NUMLIGNE", 1},
               {"REFERENCECERTIFICAT", "CERT-2025-001"}, {"NUMERODECLARATION", 1}});
    VK_ASSERT_OK(t.db().execute("UPDATE LIGNEDECLARATON SET NUMDECLARATIONSUPPRESSION = 2 "
                                "WHERE NUMERO = 1"));

    VK_ASSERT_OK(monthly::removeDeclaration(t.db(), 2));
    // Nothing of declaration 2 remains, including its cancellation record and the mark it left on
    // declaration 1's line.
    for (const char* left : {"SELECT COUNT(*) FROM DECLARATIONMOIS WHERE NUMERO = 2",
                             "SELECT COUNT(*) FROM LIGNEDECLARATON WHERE NUMERO = 2",
                             "SELECT COUNT(*) FROM DETAILLIGNE WHERE NUMERO = 2",
                             "SELECT COUNT(*) FROM CERTIFICATSUPPRIME",
                             "SELECT COUNT(*) FROM LIGNEDECLARATON "
                             "WHERE NUMDECLARATIONSUPPRESSION IS NOT NULL"})
        EXPECT_EQ(count(t.db(), left), 0) << left;

    VK_ASSERT_OK(monthly::removeDeclaration(t.db(), 1));
    // With both declarations deleted, no operation remains in the database.
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM DETAILLIGNE"), 0);
    // The journal certificate it had taken can be declared again, unmarked.
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM RTENUEALASOURCERECAP WHERE NUMERO = 1 "
                            "AND NUMDECLARATION IS NULL AND SELECTIONOUINON = 'Non'"),
              1);
}

TEST(DeclarationMaintenance, DeletingALineTakesItsOperationsAndFreesItsJournalCertificate)
{
    TestDatabase t(true);
    addLine(t.db(), 1, 2, {{"NUMCERTIFQUOTIDIEN", QVariant()}});
    addOperation(t.db(), 1, 2, 1);

    VK_ASSERT_OK(monthly::removeCertificateLine(t.db(), 1, 1));
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM DETAILLIGNE WHERE NUMLIGNE = 1"), 0);
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM RTENUEALASOURCERECAP WHERE NUMERO = 1 "
                            "AND NUMDECLARATION IS NULL"),
              1);
    // The other line keeps its operation; a line entered without journal certificate frees none.
    VK_ASSERT_OK(monthly::removeCertificateLine(t.db(), 1, 2));
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM LIGNEDECLARATON WHERE NUMERO = 1"), 0);
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM DETAILLIGNE"), 0);
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM RTENUEALASOURCERECAP "
                            "WHERE NUMDECLARATION IS NULL"),
              2);
}

// The spreadsheet reader feeds the import with the rows numbered as the user sees them.
TEST(CertificateSheetFile, ReadsTheFirstSheetAndNamesTheFileRowOfAProblem)
{
    TestDatabase t(true);
    addDeclaration(t.db(), 7, 2025, 3, 0);
    QTemporaryDir dir;
    // Writes the rows separated by CRLF and returns the file's path.
    auto write = [&](const QString& name, const QStringList& rows) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rows.join("\r\n").toUtf8());
        return f.fileName();
    };
    const QString heading = "Type;Date;Référence;Tiers;Année;CNPC;Charge;Code;HT;TVA%;TVA;TTC;RS%";
    // Semicolon-separated with decimal commas; the blank third line is skipped. The rows stop
    // after 13 columns, at the withholding rate.
    const QString good = write("certificats.csv",
                               {heading,
                                "1;15/03/2025;R2;4;2025;0;0;RS7_000001;100;19;19;119;1,5",
                                ";;;;;;;;;;;;",
                                "1;15/03/2025;R1;1;2025;0;0;RS7_000001;1000;19;190;1190;1,5",
                                "1;16/03/2025;R2;4;2025;0;0;RS7_000001;200;19;38;238;1,5"});
    auto imported = monthly::importCertificateFile(t.db(), 7, good);
    VK_ASSERT_OK(imported);
    EXPECT_EQ(imported->lines, 2);
    EXPECT_EQ(imported->operations, 3);
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM DETAILLIGNE WHERE NUMERO = 7 AND NUMLIGNE = 2"),
              2);
    // R2's two rows make one line: 100 + 200 = 300 before tax.
    EXPECT_EQ(count(t.db(), "SELECT CAST(TOTALMONTANTHT AS INTEGER) FROM LIGNEDECLARATON "
                            "WHERE NUMERO = 7 AND REFERENCECERTIFICAT = 'R2'"),
              300);

    const QString bad = write("erreur.csv",
                              {heading, "1;15/03/2025;R3;1;2025;0;0;RS7_000001;10;0;0;10;1",
                               "1;15/03/2025;R3;1;;0;0;RS7_000001;10;0;0;10;1"});
    auto refused = monthly::importCertificateFile(t.db(), 7, bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains("erreur.csv"))
        << refused.error().message.toStdString();
    EXPECT_TRUE(refused.error().message.contains("Ligne 3 de la feuille : l'année de facture"))
        << refused.error().message.toStdString();
    // Still the two lines of the first file: the refused file's valid first row is not kept.
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM LIGNEDECLARATON WHERE NUMERO = 7"), 2);
}
