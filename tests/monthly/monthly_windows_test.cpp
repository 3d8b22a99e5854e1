/*
 * Drives the monthly declaration windows through their buttons and fields the way a user would,
 * then checks both what the windows show and what the database holds. Session owns the test
 * database, an application context with the demo company active, and a recorder of the messages
 * shown to the user. Its destructor closes every top-level window and clears the choose hook, so
 * no window or hook carries over into the next test. Stored values are read through a separate
 * attachment, so a check sees only what the windows have committed. The last tests compare the
 * window's XML with the command line's output and render each window once.
 */
#include "certificate_selection.h"
#include "cli_runner.h"
#include "commands.h"
#include "declaration_window.h"
#include "detail_grid.h"
#include "gui_test.h"
#include "line_window.h"
#include "monthly_choices.h"
#include "monthly_fixture.h"
#include "monthly_windows.h"
#include "pickers.h"
#include "register_model.h"
#include "register_window.h"
#include "tej_generation_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

using namespace vk;
using namespace vk::test;

namespace {

// The demo company chosen in the company list, its declarations' list open.
struct Session {
    // Declared before program because members are built in order, and program's constructor reads
    // the ini file this database writes. It is also destroyed last.
    TestDatabase t{true};
    // Held by pointer so quit() can end the context while the session still exists.
    std::unique_ptr<ui::AppContext> program;
    ui::AppContext& context;
    // Keeps the texts the windows show. Tests read the latest one with last() and clear it before
    // a step whose message matters.
    MessageRecorder messages;
    ui::RegisterWindow* list = nullptr;

    Session()
        : program(std::make_unique<ui::AppContext>(Settings::load(t.writeIni()))),
          context(*program)
    {
        // The connection must exist before a company is made active and any window opens.
        EXPECT_TRUE(context.connect().ok());
        ui::ActiveCompany c;
        c.identifiant = "1234567";
        c.cle = "A";
        c.categorie = "M";
        c.etabSecondaire = "000";
        // The code is the four parts above joined in order: identifiant, cle, categorie,
        // etabSecondaire.
        c.code = "1234567AM000";
        c.exercise = "2025";
        c.raisonSociale = "STE MEDITERRANEENNE DE NEGOCE";
        context.setActiveCompany(c);
    }
    ~Session()
    {
        // A test's choose hook may capture its locals by reference. Clearing it here keeps a later
        // dialog from calling into a finished test.
        ui::setChooseHook({});
        closeWindows();
    }
    void closeWindows()
    {
        // Deleting one window can delete others. QPointer turns to null when its widget goes, and
        // deleting null does nothing, so each window is deleted exactly once.
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows.emplace_back(w);
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        // Lets deferred deletions and queued events finish before the next step. list pointed at
        // one of the deleted windows.
        settle();
        list = nullptr;
    }
    // Ends the program: the embedded engine serves one process at a time.
    void quit()
    {
        closeWindows();
        // The context is destroyed before the database closes, so no window or dataset still uses
        // the attachment once the command line takes the engine.
        program.reset();
        VK_EXPECT_OK(t.db().close());
    }

    // The windows' own attachment: what is written here, they see at once.
    const db::Database& db() const { return context.db(); }
    void exec(const QString& sql) const
    {
        VK_ASSERT_OK(context.db().execute(sql));
        // commitRetaining makes the change visible to other attachments while the windows'
        // transaction stays open.
        VK_ASSERT_OK(context.db().commitRetaining());
    }

