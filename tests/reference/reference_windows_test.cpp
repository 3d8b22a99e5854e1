/*
 * Drives the reference-data register windows through their widgets as a user would. Each test
 * builds a window over a ReferenceFixture database, clicks named command buttons, and types into
 * grid cell editors or edit windows. It then checks both what the window shows (row counts,
 * dataset state, messages caught by MessageRecorder) and what reached the database through
 * f.count. The helpers click and typeInCell end with test::settle before returning. Several tests
 * chain steps on one window, so each step starts from the row, state and position the step before
 * left. The screenshot test saves images of every window and its pick list into VK_SCREENSHOT_DIR
 * or the temp directory.
 */
#include "commands.h"
#include "edit_window.h"
#include "grid_editing.h"
#include "reference_fixture.h"
#include "reference_pickers.h"
#include "reference_windows.h"

#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace vk;
using test::column;
using test::Owned;
using test::rows;

namespace {

// Finds the button by object name among the window's descendants; ASSERT_NE in a void helper only
// returns from the helper, so on a missing name the test is marked failed with that name while the
// caller goes on.
void click(QWidget* window, const char* button)
{
    auto* b = window->findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    // A left mouse click goes through press and release, so the button's clicked signal fires as
    // for a user's click.
    QTest::mouseClick(b, Qt::LeftButton);
    test::settle();
}

// Types into the cell editor the grid has open, then presses a key in it.
void typeInCell(ui::RegisterWindow* w, const QString& text, int key = Qt::Key_Return)
{
    // The grid's open cell editor is taken to be the focused widget; with focus elsewhere, or on a
    // widget that is not a QLineEdit, the cast gives null and the helper stops.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "no cell editor open";
    // Selecting all first makes the typed text replace the cell's content; with empty text the key
    // then acts on an empty cell, which the Up-arrow case uses.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // Return by default; callers pass Up or Tab to check other ways of leaving a cell.
    QTest::keyClick(editor, Qt::Key(key));
    test::settle();
    (void)w;
}

} // namespace

// Registration must run first: only then does each of the seven catalogue command names have an
// available handler.
TEST(ReferenceWindows, EveryCommandOfTheCataloguesIsAvailable)
{
    reference::registerReferenceWindows();
    for (const char* name : {"TFrmtyperetenue", "TFrmtiersgrille", "TFrmpersonnel", "Tfrmpays",
                             "TFrmdevise", "TFrmtyperetenuers", "Tfrmautrestaxes"})
        EXPECT_TRUE(ui::CommandHandlers::instance().isAvailable(name)) << name;
}

