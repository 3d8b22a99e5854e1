// A laptop screen of 1366×768 with the ribbon shown: every window opens with all its buttons in
// view, the keyboard reaches everything, and a refused value keeps the keys typed next.

#include "certificate_forms.h"
#include "commands.h"
#include "edit_window.h"
#include "gui_test.h"
#include "main_window.h"
#include "pickers.h"
#include "register_model.h"
#include "register_window.h"
#include "shell_commands.h"
#include "subsystem_windows.h"
#include "test_database.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

using namespace vk;

namespace {

const QSize kLaptop(1366, 768);

// The main window filling a 1366×768 screen, on a copy of the demo database with its company
// chosen. Pick-lists close without a choice.
struct Laptop {
    test::TestDatabase t{true};
    ui::AppContext context;
    std::unique_ptr<app::MainWindow> window;

    Laptop() : context(Settings::load(t.writeIni()))
    {
        ui::setChooseHook([](const data::TableDescriptor&, const QVariantMap&) {
            return std::optional<QVariantMap>();
        });
        app::registerShellCommands();
        app::registerSubsystemWindows();
        EXPECT_TRUE(context.connect().ok());
        window = std::make_unique<app::MainWindow>(context);
        window->resize(kLaptop);
        window->show();
        ui::ActiveCompany c;
        c.code = "1234567AM000";
        c.exercise = "2025";
        c.identifiant = "1234567";
        c.raisonSociale = "STE MEDITERRANEENNE DE NEGOCE";
        context.setActiveCompany(c);
        test::settle();
    }
    ~Laptop()
    {
        closeAll();
        window.reset();
        test::settle();
        ui::setChooseHook({});
    }
    void closeAll()
    {
        for (QMdiSubWindow* sub : window->mdiArea()->subWindowList())
            delete sub;
        test::settle();
    }
    QWidget* active() const
    {
        QMdiSubWindow* sub = window->mdiArea()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }
    static void click(QWidget* parent, const QString& name)
    {
        auto* b = parent->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        test::settle();
    }
};

// The part of a widget the user sees: its rectangle cut by every enclosing widget (a scroll
// area's viewport, the frame of a child window, the MDI area) up to the main window.
QRect seenPart(QWidget* w, QWidget* top)
{
    QRect seen(w->mapTo(top, QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        seen &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    return seen & top->rect();
}

// The push buttons of the open child windows that are shown but not wholly in view.
QStringList buttonsOutOfView(app::MainWindow& window)
{
    QStringList out;
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList()) {
        for (QPushButton* b : sub->findChildren<QPushButton*>()) {
            if (!b->isVisible())
                continue;
            const QRect whole(b->mapTo(&window, QPoint(0, 0)), b->size());
            if (seenPart(b, &window) != whole)
                out << sub->widget()->objectName() + " / " + b->text();
        }
    }
    return out;
}

} // namespace

TEST(Screen, TheMainWindowFitsALaptopScreenEvenWithTheScriptBox)
{
    Laptop s;
    EXPECT_LE(s.window->minimumSizeHint().width(), kLaptop.width());
    s.window->showScriptBox();
    test::settle();
    const QSize needed = s.window->minimumSizeHint();
    EXPECT_LE(needed.width(), kLaptop.width());
    EXPECT_LE(needed.height(), kLaptop.height());
    EXPECT_EQ(s.window->size(), kLaptop);
}

// Every window of the ribbon and the menus, then the edit window of its current row (and of
// a new row), then for the journal certificate form its line form.
TEST(Screen, EveryWindowShowsAllItsButtonsOnALaptopScreen)
{
    test::MessageRecorder messages(false);
    Laptop s;
    std::set<QString> edited;
    for (const QString& command : ui::CommandHandlers::instance().windowCommands()) {
        SCOPED_TRACE(command.toStdString());
        s.window->runCommand(command);
        test::settle();
        EXPECT_TRUE(buttonsOutOfView(*s.window).isEmpty())
            << buttonsOutOfView(*s.window).join("\n").toStdString();
        auto* list = qobject_cast<ui::RegisterWindow*>(s.active());
        for (const char* how : {"Modifier", "Ajouter"}) {
            QPushButton* b = list ? list->findChild<QPushButton*>(how) : nullptr;
            if (!b || !b->isVisible() || !b->isEnabled() || list->gridEditing())
                continue;
            Laptop::click(list, how);
            ui::EditWindow* editor = list->editor();
            if (!editor)
                continue;
            edited.insert(editor->objectName());
            EXPECT_TRUE(buttonsOutOfView(*s.window).isEmpty())
                << how << ": " << buttonsOutOfView(*s.window).join("\n").toStdString();
            // A saved certificate gets lines (a new one needs its third party first).
            auto* form = qobject_cast<withholdings::ui::CertificateForm*>(editor);
            if (form && QLatin1String(how) == QLatin1String("Modifier")) {
                Laptop::click(form, "Ajouter Ligne Détail");
                ASSERT_NE(form->lineForm(), nullptr) << messages.texts().join("\n").toStdString();
                edited.insert(form->lineForm()->objectName());
                EXPECT_TRUE(buttonsOutOfView(*s.window).isEmpty())
                    << buttonsOutOfView(*s.window).join("\n").toStdString();
                ui::closeWindow(form->lineForm());
                test::settle();
            }
            editor->setAccepted(false);
            ui::closeWindow(editor);
            test::settle();
        }
        s.closeAll();
    }
    // The forms that hid their buttons are among those looked at.
    for (const char* form : {"TFrmsaisiemaj", "TFRMSAISIEMAJDETAIL"})
        EXPECT_TRUE(edited.count(form)) << form;
}

TEST(Screen, QtTextsAreFrench)
{
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), "Oui");
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove('&'), "Non");
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Annuler");
    EXPECT_EQ(QLocale().language(), QLocale::French);
}