    ui::RegisterWindow* openList()
    {
        list = qobject_cast<ui::RegisterWindow*>(monthly::createDeclarationList(context));
        list->show();
        return list;
    }
    monthly::DeclarationWindow* declaration() const
    {
        // Null when the list has no editor open, for example after the declaration window's
        // Valider.
        return qobject_cast<monthly::DeclarationWindow*>(list->editor());
    }
    int stored(const QString& sql) const
    {
        // A failed query gives -1, which no count can equal. The fresh attachment sees only
        // committed rows.
        return t.attachAgain().scalar(sql).valueOr(QVariant(-1)).toInt();
    }
};

void click(QWidget* window, const char* button)
{
    // Buttons are found by object name. Qt ignores clicks on a disabled button, so the enabled
    // check makes such a step fail visibly instead of doing nothing.
    auto* b = window->findChild<QPushButton*>(QString::fromUtf8(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
}

// Types into a box and leaves it, as the user does.
void type(ui::EditWindow* window, const char* column, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(window->field(column));
    ASSERT_NE(edit, nullptr) << column;
    // Focus comes first because commitFocusedField commits whichever box has focus. Without it the
    // typed text would stay uncommitted.
    edit->setFocus();
    edit->setText(text);
    EXPECT_TRUE(window->commitFocusedField()) << column;
}

QString shown(ui::EditWindow* window, const char* column)
{
    auto* edit = qobject_cast<QLineEdit*>(window->field(column));
    // An empty text also means the column's field is not a line edit.
    return edit ? edit->text() : QString();
}

template <class T>
T* topLevel(const char* objectName)
{
    // Only visible windows count, and the first match wins. A match whose type differs gives null.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(objectName) && w->isVisible())
            return qobject_cast<T*>(w);
    return nullptr;
}

// A new declaration for March, as typed in the list's "Ajouter".
monthly::DeclarationWindow* addMarchDeclaration(Session& s)
{
    // The new declaration window opens as the list's editor. Month 3 and act code 0 are set
    // directly on its dataset, not typed.
    click(s.list, "Ajouter");
    monthly::DeclarationWindow* d = s.declaration();
    if (!d)
        return nullptr;
    EXPECT_EQ(d->objectName(), "TFrmretenuemoismaj");
    VK_EXPECT_OK(d->setValue("MOIS", 3));
    VK_EXPECT_OK(d->setValue("CODEACTE", 0));
    return d;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(MonthlyWindows, EnteringALineWithTwoOperationsComputesAmountsAndKeepsLineTotals)
{
    Session s;
    s.openList();
    monthly::DeclarationWindow* d = addMarchDeclaration(s);
    ASSERT_NE(d, nullptr);
    click(d, "Ajout Ligne");
    monthly::CertificateLineWindow* line = d->lineWindow();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->objectName(), "TFrmlignemaj");
    // Adding a line stored the declaration first, with its number.
    EXPECT_EQ(s.stored("SELECT MOIS FROM DECLARATIONMOIS WHERE NUMERO = 2"), 3);

    // The beneficiary comes from the third party whose code is typed.
    type(line, "CODETIERS", "1");
    // The code typed above has been committed, so the fill reads the third party with code 1.
    line->fillFromThirdParty();
    EXPECT_EQ(line->value("NOMRAISON").toString(), "CABINET HAMDI CONSEIL");
    EXPECT_EQ(line->value("CATEGORIE").toString(), "PM");
    type(line, "REFERENCECERTIFICAT", "C-2025-03-01");
    type(line, "DATEPAYEMENT", "12/03/2025");
    VK_ASSERT_OK(line->setValue("TYPEDECLARATION", 1));

    click(line, "Ajouter Ligne Détail");
    ui::EditWindow* op = line->operationWindow();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->objectName(), "TFrmlignemajDETAIL");
    type(op, "ANNEEFACTURE", "2025");
    type(op, "MONTANTHT", "1000");
    type(op, "TAUXTVA", "19");
    // The operation code chosen in its pick-list brings its rate, and the amounts follow.
    VK_ASSERT_OK(monthly::applyChosenOperationCode(
        op->dataset(), {{"CODETYPE", "RS7_000001"}, {"TAUX", 1.5}}));
    EXPECT_DOUBLE_EQ(op->value("MONTANTTVA").toDouble(), 190);
    EXPECT_DOUBLE_EQ(op->value("MONTANTTTC").toDouble(), 1190);
    EXPECT_DOUBLE_EQ(op->value("MONTANTRS").toDouble(), 17.85);
    EXPECT_DOUBLE_EQ(op->value("MONTANTNETSERVI").toDouble(), 1172.15);
    // Amounts show a space as thousands separator and three decimals.
    EXPECT_EQ(shown(op, "MONTANTTTC"), "1 190.000");
    EXPECT_EQ(shown(op, "MONTANTNETSERVI"), "1 172.150");
    // The label beside the operation code shows the looked-up description of the chosen code.
    EXPECT_FALSE(op->findChild<QLabel*>("lookup_TYPERS")->text().isEmpty());
    click(op, "Valider");
    EXPECT_EQ(line->operationWindow(), nullptr);
    // Saving the operation updates the line's total shown in its window at once.
    EXPECT_EQ(shown(line, "TOTALMONTANTTTC"), "1 190.000");

    // Second operation: the withholding rate typed; a box left as shown keeps its value.
    click(line, "Ajouter Ligne Détail");
    op = line->operationWindow();
    ASSERT_NE(op, nullptr);
    type(op, "ANNEEFACTURE", "2025");
    // A comma is accepted as decimal separator. No VAT rate is typed, so TTC is 500.125 and RS at
    // 10 % is 50.0125. Retyping the box's formatted text must not round or misread the amount.
    type(op, "MONTANTHT", "500,125");
    type(op, "TAUXRS", "10");
    type(op, "MONTANTHT", shown(op, "MONTANTHT"));
    EXPECT_DOUBLE_EQ(op->value("MONTANTHT").toDouble(), 500.125);
    EXPECT_NEAR(op->value("MONTANTRS").toDouble(), 50.0125, 1e-9);
    click(op, "Valider");

    // An operation without invoice year is refused; its window stays open with what was typed.
    click(line, "Ajouter Ligne Détail");
    op = line->operationWindow();
    ASSERT_NE(op, nullptr);
    type(op, "MONTANTHT", "77");
    s.messages.clear();
    click(op, "Valider");
    // The refused save keeps the same window and its values, and the message names the missing
    // column.
    ASSERT_EQ(line->operationWindow(), op);
    EXPECT_TRUE(s.messages.last().contains("ANNEEFACTURE")) << s.messages.last().toStdString();
    EXPECT_DOUBLE_EQ(op->value("MONTANTHT").toDouble(), 77);
    // "fermer" closes without saving, so the grid counts only the two saved operations.
    click(op, "fermer");

    EXPECT_EQ(line->operationsGrid()->model()->rowCount(), 2);
    click(line, "Valider");
    EXPECT_EQ(d->lineWindow(), nullptr);
    EXPECT_EQ(d->linesGrid()->model()->rowCount(), 1);
    EXPECT_EQ(d->operationsGrid()->model()->rowCount(), 2);
    click(d, "Valider");
    EXPECT_EQ(s.list->editor(), nullptr);

    auto totals = s.t.attachAgain().query(
        "SELECT TOTALMONTANTHT, TOTALLMONTANTTVA, TOTALMONTANTTTC, TOTALMONTANTRS, TOTALNETSERVI, "
        "NOMRAISON, REFERENCECERTIFICAT FROM LIGNEDECLARATON WHERE NUMERO = 2 AND NUMLIGNE = 1");
    VK_ASSERT_OK(totals);
    ASSERT_EQ(totals->rows.size(), 1u);
    const db::Row& r = totals->rows[0];
    // The totals are sums over both operations. HT is 1000 + 500.125 = 1500.125. VAT is 190 + 0.
    // TTC is 1190 + 500.125 = 1690.125. RS is 17.85 + 50.0125 = 67.8625. Net is 1172.15 + 450.1125
    // = 1622.2625.
    EXPECT_NEAR(r[0].toDouble(), 1500.125, 1e-9);
    EXPECT_NEAR(r[1].toDouble(), 190, 1e-9);
    EXPECT_NEAR(r[2].toDouble(), 1690.125, 1e-9);
    EXPECT_NEAR(r[3].toDouble(), 67.8625, 1e-9);
    EXPECT_NEAR(r[4].toDouble(), 1622.2625, 1e-9);
    EXPECT_EQ(r[5].toString(), "CABINET HAMDI CONSEIL");
    EXPECT_EQ(r[6].toString(), "C-2025-03-01");
    EXPECT_EQ(s.stored("SELECT COUNT(*) FROM DETAILLIGNE WHERE NUMERO = 2"), 2);
}

TEST(MonthlyWindows, NewDeclarationClosedWithoutLinesIsNotStoredAndDeletionTakesItsLines)
{
    Session s;
    s.openList();
    // A line cannot be added before the declaration has its month.
    click(s.list, "Ajouter");
    ASSERT_NE(s.declaration(), nullptr);
    click(s.declaration(), "Ajout Ligne");
    // Without a month, "Ajout Ligne" opens no line window and tells the user to choose the month
    // first.
    EXPECT_EQ(s.declaration()->lineWindow(), nullptr);
    EXPECT_EQ(s.messages.last(), "Choisissez le mois de la déclaration (1 à 12).");
    VK_ASSERT_OK(s.declaration()->setValue("MOIS", 3));
    VK_ASSERT_OK(s.declaration()->setValue("CODEACTE", 0));
    click(s.declaration(), "Fermer");
    // The one declaration counted is the demo declaration 1; the new March one, closed without
    // lines, left no row.
    EXPECT_EQ(s.stored("SELECT COUNT(*) FROM DECLARATIONMOIS"), 1);
    EXPECT_EQ(s.list->model()->rowCount(), 1);

    // Deleting the demo declaration takes its line and operation with it.
    click(s.list, "Supprimer");
    EXPECT_EQ(s.list->model()->rowCount(), 0);
    // Its line and operation rows are expected to go with it.
    for (const char* table : {"DECLARATIONMOIS", "LIGNEDECLARATON", "DETAILLIGNE"})
        EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
}

TEST(MonthlyWindows, ListSearchMatchesNumberPrefixesAsTypedText)
{
    Session s;
    // With the demo declaration 1 the company has four declarations. Number 125 belongs to another
    // company and never shows.
    for (int n : {12, 120, 2})
        addDeclaration(s.db(), n, 2025, 4, 0);
    addDeclaration(s.db(), 125, 2025, 4, 0, "7654321BM000");  // another company's
    s.openList();
    ASSERT_EQ(s.list->model()->rowCount(), 4);
    // "12" matches 12 and 120. "1" matches 1, 12 and 120. A quote matches nothing and breaks no
    // query. "%" is not taken as a wildcard. An empty search shows all four.
    const std::pair<const char*, int> cases[] = {{"12", 2}, {"1", 3}, {"1'", 0}, {"%", 0},
                                                 {"", 4}};
    for (const auto& [typed, rows] : cases) {
        SCOPED_TRACE(typed);
        s.list->setSearchText(typed);
        EXPECT_EQ(s.list->model()->rowCount(), rows);
    }
    // No search, not even the quote, may bring an error message.
    EXPECT_TRUE(s.messages.texts().isEmpty()) << s.messages.last().toStdString();
}

// A save that meets a change made on another workstation asks, as every register does: go on
// typing, or reload the row (shown as stored, still in edit), or overwrite it; no error follows.
TEST(MonthlyWindows, RowsChangedOnAnotherWorkstationAreReloadedOrOverwrittenAsAsked)
{
    // Unanswered questions get false, because of the emptiness check in the hook below.
    std::deque<bool> answers;  // to the questions, in turn
    QStringList questions, others;
    Session s;
    // Other messages are recorded and acknowledged. The test ends by requiring that none came.
    ui::setMessageHook([&](ui::MessageKind kind, const QString&, const QString& text) {
        if (kind != ui::MessageKind::Question) {
            others << text;
            return true;
        }
        questions << text;
        const bool answer = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    });
    // This second attachment plays the other workstation. Its commits reach the windows'
    // transaction through the conflict check on save.
    const db::Database other = s.t.attachAgain();
    auto elsewhere = [&other](const QString& sql) {
        VK_ASSERT_OK(other.execute(sql));
        VK_ASSERT_OK(other.commitRetaining());
    };
    auto stored = [&other](const QString& sql) {
        return other.scalar(sql).valueOr(QVariant()).toString();
    };
    auto choice = [](ui::EditWindow* window, const char* column) {
        auto* combo = qobject_cast<QComboBox*>(window->field(column));
        return combo ? combo->currentData().toString() : QString();
    };

    s.openList();
    ASSERT_TRUE(s.list->dataset().locate("NUMERO", 1));  // February, initial filing
    click(s.list, "Modifier");
    monthly::DeclarationWindow* d = s.declaration();
    ASSERT_NE(d, nullptr);
    // The user changes the act code while the other workstation changes the month of the same row.
    VK_ASSERT_OK(d->setValue("CODEACTE", 1));
    elsewhere("UPDATE DECLARATIONMOIS SET MOIS = 5 WHERE NUMERO = 1");
    const QString declaration = "SELECT MOIS || '/' || CODEACTE FROM DECLARATIONMOIS "
                                "WHERE NUMERO = 1";

    // Each conflict asks two questions, overwrite and then reload. Declining both keeps the typed
    // values unsaved and the line window closed.
    answers = {false, false};  // neither overwrite nor reload: the typing goes on
    click(d, "Ajout Ligne");
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[0].contains("MOIS : « 5 »")) << questions[0].toStdString();
    EXPECT_EQ(d->lineWindow(), nullptr);
    EXPECT_EQ(d->dataset().state(), data::Dataset::State::Edit);
    EXPECT_EQ(choice(d, "CODEACTE"), "1");
    // The stored row keeps the other workstation's month and the old act code, so the user's 1 was
    // not written.
    EXPECT_EQ(stored(declaration), "5/0");

    // Declining the overwrite and accepting the reload shows the stored 5 and 0 in place of the
    // typed values. The line window then opens on the reloaded row.
    answers = {false, true};  // reload: the stored row is shown, and the line is added to it
    click(d, "Ajout Ligne");
    EXPECT_EQ(questions.size(), 4);
    EXPECT_EQ(d->dataset().state(), data::Dataset::State::Edit);
    EXPECT_EQ(choice(d, "MOIS"), "5");
    EXPECT_EQ(choice(d, "CODEACTE"), "0");
    monthly::CertificateLineWindow* line = d->lineWindow();
    ASSERT_NE(line, nullptr);
    click(line, "fermer");
    // Closing the line window with "fermer" writes nothing over the stored declaration.
    EXPECT_EQ(stored(declaration), "5/0");

    // The line window's save: the user overwrites, keeping the other workstation's address.
    emit d->linesGrid()->view()->doubleClicked(d->linesGrid()->model()->index(0, 0));
    settle();
    line = d->lineWindow();
    ASSERT_NE(line, nullptr);
    type(line, "NOMRAISON", "TAPE ICI");
    elsewhere("UPDATE LIGNEDECLARATON SET ADRESSE = 'AILLEURS' WHERE NUMERO = 1");
    // One question, answered yes, overwrites. Only the typed name is written, and the address
    // changed elsewhere is kept and shown.
    answers = {true};
    click(line, "Ajouter Ligne Détail");
    EXPECT_EQ(questions.size(), 5);
    EXPECT_NE(line->operationWindow(), nullptr);
    EXPECT_EQ(shown(line, "ADRESSE"), "AILLEURS");
    EXPECT_EQ(stored("SELECT NOMRAISON || '/' || ADRESSE FROM LIGNEDECLARATON WHERE NUMERO = 1"),
              "TAPE ICI/AILLEURS");
    EXPECT_TRUE(others.isEmpty()) << others.join('\n').toStdString();
}

TEST(MonthlyWindows, JournalCertificatesComeInThroughTheSelectionWindowOnce)
{
    Session s;
    s.openList();
    monthly::DeclarationWindow* d = addMarchDeclaration(s);
    ASSERT_NE(d, nullptr);
    click(d, "Importer Certificats Quotidiens");
    ui::RegisterWindow* select = d->selectionWindow();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->objectName(), "TFrmIMPORTSELECT");
    // The selection lists journal certificates not yet declared. The one already declared in
    // declaration 1 is left out.
    ASSERT_EQ(select->model()->rowCount(), 1);  // certificate 1 is declared already

