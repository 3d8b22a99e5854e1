#pragma once

// A main window on a copy of the demo database with an active company, for the tests of
// the annex registers and their edit windows.

#include "annex_register.h"
#include "annex_rules.h"
#include "edit_window.h"
#include "gui_test.h"
#include "main_window.h"
#include "register_model.h"
#include "register_transfer.h"
#include "register_window.h"
#include "shell_commands.h"
#include "test_database.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vk::test {

inline const QString kCompany = QStringLiteral("1234567AM000");

struct AnnexShell {
    TestDatabase t{true};
    QTemporaryDir templates;  // the Excel templates directory of the configuration
    ui::AppContext context;
    std::unique_ptr<app::MainWindow> window;

    // The demo company, on its exercise 2025 (rows in every annex) or on another one.
    explicit AnnexShell(const QString& exercise = QStringLiteral("2025"))
        : context(Settings::load(t.writeIni(templates.path())))
    {
        EXPECT_TRUE(context.connect().ok());
        ui::ActiveCompany company;
        company.code = kCompany;
        company.exercise = exercise;
        company.raisonSociale = QStringLiteral("STE MEDITERRANEENNE DE NEGOCE");
        context.setActiveCompany(company);
        app::registerShellCommands();  // the company pick-list of the edit windows
        window = std::make_unique<app::MainWindow>(context);
        window->resize(1280, 900);
        window->show();
    }
    ~AnnexShell()
    {
        ui::setFileChooserHook({});
        for (QMdiSubWindow* sub : window->mdiArea()->subWindowList())
            delete sub;
        window.reset();
        settle();
    }

    ui::RegisterWindow* open(int annex)
    {
        ui::RegisterWindow* w = annexes::ui::createAnnexRegister(context, annex);
        context.showWindow(w, true);
        settle();
        return w;
    }

    // Clicks a command button of a register (or of an edit window) by its caption.
    static void click(QWidget* window, const char* caption)
    {
        auto* button = window->findChild<QPushButton*>(QString::fromUtf8(caption));
        ASSERT_NE(button, nullptr) << caption;
        ASSERT_TRUE(button->isEnabled()) << caption;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    ui::EditWindow* add(ui::RegisterWindow* w)
    {
        click(w, "Ajouter");
        return w->editor();
    }

    // Makes `column` the search column (a title click) and types the text.
    static void search(ui::RegisterWindow* w, const QString& column, const QString& text)
    {
        const auto& columns = w->descriptor().columns;
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].column == column)
                emit w->grid()->horizontalHeader()->sectionClicked(int(i));
        w->searchBox()->setFocus();
        QTest::keyClicks(w->searchBox(), text);
        settle();
    }

    int count(int annex, const QString& exercise) const
    {
        const annexes::AnnexRules& rules = *annexes::annexRules(annex);
        return t.attachAgain()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :c AND EXERCICE = :e")
                        .arg(rules.table(), rules.companyColumn()),
                    {{"c", kCompany}, {"e", exercise}})
            ->toInt();
    }
};

// Types a text into an edit window's box and leaves it with Enter.
inline void typeInto(ui::EditWindow* editor, const QString& column, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(editor->field(column));
    ASSERT_NE(edit, nullptr) << column.toStdString();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    if (edit->hasFocus())
        edit->clearFocus();  // a box out of the Enter order is left by clicking elsewhere
}

inline QString boxText(ui::EditWindow* editor, const QString& column)
{
    auto* edit = qobject_cast<QLineEdit*>(editor->field(column));
    return edit ? edit->text() : QString();
}

} // namespace vk::test
