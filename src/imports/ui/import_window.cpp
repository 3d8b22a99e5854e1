/*
 * A window for picking one import target, seeing its columns and current rows, importing a
 * spreadsheet into it through a wizard on a background task, or clearing it. The tab that is
 * current when an import starts picks its destination. Dataset and DBGrid write to the table and
 * reload it, while ListView and StringGrid only show the rows read. m_task is non-null while an
 * import runs; meanwhile importing, clearing, changing target and closing are blocked.
 * importCompanies runs the same kind of plan for SOCIETE on the calling thread under a modal
 * progress dialog.
 */
#include "import_window.h"

#include "dialogs.h"
#include "import_wizard.h"
#include "register_model.h"
#include "edit_window.h"
#include "register_window.h"
#include "table_rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vk::imports {

namespace {

// The row filter "Use before post event" turns on.
const QString kSkippedValue = QStringLiteral("Argentina");

// Amount columns split here: floating ones become Amount fields and the rest become Rate. Flag,
// Boolean and Text all fall to Text.
data::FieldKind fieldKind(const TargetColumn& c)
{
    switch (c.kind) {
    case ValueKind::Integer: return data::FieldKind::Integer;
    case ValueKind::Date: return data::FieldKind::Date;
    case ValueKind::Amount:
        return c.info.isFloating() ? data::FieldKind::Amount : data::FieldKind::Rate;
    default: return data::FieldKind::Text;
    }
}

QString typeText(const TargetColumn& c)
{
    switch (c.kind) {
    // Shows the declared character length, for example "Texte (40)" for a 40-character column.
    case ValueKind::Text: return QStringLiteral("Texte (%1)").arg(c.info.charLength());
    case ValueKind::Integer: return QStringLiteral("Entier");
    case ValueKind::Amount: return QStringLiteral("Nombre");
    case ValueKind::Date: return QStringLiteral("Date (JJ/MM/AAAA)");
    case ValueKind::Flag: return QStringLiteral("O/N");
    case ValueKind::Boolean: return QStringLiteral("Vrai/Faux");
    }
    return {};
}

// For 10 imported and 2 skipped in ANNEXEI this gives "10 ligne(s) importée(s) dans la table
// ANNEXEI, 2 ligne(s) écartée(s).". With no skipped row the second clause is left out.
QString importedText(int imported, int skipped, const QString& table)
{
    QString text =
        QStringLiteral("%1 ligne(s) importée(s) dans la table %2").arg(imported).arg(table);
    if (skipped > 0)
        text += QStringLiteral(", %1 ligne(s) écartée(s)").arg(skipped);
    return text + u'.';
}

} // namespace

