#include "certificate_forms.h"
#include "commands.h"
#include "detail_grid.h"
#include "journal_shell.h"
#include "journal_commands.h"
#include "supplier_journal_window.h"

#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <QTabWidget>

using namespace vk;
using test::JournalShell;
using withholdings::ui::CertificateForm;

namespace {

CertificateForm* certificateForm(ui::RegisterWindow* list)
{
    // Null when no editor is open or the open editor is not a certificate form.
    return qobject_cast<CertificateForm*>(list->editor());
}

} // namespace

TEST(SupplierJournal, ACertificateWithTwoLinesEnteredThroughTheForms)
{
    test::MessageRecorder messages;
    JournalShell s;
    auto* list = s.open("TFrmsaisie");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 2);
    JournalShell::click(list, "Ajouter");
    CertificateForm* header = certificateForm(list);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->objectName(), "TFrmsaisiemaj");
    // The demo company has certificates 1 and 2, so a new one gets 3.
    EXPECT_EQ(header->value("NUMERO").toInt(), 3);
    EXPECT_EQ(header->value("DATERETENUE").toDate(), QDate::currentDate());

    // The code of a third party fills the beneficiary; an unknown one changes nothing.
    JournalShell::type(header, "CODE", "2");
    EXPECT_EQ(header->value("NOMBENEFICIARE").toString(), "SOTUPRINT SARL");
    EXPECT_EQ(header->value("IDENTIFIANT").toString(), "0789012C");
    EXPECT_EQ(header->value("PHYSIQUEMORALE").toString(), "2");
    JournalShell::type(header, "NOMBENEFICIARE", "SOTUPRINT");
    JournalShell::type(header, "CODE", "2");  // passing through again keeps the correction
    EXPECT_EQ(header->value("NOMBENEFICIARE").toString(), "SOTUPRINT");
    JournalShell::type(header, "CODE", "99");
    EXPECT_EQ(header->value("NOMBENEFICIARE").toString(), "SOTUPRINT");
    JournalShell::type(header, "CODE", "2");

    // Expected texts as shown on screen: space as thousands separator and three decimals.
    struct Line {
        const char* annex;
        const char* type;
        const char* ht;
        const char* vatRate;
        const char* rate;
        const char* vat, *gross, *withheld, *net;
    };
    const Line lines[] = {
        {"5", "32", "1000", "19", "1,5", "190.000", "1 190.000", "17.850", "1 172.150"},
        {"2", "8", "500", "0", "3", "0.000", "500.000", "15.000", "485.000"},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.type);
        JournalShell::click(header, "Ajouter Ligne Détail");
        ui::EditWindow* line = header->lineForm();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->objectName(), "TFRMSAISIEMAJDETAIL");
        EXPECT_EQ(line->value("NUMERO").toInt(), 3);  // the header was saved first
        // The annex is picked by its item value.
        JournalShell::choose(line, "CATEGORIERETENUE", l.annex);
        JournalShell::type(line, "TYPERETENUE", l.type);
        EXPECT_FALSE(line->value("LIBELLERETENUE").toString().isEmpty());
        JournalShell::type(line, "MONTANTHT", l.ht);
        JournalShell::type(line, "TAUXTVA", l.vatRate);
        JournalShell::type(line, "TAUX", l.rate);
        EXPECT_EQ(JournalShell::shown(line, "MONTANTTVA"), l.vat);
        EXPECT_EQ(JournalShell::shown(line, "MONTANTBRUT"), l.gross);
        EXPECT_EQ(JournalShell::shown(line, "MONTANTRETENUE"), l.withheld);
        EXPECT_EQ(JournalShell::shown(line, "MONTANTNETSERVI"), l.net);
        JournalShell::click(line, "Valider");
        // A validated line closes its form.
        EXPECT_EQ(header->lineForm(), nullptr);
    }
    EXPECT_EQ(header->lines().rowCount(), 2);
    // Sums of both lines: gross 1190 + 500, withheld 17.850 + 15, net 1172.150 + 485.
    EXPECT_EQ(header->lineTotals()->text(),
              QStringLiteral("Totaux des lignes :   Montant Brut 1 690.000   Montant Ret. 32.850   "
                             "Net Servi 1 657.150"));
    // The header amounts are typed to match the line totals before the certificate is saved.
    JournalShell::type(header, "MONTANTBRUT", "1690");
    JournalShell::type(header, "MONTANTRETENUE", "32,85");
    s.screenshot("certificate-form", header);
    JournalShell::click(header, "Valider");
    EXPECT_EQ(list->editor(), nullptr);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.last().toStdString();

    auto other = s.t.attachAgain();
    // Joins the header to its lines on company, exercise and number.
    auto saved = other.query("SELECT H.MONTANTBRUT, H.MONTANTRETENUE, COUNT(*), "
                             "SUM(L.MONTANTBRUT), "
                             "MIN(L.CODE), MIN(L.DATERETENUE) FROM RTENUEALASOURCERECAP H "
                             "JOIN RTENUEALASOURCE L ON L.CODESOCIETE = H.CODESOCIETE "
                             "AND L.EXERCICE = H.EXERCICE AND L.NUMERO = H.NUMERO "
                             "WHERE H.NUMERO = 3 GROUP BY H.MONTANTBRUT, H.MONTANTRETENUE");
    ASSERT_TRUE(saved.ok());
    ASSERT_EQ(saved->rows.size(), 1u);
    const db::Row& r = saved->rows.front();
    EXPECT_DOUBLE_EQ(r[0].toDouble(), 1690);
    EXPECT_DOUBLE_EQ(r[1].toDouble(), 32.85);
    EXPECT_EQ(r[2].toInt(), 2);
    EXPECT_DOUBLE_EQ(r[3].toDouble(), 1690);
    // MIN(L.CODE) of 2 and the date checked below show the lines took the header's third party and
    // date.
    EXPECT_EQ(r[4].toInt(), 2);
    EXPECT_EQ(r[5].toDate(), QDate::currentDate());
    EXPECT_EQ(list->model()->rowCount(), 3);
}