    // A double click marks the certificate; the mark is saved at once.
    emit select->grid()->doubleClicked(select->model()->index(0, 1));
    settle();
    EXPECT_EQ(select->dataset().value("SELECTIONOUINON").toString(), "Oui");
    EXPECT_EQ(s.stored("SELECT COUNT(*) FROM RTENUEALASOURCERECAP WHERE NUMERO = 2 "
                       "AND SELECTIONOUINON = 'Oui'"),
              1);
    click(select, "Valider");
    // Importing removes the certificate from the selection and adds one line with one operation,
    // showing a TTC total of 1200.
    EXPECT_EQ(s.messages.last(), "1 certificat(s) importé(s), 1 opération(s).");
    EXPECT_EQ(select->model()->rowCount(), 0);
    ASSERT_EQ(d->linesGrid()->model()->rowCount(), 1);
    EXPECT_EQ(d->lines().value("NOMRAISON").toString(), "GHARBI KAMEL");
    EXPECT_DOUBLE_EQ(d->lines().value("TOTALMONTANTTTC").toDouble(), 1200);
    EXPECT_EQ(d->operationsGrid()->model()->rowCount(), 1);

    // A second "Valider" takes nothing twice.
    click(select, "Valider");
    // The marked certificate was consumed by the first import, so nothing is added twice.
    EXPECT_EQ(s.messages.last(), "Aucun certificat n'est marqué « Oui ».");
    EXPECT_EQ(s.stored("SELECT COUNT(*) FROM LIGNEDECLARATON WHERE NUMERO = 2"), 1);