ImportWindow::ImportWindow(ui::AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context),
      m_errorLogPath(QDir::current().filePath(QStringLiteral("error.log")))
{
    setObjectName(QStringLiteral("TfmImpDlgIBX"));
    setWindowTitle(QStringLiteral("Importation de données"));
    // The window deletes itself when closed, and the destructor then frees the model.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Annexe à Importer"), this));
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("annexeAImporter"));
    m_choice->setToolTip(QStringLiteral("Veuillez importer les tables dans leur Ordre"));
    // Each item stores the table name as its data. target() and chooseTarget look targets up by
    // that name.
    for (const ImportTarget& t : importTargets())
        m_choice->addItem(t.choice, t.table);
    top->addWidget(m_choice);
    m_clear = new QPushButton(QStringLiteral("Effacer les Données de l'Annexe"), this);
    m_clear->setObjectName(QStringLiteral("effacer"));
    m_import = new QPushButton(QStringLiteral("Importation des données"), this);
    m_import->setObjectName(QStringLiteral("importer"));
    m_beforePost = new QCheckBox(QStringLiteral("Use before post event"), this);
    m_beforePost->setToolTip(QStringLiteral("Écarte les lignes dont une valeur est « %1 »")
                                 .arg(kSkippedValue));
    top->addWidget(m_clear);
    top->addWidget(m_import);
    top->addWidget(m_beforePost);
    top->addStretch(1);
    layout->addLayout(top);

    m_pages = new QTabWidget(this);
    auto* datasetPage = new QWidget(m_pages);
    auto* datasetLayout = new QVBoxLayout(datasetPage);
    m_rowCount = new QLabel(datasetPage);
    m_rowCount->setObjectName(QStringLiteral("nombreLignes"));
    datasetLayout->addWidget(m_rowCount);
    m_columns = new QTableWidget(0, 2, datasetPage);
    m_columns->setHorizontalHeaderLabels({QStringLiteral("Colonne"), QStringLiteral("Type")});
    m_columns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_columns->horizontalHeader()->setStretchLastSection(true);
    datasetLayout->addWidget(m_columns, 1);
    m_pages->addTab(datasetPage, QStringLiteral("Dataset"));
    m_grid = new QTableView(m_pages);
    m_grid->setObjectName(QStringLiteral("grille"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setWordWrap(false);
    m_pages->addTab(m_grid, QStringLiteral("DBGrid"));
    m_list = new QTreeWidget(m_pages);
    m_list->setObjectName(QStringLiteral("liste"));
    m_list->setRootIsDecorated(false);
    m_pages->addTab(m_list, QStringLiteral("ListView"));
    m_strings = new QTableWidget(m_pages);
    m_strings->setObjectName(QStringLiteral("grilleTexte"));
    m_strings->setWordWrap(false);
    m_pages->addTab(m_strings, QStringLiteral("StringGrid"));
    layout->addWidget(m_pages, 1);

    auto* bottom = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("etat"));
    bottom->addWidget(m_status, 1);
    m_progress = new QProgressBar(this);
    m_progress->setVisible(false);
    bottom->addWidget(m_progress);
    m_stop = new QPushButton(QStringLiteral("Arrêter"), this);
    m_stop->setObjectName(QStringLiteral("Arrêter"));
    m_stop->setVisible(false);
    bottom->addWidget(m_stop);
    auto* close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("Fermer"));
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // Changing the choice reloads the table. setBusy disables the combo so the target cannot
    // change while a task runs.
    connect(m_choice, &QComboBox::currentIndexChanged, this, [this] { reloadTable(); });
    connect(m_clear, &QPushButton::clicked, this, &ImportWindow::clearData);
    connect(m_import, &QPushButton::clicked, this, [this] { startImport(); });
    // Stop only asks the task to cancel. m_task is cleared later, by the finish callback.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_task)
            m_task->cancel();
    });
    connect(close, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
    // The first addItem already made index 0 current, before the signal was connected. Setting it
    // again emits nothing, so reloadTable is called explicitly.
    m_choice->setCurrentIndex(0);  // "AnnexeI"
    reloadTable();
}

ImportWindow::~ImportWindow()
{
    // The view is detached first so that it never holds a deleted model.
    m_grid->setModel(nullptr);
    delete m_model;
}

const ImportTarget& ImportWindow::target() const
{
    return *findImportTarget(m_choice->currentData().toString());
}

// An unknown choice is ignored. A known one selects its item, which reloads the table through the
// signal when the index changes.
void ImportWindow::chooseTarget(const QString& choice)
{
    const ImportTarget* t = findImportTarget(choice);
    if (t)
        m_choice->setCurrentIndex(m_choice->findData(t->table));
}

// Page is cast straight to a tab index, so its values must follow the order in which the
// constructor adds the tabs.
void ImportWindow::showPage(Page page) { m_pages->setCurrentIndex(int(page)); }

ImportWindow::Page ImportWindow::page() const { return Page(m_pages->currentIndex()); }

// Tears down in order: view link, then model, then dataset, since the model refers to the dataset.
// On a column or open failure, the grid stays empty and the message goes to the status label.
void ImportWindow::reloadTable()
{
    const ImportTarget& t = target();
    m_grid->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    m_dataset.reset();
    auto columns = targetColumns(m_context.db(), t);
    if (!columns) {
        m_status->setText(columns.error().message);
        return;
    }
    m_columns->setRowCount(int(columns->size()));
    std::vector<data::GridColumn> grid;
    for (size_t i = 0; i < columns->size(); ++i) {
        const TargetColumn& c = (*columns)[i];
        m_columns->setItem(int(i), 0, new QTableWidgetItem(c.name));
        m_columns->setItem(int(i), 1, new QTableWidgetItem(typeText(c)));
        data::GridColumn g;
        g.column = c.name;
        g.title = c.name;
        g.kind = fieldKind(c);
        grid.push_back(g);
    }
    m_dataset = std::make_unique<data::Dataset>(m_context.db(), t.table);
    // Read-only and sorted by the table's key columns from rulesFor, in the target's column order.
    m_dataset->setSql(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                          .arg(t.columns.join(QStringLiteral(", ")), t.table,
                               data::rulesFor(t.table).key.join(QStringLiteral(", "))));
    m_dataset->setReadOnly(true);
    if (Status s = m_dataset->open(); !s) {
        m_status->setText(s.error().message);
        return;
    }
    m_model = new ui::RegisterModel(*m_dataset, grid);
    m_grid->setModel(m_model);
    m_grid->resizeColumnsToContents();
    m_columns->resizeColumnsToContents();
    auto contents = tableContents(m_context.db(), t);
    m_rowCount->setText(contents ? QStringLiteral("%1 : %2 ligne(s).")
                                       .arg(t.table)
                                       .arg(contents->rows)
                                 : contents.error().message);
}