namespace {

// The Annex I register of the demo company and the edit window of its first row.
struct AnnexOneEdit {
    ui::RegisterWindow* list = nullptr;
    ui::EditWindow* editor = nullptr;

    explicit AnnexOneEdit(Laptop& s)
    {
        s.window->runCommand("TFrmAnnexeI");
        test::settle();
        list = qobject_cast<ui::RegisterWindow*>(s.active());
        if (!list)
            return;
        list->dataset().setCurrent(0);
        Laptop::click(list, "Modifier");
        editor = list->editor();
    }
};

QLineEdit* box(ui::EditWindow* editor, const char* column)
{
    return qobject_cast<QLineEdit*>(editor->field(column));
}

} // namespace

TEST(Entry, ARefusedNumberKeepsTheFocusAndTheTypedTextAndTypingReplacesWhatIsShown)
{
    test::MessageRecorder messages;
    Laptop s;
    AnnexOneEdit e(s);
    ASSERT_NE(e.editor, nullptr);
    QApplication::setActiveWindow(s.window.get());
    QLineEdit* income = box(e.editor, "REVENUIMPOSABLE");
    QLineEdit* benefits = box(e.editor, "AVANTAGENATURE");
    const QVariant before = e.editor->value("REVENUIMPOSABLE");

    income->setFocus(Qt::TabFocusReason);
    test::settle();
    QTest::keyClicks(income, "12a");  // replaces what was shown: the box selected it
    QTest::keyClick(income, Qt::Key_Return);
    test::settle();
    EXPECT_EQ(messages.last(), QStringLiteral("« 12a » n'est pas un nombre valide."));
    EXPECT_TRUE(income->hasFocus());
    EXPECT_EQ(income->text(), "12a");
    EXPECT_EQ(e.editor->value("REVENUIMPOSABLE"), before);

    // The keys typed next land in the refused box and replace it.
    QTest::keyClicks(income, "2100");
    QTest::keyClick(income, Qt::Key_Return);
    test::settle();
    EXPECT_DOUBLE_EQ(e.editor->value("REVENUIMPOSABLE").toDouble(), 2100.0);
    EXPECT_TRUE(benefits->hasFocus());
    QTest::keyClicks(benefits, "35");
    QTest::keyClick(benefits, Qt::Key_Return);
    test::settle();
    EXPECT_DOUBLE_EQ(e.editor->value("AVANTAGENATURE").toDouble(), 35.0);
}

TEST(Entry, PickListsEscapeAndMnemonicsFromTheKeyboard)
{
    test::MessageRecorder messages;
    Laptop s;
    QStringList asked;
    ui::setChooseHook([&asked](const data::TableDescriptor& list, const QVariantMap&) {
        asked << list.objectName;
        return std::optional<QVariantMap>();
    });
    AnnexOneEdit e(s);
    ASSERT_NE(e.editor, nullptr);
    // The type is read-only (chosen from its list): its "..." button is reached with Tab,
    // and F4 in either box opens the list.
    auto* typeButton = e.editor->findChild<QToolButton*>("pick_NUMEROTYPE");
    ASSERT_NE(typeButton, nullptr);
    EXPECT_TRUE(typeButton->focusPolicy() & Qt::TabFocus);
    for (const char* column : {"NUMEROTYPE", "IDENTIFIANTBENEFICIAIRE"}) {
        asked.clear();
        QTest::keyClick(e.editor->field(column), Qt::Key_F4);
        test::settle();
        EXPECT_EQ(asked.size(), 1) << column;
    }
    for (const char* name : {"OK", "Annuler", "fermer"})
        EXPECT_TRUE(e.editor->button(name)->text().startsWith('&')) << name;

    // Escape abandons what was typed and closes the window.
    QLineEdit* income = box(e.editor, "REVENUIMPOSABLE");
    const QVariant before = e.editor->value("REVENUIMPOSABLE");
    income->setFocus();
    income->setText("999");
    QTest::keyClick(income, Qt::Key_Escape);
    test::settle();
    EXPECT_EQ(e.list->editor(), nullptr);
    EXPECT_EQ(e.list->dataset().state(), data::Dataset::State::Browse);
    EXPECT_EQ(e.list->dataset().value("REVENUIMPOSABLE"), before);
}

