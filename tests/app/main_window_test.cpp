/*
 * Tests the main window, the company list and edit windows, the SQL script box and the
 * initialisation window, each on a fresh Shell. Shell copies the demo database, loads settings
 * from an ini written for that copy, registers the shell commands, connects and shows a main
 * window. The tests run commands by name, click buttons and send keys with QTest, and settle the
 * event loop. They then check the active company, the grid's rows and what a second attachment
 * reads from the database.
 */
#include "company_windows.h"
#include "commands.h"
#include "edit_window.h"
#include "gui_test.h"
#include "initialisation_window.h"
#include "main_window.h"
#include "register_model.h"
#include "register_window.h"
#include "shell_commands.h"
#include "subsystem_windows.h"
#include "command_map.h"
#include "test_database.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QDir>
#include <QHeaderView>

#include <gtest/gtest.h>

using namespace vk;

namespace {

// A main window on a copy of the demo database, as the program starts.
struct Shell {
    // Declared before context, so the database copy and its ini exist when context is built from
    // them.
    test::TestDatabase t{true};
    ui::AppContext context;
    std::unique_ptr<app::MainWindow> window;

    // Commands are registered before the window is made, so its actions find their handlers.
    Shell() : context(Settings::load(t.writeIni()))
    {
        app::registerShellCommands();
        EXPECT_TRUE(context.connect().ok());
        window = std::make_unique<app::MainWindow>(context);
        window->resize(1200, 800);
        window->show();
    }
    ~Shell()
    {
        // Sub windows are deleted before the main window, then pending events are settled.
        for (QMdiSubWindow* sub : window->mdiArea()->subWindowList())
            delete sub;
        window.reset();
        test::settle();
    }

    ui::RegisterWindow* openCompanies()
    {
        window->runCommand("Tfrmsocietes");
        test::settle();
        return activeRegister();
    }
    // The active sub window's widget as a register. Returns nullptr when there is no active sub
    // window or it holds another kind of window.
    ui::RegisterWindow* activeRegister() const
    {
        QMdiSubWindow* sub = window->mdiArea()->activeSubWindow();
        return sub ? qobject_cast<ui::RegisterWindow*>(sub->widget()) : nullptr;
    }
    int rows(ui::RegisterWindow* w) const { return w->model()->rowCount(); }
};

} // namespace

TEST(MainWindow, CommandMapAndCaptions)
{
    Shell s;
    EXPECT_EQ(s.window->windowTitle(), "Veskaro 2023");
    EXPECT_EQ(s.window->ribbon()->tabText(s.window->ribbon()->currentIndex()),
              QStringLiteral("Retenues Quotidiènnes"));
    EXPECT_EQ(s.window->ribbon()->count(), 6);
    // Before any company is chosen, the label reads "Societeactive".
    EXPECT_EQ(s.window->activeCompanyLabel()->text(), "Societeactive");
    // Every entry of a command shares its state: present everywhere, enabled when built.
    for (QAction* a : s.window->actionsOf("Tfrmsocietes"))
        EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(s.window->actionsOf("TFrmAnnexeI").size(), 2u);  // ribbon and menu
    // A handler returning nullptr is enough: once TFrmAnnexeI is registered, both of its existing
    // actions become enabled.
    ui::CommandHandlers::instance().registerWindow("TFrmAnnexeI", [](ui::AppContext&) {
        return static_cast<QWidget*>(nullptr);
    });
    for (QAction* a : s.window->actionsOf("TFrmAnnexeI"))
        EXPECT_TRUE(a->isEnabled());
}

TEST(MainWindow, EveryButtonAndMenuItemOfTheProgramHasItsWindowOrAction)
{
    app::registerShellCommands();
    app::registerSubsystemWindows();
    QStringList missing;
    // Walks every entry of the ribbon pages and main menus, skipping entries without a command.
    // All missing commands are gathered, so one failure lists every one of them.
    for (const auto* groups : {&app::ribbonPages(), &app::mainMenus()})
        for (const app::CommandGroup& group : *groups)
            for (const app::CommandEntry& entry : group.entries)
                if (!entry.command.isEmpty()
                    && !ui::CommandHandlers::instance().isAvailable(entry.command))
                    missing << group.title + " / " + entry.caption + " (" + entry.command + ")";
    EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
}