    // Deleting the line gives the certificate back to the journal's list.
    click(d, "Supp.Ligne");
    EXPECT_EQ(d->linesGrid()->model()->rowCount(), 0);
    // Deleting the line makes the certificate selectable again, but only after reopen, and removes
    // its operations.
    VK_ASSERT_OK(select->reopen());
    EXPECT_EQ(select->model()->rowCount(), 1);
    EXPECT_EQ(s.stored("SELECT COUNT(*) FROM DETAILLIGNE WHERE NUMERO = 2"), 0);
}

TEST(MonthlyWindows, CancellationListShowsTheCompanysEarlierUncancelledLines)
{
    Session s;
    addDeclaration(s.db(), 5, 2025, 3, 0, "7654321BM000");
    addLine(s.db(), 5, 1);
    addDeclaration(s.db(), 6, 2025, 3, 0);
    addLine(s.db(), 6, 1);
    addDeclaration(s.db(), 9, 2025, 4, 0);
    // Without the standard commands, the register only lists. Its params name the declaration
    // being edited and the company.
    ui::RegisterWindow::Options options;
    options.standardCommands = false;
    options.params = {{"num", 9}, {"code", "1234567AM000"}};
    ui::RegisterWindow pick(s.context, monthly::cancellationPickDescriptor(), nullptr, options);
    // Declaration 9 has no lines of its own, so only 1/1 and 6/1 of this company are offered.
    EXPECT_EQ(pick.model()->rowCount(), 2);  // 1/1 and 6/1, not the other company's 5/1
    // Searching by name in lower case still leaves both rows.
    pick.setSearchText("hamdi");
    EXPECT_EQ(pick.model()->rowCount(), 2);
    // A line recorded as cancelled by declaration 8 is no longer offered once the list is
    // reopened.
    s.exec("UPDATE LIGNEDECLARATON SET NUMDECLARATIONSUPPRESSION = 8 WHERE NUMERO = 6");
    VK_ASSERT_OK(pick.reopen());
    EXPECT_EQ(pick.model()->rowCount(), 1);
}

