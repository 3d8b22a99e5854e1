/*
 * Exercises the import windows of the user interface on the demo database, with a demo company
 * made active as the program would. Each test builds a Gui, opens a window, and drives it by
 * calling its methods or clicking its buttons. Dialog answers come from MessageRecorder, and the
 * wizard's run is replaced by setWizardRunner with a lambda that loads a source and maps it, as if
 * the user had confirmed. The payroll import and the long table import run on a worker, so those
 * tests wait on isImporting. picture saves screenshots only when VK_SCREENSHOT_DIR is set.
 */
#include "company_windows.h"
#include "edit_window.h"
#include "gui_test.h"
#include "import_fixtures.h"
#include "import_window.h"
#include "import_windows.h"
#include "import_wizard.h"
#include "payroll_window.h"
#include "register_model.h"
#include "register_window.h"
#include "test_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::imports;

namespace {

const QString kCompany = QStringLiteral("1234567AM000");

// The demo database opened as the program opens it, with the demo company active.
struct Gui {
    test::TestDatabase t{true};
    ui::AppContext context;
    QTemporaryDir dir;

    // The context loads settings from the fixture's ini and connects, and the import windows are
    // registered before the demo company is set active for exercise 2025.
    Gui() : context(Settings::load(t.writeIni()))
    {
        EXPECT_TRUE(context.connect().ok());
        registerImportWindows();
        ui::ActiveCompany c;
        c.code = kCompany;
        c.exercise = "2025";
        c.raisonSociale = "STE MEDITERRANEENNE DE NEGOCE";
        context.setActiveCompany(c);
    }
    // The wizard runner installed by a test captures that test's locals by reference, so it is
    // cleared here; pending events are then processed before the database goes away.
    ~Gui()
    {
        setWizardRunner({});
        test::settle();
    }
    // Dereferences the scalar result without a check, so the SQL must succeed.
    int count(const QString& sql) const { return context.db().scalar(sql)->toInt(); }
    QString path(const QString& name) const { return dir.filePath(name); }
};

// Windows and wizard pages saved as pictures when VK_SCREENSHOT_DIR names a directory.
void picture(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w->show();
    // The window is enlarged to at least 900×560 so the picture is not cramped.
    w->resize(w->sizeHint().expandedTo(QSize(900, 560)));
    test::settle();
    w->grab().save(QDir(dir).filePath(name + ".png"));
}

} // namespace

TEST(PayrollWindow, ImportsTheActiveCompanysPayrollOnceConfirmed)
{
    Gui g;
    const QString payroll = g.path("PAIE.GDB");
    test::writePayrollDatabase(payroll, test::samplePayroll());
    // commitRetaining makes the link visible to the window's own reads while keeping this
    // connection's transaction open.
    VK_ASSERT_OK(g.context.db().execute("UPDATE SOCIETE SET LIENPAIE = :p", {{"p", payroll}}));
    VK_ASSERT_OK(g.context.db().commitRetaining());

    auto* window = new PayrollImportWindow(g.context);
    EXPECT_EQ(window->objectName(), "TFrmimportationpaie");
    // The window shows the active company's identifier and starts with the company's payroll link
    // in the path field.
    EXPECT_EQ(window->findChild<QLabel*>("identifiantFiscal")->text(), kCompany);
    EXPECT_EQ(window->pathEdit()->text(), payroll);
    picture(window, "TFrmimportationpaie");
    {
        test::MessageRecorder no(false);  // the demo's 3 rows would be replaced: keep them
        QTest::mouseClick(window->findChild<QPushButton*>("OK"), Qt::LeftButton);
        // Exactly one question is asked, and it counts the rows that would be replaced; refusing
        // it leaves the demo employee in place.
        ASSERT_EQ(no.texts().size(), 1);
        EXPECT_TRUE(no.last().contains("compte 3 ligne(s)")) << no.last().toStdString();
        EXPECT_EQ(g.count("SELECT COUNT(*) FROM ANNEXEI WHERE NOMPRENOM = 'MARTIN PIERRE'"), 1);
    }
    test::MessageRecorder yes(true);
    QTest::mouseClick(window->findChild<QPushButton*>("OK"), Qt::LeftButton);
    // Right after the click the import is still running, and the test waits up to 60 seconds for
    // it to end.
    EXPECT_TRUE(window->isImporting());  // on its worker: the window answers meanwhile
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isImporting(); }, 60000));
    EXPECT_EQ(yes.last(), "Importation Terminée");
    EXPECT_EQ(g.count("SELECT COUNT(*) FROM ANNEXEI WHERE EXERCICE = '2025'"), 2);

    // Another path typed in the field is the one read.
    yes.clear();
    // The typed path is used instead of the company's link; the file does not exist, so runImport
    // returns false, the message names the file, and the 2025 rows stay as they were.
    window->pathEdit()->setText(g.path("autre.gdb"));
    EXPECT_FALSE(window->runImport());
    EXPECT_TRUE(yes.last().contains("autre.gdb")) << yes.last().toStdString();
    EXPECT_EQ(g.count("SELECT COUNT(*) FROM ANNEXEI WHERE EXERCICE = '2025'"), 2);
    delete window;
}

