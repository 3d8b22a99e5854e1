/*
 * Test harness that runs the real main window for the journal tests. The constructor wires hooks,
 * windows and the connection before the window is shown and the company is chosen. The static
 * helpers act on a window the way a user would, with settle() after each action so queued events
 * run before the test checks anything. The destructor tears down sub-windows before the main
 * window and clears the hook last.
 */
#pragma once

#include "app_context.h"
#include "edit_window.h"
#include "gui_test.h"
#include "main_window.h"
#include "pickers.h"
#include "register_model.h"
#include "register_window.h"
#include "test_database.h"
#include "withholding_windows.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vk::test {

// The main window on a copy of the demo database, the demo company chosen, the journal
// windows registered. Pick-lists are closed without a choice unless a test answers them.
struct JournalShell {
    TestDatabase t{true};
    ui::AppContext context;
    std::unique_ptr<app::MainWindow> window;

    // context is built from t's written ini file, so t must be declared before it. The no-choice
    // hook is installed first, so any pick-list during setup closes.
    JournalShell() : context(Settings::load(t.writeIni()))
    {
        ui::setChooseHook([](const data::TableDescriptor&, const QVariantMap&) {
            return std::optional<QVariantMap>();
        });
        withholdings::ui::registerWithholdingWindows();
        EXPECT_TRUE(context.connect().ok());
        window = std::make_unique<app::MainWindow>(context);
        window->resize(1400, 900);
        window->show();
        ui::ActiveCompany c;
        c.code = "1234567AM000";
        c.exercise = "2025";
        c.identifiant = "1234567";
        c.raisonSociale = "STE MEDITERRANEENNE DE NEGOCE";
        context.setActiveCompany(c);
    }
    ~JournalShell()
    {
        // Sub-windows are deleted before the main window; settle() then lets deferred deletions
        // run before the hook is cleared.
        for (QMdiSubWindow* sub : window->mdiArea()->subWindowList())
            delete sub;
        window.reset();
        settle();
        ui::setChooseHook({});
    }

    // Returns the active sub-window's widget cast to W: null when nothing opened or the widget is
    // of another type.
    template <class W = ui::RegisterWindow>
    W* open(const QString& command)
    {
        window->runCommand(command);
        settle();
        QMdiSubWindow* sub = window->mdiArea()->activeSubWindow();
        return sub ? qobject_cast<W*>(sub->widget()) : nullptr;
    }
    static void click(QWidget* parent, const QString& button)
    {
        auto* b = parent->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        // ASSERT in a void helper only leaves the helper, so the calling test continues after the
        // recorded failure.
        ASSERT_TRUE(b->isEnabled()) << button.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Types a value into a box and leaves it with Enter, as a user does.
    static void type(ui::EditWindow* editor, const QString& column, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(editor->field(column));
        ASSERT_NE(edit, nullptr) << column.toStdString();
        // The editor's sub-window is activated first, so focus and the Enter key reach it.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(editor->parentWidget()))
            sub->mdiArea()->setActiveSubWindow(sub);
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }
    static void choose(ui::EditWindow* editor, const QString& column, const QString& value)
    {
        auto* combo = qobject_cast<QComboBox*>(editor->field(column));
        ASSERT_NE(combo, nullptr) << column.toStdString();
        // Looks the entry up by its item data, not by its shown text.
        const int i = combo->findData(value);
        ASSERT_GE(i, 0) << value.toStdString();
        combo->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, so it is emitted by hand, as a user's pick
        // would.
        emit combo->activated(i);
    }
    static QString shown(ui::EditWindow* editor, const QString& column)
    {
        auto* edit = qobject_cast<QLineEdit*>(editor->field(column));
        // The text as displayed, formatting included; empty when the field is not a line edit.
        return edit ? edit->text() : QString();
    }
    // The main window, or one window alone.
    void screenshot(const QString& name, QWidget* only = nullptr)
    {
        settle();
        // Images go to VK_SCREENSHOT_DIR when set, else to the system temp folder.
        const QString dir = qEnvironmentVariable("VK_SCREENSHOT_DIR", QDir::tempPath());
        EXPECT_TRUE((only ? only : window.get())->grab().save(dir + "/" + name + ".png"));
    }
};

} // namespace vk::test