// One countries grid goes through insert, refused duplicate, abandon by Escape and by the Up
// arrow, save on row change and drop of an empty new row; each step depends on the rows and state
// the previous one left.
TEST(CountryGrid, RowsAreTypedAndSavedInTheGrid)
{
    test::ReferenceFixture f;
    test::MessageRecorder messages;
    Owned<ui::RegisterWindow> w(reference::createCountriesWindow(f.context));
    // The window is made active so the grid's cell editor can take keyboard focus, which
    // typeInCell finds through QApplication::focusWidget.
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(w->commandButton("Supprimer")->toolTip(), "Suprimer");
    // Five countries in the fixture: a new row makes six, a refused duplicate still on screen
    // makes seven.
    ASSERT_EQ(rows(w.get()), 5);

    // Enter on the code goes to the name; Enter on the name saves and ends the typing.
    click(w.get(), "Ajouter");
    EXPECT_EQ(rows(w.get()), 6);
    typeInCell(w.get(), "IT");
    typeInCell(w.get(), "ITALIE");
    // After the save the grid is no longer editable, the dataset stays on the new row and the
    // stored count for IT/ITALIE is one.
    EXPECT_FALSE(w->gridEditing()->isEditable());
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM PAYS WHERE CODE = 'IT' AND PAYS = 'ITALIE'"), 1);
    EXPECT_EQ(rows(w.get()), 6);
    EXPECT_EQ(w->dataset().value("CODE").toString(), "IT");

    // A duplicate code is refused and stays on screen, in edit.
    click(w.get(), "Ajouter");
    typeInCell(w.get(), "FR");
    typeInCell(w.get(), "DOUBLON");
    // The refusal names the primary key constraint PK_PAYS, since FR is already one of the stored
    // countries.
    EXPECT_TRUE(messages.last().contains("PK_PAYS")) << messages.last().toStdString();
    EXPECT_EQ(w->dataset().state(), data::Dataset::State::Insert);
    // Seven rows: six stored plus the refused one, still in Insert.
    EXPECT_EQ(rows(w.get()), 7);
    // Escape abandons it.
    QTest::keyClick(w->grid(), Qt::Key_Escape);
    EXPECT_EQ(rows(w.get()), 6);
    EXPECT_EQ(w->dataset().state(), data::Dataset::State::Browse);

    // The Up arrow on a new row whose code is empty abandons it.
    click(w.get(), "Ajouter");
    // Empty text then Up: a new row with no code is abandoned rather than saved, back to six rows
    // and no edit.
    typeInCell(w.get(), "", Qt::Key_Up);
    EXPECT_EQ(rows(w.get()), 6);
    EXPECT_FALSE(w->dataset().isEditing());

    // A changed row is saved when another row is chosen; that row is then in edit.
    w->dataset().setCurrent(0);
    click(w.get(), "Modifier");
    // Return after CF moves to the name cell; Tab then leaves the name cell, so the store checked
    // below comes from choosing row 2.
    typeInCell(w.get(), "CF", Qt::Key_Return);
    typeInCell(w.get(), "REPUBLIQUE CENTRAFRICAINE", Qt::Key_Tab);
    w->grid()->setCurrentIndex(w->model()->index(2, 0));
    test::settle();
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM PAYS WHERE PAYS = 'REPUBLIQUE CENTRAFRICAINE'"), 1);
    EXPECT_EQ(w->dataset().state(), data::Dataset::State::Edit);
    EXPECT_EQ(w->dataset().current(), 2);

    // A new row left without a code is dropped when another row is chosen.
    QTest::keyClick(w->grid(), Qt::Key_Escape);
    click(w.get(), "Ajouter");
    w->grid()->setCurrentIndex(w->model()->index(0, 0));
    test::settle();
    EXPECT_EQ(rows(w.get()), 6);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM PAYS"), 6);
    // A single message over the whole test, the duplicate refusal: the saves, abandons and the
    // dropped empty row raise none.
    EXPECT_TRUE(messages.texts().size() == 1) << messages.last().toStdString();
}

// On the operation codes window a header click chooses the search column, and the search label
// takes that column's title.
TEST(CodeRegisters, SearchIsAContainsMatchOnTheChosenColumn)
{
    test::ReferenceFixture f;
    Owned<ui::RegisterWindow> w(reference::createOperationCodesWindow(f.context));
    EXPECT_NE(w->findChild<QTabWidget*>(), nullptr);
    // sectionClicked is emitted directly, so the window's handler runs as for a header click
    // without a mouse event.
    w->grid()->horizontalHeader()->sectionClicked(3);  // "Libellé"
    EXPECT_EQ(w->searchLabel()->text(), "Libellé");
    struct Case {
        const char* typed;
        int rows;
    };
    // Each case is upper-cased before being set: OY matches one label, O two, a literal % none, so
    // it is not taken as a wildcard, and empty text brings both rows back.
    for (Case c : {Case{"oy", 1}, Case{"o", 2}, Case{"%", 0}, Case{"", 2}}) {
        w->setSearchText(QString(c.typed).toUpper());
        EXPECT_EQ(rows(w.get()), c.rows) << c.typed;
    }
    // The rate column has no search: text typed while it is chosen leaves both rows listed.
    w->grid()->horizontalHeader()->sectionClicked(1);  // "Taux %": no search
    w->setSearchText("99");
    EXPECT_EQ(rows(w.get()), 2);
}