TEST(ImportWindow, TheWizardLoadsASourceIntoTheChosenTableOrOnlyShowsIt)
{
    Gui g;
    auto* window = new ImportWindow(g.context);
    window->setErrorLogPath(g.path("error.log"));
    // The default target is AnnexeI, with a tooltip asking for the tables to be imported in order.
    EXPECT_EQ(window->targetChoice()->currentText(), "AnnexeI");
    EXPECT_EQ(window->targetChoice()->toolTip(), "Veuillez importer les tables dans leur Ordre");
    window->chooseTarget("Tiers");
    window->showPage(ImportWindow::Page::DBGrid);
    const int before = g.count("SELECT COUNT(*) FROM TIERS");

    const QString tiers = g.path("tiers.csv");
    test::writeSource(tiers, {"CODE", "NOMBENEFICIAIRE", "ADRESSE"},
                      {{"11", "Alpha", "Tunis"}, {"12", "Argentina", "Buenos Aires"},
                       {"13", "Gamma", "Null"}});
    // The runner stands in for the wizard dialog: it loads the csv, maps columns by their titles,
    // and returns true as if accepted.
    setWizardRunner([&](ImportWizard& w) {
        EXPECT_TRUE(w.loadSource(tiers));
        w.mapByHeaders();
        return true;
    });

    // Shown in a list first: nothing is written.
    window->showPage(ImportWindow::Page::ListView);
    // On the list page the three rows are only shown: the TIERS count checked below is unchanged.
    EXPECT_EQ(window->importData(), 3);
    EXPECT_EQ(window->listView()->topLevelItemCount(), 3);
    window->showPage(ImportWindow::Page::StringGrid);
    EXPECT_EQ(window->importData(), 3);
    // The third source row's name appears at row 2, column 2 of the string grid.
    EXPECT_EQ(window->stringGrid()->item(2, 2)->text(), "Gamma");
    EXPECT_EQ(g.count("SELECT COUNT(*) FROM TIERS"), before);
    window->clearData();  // blanks the cells, keeps the rows
    EXPECT_EQ(window->stringGrid()->rowCount(), 3);
    EXPECT_EQ(window->stringGrid()->item(2, 2)->text(), "");
    picture(window, "TfmImpDlgIBX-StringGrid");

    // Into the table, leaving out the row that says "Argentina".
    window->showPage(ImportWindow::Page::DBGrid);
    // With this box checked the window's row filter applies, setting aside the row that holds
    // "Argentina": 3 rows read, 2 imported, 1 set aside.
    window->beforePostBox()->setChecked(true);
    test::MessageRecorder messages;
    EXPECT_EQ(window->importData(), 2);
    EXPECT_TRUE(messages.last().contains("2 ligne(s) importée(s) dans la table TIERS, 1 ligne(s) "
                                         "écartée(s)"))
        << messages.last().toStdString();
    EXPECT_EQ(window->grid()->model()->rowCount(), before + 2);
    // The text "Null" in the address cell is stored as NULL.
    EXPECT_EQ(g.count("SELECT COUNT(*) FROM TIERS WHERE CODE = 13 AND ADRESSE IS NULL"), 1);
    picture(window, "TfmImpDlgIBX");

    // A bad row between good ones: nothing imported, the row named and logged.
    const QString bad = g.path("tiers2.csv");
    test::writeSource(bad, {"CODE", "NOMBENEFICIAIRE"},
                      {{"21", "Un"}, {"2x", "Deux"}, {"23", "Trois"}});
    setWizardRunner([&](ImportWizard& w) {
        EXPECT_TRUE(w.loadSource(bad));
        w.mapByHeaders();
        return true;
    });
    messages.clear();
    EXPECT_EQ(window->importData(), 0);
    const QString where = QStringLiteral("ligne 3, colonne A (CODE), valeur « 2x »");
    EXPECT_TRUE(messages.last().contains(where)) << messages.last().toStdString();
    // Still before + 2: neither valid row around the bad one was kept.
    EXPECT_EQ(g.count("SELECT COUNT(*) FROM TIERS"), before + 2);
    QFile log(g.path("error.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(where));
    delete window;
}

// "Arrêter" while the rows are written: none is kept, and the window is free again.
TEST(ImportWindow, ArreterKeepsNoRow)
{
    Gui g;
    auto* window = new ImportWindow(g.context);
    window->setErrorLogPath(g.path("error.log"));
    window->chooseTarget("Tiers");
    window->showPage(ImportWindow::Page::DBGrid);
    const int before = g.count("SELECT COUNT(*) FROM TIERS");
    std::vector<QVariantList> rows;
    // 5000 rows keep the import running long enough for the stop button to be pressed midway.
    for (int i = 0; i < 5000; ++i)
        rows.push_back({QString::number(1000 + i), QStringLiteral("Tiers %1").arg(i)});
    const QString source = g.path("tiers.csv");
    test::writeSource(source, {"CODE", "NOMBENEFICIAIRE"}, rows);
    setWizardRunner([&](ImportWizard& w) {
        EXPECT_TRUE(w.loadSource(source));
        w.mapByHeaders();
        return true;
    });
    auto* stop = window->findChild<QPushButton*>("Arrêter");
    ASSERT_NE(stop, nullptr);
    // Pressed once the first rows are written.
    QObject::connect(window->findChild<QProgressBar*>(), &QProgressBar::valueChanged, window,
                     [stop](int value) {
                         if (value > 0 && !stop->isHidden())
                             stop->click();
                     });
    test::MessageRecorder messages;
    // startImport returns while the rows are written on the worker, hence the wait that follows.
    ASSERT_TRUE(window->startImport());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isImporting(); }, 60000));
    EXPECT_EQ(g.count("SELECT COUNT(*) FROM TIERS"), before);
    // Exactly one message, and not the one announcing a finished import.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_FALSE(messages.last().contains("terminée")) << messages.last().toStdString();
    // Once stopped, the import button is enabled again.
    EXPECT_TRUE(window->findChild<QPushButton*>("importer")->isEnabled());
    delete window;
}

