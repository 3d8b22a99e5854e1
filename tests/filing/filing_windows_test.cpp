// The recap window and the file generation window, driven offscreen on the demonstration
// company (exercise 2025).

#include "cli_runner.h"
#include "commands.h"
#include "filing_printing.h"
#include "filing_windows.h"
#include "formats.h"
#include "generation_window.h"
#include "gui_test.h"
#include "main_window.h"
#include "recap_corrections.h"
#include "recap_window.h"
#include "table_dump.h"
#include "test_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace vk;
using namespace vk::test;
using filing::ui::GenerationWindow;
using filing::ui::RecapCorrections;
using filing::ui::RecapWindow;

namespace {

const QString kCompany = QStringLiteral("1234567AM000");

// The demo company chosen in the company list; the documents that would be previewed are
// kept instead.
struct Session {
    TestDatabase t{true};
    std::unique_ptr<ui::AppContext> program;
    ui::AppContext& context;
    std::optional<MessageRecorder> messages{std::in_place};
    std::vector<std::vector<reports::Prepared>> previewed;

    Session()
        : program(std::make_unique<ui::AppContext>(Settings::load(t.writeIni()))),
          context(*program)
    {
        EXPECT_TRUE(context.connect().ok());
        ui::ActiveCompany c;
        c.code = kCompany;
        c.exercise = "2025";
        c.raisonSociale = "STE MEDITERRANEENNE DE NEGOCE";
        context.setActiveCompany(c);
        filing::ui::registerFilingWindows();
        filing::ui::setPreviewHook(
            [this](const std::vector<reports::Prepared>& docs) { previewed.push_back(docs); });
    }
    ~Session()
    {
        filing::ui::setPreviewHook({});
        closeWindows();
    }
    void closeWindows()
    {
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows.emplace_back(w);
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        settle();
    }
    // Ends the program: the embedded engine serves one process at a time.
    void quit()
    {
        closeWindows();
        program.reset();
        VK_EXPECT_OK(t.db().close());
    }
    void answer(bool yes)
    {
        messages.reset();
        messages.emplace(yes);
    }
    void exec(const QString& sql) const
    {
        VK_ASSERT_OK(context.db().execute(sql));
        VK_ASSERT_OK(context.db().commitRetaining());
    }

    template <class T>
    T* run(const char* command)
    {
        const QWidgetList before = QApplication::topLevelWidgets();
        ui::CommandHandlers::instance().run(QString::fromLatin1(command), context, nullptr);
        settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(command) && w->isVisible()
                && !before.contains(w))
                return qobject_cast<T*>(w);
        return nullptr;
    }
    RecapWindow* recap() { return run<RecapWindow>("TFrmTableaurecap"); }
    GenerationWindow* generation() { return run<GenerationWindow>("TFrmgenerationdeclaration"); }

    // The recap as another workstation reads it.
    std::vector<filing::RecapRow> storedRecap() const
    {
        auto rows = filing::readRecapRows(t.attachAgain());
        EXPECT_TRUE(rows.ok());
        return rows.valueOr({});
    }
};