// The same row is edited twice with TAUX set to 3, first cancelled then confirmed, and the edit
// window must close after each button.
TEST(OperationCodeEdit, CancelLeavesTheStoredRateAndOkSavesIt)
{
    test::ReferenceFixture f;
    Owned<ui::RegisterWindow> w(reference::createOperationCodesWindow(f.context));
    for (const char* button : {"Annuler", "OK"}) {
        SCOPED_TRACE(button);
        // Going back to row 0 on each pass makes both passes edit the same stored row.
        w->dataset().setCurrent(0);
        click(w.get(), "Modifier");
        ui::EditWindow* editor = w->editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->objectName(), "TFrmtyperetenuersmaj");
        VK_ASSERT_OK(editor->setValue("TAUX", 3.0));
        click(editor, button);
        EXPECT_EQ(w->editor(), nullptr);
    }
    // Only the second change reached the database.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TYPERETENUERS WHERE TAUX = 3"), 1);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TYPERETENUERS WHERE TAUX = 1.5"), 0);
}

// Checks prefix searches on the third-parties window, then that deleting code 1 warns with the sum
// of its uses over five tables, refused the first time and accepted the second.
TEST(ThirdPartyRegister, DeletingAThirdPartyInUseSaysHowManyRowsUseIt)
{
    test::ReferenceFixture f;
    Owned<ui::RegisterWindow> w(reference::createThirdPartiesWindow(f.context));
    // Prefix searches on the code and the name, over rows that carry their country's name.
    struct Case {
        int column;
        const char* typed;
        int rows;
    };
    // Column 0 is the code and column 1 the name; the empty name search lists all four third
    // parties.
    for (Case c : {Case{0, "1", 1}, Case{1, "SOT", 1}, Case{1, "GH", 1}, Case{1, "", 4}}) {
        w->grid()->horizontalHeader()->sectionClicked(c.column);
        w->setSearchText(c.typed);
        EXPECT_EQ(rows(w.get()), c.rows) << c.typed;
    }
    w->grid()->horizontalHeader()->sectionClicked(0);
    const int uses = f.count("SELECT COUNT(*) FROM RTENUEALASOURCERECAP WHERE CODE = 1")
                     + f.count("SELECT COUNT(*) FROM RTENUEALASOURCE WHERE CODE = 1")
                     + f.count("SELECT COUNT(*) FROM RISTOURNE WHERE CODE = 1")
                     + f.count("SELECT COUNT(*) FROM RETENUECLIENT WHERE CODE = 1")
                     + f.count("SELECT COUNT(*) FROM LIGNEDECLARATON WHERE CODETIERS = 1");
    // Code 1 must be in use before the warning's count is checked against the sum.
    ASSERT_GT(uses, 1);
    for (bool answer : {false, true}) {
        // The recorder answers the delete question with false on the first pass and true on the
        // second, so only the second removes code 1, leaving three of four rows.
        test::MessageRecorder messages(answer);
        w->dataset().setCurrent(0);
        click(w.get(), "Supprimer");
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.last().startsWith(QString("Attention : %1 lignes").arg(uses)))
            << messages.last().toStdString();
    }
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TIERS WHERE CODE = 1"), 0);
    EXPECT_EQ(rows(w.get()), 3);
}

