// Hostile text typed into the search box of every register and pick-list and into the script
// box: matched as typed, never part of a statement, nothing changed.

#include "commands.h"
#include "company_windows.h"
#include "edit_window.h"
#include "gui_test.h"
#include "hostile_text.h"
#include "main_window.h"
#include "register_model.h"
#include "register_window.h"
#include "reference_descriptors.h"
#include "shell_commands.h"
#include "subsystem_windows.h"
#include "table_dump.h"
#include "test_database.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <set>

using namespace vk;

namespace {

// Rows planted so that some hostile texts find something: a match shows that the text was
// compared as typed (with LIKE, "L_" would find L'ÉTOILE and "%" everything).
void plantRows(const db::Database& db)
{
    // Plants a third party whose name holds a quote, both LIKE wildcards, a separator, a comment
    // marker and Arabic letters, so that several hostile texts must find exactly this row when
    // compared as typed.
    ASSERT_TRUE(db.execute("INSERT INTO TIERS (CODE, NOMBENEFICIAIRE) VALUES (9001, :n)",
                           {{"n", QStringLiteral("L'ÉTOILE % _ ; -- محمد")}})
                    .ok());
    ASSERT_TRUE(db.execute("UPDATE ANNEXEI SET NOMPRENOM = :n WHERE NUMEROORDRE = 2",
                           {{"n", QStringLiteral("O'BRIEN ; -- محمد بن علي")}})
                    .ok());
    // Commits before any window opens, so every register the test opens reads the planted rows.
    ASSERT_TRUE(db.commitRetaining().ok());
}

// Builds a test database, a context connected to it and a shown main window with an active
// company, and on destruction closes every top-level window it left open.
struct Shell {
    test::TestDatabase t{true};
    ui::AppContext context;
    std::unique_ptr<app::MainWindow> window;

    // The context is built from the ini the test database writes, which works only because t is
    // declared before context and so is constructed first.
    Shell() : context(Settings::load(t.writeIni()))
    {
        // Commands and subsystem windows are registered before the main window is built.
        app::registerShellCommands();
        app::registerSubsystemWindows();
        EXPECT_TRUE(context.connect().ok());
        plantRows(context.db());
        window = std::make_unique<app::MainWindow>(context);
        window->resize(1200, 800);
        window->show();
        ui::ActiveCompany company;
        company.code = "1234567AM000";
        company.exercise = "2025";
        context.setActiveCompany(company);
    }
    // Other top-level windows are deleted before the main window is reset, and settle then lets
    // deferred deletions run before the next test.
    ~Shell()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get())
                delete w;
        window.reset();
        test::settle();
    }
};

// The rows the register shows for a search, computed from all its rows.
int expectedMatches(ui::RegisterWindow& r, const QString& typed)
{
    // A register with no grid column for its search column is treated as text.
    const QString column = r.searchColumn();
    const data::GridColumn* c = r.descriptor().gridColumn(column);
    const bool text = !c || c->kind == data::FieldKind::Text || c->kind == data::FieldKind::Choice;
    if (!text)
        return 0;  // no number, amount or date is written with these characters
    data::Dataset& ds = r.dataset();
    EXPECT_TRUE(ds.fetchAll().ok());
    int n = 0;
    for (int i = 0; i < ds.rowCount(); ++i) {
        const QString value = ds.valueAt(i, column).toString();
        // With searchContains any case-insensitive occurrence counts, otherwise only a
        // case-sensitive prefix; for example "%" contained matches only values holding a literal
        // percent, such as the planted third party, never every row.
        n += r.descriptor().searchContains ? value.contains(typed, Qt::CaseInsensitive)
                                           : value.startsWith(typed);
    }
    return n;
}

// Counts kept across every register and list of a test, checked at its end.
struct Tally {
    int registers = 0;
    int searches = 0;
    int matchesFound = 0;
};

// Types each hostile text into the search box on each column it can search.
void searchEverywhere(ui::RegisterWindow& r, test::MessageRecorder& messages, Tally& tally)
{
    ++tally.registers;
    // -1 leaves the register's sort untouched, so its opening search column is tried once; each
    // searchable column index is then sorted by in turn.
    std::vector<int> columns{-1};  // the search column the register opens with
    for (size_t i = 0; i < r.descriptor().columns.size(); ++i)
        if (r.descriptor().columns[i].searchable)
            columns.push_back(int(i));
    for (int column : columns) {
        if (column >= 0)
            r.sortByColumn(column);
        // A column whose sort yields no search column has no box to type into and is skipped.
        if (r.searchColumn().isEmpty())
            continue;
        QLineEdit* box = r.searchBox();
        box->clear();
        emit box->textEdited(QString());
        for (const QString& typed : test::hostileTexts()) {
            const QString upper = typed.toUpper();
            box->setText(typed);
            emit box->textEdited(typed);
            // fetchAll loads every matching row, so rowCount is the whole result and not just the
            // first batch read.
            ASSERT_TRUE(r.dataset().fetchAll().ok());
            const int shown = r.dataset().rowCount();
            EXPECT_TRUE(messages.texts().isEmpty())
                << r.objectName().toStdString() << " / " << r.searchColumn().toStdString()
                << " / " << typed.toStdString() << " : " << messages.last().toStdString();
            messages.clear();
            // The search is cleared before the expected count is computed, so expectedMatches
            // walks all rows and not the filtered ones.
            box->clear();
            emit box->textEdited(QString());
            // The expected count is computed from the upper-cased text.
            const int expected = expectedMatches(r, upper);
            EXPECT_EQ(shown, expected) << r.objectName().toStdString() << " / "
                                       << r.searchColumn().toStdString() << " / "
                                       << typed.toStdString();
            ++tally.searches;
            // Adds 1 when the search showed at least one row, else 0.
            tally.matchesFound += shown > 0;
        }
    }
}