// A click, the work it started on a worker still running.
void press(QWidget* window, const char* button)
{
    auto* b = window->findChild<QPushButton*>(QString::fromUtf8(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

void click(QWidget* window, const char* button)
{
    press(window, button);
    settle();
}

// "OK", then the end of the generation on its worker thread.
void generateAndWait(GenerationWindow* g)
{
    QSignalSpy done(g, &GenerationWindow::generationFinished);
    click(g, "OK");
    ASSERT_TRUE(done.count() == 1 || done.wait(120000));
}

QString cell(RecapWindow* w, int row, int column)
{
    return w->grid()->model()->index(row, column).data().toString();
}

QString labelText(QWidget* w, const QString& name)
{
    auto* label = w->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("?");
}

int rowOf(RecapWindow* w, int ordre)
{
    for (size_t i = 0; i < w->rows().size(); ++i)
        if (w->rows()[i].ordre == ordre)
            return int(i);
    return -1;
}

// "Changement Montant" on a line: double click, two amounts, "Valider" (then, unless told
// not to, the end of the work it started on a worker).
void correct(RecapWindow* w, int ordre, const QString& base, const QString& withheld,
             bool waitForWorker = true)
{
    const int row = rowOf(w, ordre);
    ASSERT_GE(row, 0);
    emit w->grid()->doubleClicked(w->grid()->model()->index(row, 1));
    ASSERT_TRUE(w->correctionBox()->isVisible());
    w->baseEdit()->setText(base);
    w->withheldEdit()->setText(withheld);
    press(w->correctionBox(), "Valider");
    if (waitForWorker)
        settle();
}

// The recap computed on a worker, the window waiting ("Calcul du tableau récapitulatif…"
// over its disabled grid), then ready once the worker has ended.
void expectWaitingThenReady(RecapWindow* w)
{
    auto* state = w->findChild<QLabel*>("etat");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), QString("Calcul du tableau récapitulatif…"));
    EXPECT_FALSE(w->grid()->isEnabled());
    settle();
    EXPECT_TRUE(state->isHidden());
    EXPECT_TRUE(w->grid()->isEnabled());
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList files(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(RecapWindow, ShowsTheRowsTheCoreComputesAndACorrectionMovesTheLineAndTheTotal)
{
    Session s;
    s.exec("DELETE FROM ANNEXEVII");
    // The window shows at once and waits for the recap its worker computes.
    auto* first = qobject_cast<RecapWindow*>(RecapWindow::open(s.context));
    ASSERT_NE(first, nullptr);
    first->show();
    expectWaitingThenReady(first);
    EXPECT_EQ(first->grid()->model()->rowCount(), 50);
    first->close();
    settle();

    RecapWindow* w = s.recap();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(labelText(w, "Ste"), kCompany);
    EXPECT_EQ(labelText(w, "Exe"), "2025");
    EXPECT_EQ(labelText(w, "Pr1"), "Oui");
    EXPECT_EQ(labelText(w, "Pr7"), "Non");

    // Exactly the stored recap, with the calculated fields: 49 types and the total.
    const std::vector<filing::RecapRow> stored = s.storedRecap();
    ASSERT_EQ(stored.size(), 50u);
    ASSERT_EQ(w->grid()->model()->rowCount(), 50);
    for (int r = 0; r < 50; ++r) {
        const filing::RecapRow& x = stored[size_t(r)];
        SCOPED_TRACE(x.ordre);
        EXPECT_EQ(cell(w, r, 0), QString::number(x.ordre));
        EXPECT_EQ(cell(w, r, 1), x.label);
        EXPECT_EQ(cell(w, r, 2), x.montantsbrut ? formatAmount(*x.montantsbrut) : QString());
        EXPECT_EQ(cell(w, r, 4), x.retenues ? formatAmount(*x.retenues) : QString());
        EXPECT_EQ(cell(w, r, 5), x.zone1);
        EXPECT_EQ(cell(w, r, 8), x.zone4);
    }
    // Annex V purchases from the other enterprises: 11 900 + 2 380, withheld 178.5 + 35.7.
    const int line32 = rowOf(w, 32);
    EXPECT_EQ(cell(w, line32, 2), "14 280.000");
    EXPECT_EQ(cell(w, line32, 4), "214.200");
    EXPECT_EQ(cell(w, 2, 2), "");  // row 3 has no base
    EXPECT_EQ(cell(w, 48, 1), "Prestataires de services de livraison");
    EXPECT_EQ(cell(w, 49, 1), "");  // the total row bears no type's label
    const qint64 total = stored.back().zone4.toLongLong();

    correct(w, 32, "14 280,000", "250");
    EXPECT_FALSE(w->correctionBox()->isVisible());
    EXPECT_EQ(cell(w, line32, 4), "250.000");
    EXPECT_EQ(cell(w, line32, 8), "000000000250000");
    EXPECT_EQ(w->rows().back().zone4.toLongLong(), total + 35800);
    const std::vector<filing::RecapRow> after = s.storedRecap();
    EXPECT_EQ(after[size_t(line32)].zone4, "000000000250000");
    EXPECT_EQ(after.back().zone4.toLongLong(), total + 35800);
    auto kept = RecapCorrections::instance().corrections(kCompany, "2025");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].ordre, 32);
    EXPECT_EQ(kept[0].withheld, 250.0);

    // Amounts that are not amounts and the total line are refused; nothing changes.
    correct(w, 32, "abc", "1");
    EXPECT_TRUE(s.messages->last().contains("n'est pas un montant"))
        << s.messages->last().toStdString();
    emit w->grid()->doubleClicked(w->grid()->model()->index(49, 0));
    EXPECT_TRUE(s.messages->last().contains("La ligne total ne se corrige pas"));
    EXPECT_EQ(s.storedRecap().back().zone4.toLongLong(), total + 35800);
}

TEST(GenerationWindow, FilesWhatTheCommandLineFilesAfterShowingTheWarnings)
{
    Session s;
    // Annex II takes tax identifiers and identity cards only.
    s.exec("UPDATE ANNEXEII SET TYPEIDENTIFIANT = '3' WHERE NUMEROORDRE = 1");
    GenerationWindow* g = s.generation();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(labelText(g, "format"), "Format 2025");
    EXPECT_EQ(labelText(g, "Ste"), kCompany);
    EXPECT_EQ(labelText(g, "Pr5"), "Oui");
    ASSERT_GE(g->warningsList()->count(), 1);
    const QString warning = g->warningsList()->item(0)->text();
    EXPECT_TRUE(warning.startsWith("Annexe II, N° d'ordre 1, colonne TYPEIDENTIFIANT"))
        << warning.toStdString();

    QTemporaryDir fromWindow, fromCli;
    g->directoryEdit()->setText(QDir::toNativeSeparators(fromWindow.path()));
    g->declarationTypeBox()->setCurrentIndex(1);  // "Régularisation"

    // Read the warnings, keep the files back: nothing is written, no error box.
    s.answer(false);
    generateAndWait(g);
    EXPECT_EQ(s.messages->texts().size(), 1);
    EXPECT_TRUE(s.messages->last().contains("Générer les fichiers quand même"));
    EXPECT_TRUE(files(fromWindow.path()).isEmpty());
    EXPECT_EQ(s.context.showVerificationMessage, 0);

    // File through them.
    s.answer(true);
    generateAndWait(g);
    EXPECT_EQ(s.messages->last(), "Fichiers de déclaration Crées");
    EXPECT_EQ(g->warningsList()->item(0)->text(), warning);
    const QStringList written = files(fromWindow.path());
    EXPECT_EQ(written.size(), 8);
    EXPECT_TRUE(g->resultLabel()->text().contains("Format 2025"));
    for (const QString& name : written)
        EXPECT_TRUE(g->resultLabel()->text().contains(name)) << name.toStdString();
    EXPECT_EQ(g->progressBar()->value(), g->progressBar()->maximum());

    s.quit();
    auto run = runCli({"--ini", s.t.writeIni(), "generate", "--company", kCompany, "--type", "1",
                       "--out", fromCli.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(warning)) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith("Format 2025\n"));
    ASSERT_EQ(files(fromCli.path()), written);
    for (const QString& name : written) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray cli = readBytes(QDir(fromCli.path()).filePath(name));
        EXPECT_FALSE(cli.isEmpty());
        EXPECT_EQ(readBytes(QDir(fromWindow.path()).filePath(name)), cli);
    }
}