TEST(SupplierJournal, LinesTypedInPlaceHelpPagesAndAVatTheLineCannotHold)
{
    test::MessageRecorder messages;
    JournalShell s;
    auto* list = s.open("TFrmsaisie");
    list->dataset().setCurrent(1);  // certificate 2, one line of type 4
    JournalShell::click(list, "Modifier");
    CertificateForm* header = certificateForm(list);
    ASSERT_NE(header, nullptr);
    ui::DetailGrid* grid = header->linesGrid();
    ASSERT_EQ(header->lines().rowCount(), 1);

    // The help page follows the column.
    grid->view()->setCurrentIndex(grid->model()->index(0, 1));
    EXPECT_EQ(header->helpPages()->currentIndex(), 1);
    // The types of the line's annex.
    EXPECT_EQ(header->typesPage()->rowCount(),
              s.context.db().scalar("SELECT COUNT(*) FROM TYPERETENUE WHERE ANNEXE = 2")->toInt());
    grid->view()->setCurrentIndex(grid->model()->index(0, 0));
    EXPECT_EQ(header->helpPages()->currentIndex(), 0);

    // A cell typed in place is saved when asked (or when the grid leaves the row); an
    // amount that cannot be read is refused and leaves the cell as it was.
    auto typeInCell = [&](int column, const QString& text) {
        const QModelIndex cell = grid->model()->index(0, column);
        grid->view()->setCurrentIndex(cell);
        grid->view()->edit(cell);
        // The in-place editor is the line edit the view places on its viewport.
        auto* editor = grid->view()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        test::settle();
    };
    // Column 5 holds LISTEFACTURE, as the read-back below shows.
    typeInCell(5, "LOYER AVRIL");
    EXPECT_TRUE(grid->isEditingInPlace());
    EXPECT_EQ(grid->model()->index(0, 5).data().toString(), "LOYER AVRIL");
    messages.clear();
    typeInCell(6, "abc");
    EXPECT_TRUE(messages.last().contains("abc")) << messages.last().toStdString();
    // The unreadable amount leaves column 6 at its previous 1 200.000.
    EXPECT_EQ(grid->model()->index(0, 6).data().toString(), "1 200.000");
    // Writes the edited row; it is then visible to a second connection.
    EXPECT_TRUE(grid->saveEditedRow());
    EXPECT_EQ(s.t.attachAgain()
                  .scalar("SELECT LISTEFACTURE FROM RTENUEALASOURCE WHERE NUMERO = 2")
                  ->toString(),
              "LOYER AVRIL");

    // 20 000 at 19 % is a VAT of 3 800, more than a line keeps: said in French, line kept.
    messages.clear();
    grid->view()->setCurrentIndex(grid->model()->index(0, 0));
    header->openLine();
    ui::EditWindow* line = header->lineForm();
    ASSERT_NE(line, nullptr);
    s.screenshot("certificate-line", line);
    JournalShell::type(line, "MONTANTHT", "20000");
    JournalShell::type(line, "TAUXTVA", "19");
    JournalShell::click(line, "Valider");
    ASSERT_NE(header->lineForm(), nullptr);
    EXPECT_TRUE(messages.last().contains("dépasse")) << messages.last().toStdString();
    // 20 000 at 7 % is a VAT of 1 400, which the line accepts.
    JournalShell::type(line, "TAUXTVA", "7");
    JournalShell::click(line, "Valider");
    EXPECT_EQ(header->lineForm(), nullptr);
    EXPECT_DOUBLE_EQ(header->lines().value("MONTANTTVA").toDouble(), 1400);
    s.screenshot("certificate-lines", header);
}

