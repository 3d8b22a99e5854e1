// "Historique" of a register's row and the company history window, driven offscreen.

#include "../annexes/annex_window_fixture.h"

#include "filing_history.h"
#include "history_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QTreeWidget>

using namespace vk;
using test::AnnexShell;

namespace {

// Returns the first widget anywhere in the application with this object name and type, or nullptr.
// The row history opened from a button is reached this way.
template <class W>
W* openWindow(const QString& objectName)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == objectName)
            if (auto* found = qobject_cast<W*>(w))
                return found;
    return nullptr;
}

// The grid's rows as "COLUMN;before;after" for the given operation label.
QStringList changes(const QTableWidget* grid, const QString& operation)
{
    // Columns are found by their header titles. The before and after values are the two columns
    // right of "Colonne".
    int op = -1, column = -1;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QString title = grid->horizontalHeaderItem(c)->text();
        if (title == QStringLiteral("Opération"))
            op = c;
        if (title == QStringLiteral("Colonne"))
            column = c;
    }
    QStringList rows;
    // A grid missing either header gives no rows.
    if (op < 0 || column < 0)
        return rows;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, op)->text() == operation)
            rows << QStringList{grid->item(r, column)->text(), grid->item(r, column + 1)->text(),
                                grid->item(r, column + 2)->text()}
                        .join(u';');
    return rows;
}

// A row changed through the edit window shows in its "Historique" with the values before
// and after; the company history lists it too, and only that with its table filter.
TEST(HistoryWindows, AnEditThroughTheWindowShowsInTheRowsHistory)
{
    test::MessageRecorder messages;
    // Registered before the shell opens, so the register's Historique button can open the row
    // history below.
    app::registerHistoryWindows();
    AnnexShell s;
    ui::RegisterWindow* w = s.open(1);
    ASSERT_TRUE(w->dataset().locate("NUMEROORDRE", 2));
    // Row 2's EMPLOIOCCUPE is read before the edit, so the history's before value can be compared
    // with it.
    const QString before = w->dataset().value("EMPLOIOCCUPE").toString();
    AnnexShell::click(w, "Modifier");
    ASSERT_NE(w->editor(), nullptr);
    test::typeInto(w->editor(), "EMPLOIOCCUPE", "COMPTABLE");
    AnnexShell::click(w->editor(), "OK");
    ASSERT_EQ(w->editor(), nullptr);

    AnnexShell::click(w, "Historique");
    auto* rowHistory = openWindow<app::RowHistoryWindow>("TFrmhistoriqueligne");
    ASSERT_NE(rowHistory, nullptr);
    // Exactly one Modification line, for the one column changed.
    const QStringList changed = changes(rowHistory->grid()->table(), "Modification");
    ASSERT_EQ(changed.size(), 1) << changed.join('|').toStdString();
    const QStringList parts = changed[0].split(u';');
    EXPECT_EQ(parts[0], "EMPLOIOCCUPE");
    EXPECT_EQ(parts[1], before);
    EXPECT_EQ(parts[2].trimmed(), "COMPTABLE");  // as stored (right-filled or not)

    app::CompanyHistoryWindow company(s.context);
    // Filtered on ANNEXEI, the company history shows the change; filtered on TIERS, it shows none.
    // refresh() is called after each filter change.
    company.tableFilter()->setCurrentIndex(company.tableFilter()->findData("ANNEXEI"));
    VK_ASSERT_OK(company.refresh());
    EXPECT_EQ(changes(company.grid()->table(), "Modification").size(), 1);
    company.tableFilter()->setCurrentIndex(company.tableFilter()->findData("TIERS"));
    VK_ASSERT_OK(company.refresh());
    EXPECT_TRUE(changes(company.grid()->table(), "Modification").isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.last().toStdString();
}

// "Enregistrer à nouveau" writes the chosen set into the chosen directory.
TEST(HistoryWindows, SavesAFiledSetAgain)
{
    test::MessageRecorder messages;
    AnnexShell s;
    // A filing is recorded with one file and a directory of its own. saveAgain writes into
    // whatever directory the hook returns instead.
    history::FilingRecord record{test::kCompany, 2025, 4, history::kTejFiling, "/ailleurs",
                                 {{"0000000A-2025-04-0.xml", QByteArray("<DeclarationsRS/>\n")}}};
    auto number = history::recordFiling(s.context.db(), record);
    VK_ASSERT_OK(number);
    app::CompanyHistoryWindow company(s.context);
    ASSERT_EQ(company.filings()->topLevelItemCount(), 1);
    company.filings()->setCurrentItem(company.filings()->topLevelItem(0));
    QTemporaryDir out;
    // The chooser hook returns the temporary directory without asking, and is cleared right after
    // the save.
    app::setDirectoryChooserHook([&](const QString&) { return out.path(); });
    company.saveAgain();
    app::setDirectoryChooserHook({});
    QFile written(out.filePath("0000000A-2025-04-0.xml"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The written file holds exactly the recorded bytes.
    EXPECT_EQ(written.readAll(), record.files[0].bytes);
    EXPECT_TRUE(messages.last().contains("enregistré")) << messages.last().toStdString();
}

} // namespace