// "Annuler" while the generation runs (here while it asks about the warnings): no file, no
// row changed, no error box; the window says so and generates again.
TEST(GenerationWindow, AnnulerStopsItWithNothingChanged)
{
    Session s;
    s.exec("UPDATE ANNEXEII SET TYPEIDENTIFIANT = '3' WHERE NUMEROORDRE = 1");
    GenerationWindow* g = s.generation();
    ASSERT_NE(g, nullptr);
    QTemporaryDir out;
    g->directoryEdit()->setText(out.path());
    const QStringList before = dumpDatabase(s.context.db());

    s.messages.reset();
    QStringList asked;
    bool runningWhileAsked = false;
    ui::setMessageHook([&](ui::MessageKind, const QString&, const QString& text) {
        asked << text;
        runningWhileAsked = g->isRunning() && !g->findChild<QPushButton*>("OK")->isEnabled();
        QTest::mouseClick(g->cancelButton(), Qt::LeftButton);  // the work waits for this answer
        return true;  // "file through": the cancel is heard all the same
    });
    QSignalSpy done(g, &GenerationWindow::generationFinished);
    click(g, "OK");
    ASSERT_TRUE(done.count() == 1 || done.wait(120000));
    ui::setMessageHook({});
    s.messages.emplace();
    EXPECT_FALSE(done.first().first().toBool());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("Générer les fichiers quand même"));
    EXPECT_TRUE(runningWhileAsked);
    EXPECT_EQ(labelText(g, "etape"), "Génération annulée : aucune ligne ni aucun fichier n'a "
                                      "été modifié.");
    EXPECT_TRUE(files(out.path()).isEmpty());
    EXPECT_EQ(dumpDatabase(s.context.db()), before);
    EXPECT_FALSE(g->cancelButton()->isEnabled());

    generateAndWait(g);
    EXPECT_EQ(s.messages->last(), "Fichiers de déclaration Crées");
    EXPECT_EQ(files(out.path()).size(), 8);
    EXPECT_EQ(g->progressBar()->value(), g->progressBar()->maximum());
}