TEST(SupplierJournal, ANewCertificateWithoutThirdPartyIsAbandonedOnlyWhenTheUserSaysSo)
{
    JournalShell s;
    auto* list = s.open("TFrmsaisie");
    {
        // Answering No keeps the form open.
        test::MessageRecorder no(false);
        JournalShell::click(list, "Ajouter");
        JournalShell::click(certificateForm(list), "Fermer");
        EXPECT_NE(list->editor(), nullptr);
        EXPECT_TRUE(no.last().contains("abandonner"));
    }
    test::MessageRecorder yes(true);
    JournalShell::click(list->editor(), "Fermer");
    EXPECT_EQ(list->editor(), nullptr);
    // Answering Yes closes the form without saving: the count stays at the two demo certificates.
    EXPECT_EQ(s.t.attachAgain().scalar("SELECT COUNT(*) FROM RTENUEALASOURCERECAP")->toInt(), 2);
}

TEST(SupplierJournal, YearCorrectionTypeChangeAndCleanUpFromTheList)
{
    test::MessageRecorder messages;
    JournalShell s;
    auto& db = s.context.db();
    // Certificate 3 typed in 2025 but dated 2024; certificate 1 of 2024 already there.
    VK_ASSERT_OK(db.execute("INSERT INTO RTENUEALASOURCERECAP (CODESOCIETE, EXERCICE, NUMERO, "
                            "CODE, DATERETENUE) VALUES ('1234567AM000', '2025', 3, 1, "
                            "'2024-12-31')"));
    VK_ASSERT_OK(db.execute("INSERT INTO RTENUEALASOURCE (CODESOCIETE, EXERCICE, NUMERO, "
                            "TYPERETENUE, CODE, MONTANTBRUT) VALUES ('1234567AM000', '2025', 3, "
                            "32, 1, 100)"));
    VK_ASSERT_OK(db.execute("INSERT INTO RTENUEALASOURCERECAP (CODESOCIETE, EXERCICE, NUMERO, "
                            "CODE, DATERETENUE) VALUES ('1234567AM000', '2024', 1, 1, "
                            "'2024-05-01')"));
    VK_ASSERT_OK(db.execute("INSERT INTO RTENUEALASOURCERECAP (CODESOCIETE, EXERCICE, NUMERO, "
                            "CODE, NOMBENEFICIARE) VALUES ('7654321BM000', '2025', 1, 1, "
                            "'CABINET D''UNE AUTRE SOCIETE')"));
    VK_ASSERT_OK(db.commitRetaining());
    auto* list = s.open("TFrmsaisie");
    auto* rules = dynamic_cast<withholdings::ui::SupplierJournalRules*>(&list->rules());
    ASSERT_NE(rules, nullptr);
    // Two demo certificates plus certificate 3.
    EXPECT_EQ(list->model()->rowCount(), 3);
    // The search looks at the column clicked, within the company and exercise only.
    list->sortByColumn(4);
    EXPECT_EQ(list->searchLabel()->text(), "Nom Prénom Ou Raison Sociale");
    list->setSearchText("CAB");
    // The other company's CABINET row is never listed, so the only match is a row of the active
    // company; "CABINET D'" then finds nothing.
    EXPECT_EQ(list->model()->rowCount(), 1);
    list->setSearchText("CABINET D'");
    EXPECT_EQ(list->model()->rowCount(), 0);
    list->setSearchText("");
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(rules->linesByType()->model()->rowCount(), 3);
    s.screenshot("supplier-journal");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.last().toStdString();

    // Certificate 3 moves to 2024, where only number 1 is taken, so the list drops to 2.
    JournalShell::click(list, "Corriger Exercice");
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(rules->linesByType()->model()->rowCount(), 2);
    EXPECT_EQ(db.scalar("SELECT EXERCICE FROM RTENUEALASOURCE WHERE NUMERO = 3")->toString(),
              "2024");

    // The type change: numbers only, then every line of the type.
    JournalShell::click(list, "Changer type de plusieurs saisies");
    EXPECT_TRUE(rules->typeChangePanel()->isVisible());
    rules->oldTypeEdit()->setText("trente-deux");
    rules->newTypeEdit()->setText("30");
    JournalShell::click(rules->typeChangePanel(), "Ok");
    // The non-numeric old type is refused before anything changes.
    EXPECT_TRUE(messages.last().contains("numéros")) << messages.last().toStdString();
    rules->oldTypeEdit()->setText("32");
    JournalShell::click(rules->typeChangePanel(), "Ok");
    EXPECT_EQ(messages.last(), QStringLiteral("Changement effectué avec succès"));
    EXPECT_FALSE(rules->typeChangePanel()->isVisible());
    // Only the 2025 line of type 32 changes.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RTENUEALASOURCE WHERE TYPERETENUE = 30 "
                        "AND EXERCICE = '2025'")->toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RTENUEALASOURCE WHERE TYPERETENUE = 32")->toInt(),
              1);  // the moved certificate's line is in 2024

    // The clean-up asks first; No keeps everything.
    {
        test::MessageRecorder no(false);
        JournalShell::click(list, "Nettoyer la base");
        EXPECT_EQ(no.last(),
                  QStringLiteral("Voulez-vous effacer les enregistrements des autres exercices ?"));
    }
    // Two demo certificates, certificate 3 now in 2024, the older 2024 certificate and the other
    // company's.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RTENUEALASOURCERECAP")->toInt(), 5);
    const int annexRows = db.scalar("SELECT COUNT(*) FROM ANNEXEII")->toInt();
    test::MessageRecorder yes(true);
    JournalShell::click(list, "Nettoyer la base");
    auto other = s.t.attachAgain();
    // Both 2024 certificates go whatever their company; the two 2025 demo certificates and the
    // other company's 2025 row stay, and ANNEXEII keeps its count.
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM RTENUEALASOURCERECAP")->toInt(), 3);
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM RTENUEALASOURCE")->toInt(), 2);
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM ANNEXEII")->toInt(), annexRows);
    EXPECT_EQ(list->model()->rowCount(), 2);
}

