// The "Rapprochement des Retenues" window, driven offscreen on the reconciliation fixture.

#include "commands.h"
#include "filing_windows.h"
#include "generation_window.h"
#include "gui_test.h"
#include "reconciliation_fixture.h"
#include "reconciliation_window.h"
#include "register_transfer.h"
#include "settings.h"
#include "spreadsheet.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;
using reconciliation::ui::ReconciliationWindow;

namespace {

// Each test builds one Session: the fixture database, a context connected to it with the
// reconciled company active for exercise 2025, and both window families registered. f is declared
// before program, so the fixture exists when program's initializer calls f.t.writeIni().
struct Session {
    ReconciliationFixture f;
    std::unique_ptr<ui::AppContext> program;
    MessageRecorder messages;

    Session() : program(std::make_unique<ui::AppContext>(Settings::load(f.t.writeIni())))
    {
        // A failed connection is recorded as a failure, yet the session still finishes building.
        EXPECT_TRUE(program->connect().ok());
        ui::ActiveCompany c;
        c.code = kReconciledCompany;
        c.exercise = "2025";
        c.raisonSociale = "STE DU RAPPROCHEMENT";
        program->setActiveCompany(c);
        reconciliation::ui::registerReconciliationWindows();
        filing::ui::registerFilingWindows();
    }
    ~Session()
    {
        // QPointers are taken first because deleting one top-level widget can destroy another in
        // the list; a destroyed one reads back as null, and deleting null does nothing.
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows.emplace_back(w);
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        settle();
    }
    // Runs a command by name and returns a new, visible top-level widget whose objectName equals
    // that name, or nullptr if none appeared or it is not a T; the before snapshot stops a window
    // left open earlier from matching.
    template <class T>
    T* open(const char* command)
    {
        const QWidgetList before = QApplication::topLevelWidgets();
        ui::CommandHandlers::instance().run(QString::fromLatin1(command), *program, nullptr);
        settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(command) && w->isVisible()
                && !before.contains(w))
                return qobject_cast<T*>(w);
        return nullptr;
    }
};

// An out-of-range row or column yields an invalid index, whose data is an empty QVariant, so the
// result is an empty string.
QString cell(ReconciliationWindow* w, int row, int column, int role = Qt::DisplayRole)
{
    return w->grid()->model()->index(row, column).data(role).toString();
}

// Only the rows the model currently exposes are scanned, so a beneficiary hidden by a filter gives
// -1.
int rowOf(ReconciliationWindow* w, const QString& identifier)
{
    for (int r = 0; r < w->grid()->model()->rowCount(); ++r)
        if (cell(w, r, 0) == identifier)
            return r;
    return -1;
}

// Any foreground value counts as red; its colour is not compared.
bool red(ReconciliationWindow* w, int row, int column)
{
    return w->grid()->model()->index(row, column).data(Qt::ForegroundRole).isValid();
}

} // namespace

TEST(ReconciliationWindow, RegisterWithDifferencesInRedSearchFilterAndSort)
{
    Session s;
    auto* w = s.open<ReconciliationWindow>("TFrmrapprochement");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Rapprochement des Retenues");
    ASSERT_EQ(w->grid()->model()->rowCount(), 7);

    const int zitouna = rowOf(w, "7777777Z");
    ASSERT_GE(zitouna, 0);
    EXPECT_EQ(cell(w, zitouna, 5), "30.000");
    // 15.000 equals 45 − 30, two of the withheld amounts named below.
    EXPECT_EQ(cell(w, zitouna, 8), "15.000");
    // Withheld 45 / 30 / 45: each withheld amount differs from another; the gross agree.
    EXPECT_TRUE(red(w, zitouna, 3) && red(w, zitouna, 5) && red(w, zitouna, 7));
    EXPECT_FALSE(red(w, zitouna, 2) || red(w, zitouna, 4) || red(w, zitouna, 6));
    const int alpha = rowOf(w, "0123456A");
    for (int c = 0; c < 9; ++c)
        EXPECT_FALSE(red(w, alpha, c)) << c;

    // Lower-case "banque" still finds one beneficiary, and the totals line follows the filter, its
    // annex part showing 2 000.000 gross and 400.000 withheld.
    QTest::keyClicks(w->searchBox(), "banque");
    EXPECT_EQ(w->grid()->model()->rowCount(), 1);
    EXPECT_TRUE(w->totalsLabel()->text().contains("Annexes : brut 2 000.000, retenue 400.000"))
        << w->totalsLabel()->text().toStdString();
    // The space typed inside the digits must not stop 7777777Z from matching.
    w->searchBox()->setText("7777 777");
    ASSERT_EQ(w->grid()->model()->rowCount(), 1);
    EXPECT_EQ(cell(w, 0, 0), "7777777Z");
    // The search is cleared first so that the differences filter alone yields the three rows the
    // totals line counts.
    w->searchBox()->clear();
    w->differencesOnly()->setChecked(true);
    EXPECT_EQ(w->grid()->model()->rowCount(), 3);
    EXPECT_TRUE(w->totalsLabel()->text().startsWith("Totaux (3 bénéficiaires, 3 avec écart)"));
    w->differencesOnly()->setChecked(false);

    // Sorted on the amount, not on its text.
    w->grid()->sortByColumn(5, Qt::DescendingOrder);
    // Descending on column 5 puts 5555555K first and 08888888 last, at row 6.
    EXPECT_EQ(cell(w, 0, 0), "5555555K");
    EXPECT_EQ(cell(w, 6, 0), "08888888");
}