// Snapshot of top-level widgets, compared before and after a command to find the windows it
// opened.
std::set<QWidget*> topLevels()
{
    std::set<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        out.insert(w);
    return out;
}

} // namespace

TEST(HostileText, EverySearchBoxMatchesItAsTypedAndChangesNothing)
{
    Shell s;
    test::MessageRecorder messages(false);
    Tally tally;

    // Every register a command opens.
    for (const QString& command : ui::CommandHandlers::instance().windowCommands()) {
        // MDI children beyond the earlier count and top-level widgets absent from the snapshot are
        // both taken as opened by this command.
        const auto known = topLevels();
        const int children = int(s.window->mdiArea()->subWindowList().size());
        s.window->runCommand(command);
        test::settle();
        messages.clear();  // windows that compute on opening may say so
        std::vector<QWidget*> opened;
        const auto subs = s.window->mdiArea()->subWindowList();
        for (int i = children; i < int(subs.size()); ++i)
            opened.push_back(subs[i]->widget());
        for (QWidget* w : topLevels())
            if (!known.count(w))
                opened.push_back(w);
        // Windows may compute when they open (the recap); typing must change nothing after.
        const QStringList before = test::dumpDatabase(s.context.db());
        for (QWidget* w : opened) {
            auto registers = w->findChildren<ui::RegisterWindow*>();
            // findChildren never returns the widget itself, so a window that is a register is
            // prepended to be searched too.
            if (auto* self = qobject_cast<ui::RegisterWindow*>(w))
                registers.prepend(self);
            for (ui::RegisterWindow* r : registers)
                searchEverywhere(*r, messages, tally);
        }
        // The dump taken after opening and the dump after every search must be equal.
        EXPECT_EQ(test::dumpDatabase(s.context.db()), before) << command.toStdString();
        // Every subwindow and new top-level window is deleted, so the next command starts from an
        // empty MDI area and the same count.
        for (QMdiSubWindow* sub : s.window->mdiArea()->subWindowList())
            delete sub;
        for (QWidget* w : topLevels())
            if (!known.count(w))
                delete w;
        test::settle();
    }

    // Every pick-list.
    const QStringList before = test::dumpDatabase(s.context.db());
    // The same parameters are passed to every pick-list.
    const QVariantMap listParams{{"annexe", 1}, {"numero", 1}};
    for (const data::TableDescriptor& list :
         {reference::withholdingTypesList(), reference::thirdPartiesList(),
          reference::personnelList(), reference::countriesList(), reference::currenciesList(),
          reference::operationCodesList(), reference::additionalTaxesList(),
          app::companyPickDescriptor()}) {
        ui::RegisterWindow::Options options;
        options.standardCommands = false;
        options.params = listParams;
        // A parentless register built on the stack for each list, destroyed at the end of each
        // loop pass.
        ui::RegisterWindow r(s.context, list, nullptr, options);
        ASSERT_TRUE(r.reopen().ok()) << list.objectName.toStdString();
        searchEverywhere(r, messages, tally);
    }

    // At least 20 registers and lists searched, and at least one search found a planted row.
    EXPECT_GE(tally.registers, 20);
    EXPECT_GT(tally.matchesFound, 0);
    EXPECT_EQ(test::dumpDatabase(s.context.db()), before);
    // A summary printed in French: registers and lists searched, hostile searches made, and how
    // many found a row.
    std::cout << tally.registers << " registres et listes, " << tally.searches
              << " recherches hostiles, " << tally.matchesFound << " trouvant une ligne"
              << std::endl;
}

// The script box runs what is typed as one statement: quotes, separators and comments inside
// a literal are stored as they are; two statements or markers nothing gives values to are
// refused whole.
TEST(HostileText, TheScriptBoxRunsOneStatementExactlyAsTyped)
{
    Shell s;
    test::MessageRecorder messages;
    s.window->runCommand("ExecuterScript");
    s.window->scriptEditor()->setPlainText(
        "UPDATE SOCIETE SET RUE = 'a;b -- c /* d */ ''e'' :code ? محمد 😀'");
    s.window->runScript();
    EXPECT_EQ(messages.last(), QStringLiteral("Sql Exécuté"));
    // The stored text has the doubled quote read as a single one; every other character is kept.
    EXPECT_EQ(s.context.db().scalar("SELECT RUE FROM SOCIETE")->toString(),
              QStringLiteral("a;b -- c /* d */ 'e' :code ? محمد 😀"));

    const QStringList before = test::dumpDatabase(s.context.db());
    // Two statements, a bare "?" marker and a named ":code" marker are each refused whole.
    for (const char* refused : {"DELETE FROM ANNEXEVII; DELETE FROM ANNEXEI",
                                "UPDATE SOCIETE SET RUE = ?",
                                "DELETE FROM ANNEXEI WHERE NUMEROORDRE = :code"}) {
        messages.clear();
        s.window->scriptEditor()->setPlainText(QString::fromUtf8(refused));
        s.window->runScript();
        // Each refusal says exactly one thing, and it is not the success message.
        ASSERT_EQ(messages.texts().size(), 1) << refused;
        EXPECT_NE(messages.last(), QStringLiteral("Sql Exécuté")) << refused;
    }
    // None of the refused scripts changed any table.
    EXPECT_EQ(test::dumpDatabase(s.context.db()), before);
}
