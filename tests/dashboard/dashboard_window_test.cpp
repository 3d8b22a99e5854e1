// The "Tableau de Bord" window, driven offscreen on the three companies of the fixture.

#include "dashboard_fixture.h"
#include "dashboard_window.h"
#include "dataset.h"
#include "edit_window.h"
#include "gui_test.h"
#include "monthly_windows.h"
#include "register_window.h"
#include "settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;
using dashboard::Standing;
using dashboard::ui::DashboardWindow;

namespace {

struct Session {
    DashboardFixture f;
    ui::AppContext program{Settings::load(f.t.writeIni())};
    MessageRecorder messages;
    std::unique_ptr<DashboardWindow> window;

    Session()
    {
        EXPECT_TRUE(program.connect().ok());
        window = std::make_unique<DashboardWindow>(program);
        window->setToday(QDate(2026, 1, 20));  // every month of 2025 is due
        window->show();
        settle();
    }

    QStringList shownCodes() const
    {
        QStringList codes;
        for (int row = 0; row < window->grid()->rowCount(); ++row)
            codes << window->grid()->item(row, 0)->text();
        return codes;
    }
    // Each row's colour, checked on every cell of the row.
    std::vector<QColor> rowColours() const
    {
        std::vector<QColor> colours;
        QTableWidget* grid = window->grid();
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QColor first = grid->item(row, 0)->background().color();
            for (int c = 1; c < grid->columnCount(); ++c)
                EXPECT_EQ(grid->item(row, c)->background().color(), first) << row << "," << c;
            colours.push_back(first);
        }
        return colours;
    }
};

QColor colour(Standing standing)
{
    return DashboardWindow::colourOf(standing);
}

} // namespace

TEST(DashboardWindow, ColoursEachCompanyByItsStandingAndSeesOtherWorkstationsOnF5)
{
    Session s;
    EXPECT_EQ(s.shownCodes(), QStringList({kEmptyCompany, kEnteredCompany, kFiledCompany}));
    EXPECT_EQ(s.rowColours(), std::vector<QColor>({colour(Standing::Empty),
                                                   colour(Standing::Differences),
                                                   colour(Standing::Filed)}));

    // The fixture's attachment is another workstation: its change shows after F5.
    s.f.changeAfterFiling();
    s.f.exec("DELETE FROM DETAILLIGNE");
    s.f.exec("DELETE FROM LIGNEDECLARATON");
    QTest::keyClick(s.window->grid(), Qt::Key_F5);
    settle();
    EXPECT_EQ(s.rowColours(), std::vector<QColor>({colour(Standing::Empty),
                                                   colour(Standing::Pending),
                                                   colour(Standing::Differences)}));
    EXPECT_EQ(s.window->grid()->item(2, 6)->text(), "O");
    EXPECT_TRUE(s.messages.texts().isEmpty());
}

TEST(DashboardWindow, FiltersAndPointsAtTheWindowToOpen)
{
    Session s;
    s.window->differencesFilter()->setChecked(true);
    EXPECT_EQ(s.shownCodes(), QStringList({kEnteredCompany}));
    s.window->differencesFilter()->setChecked(false);

    s.window->monthFilter()->setCurrentIndex(1);  // January not declared
    EXPECT_EQ(s.shownCodes(), QStringList({kEmptyCompany, kFiledCompany}));
    s.window->monthFilter()->setCurrentIndex(0);

    // The first screen shows at once what is known; the rest fills in from the worker.
    s.f.changeAfterFiling();
    s.window->refresh();
    EXPECT_EQ(s.window->grid()->item(1, 0)->text(), kEnteredCompany);
    EXPECT_EQ(s.window->grid()->item(1, 3)->text(), "…");
    EXPECT_EQ(s.window->grid()->item(1, 8)->text(), "…");
    EXPECT_EQ(s.rowColours(), std::vector<QColor>(3, DashboardWindow::pendingColour()));
    EXPECT_EQ(s.window->openPointedWindow(1), "");  // not known yet
    settle();
    s.window->changedFilter()->setChecked(true);
    EXPECT_EQ(s.shownCodes(), QStringList({kFiledCompany}));
    s.window->changedFilter()->setChecked(false);
    s.window->toFileFilter()->setChecked(true);
    EXPECT_EQ(s.shownCodes(), QStringList({kEnteredCompany, kFiledCompany}));
    s.window->toFileFilter()->setChecked(false);

    // The entered company: its unverified Annex II register, and it becomes the active one.
    EXPECT_EQ(s.window->openPointedWindow(1), "TFrmAnnexeII");
    EXPECT_EQ(s.program.activeCompany().code, kEnteredCompany);
    EXPECT_EQ(s.program.activeCompany().exercise, "2025");
    EXPECT_EQ(s.window->openPointedWindow(2), "TFrmgenerationdeclaration");
    EXPECT_EQ(s.window->openPointedWindow(0), "");
    EXPECT_EQ(s.program.activeCompany().code, kEmptyCompany);
}

// The filed company declares January and nothing after: the double click opens its monthly
// declarations on a new one for February, ready to save. The tooltips tell the months'
// TEJ files and the filed files' checksums.
TEST(DashboardWindow, OpensANewDeclarationOfTheFirstMissingMonth)
{
    Session s;
    monthly::registerMonthlyWindows();
    s.f.exec("INSERT INTO DECLARATIONMOIS VALUES (4, '3333333CM000', 2025, 1, 0)");
    s.window->refresh();
    settle();
    QTableWidget* grid = s.window->grid();
    EXPECT_EQ(grid->item(2, 7)->text(), "X-----------");
    EXPECT_EQ(grid->item(2, 7)->toolTip(), "janvier : déclarée, fichier TEJ non écrit");
    const QString filing = grid->item(2, 5)->toolTip();
    EXPECT_TRUE(filing.startsWith("Déposée le " + s.f.filedAt() + " par ")) << filing.toStdString();
    EXPECT_TRUE(filing.endsWith(
        "\nDECEMP_01.txt  a9f51566bd6705f7ea6ad54bb9deb449f795582d6529a0e22207b8981233ec58"))
        << filing.toStdString();

    EXPECT_EQ(s.window->openPointedWindow(2), "TFrmsaisiemois");
    settle();
    ui::RegisterWindow* list = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TFrmsaisiemois" && w->isVisible())
            list = qobject_cast<ui::RegisterWindow*>(w);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->companyCode(), kFiledCompany);
    EXPECT_NE(list->editor(), nullptr);
    EXPECT_EQ(list->dataset().state(), data::Dataset::State::Insert);
    EXPECT_EQ(list->dataset().value("MOIS").toInt(), 2);
    EXPECT_EQ(list->dataset().value("CODEACTE").toInt(), 0);
    EXPECT_TRUE(s.messages.texts().isEmpty()) << s.messages.texts().join('\n').toStdString();
}
