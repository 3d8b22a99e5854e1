/*
 * Drives the pick-lists behind reference::pickCountry, pickOperationCode and pickWithholdingType,
 * plus the pickers inside the third-party editor. A pick function shows its list modally and
 * returns only when the list closes, so each test first queues a callback with onPickList, which
 * acts on the list once it is shown. Afterwards the test checks the returned row and the slots
 * written to the context's selection. In the editor test, ui::setChooseHook replaces the chooser
 * and returns the row to apply, or nothing for a cancel.
 */
#include "edit_window.h"
#include "reference_fixture.h"
#include "reference_pickers.h"
#include "reference_windows.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace vk;
using test::column;
using test::onPickList;
using test::rows;

namespace {

// Enter on the grid chooses the current row, so the row is made current first.
void choose(ui::RegisterWindow& list, int row)
{
    list.grid()->setFocus();
    list.grid()->setCurrentIndex(list.model()->index(row, 0));
    QTest::keyClick(list.grid(), Qt::Key_Return);
}

// Fermer closes the list without a choice.
void closeWithoutChoice(ui::RegisterWindow& list)
{
    QTest::mouseClick(list.findChild<QPushButton*>("Fermer"), Qt::LeftButton);
}

} // namespace

TEST(CountryPickList, FilterListsEveryNameContainingTheTextAndEnterChooses)
{
    test::ReferenceFixture f;
    QStringList filtered;
    QString searchText;
    onPickList([&](ui::RegisterWindow& list) {
        // Five rows: every country the fixture inserts.
        EXPECT_EQ(rows(&list), 5);
        QTest::keyClicks(list.searchBox(), "fr");
        searchText = list.searchBox()->text();
        filtered = column(&list, 1);
        // Down goes to the list, Up on its first row back to the filter, Enter chooses.
        QApplication::setActiveWindow(list.window());
        QTest::keyClick(list.searchBox(), Qt::Key_Down);
        EXPECT_TRUE(list.grid()->hasFocus());
        QTest::keyClick(list.grid(), Qt::Key_Up);
        EXPECT_TRUE(list.searchBox()->hasFocus());
        QTest::keyClick(list.searchBox(), Qt::Key_Down);
        QTest::keyClick(list.grid(), Qt::Key_Return);
    });
    auto row = reference::pickCountry(f.context, nullptr);
    // The box shows the typed "fr" as FR, and the filter keeps every name containing it in any
    // case, so Centrafrique matches as well as FRANCE and AFRIQUE DU SUD.
    EXPECT_EQ(searchText, "FR");
    filtered.sort();
    EXPECT_EQ(filtered, (QStringList{"AFRIQUE DU SUD", "Centrafrique", "FRANCE"}));
    ASSERT_TRUE(row.has_value());
    // The chosen row's PAYS and CODE are also written to the selection's label and code.
    EXPECT_EQ(f.context.selection().label, (*row)["PAYS"].toString());
    EXPECT_EQ(f.context.selection().code, (*row)["CODE"].toString());

    // Typed quotes and wildcards are matched as text, not as SQL.
    for (const char* typed : {"%", "'", "_"}) {
        onPickList([&](ui::RegisterWindow& list) {
            QTest::keyClicks(list.searchBox(), typed);
            // None of the five names contains %, ' or _, so zero rows shows these characters are
            // not read as wildcards, which would match every name.
            EXPECT_EQ(rows(&list), 0) << typed;
            closeWithoutChoice(list);
        });
        EXPECT_FALSE(reference::pickCountry(f.context, nullptr).has_value());
    }
}

TEST(CountryPickList, PopUpDeleteNamesTheRowsStillUsingTheCountry)
{
    test::ReferenceFixture f;
    test::MessageRecorder messages(true);
    onPickList([&](ui::RegisterWindow& list) {
        QTest::keyClicks(list.searchBox(), "tunisie");
        ASSERT_EQ(rows(&list), 1);
        // The matching row is made current so that the menu's delete acts on TUNISIE.
        list.dataset().setCurrent(0);
        QList<QMenu*> menus = list.findChildren<QMenu*>();
        ASSERT_FALSE(menus.isEmpty());
        menus.front()->actions().front()->trigger();  // "Supprimer"
        EXPECT_EQ(rows(&list), 0);
        closeWithoutChoice(list);
    });
    reference::pickCountry(f.context, nullptr);
    // The demonstration third parties use TN.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.last().contains("lignes l'utilisent")) << messages.last().toStdString();
    EXPECT_TRUE(messages.last().endsWith("Voulez-vous supprimer la ligne en cours ?"));
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM PAYS WHERE CODE = 'TN'"), 0);
}

TEST(OperationCodePickList, ChoosingSetsTheFlagTheCodeAndTheRate)
{
    test::ReferenceFixture f;
    // 99 is preset so that the check below shows choosing replaces the rate.
    f.context.selection().rate = 99;
    onPickList([](ui::RegisterWindow& list) {
        EXPECT_FALSE(list.searchBox()->isVisible());
        // This list has no search box and shows the two fixture codes.
        ASSERT_EQ(rows(&list), 2);
        emit list.grid()->doubleClicked(list.model()->index(0, 1));  // current row: the first
    });
    auto row = reference::pickOperationCode(f.context, nullptr);
    ASSERT_TRUE(row.has_value());
    const ui::SelectionSlots& chosen = f.context.selection();
    EXPECT_EQ(chosen.first, 1);
    EXPECT_EQ(chosen.code, "RS7_000001");
    EXPECT_EQ(chosen.label, "Honoraires");
    EXPECT_DOUBLE_EQ(chosen.rate, 1.5);

    // Closing without a choice clears the flag and leaves the rest.
    onPickList(closeWithoutChoice);
    EXPECT_FALSE(reference::pickOperationCode(f.context, nullptr).has_value());
    EXPECT_EQ(chosen.first, 0);
    EXPECT_EQ(chosen.code, "RS7_000001");
}