// Rows in the staging table TIERSCOPI are loaded into TIERS as one batch: a bad identifier type on
// one row keeps nothing, and once corrected both rows are added.
TEST(ThirdPartyRegister, StagingLoadReportsABadRowAndKeepsNothing)
{
    test::ReferenceFixture f;
    Owned<ui::RegisterWindow> w(reference::createThirdPartiesWindow(f.context));
    auto* panel = w->findChild<QGroupBox*>("fichierTemporaire");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    VK_ASSERT_OK(f.context.db().execute(
        "INSERT INTO TIERSCOPI (CODE, TYPEIDENTIFIANT, PHYSIQUEMORALE, NOMBENEFICIAIRE) "
        "VALUES (30, '1', 'PP', 'TRENTE')"));
    VK_ASSERT_OK(f.context.db().execute(
        "INSERT INTO TIERSCOPI (CODE, TYPEIDENTIFIANT, PHYSIQUEMORALE, NOMBENEFICIAIRE) "
        "VALUES (31, '8', 'PM', 'TRENTE ET UN')"));
    // The inserts are committed before importer opens the panel, which then lists both staged
    // rows.
    VK_ASSERT_OK(f.context.db().commitRetaining());
    click(w.get(), "importer");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->findChild<QTableView*>()->model()->rowCount(), 2);

    test::MessageRecorder messages;
    click(w.get(), "MiseAJourTiers");
    EXPECT_TRUE(messages.last().contains("Ligne 2 du fichier temporaire, colonne TYPEIDENTIFIANT"))
        << messages.last().toStdString();
    // TIERS keeps its four rows: row 30 was not added either.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TIERS"), 4);

    // With '2' on both staged rows the next update passes and the register lists six.
    VK_ASSERT_OK(f.context.db().execute("UPDATE TIERSCOPI SET TYPEIDENTIFIANT = '2'"));
    click(w.get(), "MiseAJourTiers");
    EXPECT_EQ(messages.last(), "Mise à jour terminée avec succés");
    EXPECT_EQ(rows(w.get()), 6);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TIERS WHERE CODE IN (30, 31)"), 2);

    // Emptying clears both the panel's table and TIERSCOPI; closing hides the panel again.
    click(w.get(), "ViderTemporaire");
    EXPECT_EQ(panel->findChild<QTableView*>()->model()->rowCount(), 0);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TIERSCOPI"), 0);
    click(w.get(), "FermerTemporaire");
    EXPECT_FALSE(panel->isVisible());
}