// The headers are set only on the first row, from that row's value names after "Ligne". Every row
// starts with its sheet row number. ListView rows become tree items; the other page appends grid
// rows.
void ImportWindow::showPreviewRow(Page into, int sheetRow, const RowValues& values, bool first)
{
    if (first) {
        QStringList titles{QStringLiteral("Ligne")};
        for (const auto& v : values)
            titles << v.first;
        m_list->setColumnCount(int(titles.size()));
        m_list->setHeaderLabels(titles);
        m_strings->setColumnCount(int(titles.size()));
        m_strings->setHorizontalHeaderLabels(titles);
    }
    QStringList texts{QString::number(sheetRow)};
    for (const auto& v : values)
        texts << cellText(v.second);
    if (into == Page::ListView) {
        m_list->addTopLevelItem(new QTreeWidgetItem(texts));
        return;
    }
    const int row = m_strings->rowCount();
    m_strings->insertRow(row);
    for (int c = 0; c < texts.size(); ++c)
        m_strings->setItem(row, c, new QTableWidgetItem(texts[c]));
}

// A run-to-end variant: it starts the import and waits with finishNow. It returns 0 when the
// wizard is dropped or a task is already running; otherwise it returns m_lastImported, which only
// the finish callback sets to a count.
int ImportWindow::importData()
{
    if (!startImport())
        return 0;
    if (m_task)
        m_task->finishNow();
    return m_lastImported;
}

bool ImportWindow::startImport()
{
    // Reset first so that a refused or failed start reports 0.
    m_lastImported = 0;
    if (m_task)
        return false;
    const ImportTarget& t = target();
    ImportWizard wizard(m_context, t, {}, this);
    if (!runWizard(wizard) || !wizard.sheet())
        return false;
    // The destination is fixed by the current tab now, not when the task finishes.
    const Page into = page();
    const bool toTable = into == Page::Dataset || into == Page::DBGrid;

    // What the worker leaves for the window: the rows skipped, and the rows to show when the
    // sheet is only looked at.
    struct Outcome {
        int imported = 0;
        int skipped = 0;
        std::vector<std::pair<int, RowValues>> preview;
    };
    // Shared between the worker and the finish callback. The worker fills it while running, and
    // the callback reads it only after the worker has ended; the callback's copy keeps it alive.
    auto outcome = std::make_shared<Outcome>();
    const bool skipMarked = m_beforePost->isChecked();
    // The worker takes copies of everything it uses from the wizard and the window, because the
    // wizard is destroyed when startImport returns while the task continues.
    auto work = [outcome, sheet = wizard.sharedSheet(), source = wizard.sourceName(),
                 plan = wizard.plan(), log = m_errorLogPath, skipMarked,
                 toTable](const db::Database& db, const TaskControl& control) -> Status {
        PlanRun run;
        run.errorLogPath = log;
        run.progress = progressOf(control);
        if (skipMarked)
            run.skipRow = [&outcome](const RowValues& values) {
                const bool skip = rowHasText(values, kSkippedValue);
                outcome->skipped += skip ? 1 : 0;
                return skip;
            };
        if (!toTable)
            run.preview = [&outcome](int sheetRow, const RowValues& values) -> Status {
                outcome->preview.emplace_back(sheetRow, values);
                return {};
            };
        auto imported = runPlan(db, *sheet, source, plan, run);
        if (!imported)
            return imported.error();
        outcome->imported = *imported;
        return {};
    };

    setBusy(true);
    // Only preview pages are emptied beforehand; table pages are reloaded after a successful
    // import.
    if (!toTable) {
        m_list->clear();
        m_strings->setRowCount(0);
    }
    m_status->setText(QStringLiteral("Importation de « %1 » en cours...").arg(wizard.sourceName()));
    m_task = ui::BackgroundTask::start(
        m_context.db(), std::move(work), this,
        ui::progressOn(m_progress),
        [this, outcome, into, toTable, table = t.table](const Status& status) {
            // m_task is cleared first so the window is usable again whatever the outcome. A
            // cancellation is shown as information; other errors go to an error dialog.
            m_task = nullptr;
            setBusy(false);
            if (!status) {
                m_status->setText(QString());
                if (isCancelled(status.error()))
                    ui::inform(this, status.error().message);
                else
                    ui::showError(this, status.error());
                return;
            }
            m_lastImported = outcome->imported;
            if (toTable) {
                reloadTable();
                const QString text = importedText(outcome->imported, outcome->skipped, table);
                m_status->setText(text);
                ui::inform(this, QStringLiteral("Importation terminée : %1").arg(text));
                return;
            }
            bool first = true;
            for (const auto& [sheetRow, values] : outcome->preview) {
                showPreviewRow(into, sheetRow, values, first);
                first = false;
            }
            m_strings->resizeColumnsToContents();
            for (int c = 0; c < m_list->columnCount(); ++c)
                m_list->resizeColumnToContents(c);
            // In preview, the imported count is the number of rows read.
            m_status->setText(QStringLiteral("%1 ligne(s) lue(s), rien n'a été écrit dans la table.")
                                  .arg(outcome->imported));
        });
    return true;
}