TEST(WithholdingTypePickList, AnAnnexListsOnlyItsOwnTypes)
{
    test::ReferenceFixture f;
    // Annexes 2 and 5 keep only their own types, while 7 and 0 lie outside 1 to 6 and show the
    // whole table, so expected is the matching COUNT(*).
    for (int annex : {2, 5, 7, 0}) {
        SCOPED_TRACE(annex);
        const int expected =
            annex >= 1 && annex <= 6
                ? f.count(QStringLiteral("SELECT COUNT(*) FROM TYPERETENUE WHERE ANNEXE = %1")
                              .arg(annex))
                : f.count("SELECT COUNT(*) FROM TYPERETENUE");
        ASSERT_GT(expected, 0);
        int shown = -1;
        QStringList annexes;
        onPickList([&](ui::RegisterWindow& list) {
            (void)list.dataset().fetchAll();
            // fetchAll comes before counting so that the shown rows compare with a COUNT(*) over
            // the whole table.
            shown = rows(&list);
            for (int r = 0; r < shown; ++r)
                annexes << list.dataset().valueAt(r, "ANNEXE").toString();
            choose(list, shown - 1);
        });
        auto row = reference::pickWithholdingType(f.context, nullptr, annex);
        EXPECT_EQ(shown, expected);
        if (annex >= 1 && annex <= 6) {
            EXPECT_EQ(annexes.count(QString::number(annex)), expected);
        }
        ASSERT_TRUE(row.has_value());
        // Whatever row is chosen, second is set to 1000, and first and rate come from that row.
        EXPECT_EQ(f.context.selection().second, 1000);
        EXPECT_EQ(f.context.selection().first, (*row)["NUMEROTYPE"].toInt());
        EXPECT_DOUBLE_EQ(f.context.selection().rate, (*row)["TAUX"].toDouble());
    }
}

TEST(ThirdPartyEdit, CountryAndCurrencyPickersWriteOnlyAChoice)
{
    test::ReferenceFixture f;
    reference::registerReferenceWindows();
    test::Owned<ui::RegisterWindow> list(reference::createThirdPartiesWindow(f.context));
    // Modifier opens the editor on the current third party, code 1, as the saved row shows.
    QTest::mouseClick(list->findChild<QPushButton*>("Modifier"), Qt::LeftButton);
    test::settle();
    ui::EditWindow* editor = list->editor();
    ASSERT_NE(editor, nullptr);
    QApplication::setActiveWindow(editor);
    EXPECT_EQ(editor->windowTitle(), "Mise à Jour des Tiers");
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor->field("NOMPAYS"))->text(), "TUNISIE");

    // The hook replaces the currency chooser, checks that it was asked for TfrmDEVISESELECT and
    // returns EUR.
    ui::setChooseHook([](const data::TableDescriptor& d, const QVariantMap&) {
        EXPECT_EQ(d.objectName, "TfrmDEVISESELECT");
        return std::optional<QVariantMap>(QVariantMap{{"DEVISE", "EUR"}, {"LIBELLE", "EURO"}});
    });
    QTest::mouseClick(editor->findChild<QToolButton*>("pick_DEVISE"), Qt::LeftButton);
    EXPECT_EQ(editor->value("DEVISE").toString(), "EUR");
    // An empty optional is a cancel: the clicks below leave DEVISE at EUR and CODEPAYS at TN.
    ui::setChooseHook([](const data::TableDescriptor&, const QVariantMap&) {
        return std::optional<QVariantMap>();
    });
    QTest::mouseClick(editor->findChild<QToolButton*>("pick_DEVISE"), Qt::LeftButton);
    QTest::mouseDClick(editor->field("CODEPAYS"), Qt::LeftButton);  // double click opens too
    EXPECT_EQ(editor->value("DEVISE").toString(), "EUR");
    EXPECT_EQ(editor->value("CODEPAYS").toString(), "TN");

    ui::setChooseHook([](const data::TableDescriptor&, const QVariantMap&) {
        return std::optional<QVariantMap>(QVariantMap{{"CODE", "FR"}, {"PAYS", "FRANCE"}});
    });
    QTest::mouseDClick(editor->field("CODEPAYS"), Qt::LeftButton);
    EXPECT_EQ(editor->value("CODEPAYS").toString(), "FR");
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor->field("NOMPAYS"))->text(), "FRANCE");

    // Typing a code shows its name; the identifier is filled to 20 characters.
    auto* country = qobject_cast<QLineEdit*>(editor->field("CODEPAYS"));
    country->setFocus();
    // The name ALLEMAGNE appears once focus moves from the code field to the identifier.
    country->setText("DE");
    auto* identifier = qobject_cast<QLineEdit*>(editor->field("IDENTIFIANT"));
    identifier->setFocus();
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor->field("NOMPAYS"))->text(), "ALLEMAGNE");
    identifier->setText("ABC");
    country->setFocus();
    QTest::mouseClick(editor->findChild<QPushButton*>("OK"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(list->editor(), nullptr);
    db::Database other = f.t.attachAgain();
    EXPECT_EQ(other.scalar("SELECT DEVISE || CODEPAYS FROM TIERS WHERE CODE = 1")->toString(),
              "EURDE");
    // ABC plus 17 spaces makes up the 20 characters.
    EXPECT_EQ(other.scalar("SELECT IDENTIFIANT FROM TIERS WHERE CODE = 1")->toString(),
              QString("ABC") + QString(17, ' '));
}