// A new employee typed in the edit window is stored with NOMPRENOM and EMPLOIOCCUPE padded with
// spaces to 40 characters.
TEST(PersonnelEdit, TextsAreFilledToTheirWidth)
{
    test::ReferenceFixture f;
    Owned<ui::RegisterWindow> w(reference::createPersonnelWindow(f.context));
    click(w.get(), "Ajouter");
    ui::EditWindow* editor = w->editor();
    ASSERT_NE(editor, nullptr);
    // With the edit window active, the first field, MATRICULE, must hold the focus.
    QApplication::setActiveWindow(editor);
    EXPECT_TRUE(editor->field("MATRICULE")->hasFocus());
    const std::pair<const char*, const char*> typed[] = {
        {"MATRICULE", "000200"}, {"NOMPRENOM", "NOUVEL AGENT"}, {"EMPLOIOCCUPE", "CHAUFFEUR"}};
    for (auto [column, text] : typed) {
        auto* edit = qobject_cast<QLineEdit*>(editor->field(column));
        edit->setFocus();
        edit->setText(text);
        // Return follows each text, as when a user ends a field.
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    click(editor, "fermer");
    // A second connection reads only what was committed, not what the window's own connection
    // holds.
    db::Database other = f.t.attachAgain();
    EXPECT_EQ(other.scalar("SELECT NOMPRENOM FROM PERSONNEL WHERE MATRICULE = '000200'")
                  ->toString(),
              QString("NOUVEL AGENT").leftJustified(40));
    EXPECT_EQ(other.scalar("SELECT EMPLOIOCCUPE FROM PERSONNEL WHERE MATRICULE = '000200'")
                  ->toString()
                  .size(),
              40);
}

// Covers the withholding types window's number search, its footers page including a save over a
// footer changed elsewhere, and the import of types from another database.
TEST(WithholdingTypes, NumberSearchFootersAndImport)
{
    test::ReferenceFixture f;
    test::MessageRecorder messages;
    Owned<ui::RegisterWindow> w(reference::createWithholdingTypesWindow(f.context));
    // A number typed under "N°Type" lists the types whose number begins with it.
    w->setSearchText("1");
    QStringList numbers = column(w.get(), 0);
    EXPECT_EQ(numbers.size(), 11);
    for (const QString& n : numbers)
        EXPECT_TRUE(n.startsWith('1')) << n.toStdString();
    // Clearing the search restores the full list before the footers page is used.
    w->setSearchText("");

    // Footers: a new one takes the next page number and is saved when another is chosen.
    auto* tabs = w->findChild<QTabWidget*>("pages");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    tabs->setCurrentIndex(1);
    QWidget* footers = tabs->widget(1);
    // Page 4 is stored after the footer list was opened, yet the new footer takes 5, so the next
    // number comes from the table and not from the list shown.
    VK_ASSERT_OK(f.context.db().execute("INSERT INTO PIEDDECLARATION VALUES (4, 'PIED 4', 1)"));
    click(footers, "AjouterPied");  // the list was opened empty: the new footer is alone
    EXPECT_EQ(footers->findChild<QLineEdit*>("NUMEROPAGE")->text(), "5");
    footers->findChild<QPlainTextEdit*>("TEXTE")->setPlainText("Cachet et signature");
    footers->findChild<QLineEdit*>("NBRLIGNE")->setText("2");
    tabs->setCurrentIndex(0);  // leaving the page saves the footer
    test::settle();
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM PIEDDECLARATION WHERE NUMEROPAGE = 5 "
                      "AND NBRLIGNE = 2"),
              1);
    // Changed meanwhile on another workstation: the save asks, and "Oui" puts the typed text
    // over the stored footer, whose other values stay.
    tabs->setCurrentIndex(1);
    click(footers, "ModifierPied");
    footers->findChild<QPlainTextEdit*>("TEXTE")->setPlainText("LE GERANT");
    const db::Database other = f.t.attachAgain();
    // The other connection sets NBRLIGNE to 3 and commits, so the stored footer no longer matches
    // the one opened for edit.
    VK_ASSERT_OK(other.execute("UPDATE PIEDDECLARATION SET NBRLIGNE = 3 WHERE NUMEROPAGE = 5"));
    VK_ASSERT_OK(other.commitRetaining());
    messages.clear();
    tabs->setCurrentIndex(0);
    test::settle();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.last().contains("NBRLIGNE : « 3 »")) << messages.last().toStdString();
    // The stored footer ends with NBRLIGNE 3 from the other workstation and TEXTE from here, so
    // only the typed field was written over it.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM PIEDDECLARATION WHERE NUMEROPAGE = 5 "
                      "AND NBRLIGNE = 3 AND TEXTE = 'LE GERANT'"),
              1);

    // Import from another database: the box runs it and the list shows the result.
    test::TestDatabase source;
    VK_ASSERT_OK(source.db().execute(
        "INSERT INTO TYPERETENUE (NUMEROTYPE, TAUX, DESIGNATION) VALUES (77, 5, 'IMPORTE')"));
    VK_ASSERT_OK(source.db().commitRetaining());
    click(w.get(), "Importer");
    auto* box = w->findChild<QGroupBox*>("importationTypes");
    EXPECT_TRUE(box->isVisible());
    box->findChild<QLineEdit*>("baseOrigine")->setText(source.path());
    // ValiderImportation runs the import from the path typed in baseOrigine, reports one added
    // type and hides the box.
    click(w.get(), "ValiderImportation");
    EXPECT_TRUE(messages.last().startsWith("Importation terminée : 1 type(s) ajouté(s)"))
        << messages.last().toStdString();
    EXPECT_FALSE(box->isVisible());
    VK_ASSERT_OK(w->dataset().fetchAll());
    // After fetchAll the list holds fifty rows, the imported type among them.
    EXPECT_EQ(rows(w.get()), 50);
}