void ImportWindow::setBusy(bool busy)
{
    m_import->setEnabled(!busy);
    m_clear->setEnabled(!busy);
    m_choice->setEnabled(!busy);
    // The bar is reset to 0 both when a task starts and when it ends.
    m_progress->setValue(0);
    m_progress->setVisible(busy);
    m_stop->setVisible(busy);
}

void ImportWindow::clearData()
{
    if (m_task)
        return;
    // On preview pages, clearing only empties the display. ListView loses its items, while
    // StringGrid keeps its rows and blanks their text.
    if (page() == Page::ListView) {
        m_list->clear();
        return;
    }
    if (page() == Page::StringGrid) {
        for (int r = 0; r < m_strings->rowCount(); ++r)
            for (int c = 0; c < m_strings->columnCount(); ++c)
                if (QTableWidgetItem* item = m_strings->item(r, c))
                    item->setText(QString());
        return;
    }
    // On table pages, rows are deleted from the database only after the user confirms
    // clearQuestion.
    const ImportTarget& t = target();
    auto contents = tableContents(m_context.db(), t);
    if (!contents) {
        ui::showError(this, contents.error());
        return;
    }
    const QString question = clearQuestion(t, *contents);
    if (question.isEmpty()) {
        ui::inform(this, QStringLiteral("La table %1 ne contient aucune ligne.").arg(t.table));
        return;
    }
    if (!ui::ask(this, question))
        return;
    auto deleted = clearTable(m_context.db(), t);
    if (!deleted) {
        ui::showError(this, deleted.error());
        return;
    }
    reloadTable();
    m_status->setText(QStringLiteral("%1 ligne(s) supprimée(s) de la table %2.")
                          .arg(*deleted)
                          .arg(t.table));
}

void ImportWindow::closeEvent(QCloseEvent* event)
{
    // Closing is refused while an import runs; the user has to stop it first.
    if (m_task) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Runs on the calling thread. The progress dialog appears only after 500 ms, takes its maximum
// from each call's total, and cancels by returning false. After success, a calling RegisterWindow
// reopens its list and the reopen result is ignored.
int importCompanies(ui::AppContext& context, QWidget* from)
{
    if (!context.isConnected()) {
        ui::showError(from, Error::of(context.connectionError()));
        return 0;
    }
    // SOCIETE is always among the targets built in buildTargets, so the lookup finds it.
    const ImportTarget& companies = *findImportTarget(QStringLiteral("SOCIETE"));
    ImportWizard wizard(context, companies, {true}, from);
    if (!runWizard(wizard) || !wizard.sheet())
        return 0;
    QProgressDialog progress(QStringLiteral("Importation des sociétés..."),
                             QStringLiteral("Arrêter"), 0, 100, from);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    PlanRun run;
    run.progress = [&progress](qint64 done, qint64 total) {
        progress.setMaximum(int(total));
        progress.setValue(int(done));
        return !progress.wasCanceled();
    };
    auto imported = runPlan(context.db(), *wizard.sheet(), wizard.sourceName(), wizard.plan(), run);
    progress.reset();
    if (!imported) {
        if (isCancelled(imported.error()))
            ui::inform(from, imported.error().message);
        else
            ui::showError(from, imported.error());
        return 0;
    }
    if (auto* list = qobject_cast<ui::RegisterWindow*>(from))
        (void)list->reopen();
    ui::inform(from, QStringLiteral("%1 société(s) importée(s).").arg(*imported));
    return *imported;
}

} // namespace vk::imports