TEST(ImportWindow, ATemplateSavedByTitlesFollowsColumnsThatMoved)
{
    Gui g;
    test::MessageRecorder messages;
    auto* window = new ImportWindow(g.context);
    window->chooseTarget("AnnexeVII");
    const QString first = g.path("annexe7.xlsx");
    test::writeSource(first, {"Nom", "Montant payé", "Retenue"},
                      {{"ALPHA", 1000.0, 150.0}, {"BETA", 500.0, 75.0}});
    setWizardRunner([&](ImportWizard& w) {
        EXPECT_TRUE(w.loadSource(first));
        ImportPlan plan;
        // The plan maps by letter and names no table: the window's chosen target, AnnexeVII, is
        // used.
        plan.columns = {{"RAISONSOCIALE", "A", {}, {}},
                        {"MONTANTPAYES", "B", {}, {}},
                        {"RETENUALASOURCE", "C", {}, {}}};
        w.applyPlan(plan);
        // Clicking this button is what gives the rows the active company: the GAMMA row checked
        // below carries its identifier and the 2025 exercise.
        QTest::mouseClick(w.findChild<QPushButton*>("societeActive"), Qt::LeftButton);
        EXPECT_TRUE(w.saveTemplate("Commissions"));
        EXPECT_EQ(w.templateNames(), QStringList{"Commissions"});
        // The mapping page is shown and captured only when screenshots are asked for.
        if (!qEnvironmentVariableIsEmpty("VK_SCREENSHOT_DIR")) {
            w.show();
            w.next();
            picture(&w, "ImportWizard-correspondance");
        }
        return true;
    });
    EXPECT_EQ(window->importData(), 2);

    // Next year's file has its columns in another order.
    const QString second = g.path("annexe7-bis.csv");
    // The titles come in another order and the amounts are text; the template follows the titles,
    // so 30 still lands in RETENUALASOURCE and 200 in MONTANTPAYES.
    test::writeSource(second, {"Retenue", "Nom", "Montant payé"}, {{"30", "GAMMA", "200"}});
    setWizardRunner([&](ImportWizard& w) {
        EXPECT_TRUE(w.loadSource(second));
        EXPECT_TRUE(w.loadTemplate("Commissions"));
        picture(&w, "ImportWizard-source");
        return true;
    });
    EXPECT_EQ(window->importData(), 1);
    auto gamma = g.context.db().query("SELECT IDENTIFIANT, EXERCICE, MONTANTPAYES, RETENUALASOURCE "
                                      "FROM ANNEXEVII WHERE RAISONSOCIALE = 'GAMMA'");
    VK_ASSERT_OK(gamma);
    ASSERT_EQ(gamma->rows.size(), 1u);
    EXPECT_EQ(gamma->rows[0][0].toString(), kCompany);
    EXPECT_EQ(gamma->rows[0][1].toString(), "2025");
    EXPECT_DOUBLE_EQ(gamma->rows[0][2].toDouble(), 200.0);
    EXPECT_DOUBLE_EQ(gamma->rows[0][3].toDouble(), 30.0);
    delete window;
}