TEST(ReconciliationWindow, SourceRowsExportAndStatement)
{
    Session s;
    auto* w = s.open<ReconciliationWindow>("TFrmrapprochement");
    ASSERT_NE(w, nullptr);

    // The passport: one journal certificate, three monthly lines of which two are cancelled,
    // one Annex IV row.
    QDialog* detail = w->showSources(rowOf(w, "AB123456"));
    ASSERT_NE(detail, nullptr);
    auto* rows = detail->findChild<QTableWidget*>("lignesSources");
    ASSERT_NE(rows, nullptr);
    QStringList seen;
    for (int r = 0; r < rows->rowCount(); ++r)
        seen << rows->item(r, 0)->text() + " | " + rows->item(r, 1)->text() + " | "
                    + rows->item(r, 5)->text();
    EXPECT_EQ(seen, QStringList({"Journal | Certificat 4 | ",
                                 "Déclarations mensuelles | Déclaration 1 (mois 01), ligne 3 | ",
                                 "Déclarations mensuelles | Déclaration 2 (mois 02), ligne 1 | "
                                 "annulée par la déclaration 3",
                                 "Déclarations mensuelles | Déclaration 2 (mois 02), ligne 2 | "
                                 "annulée par la déclaration 3",
                                 "Annexes | Annexe IV, N° d'ordre 1 | "}));

    QTemporaryDir dir;
    const QString path = dir.filePath("rapprochement.xlsx");
    // The hook replaces the file dialog and returns the temporary path; it is reset with an empty
    // function right after the export.
    ui::setFileChooserHook([&](ui::FileMode, const QString&, const QString&, const QString&) {
        return path;
    });
    // Checking differencesOnly before exporting limits the sheet to three beneficiaries, so the
    // TOTAL row sits at index 4 after one title row.
    w->differencesOnly()->setChecked(true);
    w->exportToExcel();
    ui::setFileChooserHook({});
    auto book = imports::readSpreadsheet(path);
    VK_ASSERT_OK(book);
    const imports::Sheet& sheet = book->sheets.front();
    ASSERT_EQ(sheet.rows.size(), 5u);  // titles, three beneficiaries, totals
    EXPECT_EQ(sheet.cell(4, 0).toString(), "TOTAL");
    EXPECT_DOUBLE_EQ(sheet.cell(4, 8).toDouble(), 420.0);

    std::optional<reports::Prepared> printed;
    // The preview hook captures the prepared statement instead of showing it; the filter, still
    // checked, gives its three data rows.
    reconciliation::ui::setStatementPreviewHook(
        [&](const reports::Prepared& p) { printed = p; });
    w->print();
    reconciliation::ui::setStatementPreviewHook({});
    ASSERT_TRUE(printed.has_value()) << s.messages.last().toStdString();
    EXPECT_EQ(printed->report->orientation, reports::Orientation::Landscape);
    EXPECT_EQ(printed->data.rows.size(), 3u);
    EXPECT_EQ(printed->data.params.value("RAISON_SOCIALE").toString(), "STE DU RAPPROCHEMENT");
}

TEST(ReconciliationWindow, TheGenerationWindowWarnsAndOpensIt)
{
    Session s;
    s.f.exec("UPDATE ANNEXEIV SET TYPEMONTANTSERVIS = '1'");  // the recap needs the kind
    auto* g = s.open<filing::ui::GenerationWindow>("TFrmgenerationdeclaration");
    ASSERT_NE(g, nullptr) << s.messages.last().toStdString();
    QStringList warnings;
    for (int i = 0; i < g->warningsList()->count(); ++i)
        warnings << g->warningsList()->item(i)->text();
    // The warning's count, 3, matches the difference count the opened window reports below.
    EXPECT_TRUE(warnings.contains("3 bénéficiaires présentent des écarts entre les déclarations "
                                  "mensuelles et les annexes"))
        << warnings.join("\n").toStdString();

    auto* button = g->findChild<QPushButton*>("Rapprochement des Retenues");
    ASSERT_NE(button, nullptr);
    // Among the new top-level widgets, the first that casts to ReconciliationWindow is kept; later
    // ones do not replace it.
    const QWidgetList before = QApplication::topLevelWidgets();
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    ReconciliationWindow* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!before.contains(w))
            opened = opened ? opened : qobject_cast<ReconciliationWindow*>(w);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->reconciliation().differenceCount(), 3);
    // A screenshot is saved only when VESKARO_SCREENSHOT_DIR is set, at a fixed size of 1200 by
    // 420.
    const char* shot = std::getenv("VESKARO_SCREENSHOT_DIR");
    if (shot) {
        opened->resize(1200, 420);
        opened->grab().save(QString::fromLocal8Bit(shot) + "/rapprochement.png");
    }
}