TEST(GenerationWindow, FilesTheCorrectionsOfTheOpenRecapWindowUntilAFreshRecap)
{
    Session s;
    RecapWindow* recap = s.recap();
    ASSERT_NE(recap, nullptr);
    correct(recap, 32, "14 280", "250");

    // Opening the generation recomputes the recap and keeps the correction the window shows.
    GenerationWindow* g = s.generation();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(s.storedRecap()[31].zone4, "000000000250000");
    EXPECT_EQ(cell(recap, 31, 4), "250.000");
    QTemporaryDir out;
    g->directoryEdit()->setText(out.path());
    generateAndWait(g);
    const auto& report = g->lastReport();
    ASSERT_TRUE(report.has_value()) << s.messages->last().toStdString();
    EXPECT_EQ(report->correctedLines, std::vector<int>{32});
    QFile declaration(QDir(out.path()).filePath("DECEMP_25"));
    ASSERT_TRUE(declaration.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = declaration.readAll().split('\n');
    ASSERT_GT(lines.size(), 32);
    // Recap record of type 32: code, base, reserved zone, withheld.
    EXPECT_EQ(lines[32].mid(3, 15), "000000014280000") << lines[32].toStdString();
    EXPECT_EQ(lines[32].mid(23, 15), "000000000250000") << lines[32].toStdString();

    // A second recap window computes afresh: the correction is gone, in both windows.
    RecapWindow* second = s.recap();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, recap);
    EXPECT_TRUE(RecapCorrections::instance().corrections(kCompany, "2025").empty());
    EXPECT_EQ(cell(recap, 31, 4), "214.200");
    EXPECT_EQ(cell(second, 31, 4), "214.200");

    // Closing the last recap window forgets what was corrected in it.
    correct(second, 32, "14 280", "300");
    ui::closeWindow(second);
    settle();
    EXPECT_EQ(RecapCorrections::instance().corrections(kCompany, "2025").size(), 1u);
    ui::closeWindow(recap);
    settle();
    EXPECT_TRUE(RecapCorrections::instance().corrections(kCompany, "2025").empty());
}

TEST(RecapWindow, PrintCommandsPreviewTheirDocumentsInTurn)
{
    Session s;
    RecapWindow* w = s.recap();
    ASSERT_NE(w, nullptr);
    const auto names = [&](size_t i) {
        QStringList out;
        for (const reports::Prepared& p : s.previewed.at(i))
            out << p.report->name;
        return out;
    };

    click(w, "Imprimer");  // nothing ticked
    EXPECT_TRUE(s.previewed.empty());
    EXPECT_TRUE(s.messages->last().contains("Cochez")) << s.messages->last().toStdString();

    w->firstPageBox(5)->setChecked(true);
    w->statementBox(5)->setChecked(true);
    w->firstPageBox(2)->setChecked(true);
    w->headerPagesBox()->setChecked(true);
    w->declarationTypeBox()->setCurrentIndex(2);  // "Correction"
    click(w, "Imprimer");
    ASSERT_EQ(s.previewed.size(), 1u);
    EXPECT_EQ(names(0), QStringList({"Etat Annexe V", "Premières pages des annexes",
                                     "Premières pages des annexes",
                                     "Déclaration de l'employeur"}));
    EXPECT_EQ(s.previewed[0][1].data.params.value("annexe").toInt(), 2);
    EXPECT_EQ(s.previewed[0][2].data.params.value("annexe").toInt(), 5);
    EXPECT_EQ(s.previewed[0][3].data.params.value("typedeclaration").toInt(), 3);

    auto* all = w->findChild<QCheckBox*>("selectionnerTous");
    ASSERT_NE(all, nullptr);
    all->setChecked(true);
    EXPECT_EQ(w->selectedDocuments().size(), 15u);

    w->declarationDateEdit()->setDate(QDate(2026, 3, 7));
    click(w, "Imprimer Page Récap.");
    EXPECT_EQ(names(1), QStringList{"Recap"});
    EXPECT_EQ(s.previewed[1][0].data.params.value("JOUR").toString(), "7");

    // The stored recap was replaced by another exercise's since the window opened: the
    // printed table is this window's recap again, as it shows it.
    correct(w, 32, "14 280", "250");
    VK_ASSERT_OK(filing::computeRecap(s.context.db(), kCompany, "2024"));
    press(w, "Imprimer Tableau");
    // Computed again on a worker, the window waiting as when it opened; then printed.
    EXPECT_EQ(s.previewed.size(), 2u);
    expectWaitingThenReady(w);
    ASSERT_EQ(s.previewed.size(), 3u);
    EXPECT_EQ(names(2), QStringList{"Tableau récapitulatif"});
    const std::vector<reports::Record>& printed = s.previewed[2][0].data.rows;
    ASSERT_EQ(printed.size(), 50u);
    EXPECT_DOUBLE_EQ(printed[31].number("RETENUES"), 250.0);
    EXPECT_DOUBLE_EQ(printed[31].number("MONTANTSBRUT"), 14280.0);
    EXPECT_EQ(cell(w, 31, 4), "250.000");

    // A correction while another recap is stored waits for this window's recap, then
    // corrects it: the window and the stored recap agree.
    VK_ASSERT_OK(filing::computeRecap(s.context.db(), kCompany, "2024"));
    correct(w, 32, "14 280", "300", false);
    EXPECT_FALSE(w->grid()->isEnabled());
    settle();
    EXPECT_EQ(cell(w, 31, 4), "300.000");
    EXPECT_EQ(s.storedRecap()[31].zone4, "000000000300000");

    click(w, "Imprimer Certificats");
    EXPECT_EQ(names(3), QStringList{"Certificat de retenue d'impôt"});
    EXPECT_EQ(s.previewed[3][0].data.rows.size(), 3u);  // the three Annex I rows
}