TEST(ImportWindow, EmptyingTheTableAsksWithTheCountsFirst)
{
    Gui g;
    auto* window = new ImportWindow(g.context);
    window->chooseTarget("AnnexeII");
    picture(window, "TfmImpDlgIBX-Dataset");
    const int rows = g.count("SELECT COUNT(*) FROM ANNEXEII");
    ASSERT_GT(rows, 0);
    {
        // Answering no deletes nothing, and the question gave the row count and a single company.
        test::MessageRecorder no(false);
        QTest::mouseClick(window->findChild<QPushButton*>("effacer"), Qt::LeftButton);
        EXPECT_TRUE(no.last().contains(QStringLiteral("%1 ligne").arg(rows)));
        EXPECT_TRUE(no.last().contains("de 1 société")) << no.last().toStdString();
        EXPECT_EQ(g.count("SELECT COUNT(*) FROM ANNEXEII"), rows);
    }
    test::MessageRecorder yes(true);
    // Answering yes empties the table and the grid, and leaves the other annexes alone.
    QTest::mouseClick(window->findChild<QPushButton*>("effacer"), Qt::LeftButton);
    EXPECT_EQ(g.count("SELECT COUNT(*) FROM ANNEXEII"), 0);
    EXPECT_EQ(window->grid()->model()->rowCount(), 0);
    EXPECT_GT(g.count("SELECT COUNT(*) FROM ANNEXEIII"), 0);
    delete window;
}

TEST(CompanyList, ImportationLoadsCompaniesFromASpreadsheet)
{
    Gui g;
    // createCompanyList returns a register window; the cast must succeed for the Importation
    // button to be found.
    auto* list = qobject_cast<ui::RegisterWindow*>(app::createCompanyList(g.context));
    ASSERT_NE(list, nullptr);
    QPushButton* import = list->commandButton("Importation");
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->isEnabled());
    const QString file = g.path("societes.xlsx");
    // The titles match SOCIETE columns as the wizard maps them: the exercise is given as a number
    // and ActiveON as "True", which is stored as "O".
    test::writeSource(file, {"Identifiant", "Cle", "Categorie", "EtabSecondaire",
                             "Raison_Sociale", "Exercice", "ActiveON"},
                      {{"7654321", "B", "P", "000", "NOUVELLE SOCIETE", 2025.0, "True"}});
    setWizardRunner([&](ImportWizard& w) {
        EXPECT_EQ(w.target().table, "SOCIETE");
        // The company import reads spreadsheets only, so a .gdb path is refused before the
        // spreadsheet is loaded.
        EXPECT_FALSE(w.loadSource(g.path("autre.gdb")));  // spreadsheets only
        EXPECT_TRUE(w.loadSource(file));
        w.mapByHeaders();
        return true;
    });
    test::MessageRecorder messages;
    QTest::mouseClick(import, Qt::LeftButton);
    EXPECT_EQ(messages.last(), "1 société(s) importée(s).");
    // The list now shows the demo company plus the new one.
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(g.context.db()
                  .scalar("SELECT ACTIVEON FROM SOCIETE WHERE IDENTIFIANT = '7654321'")
                  ->toString(),
              "O");
    delete list;
}