TEST(CompanyList, ChoosingACompanySetsTheActiveCompanyAndItsLabel)
{
    Shell s;
    ui::RegisterWindow* list = s.openCompanies();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(s.rows(list), 1);
    // Fermer chooses the current row's company and closes the list. The label then shows the name,
    // the code and the exercise.
    QTest::mouseClick(list->findChild<QPushButton*>("Fermer"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(s.window->activeCompanyLabel()->text(),
              "STE MEDITERRANEENNE DE NEGOCE   1234567AM000  Exercice: 2025");
    EXPECT_EQ(s.context.activeCompany().code, "1234567AM000");
    EXPECT_TRUE(s.window->mdiArea()->subWindowList().isEmpty());

    // A company without exercise gives "0"; a double click chooses too.
    VK_ASSERT_OK(s.context.db().execute("UPDATE SOCIETE SET EXERCICE = NULL"));
    list = s.openCompanies();
    QTableView* grid = list->grid();
    // Emitting doubleClicked on a cell chooses that row's company, just as Fermer does.
    emit grid->doubleClicked(list->model()->index(0, 2));
    test::settle();
    EXPECT_EQ(s.context.activeCompany().exercise, "0");
    EXPECT_TRUE(s.window->activeCompanyLabel()->text().endsWith("Exercice: 0"));
}

TEST(CompanyList, ClosingWithTheCloseBoxChangesNothing)
{
    Shell s;
    s.openCompanies();
    // Closing the sub window by its close box sets no company.
    s.window->mdiArea()->activeSubWindow()->close();
    test::settle();
    EXPECT_FALSE(s.context.activeCompany().isSet());
    EXPECT_EQ(s.window->activeCompanyLabel()->text(), "Societeactive");
}

TEST(CompanyList, SearchMatchesNamePrefixesAsTypedTextOnly)
{
    Shell s;
    // Adds two companies: one with a lower-case name, and one whose name holds a quote and a
    // percent sign.
    VK_ASSERT_OK(s.context.db().execute(
        "INSERT INTO SOCIETE (IDENTIFIANT, CLE, CATEGORIE, ETABSECONDAIRE, RAISON_SOCIALE) "
        "VALUES ('7654321', 'B', 'M', '000', 'societe en minuscules')"));
    VK_ASSERT_OK(s.context.db().execute(
        "INSERT INTO SOCIETE (IDENTIFIANT, CLE, CATEGORIE, ETABSECONDAIRE, RAISON_SOCIALE) "
        "VALUES ('1111111', 'C', 'M', '000', 'STE''S 100% TUNISIENNE')"));
    ui::RegisterWindow* list = s.openCompanies();
    ASSERT_EQ(s.rows(list), 3);
    struct Case {
        const char* typed;
        int rows;
    };
    const Case cases[] = {
        {"ste", 2},      // typed text is turned to capitals
        {"SOC", 0},      // a name stored in lower case is not found
        {"STE'S", 1},    // a quote is matched as text
        {"STE'S 100%", 1},
        {"%", 0},        // so is a percent sign
        {"", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        list->searchBox()->clear();
        QTest::keyClicks(list->searchBox(), c.typed);
        // Key clicks of an empty text change nothing, so the empty search is set directly.
        if (QString(c.typed).isEmpty())
            list->setSearchText("");
        test::settle();
        // The box shows the typed text in capitals.
        EXPECT_EQ(list->searchBox()->text(), QString(c.typed).toUpper());
        EXPECT_EQ(s.rows(list), c.rows);
    }
}

TEST(CompanyList, SortingPaintsTheClickedColumnSilver)
{
    Shell s;
    ui::RegisterWindow* list = s.openCompanies();
    // sectionClicked is called directly as the signal, sorting by the fourth column.
    list->grid()->horizontalHeader()->sectionClicked(3);  // "Rue"
    EXPECT_EQ(list->searchLabel()->text(), "Rue");
    const QModelIndex rue = list->model()->index(0, 3);
    const QModelIndex code = list->model()->index(0, 0);
    // Cells of the clicked column are painted 192,192,192, while the other columns keep
    // 244,255,255.
    EXPECT_EQ(rue.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(192, 192, 192));
    EXPECT_EQ(code.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(244, 255, 255));
    EXPECT_TRUE(list->dataset().sql().endsWith("ORDER BY RUE"));
}

TEST(CompanyList, DeletingNeedsThePasswordAndRemovesOnlyTheCompany)
{
    Shell s;
    ui::RegisterWindow* list = s.openCompanies();
    // Each wrong answer leaves the company in place.
    for (const char* wrong : {"", "TOLBRIN42", "tolbrin"}) {
        app::setPasswordHook([wrong] { return std::optional<QString>(wrong); });
        QTest::mouseClick(list->findChild<QPushButton*>("Supprimer"), Qt::LeftButton);
        EXPECT_EQ(s.rows(list), 1) << wrong;
    }
    // This answer is accepted although it is surrounded by spaces, unlike in the initialisation
    // window, which refuses a trailing space.
    app::setPasswordHook([] { return std::optional<QString>(" tolbrin42 "); });
    QTest::mouseClick(list->findChild<QPushButton*>("Supprimer"), Qt::LeftButton);
    app::setPasswordHook({});
    EXPECT_EQ(s.rows(list), 0);
    VK_ASSERT_OK(s.context.db().commitRetaining());
    EXPECT_EQ(s.context.db().scalar("SELECT COUNT(*) FROM SOCIETE")->toInt(), 0);
    // Deleting the company leaves its ANNEXEI rows: all 3 remain.
    EXPECT_EQ(s.context.db().scalar("SELECT COUNT(*) FROM ANNEXEI")->toInt(), 3);
}

TEST(CompanyEdit, KeysRightFillingAndClosing)
{
    Shell s;
    ui::RegisterWindow* list = s.openCompanies();
    QTest::mouseClick(list->findChild<QPushButton*>("Modifier"), Qt::LeftButton);
    test::settle();
    ui::EditWindow* editor = list->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), "Tfrmparamsociete");

    auto* name = qobject_cast<QLineEdit*>(editor->field("RAISON_SOCIALE"));
    auto* activity = qobject_cast<QLineEdit*>(editor->field("ACTIVITE"));
    name->setFocus();
    name->setText("NOUVEAU NOM");
    // Return moves the focus on to ACTIVITE and stores the name right-filled to 40 characters; Up
    // moves the focus back.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(activity->hasFocus());
    EXPECT_EQ(editor->value("RAISON_SOCIALE").toString(), QString("NOUVEAU NOM").leftJustified(40));
    QTest::keyClick(activity, Qt::Key_Up);
    EXPECT_TRUE(name->hasFocus());

    // The close box abandons the change.
    s.window->mdiArea()->activeSubWindow()->close();
    test::settle();
    EXPECT_EQ(list->dataset().value("RAISON_SOCIALE").toString().trimmed(),
              "STE MEDITERRANEENNE DE NEGOCE");

    // F10 accepts, saves and closes.
    QTest::mouseClick(list->findChild<QPushButton*>("Modifier"), Qt::LeftButton);
    test::settle();
    editor = list->editor();
    name = qobject_cast<QLineEdit*>(editor->field("RAISON_SOCIALE"));
    name->setFocus();
    // Leading spaces are kept: the stored name is "  10 RUE" right-filled to 40 characters.
    name->setText("  10 RUE");
    QTest::keyClick(name, Qt::Key_F10);
    test::settle();
    EXPECT_EQ(list->editor(), nullptr);
    // Read through a second attachment, so F10 must have written the row to the database.
    auto stored = s.t.attachAgain().scalar("SELECT RAISON_SOCIALE FROM SOCIETE");
    EXPECT_EQ(stored->toString(), QString("  10 RUE").leftJustified(40));
}

TEST(CompanyEdit, ARefusedSaveKeepsTheWindowAndTheRow)
{
    test::MessageRecorder messages;
    Shell s;
    ui::RegisterWindow* list = s.openCompanies();
    QTest::mouseClick(list->findChild<QPushButton*>("Ajouter"), Qt::LeftButton);
    test::settle();
    ui::EditWindow* editor = list->editor();
    ASSERT_NE(editor, nullptr);
    // These four columns repeat the demo company's key, so OK is refused with a message naming
    // PK_SOCIETE.
    for (auto [column, value] : {std::pair{"IDENTIFIANT", "1234567"}, {"CLE", "A"},
                                 {"CATEGORIE", "M"}, {"ETABSECONDAIRE", "000"}})
        VK_ASSERT_OK(editor->setValue(column, value));
    QTest::mouseClick(editor->findChild<QPushButton*>("OK"), Qt::LeftButton);
    test::settle();
    ASSERT_NE(list->editor(), nullptr);  // the duplicate company is refused, nothing lost
    EXPECT_TRUE(messages.last().contains("PK_SOCIETE")) << messages.last().toStdString();
    // The dataset stays in Insert with the typed values, so changing ETABSECONDAIRE to 001 and
    // pressing OK again saves a second company.
    EXPECT_EQ(list->dataset().state(), data::Dataset::State::Insert);
    VK_ASSERT_OK(editor->setValue("ETABSECONDAIRE", "001"));
    QTest::mouseClick(editor->findChild<QPushButton*>("OK"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(list->editor(), nullptr);
    EXPECT_EQ(s.t.attachAgain().scalar("SELECT COUNT(*) FROM SOCIETE")->toInt(), 2);
}

TEST(MainWindow, ACommandUsedTwiceOpensTwoWindows)
{
    Shell s;
    s.window->runCommand("Tfrmsocietes");
    s.window->runCommand("Tfrmsocietes");
    test::settle();
    // A second run opens a second list rather than raising the first.
    EXPECT_EQ(s.window->mdiArea()->subWindowList().size(), 2);
}

TEST(ScriptBox, RunsOneStatementCommitsAndReports)
{
    test::MessageRecorder messages;
    Shell s;
    s.window->runCommand("ExecuterScript");
    EXPECT_TRUE(s.window->scriptBox()->isVisible());
    s.window->scriptEditor()->setPlainText("update SOCIETE set EXERCICE = 2030");
    // One statement runs and is committed, as the 2030 read through a second attachment shows.
    s.window->runScript();
    EXPECT_EQ(messages.last(), QStringLiteral("Sql Exécuté"));
    EXPECT_EQ(s.t.attachAgain().scalar("SELECT EXERCICE FROM SOCIETE")->toInt(), 2030);

    messages.clear();
    // A statement on a missing table gives exactly one message, which names the table.
    s.window->scriptEditor()->setPlainText("update NOWHERE set X = 1");
    s.window->runScript();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.last().contains("NOWHERE"));
}

TEST(Initialisation, OnlyTheExactPasswordWipesTheData)
{
    test::MessageRecorder messages;
    Shell s;
    app::InitialisationWindow window(s.context);
    // Each wrong password, including one with a trailing space, shows the refusal and leaves the
    // company in place.
    for (const char* wrong : {"", "TOLBRIN42", "tolbrin42 "}) {
        window.passwordEdit()->setText(wrong);
        window.confirm();
        EXPECT_EQ(messages.last(), "Mot de Passe Incorrect");
    }
    EXPECT_EQ(s.context.db().scalar("SELECT COUNT(*) FROM SOCIETE")->toInt(), 1);
    window.passwordEdit()->setText("tolbrin42");
    window.confirm();
    EXPECT_EQ(messages.last(), QStringLiteral("Initialisation efféctuée"));
    EXPECT_EQ(s.context.db().scalar("SELECT COUNT(*) FROM SOCIETE")->toInt(), 0);
    // Initialisation empties SOCIETE, but TYPERETENUE keeps its 49 rows.
    EXPECT_EQ(s.context.db().scalar("SELECT COUNT(*) FROM TYPERETENUE")->toInt(), 49);
}

TEST(MainWindow, ScreenshotWithTheCompanyList)
{
    Shell s;
    ui::RegisterWindow* list = s.openCompanies();
    test::settle();
    // Pictures of the main window, first with the company list and then with the company edit
    // window, go to VK_SCREENSHOT_DIR or the temporary directory.
    const QString dir = qEnvironmentVariable("VK_SCREENSHOT_DIR", QDir::tempPath());
    EXPECT_TRUE(s.window->grab().save(dir + "/main-window.png"));
    QTest::mouseClick(list->findChild<QPushButton*>("Modifier"), Qt::LeftButton);
    test::settle();
    EXPECT_TRUE(s.window->grab().save(dir + "/company-edit.png"));
}