// Saves a picture of each register window and, where there is one, of its tools panel, its edit
// window and its second page, then of each pick list.
TEST(ReferenceWindows, Screenshots)
{
    test::ReferenceFixture f;
    // VK_SCREENSHOT_DIR chooses the folder; the temp directory is used when it is unset.
    const QString dir = qEnvironmentVariable("VK_SCREENSHOT_DIR", QDir::tempPath());
    using Factory = ui::RegisterWindow* (*)(ui::AppContext&);
    const std::pair<const char*, Factory> windows[] = {
        {"types", reference::createWithholdingTypesWindow},
        {"tiers", reference::createThirdPartiesWindow},
        {"personnel", reference::createPersonnelWindow},
        {"pays", reference::createCountriesWindow},
        {"devises", reference::createCurrenciesWindow},
        {"codes-rs", reference::createOperationCodesWindow},
        {"taxes", reference::createAdditionalTaxesWindow},
    };
    for (auto [name, factory] : windows) {
        Owned<ui::RegisterWindow> w(factory(f.context));
        EXPECT_TRUE(w->grab().save(QStringLiteral("%1/ref-%2.png").arg(dir, name)));
        // The tools button is named importer on the third-parties window and Importer on the
        // others; a window without it gets no tools picture.
        const QString tools = name == QString("tiers") ? "importer" : "Importer";
        if (QPushButton* button = w->commandButton(tools)) {
            button->click();
            test::settle();
            EXPECT_TRUE(w->grab().save(QStringLiteral("%1/ref-%2-outils.png").arg(dir, name)));
        }
        // Only a window whose descriptor has a form opens an edit window on Modifier, so the
        // others skip this picture.
        if (!w->descriptor().form.empty()) {
            w->dataset().setCurrent(0);
            click(w.get(), "Modifier");
            ASSERT_NE(w->editor(), nullptr);
            w->editor()->adjustSize();
            test::settle();
            const QString file = QStringLiteral("%1/ref-%2-maj.png").arg(dir, name);
            EXPECT_TRUE(w->editor()->grab().save(file));
        }
        // Only a pages tab widget with a second page gets the footers picture.
        if (auto* tabs = w->findChild<QTabWidget*>("pages"); tabs && tabs->count() > 1) {
            tabs->setCurrentIndex(1);
            test::settle();
            EXPECT_TRUE(w->grab().save(QStringLiteral("%1/ref-%2-pieds.png").arg(dir, name)));
        }
    }
    using Pick = std::function<void()>;
    const std::pair<const char*, Pick> lists[] = {
        {"tiers", [&] { reference::pickThirdParty(f.context, nullptr); }},
        {"personnel", [&] { reference::pickEmployee(f.context, nullptr); }},
        {"types", [&] { reference::pickWithholdingType(f.context, nullptr, 2); }},
        {"codes-rs", [&] { reference::pickOperationCode(f.context, nullptr); }},
        {"pays", [&] { reference::pickCountry(f.context, nullptr); }},
        {"devises", [&] { reference::pickCurrency(f.context, nullptr); }},
        {"taxes", [&] { reference::pickAdditionalTax(f.context, nullptr); }},
    };
    for (const auto& [name, pick] : lists) {
        // The handler is set before pick() so it acts on the list the picker shows: it saves the
        // list's top-level window and closes it. name = name copies the structured binding, which
        // a C++17 lambda cannot capture.
        test::onPickList([&, name = name](ui::RegisterWindow& list) {
            QWidget* dialog = list.window();
            EXPECT_TRUE(dialog->grab().save(QStringLiteral("%1/ref-%2-select.png").arg(dir, name)));
            dialog->close();
        });
        pick();
    }
}