TEST(OtherJournals, SalaryRebateAndClientFormsComputeAndSave)
{
    test::MessageRecorder messages;
    JournalShell s;

    auto* salaries = s.open("TFrmretenuespersonnel");
    ASSERT_NE(salaries, nullptr);
    EXPECT_EQ(salaries->windowTitle(), "Retenues  Personnel");
    // Four months are listed for the exercise.
    EXPECT_EQ(salaries->model()->rowCount(), 4);
    s.screenshot("salary-list");
    JournalShell::click(salaries, "Ajouter");
    ui::EditWindow* month = salaries->editor();
    ASSERT_NE(month, nullptr);
    JournalShell::type(month, "MATRICULE", "000103");
    EXPECT_EQ(month->value("NOMPRENOM").toString(), "MARTIN PIERRE");
    JournalShell::type(month, "MOIS", "3");
    JournalShell::type(month, "REVENUIMPOSABLE", "1000");
    JournalShell::type(month, "RETENUE", "100");
    JournalShell::type(month, "CONTRIBUTIONSOCIALE", "10");
    // Taxable 1000 minus withholding 100 minus contribution 10 gives 890.
    EXPECT_EQ(JournalShell::shown(month, "NETSERVIS"), "890.000");
    s.screenshot("salary-form", month);
    JournalShell::click(month, "OK");
    EXPECT_EQ(salaries->editor(), nullptr);
    EXPECT_EQ(salaries->model()->rowCount(), 5);
    // The empty advantage field is saved as 0, not null.
    EXPECT_EQ(s.t.attachAgain()
                  .scalar("SELECT AVANTAGENATURE FROM RETENUEPERSONNEL WHERE MATRICULE = '000103'")
                  ->toDouble(),
              0.0);

    auto* clients = s.open("TFrmsaisieclient");
    ASSERT_NE(clients, nullptr);
    s.screenshot("client-list");
    JournalShell::click(clients, "Ajouter");
    ui::EditWindow* client = clients->editor();
    ASSERT_NE(client, nullptr);
    // The demo client journal holds number 1, so the new entry is 2.
    EXPECT_EQ(client->value("NUMERO").toInt(), 2);
    JournalShell::type(client, "CODE", "3");
    EXPECT_EQ(client->value("NOMBENEFICIARE").toString(), "GHARBI KAMEL");
    JournalShell::type(client, "TYPERETENUE", "32");
    EXPECT_DOUBLE_EQ(client->value("TAUX").toDouble(), 1.5);
    EXPECT_TRUE(client->value("LIBELLERETENUE").toString().startsWith("Acquisitions"));
    JournalShell::type(client, "MONTANTBRUT", "2000");
    // 1,5 % of 2000 is 30.
    EXPECT_DOUBLE_EQ(client->value("MONTANTRETENUE").toDouble(), 30);
    JournalShell::type(client, "TAUX", "2");  // a later rate does not recompute it
    EXPECT_DOUBLE_EQ(client->value("MONTANTRETENUE").toDouble(), 30);
    s.screenshot("client-form", client);
    JournalShell::click(client, "OK");
    EXPECT_EQ(clients->editor(), nullptr);

    auto* rebates = s.open("Tfrmristourne");
    ASSERT_NE(rebates, nullptr);
    s.screenshot("rebate-list");
    JournalShell::click(rebates, "Ajouter");
    ui::EditWindow* rebate = rebates->editor();
    ASSERT_NE(rebate, nullptr);
    JournalShell::type(rebate, "CODE", "1");
    s.screenshot("rebate-form", rebate);
    JournalShell::click(rebate, "OK");
    // The rebate keeps number 2, zero amounts and a null cash amount, under the active company.
    auto saved = s.t.attachAgain().query(
        "SELECT NUMERO, MONTANTRISTOURNE, VENTEPERSONNEPHYSIQUE, MONTANTESPECE, CODESOCIETE "
        "FROM RISTOURNE WHERE CODE = 1");
    ASSERT_TRUE(saved.ok());
    ASSERT_EQ(saved->rows.size(), 1u);
    EXPECT_EQ(saved->rows[0][0].toInt(), 2);
    EXPECT_DOUBLE_EQ(saved->rows[0][1].toDouble(), 0);
    EXPECT_DOUBLE_EQ(saved->rows[0][2].toDouble(), 0);
    EXPECT_TRUE(saved->rows[0][3].isNull());
    EXPECT_EQ(saved->rows[0][4].toString(), "1234567AM000");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.last().toStdString();
}