TEST(MonthlyWindows, XmlFromTheWindowIsTheCommandLinesFileAndProblemsAreNamedFirst)
{
    Session s;
    s.openList();
    monthly::DeclarationWindow* d = addMarchDeclaration(s);
    ASSERT_NE(d, nullptr);
    // Marking every journal certificate of declaration 2 beforehand lets the import's Valider take
    // them without double clicks.
    s.exec("UPDATE RTENUEALASOURCERECAP SET SELECTIONOUINON = 'Oui' WHERE NUMERO = 2");
    click(d, "Importer Certificats Quotidiens");
    ASSERT_NE(d->selectionWindow(), nullptr);
    click(d->selectionWindow(), "Valider");
    // The certificate of declaration 1 is cancelled, as chosen in its pick-list.
    QVariantMap asked;
    ui::setChooseHook([&](const data::TableDescriptor& list, const QVariantMap& params) {
        EXPECT_EQ(list.objectName, "TfrmCERTIFICATSELECT");
        asked = params;
        return std::optional<QVariantMap>(QVariantMap{{"NUMERO", 1}, {"NUMLIGNE", 1}});
    });
    click(d, "Ajouter Ligne Suppression");
    EXPECT_EQ(asked.value("num").toInt(), 2);
    EXPECT_EQ(asked.value("code").toString(), "1234567AM000");
    EXPECT_EQ(d->cancellationsGrid()->model()->rowCount(), 1);
    click(d, "Valider");

    ASSERT_TRUE(s.list->dataset().locate("NUMERO", 2));
    click(s.list, "Génération Fichier XML");
    auto* generation = topLevel<monthly::TejGenerationWindow>("TFrmgenerationmensuelle");
    ASSERT_NE(generation, nullptr);
    QTemporaryDir fromWindow, fromCli;
    generation->directoryEdit()->setText(fromWindow.path());

    // The journal certificate has no e-mail, which the platform requires: nothing is written.
    click(generation, "OK Générer");
    // The refusal names the line by number and reference and names the missing column. No file is
    // written and the window stays open.
    EXPECT_TRUE(s.messages.last().contains("Ligne 1 (réf. CERT-2025-002)"))
        << s.messages.last().toStdString();
    EXPECT_TRUE(s.messages.last().contains("(EMAIL)")) << s.messages.last().toStdString();
    EXPECT_TRUE(QDir(fromWindow.path()).isEmpty());
    EXPECT_TRUE(generation->isVisible());

    s.exec("UPDATE LIGNEDECLARATON SET EMAIL = 'gharbi@example.tn' WHERE NUMERO = 2");
    click(generation, "OK Générer");
    // With the e-mail set, the file is written and must pass the schema.
    EXPECT_EQ(s.messages.last(), "Fichier XML crée");
    const QString name = "1234567A-2025-03-0.xml";
    const QString path = QDir(fromWindow.path()).filePath(name);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(schemaErrors(path), "");

    // The command line cannot open the database while this process holds it, so the program ends
    // first.
    s.quit();
    auto run = runCli({"--ini", s.t.writeIni(), "tej-xml", "--company", "1234567AM000",
                       "--declaration", "2", "--out", fromCli.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray cli = readBytes(QDir(fromCli.path()).filePath(name));
    EXPECT_FALSE(cli.isEmpty());
    // The window and the command line must write byte-identical files under the same name.
    EXPECT_EQ(readBytes(path), cli);
    EXPECT_TRUE(
        cli.contains("<Ref_certif_chez_declarant>CERT-2025-001</Ref_certif_chez_declarant>"));
}

// Renders every window once; with VK_SCREENSHOT_DIR set, saves them there for a look.
TEST(MonthlyWindows, EveryWindowRenders)
{
    Session s;
    // The ribbon's "Déclaration Mensuelle" runs the registered command.
    monthly::registerMonthlyWindows();
    // The list is opened the way the ribbon opens it, by command name. It is found afterwards as a
    // visible top-level window.
    ui::CommandHandlers::instance().run("TFrmsaisiemois", s.context, nullptr);
    s.list = topLevel<ui::RegisterWindow>("TFrmsaisiemois");
    ASSERT_NE(s.list, nullptr);
    ASSERT_TRUE(s.list->dataset().locate("NUMERO", 1));
    click(s.list, "Modifier");
    monthly::DeclarationWindow* d = s.declaration();
    ASSERT_NE(d, nullptr);
    // Each nested window is opened in turn: declaration 1, its first line, that line's first
    // operation, the import selection and the XML generation window.
    emit d->linesGrid()->view()->doubleClicked(d->linesGrid()->model()->index(0, 0));
    settle();
    ASSERT_NE(d->lineWindow(), nullptr);
    emit d->lineWindow()->operationsGrid()->view()->doubleClicked(
        d->lineWindow()->operationsGrid()->model()->index(0, 0));
    settle();
    ASSERT_NE(d->lineWindow()->operationWindow(), nullptr);
    click(d, "Importer Certificats Quotidiens");
    click(s.list, "Génération Fichier XML");

    const QString dir = qEnvironmentVariable("VK_SCREENSHOT_DIR");
    const std::pair<QWidget*, const char*> windows[] = {
        {s.list, "TFrmsaisiemois"},
        {d, "TFrmretenuemoismaj"},
        {d->lineWindow(), "TFrmlignemaj"},
        {d->lineWindow()->operationWindow(), "TFrmlignemajDETAIL"},
        {d->selectionWindow(), "TFrmIMPORTSELECT"},
        {topLevel<QWidget>("TFrmgenerationmensuelle"), "TFrmgenerationmensuelle"},
    };
    for (const auto& [window, name] : windows) {
        ASSERT_NE(window, nullptr) << name;
        EXPECT_EQ(window->objectName(), name);
        // A null grab fails the test. Files are written only when the screenshot directory
        // variable is set.
        const QPixmap image = window->grab();
        EXPECT_FALSE(image.isNull()) << name;
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(QStringLiteral("%1.png").arg(name)));
    }
    // Opening every window must show no message to the user.
    EXPECT_TRUE(s.messages.texts().isEmpty()) << s.messages.last().toStdString();
}