TEST(Windows, ModifyBringsTheOpenEditWindowToTheFrontAndAChildReturnsToItsForm)
{
    test::MessageRecorder messages;
    Laptop s;
    AnnexOneEdit e(s);
    ASSERT_NE(e.editor, nullptr);
    QMdiArea* mdi = s.window->mdiArea();
    mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(e.list->parentWidget()));
    ASSERT_EQ(s.active(), e.list);
    Laptop::click(e.list, "Modifier");
    EXPECT_EQ(s.active(), e.editor);
    mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(e.list->parentWidget()));
    emit e.list->grid()->doubleClicked(e.list->model()->index(0, 0));
    test::settle();
    EXPECT_EQ(s.active(), e.editor);
    EXPECT_EQ(mdi->subWindowList().size(), 2);
    ui::closeWindow(e.editor);
    test::settle();

    // Journal: register, certificate form, line form; closing the line form goes back to
    // the certificate form.
    s.window->runCommand("TFrmsaisie");
    test::settle();
    auto* journal = qobject_cast<ui::RegisterWindow*>(s.active());
    ASSERT_NE(journal, nullptr);
    s.window->runCommand("TFrmAnnexeII");  // a window opened in between
    test::settle();
    mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(journal->parentWidget()));
    Laptop::click(journal, "Modifier");
    auto* form = qobject_cast<withholdings::ui::CertificateForm*>(journal->editor());
    ASSERT_NE(form, nullptr);
    Laptop::click(form, "Ajouter Ligne Détail");
    ASSERT_NE(form->lineForm(), nullptr);
    EXPECT_EQ(s.active(), form->lineForm());
    Laptop::click(form->lineForm(), "fermer");
    EXPECT_EQ(form->lineForm(), nullptr);
    EXPECT_EQ(s.active(), form);
}

TEST(Windows, QuitClosesEverythingWithOneClick)
{
    test::MessageRecorder messages;
    Laptop s;
    AnnexOneEdit e(s);
    ASSERT_NE(e.editor, nullptr);
    s.window->runCommand("TFrmsaisie");
    test::settle();
    auto* journal = qobject_cast<ui::RegisterWindow*>(s.active());
    ASSERT_NE(journal, nullptr);
    Laptop::click(journal, "Modifier");
    ASSERT_NE(journal->editor(), nullptr);
    QTest::mouseClick(s.window->findChild<QPushButton*>("Quitter"), Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(s.window->isVisible()) << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(s.window->mdiArea()->subWindowList().isEmpty());
}

TEST(Windows, ANewRowTakesItsPlaceInTheRegistersOrder)
{
    test::MessageRecorder messages;
    Laptop s;
    s.window->runCommand("TFrmAnnexeI");
    test::settle();
    auto* list = qobject_cast<ui::RegisterWindow*>(s.active());
    ASSERT_NE(list, nullptr);
    int nameColumn = -1;
    for (size_t i = 0; i < list->descriptor().columns.size(); ++i)
        if (list->descriptor().columns[i].column == "NOMPRENOM")
            nameColumn = int(i);
    ASSERT_GE(nameColumn, 0);
    list->sortByColumn(nameColumn);
    ASSERT_GE(list->dataset().rowCount(), 2);
    list->dataset().setCurrent(0);
    Laptop::click(list, "Ajouter");
    ASSERT_NE(list->editor(), nullptr);
    VK_ASSERT_OK(list->editor()->setValue("NOMPRENOM", "AAA PREMIER"));
    Laptop::click(list->editor(), "OK");
    ASSERT_EQ(list->editor(), nullptr) << messages.last().toStdString();
    EXPECT_EQ(list->dataset().current(), 0);
    EXPECT_TRUE(list->dataset().valueAt(0, "NOMPRENOM").toString().startsWith("AAA PREMIER"));
    EXPECT_EQ(list->grid()->currentIndex().row(), 0);
}