TEST(OtherJournals, Annex1FromSalariesAsksBeforeReplacingAndReports)
{
    JournalShell s;
    EXPECT_TRUE(ui::CommandHandlers::instance().isAvailable("CreationAnnexeISalaires"));
    {
        test::MessageRecorder no(false);
        s.window->runCommand("CreationAnnexeISalaires");
        // Answering No stops after the first question, with nothing else said.
        EXPECT_EQ(no.texts(), QStringList{QStringLiteral(
                                  "Confirmez vous l'importation des retenues sur salaires "
                                  "mensuels ?")});
    }
    test::MessageRecorder yes(true);
    s.window->runCommand("CreationAnnexeISalaires");
    // The confirmation, the question about replacing rows, and the closing message.
    ASSERT_EQ(yes.texts().size(), 3);
    EXPECT_TRUE(yes.texts()[1].contains("remplacer")) << yes.texts()[1].toStdString();
    EXPECT_EQ(yes.texts()[2], QStringLiteral("Création Terminée"));
    auto rows = s.t.attachAgain().query(
        "SELECT NUMEROORDRE, NOMPRENOM, REVENUIMPOSABLE FROM ANNEXEI ORDER BY NUMEROORDRE");
    ASSERT_EQ(rows->rows.size(), 3u);  // rows 1 and 2 replaced, row 3 kept
    EXPECT_EQ(rows->rows[0][1].toString(), "BEN SALAH MOHAMED");
    // The first replaced row now holds the taxable income of BEN SALAH MOHAMED, 4000.
    EXPECT_DOUBLE_EQ(rows->rows[0][2].toDouble(), 4000);
}