// Renders both windows as the main window shows them on a 1366 x 768 screen; with
// VK_SCREENSHOT_DIR set, saves the pictures there for a look.
TEST(FilingWindows, BothWindowsRenderInTheMainWindow)
{
    Session s;
    app::MainWindow main(s.context);
    main.resize(1366, 768);
    main.show();
    settle();
    main.runCommand("TFrmTableaurecap");
    main.runCommand("TFrmgenerationdeclaration");
    settle();
    RecapWindow* recap = nullptr;
    GenerationWindow* generation = nullptr;
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList()) {
        recap = recap ? recap : qobject_cast<RecapWindow*>(sub->widget());
        generation = generation ? generation : qobject_cast<GenerationWindow*>(sub->widget());
    }
    ASSERT_NE(recap, nullptr);
    ASSERT_NE(generation, nullptr);
    const QString dir = qEnvironmentVariable("VK_SCREENSHOT_DIR");
    const auto look = [&](QWidget* w, const QString& name) {
        settle();
        const QPixmap image = w->grab();
        EXPECT_FALSE(image.isNull());
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    };
    // Every command and box shows without scrolling the window.
    EXPECT_LE(recap->minimumSizeHint().height(), main.mdiArea()->height());
    EXPECT_LE(generation->minimumSizeHint().height(), main.mdiArea()->height());
    main.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(recap->parentWidget()));
    emit recap->grid()->doubleClicked(recap->grid()->model()->index(31, 1));
    look(&main, QStringLiteral("TFrmTableaurecap"));
    main.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(generation->parentWidget()));
    look(&main, QStringLiteral("TFrmgenerationdeclaration"));
    EXPECT_TRUE(s.messages->texts().isEmpty()) << s.messages->last().toStdString();
    QTemporaryDir out;
    generation->directoryEdit()->setText(out.path());
    generateAndWait(generation);
    ASSERT_TRUE(generation->lastReport().has_value()) << s.messages->last().toStdString();
    look(generation, QStringLiteral("TFrmgenerationdeclaration-fin"));
}

// Without a chosen company, or with a row the recap cannot class, there is nothing to
// show: no window, the reason in a message.
TEST(FilingWindows, NoWindowWithoutACompanyOrARecap)
{
    Session s;
    s.exec("UPDATE ANNEXEIV SET TYPEMONTANTSERVIS = 'X'");
    EXPECT_EQ(s.recap(), nullptr);
    EXPECT_TRUE(s.messages->last().contains("Annexe IV, N° d'ordre 1, colonne TYPEMONTANTSERVIS"))
        << s.messages->last().toStdString();
    EXPECT_EQ(s.generation(), nullptr);
    EXPECT_TRUE(s.messages->last().contains("Annexe IV")) << s.messages->last().toStdString();

    s.context.setActiveCompany(ui::ActiveCompany());
    EXPECT_EQ(s.recap(), nullptr);
    EXPECT_TRUE(s.messages->last().contains("Choisissez d'abord la société"));
    EXPECT_EQ(s.generation(), nullptr);
    EXPECT_EQ(s.messages->texts().size(), 4);
}
