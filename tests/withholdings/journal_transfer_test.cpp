/*
 * Tests moving journal data in and out through files. AnswerFiles makes every file chooser return
 * one temporary path. The salary export is read back with the spreadsheet reader to check its
 * titles and the computed net. Certificate lines are imported from a semicolon CSV written by
 * writeText: two bad files are refused as a whole, and a good one adds its line under its
 * certificate.
 */
#include "detail_grid.h"
#include "journal_shell.h"
#include "register_transfer.h"
#include "spreadsheet.h"
#include "supplier_journal_window.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vk;
using test::JournalShell;

namespace {

// Every file chooser answers `path`.
struct AnswerFiles {
    explicit AnswerFiles(const QString& path)
    {
        // The path is returned whatever the mode, title or filter; the destructor restores the
        // empty hook.
        ui::setFileChooserHook(
            [path](ui::FileMode, const QString&, const QString&, const QString&) { return path; });
    }
    ~AnswerFiles() { ui::setFileChooserHook({}); }
};

void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    // Truncate replaces the previous file, so each import reads only the text of its own case.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

} // namespace

TEST(JournalTransfer, SalaryExportWritesTheImportLayoutAndTheNet)
{
    test::MessageRecorder messages;
    JournalShell s;
    QTemporaryDir dir;
    const QString path = dir.filePath("retenues.xlsx");
    AnswerFiles files(path);
    auto* salaries = s.open("TFrmretenuespersonnel");
    salaries->setSearchText("000102");  // the export lists the whole exercise all the same
    JournalShell::click(salaries, "Export Excel");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.last().toStdString();

    auto book = imports::readSpreadsheet(path);
    ASSERT_TRUE(book.ok()) << book.error().message.toStdString();
    const imports::Sheet& sheet = book->sheets.front();
    // One title row and the four salary rows of the exercise.
    ASSERT_EQ(sheet.rowCount(), 5);
    EXPECT_EQ(sheet.cell(0, 2).toString(), "MATRICULE");
    EXPECT_EQ(sheet.cell(0, 11).toString(), "NETSERVI");
    EXPECT_EQ(sheet.cell(1, 0).toString(), "1234567AM000");
    // 2000 + 100 - 320.9 - 0 - 21 for the first employee's first month.
    EXPECT_DOUBLE_EQ(sheet.cell(1, 11).toDouble(), 1758.1);
}

TEST(JournalTransfer, CertificateLinesImportUnderTheirCertificateAllOrNothing)
{
    JournalShell s;
    QTemporaryDir dir;
    const QString path = dir.filePath("lignes.csv");
    AnswerFiles files(path);
    auto* list = s.open("TFrmsaisie");
    auto* rules = dynamic_cast<withholdings::ui::SupplierJournalRules*>(&list->rules());
    ASSERT_NE(rules, nullptr);
    auto& db = s.context.db();
    // Seventeen titles; the data rows use the same order, with decimal commas.
    const QString titles = "Societe;Exercice;Numero;Type;Annexe;Libelle;TypeMt;Factures;HT;TVA%;"
                           "TVA;TTC;RS%;RS;Net;CodeRS;Annee\n";
    // Company and exercise are left empty, so the line goes under certificate 2 of the active
    // company and exercise, with type 32 and a withholding of 1,5.
    const QString good = ";;2;32;5;LIGNE IMPORTEE;1;FA 9;100;0;0;100;1,5;1,5;98,5;;2025\n";

    struct Refused {
        QString rows;
        QStringList said;
    };
    const Refused refused[] = {
        {good + ";;9;32;5;X;1;;1;0;0;1;1;0;1;;2025\n", {"ligne 3", "N°9", "n'existe pas"}},
        {"7654321BM000;2025;2;32;5;X;1;;1;0;0;1;1;0;1;;2025\n" + good, {"ligne 2", "colonne A"}},
    };
    for (const Refused& r : refused) {
        writeText(path, titles + r.rows);
        test::MessageRecorder messages;
        JournalShell::click(list, "Import Détail");
        for (const QString& part : r.said)
            EXPECT_TRUE(messages.last().contains(part)) << messages.last().toStdString();
        // Two lines before and after each refusal: nothing of either file was written.
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RTENUEALASOURCE")->toInt(), 2);
    }

    writeText(path, titles + good);
    test::MessageRecorder messages;
    JournalShell::click(list, "Import Détail");
    EXPECT_TRUE(messages.last().contains("1 ligne")) << messages.last().toStdString();
    // The line takes its certificate's third party, date and currency.
    auto line = s.t.attachAgain().query(
        "SELECT CODE, DATERETENUE, CODEDEVISE, MONTANTRETENUE, CODESOCIETE FROM RTENUEALASOURCE "
        "WHERE NUMERO = 2 AND TYPERETENUE = 32");
    ASSERT_TRUE(line.ok());
    ASSERT_EQ(line->rows.size(), 1u);
    EXPECT_EQ(line->rows[0][0].toInt(), 3);
    EXPECT_EQ(line->rows[0][1].toDate(), QDate(2025, 3, 5));
    EXPECT_EQ(line->rows[0][2].toString(), "TND");
    EXPECT_DOUBLE_EQ(line->rows[0][3].toDouble(), 1.5);
    EXPECT_EQ(line->rows[0][4].toString(), "1234567AM000");
    // The lines-by-type view of the list is refreshed after the import.
    EXPECT_EQ(rules->linesByType()->model()->rowCount(), 3);
}
