/*
 * Shows the change history in two windows and connects them to the command system. HistoryGrid
 * turns HistoryLine records into a read-only table. RowHistoryWindow reads the lines of one row
 * once, when it is built. CompanyHistoryWindow rereads its changes each time "Afficher" is
 * pressed, and lists filed sets that saveAgain writes to a directory picked through
 * chooseDirectory. registerHistoryWindows makes the company window openable as "TFrmhistorique".
 * Through installRowHistoryCommand it also gives each register over a tracked table a "Historique"
 * command, which opens the row window for the current row.
 */
#include "history_windows.h"

#include "commands.h"
#include "dialogs.h"
#include "edit_window.h"
#include "filing_history.h"
#include "register_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vk::app {

namespace {

DirectoryChooserHook& directoryHook()
{
    // A function-local static, so the hook exists on first use whatever the order of static
    // initialisation; it stays empty until setDirectoryChooserHook fills it.
    static DirectoryChooserHook hook;
    return hook;
}

QString chooseDirectory(QWidget* parent, const QString& title)
{
    // An empty std::function tests false, so without a hook the real folder dialog is shown.
    // Either way an empty string means nothing was chosen, and saveAgain then stops.
    if (directoryHook())
        return directoryHook()(title);
    return QFileDialog::getExistingDirectory(parent, title);
}

QString operationLabel(const QString& operation)
{
    if (operation == QLatin1String(history::kAdded))
        return QStringLiteral("Ajout");
    if (operation == QLatin1String(history::kChanged))
        return QStringLiteral("Modification");
    if (operation == QLatin1String(history::kDeleted))
        return QStringLiteral("Suppression");
    // Any operation code other than the three known ones gets this generic label instead of an
    // empty cell.
    return QStringLiteral("Traitement");
}

QPushButton* closeButton(QWidget* window)
{
    auto* close = new QPushButton(QStringLiteral("Fermer"), window);
    // closeWindow is used rather than QWidget::close, so the window shuts the same way as from the
    // other close paths of the ui layer.
    QObject::connect(close, &QPushButton::clicked, window, [window] { ui::closeWindow(window); });
    return close;
}

} // namespace

// The previous hook is replaced; passing an empty function brings back the real dialog.
void setDirectoryChooserHook(DirectoryChooserHook hook) { directoryHook() = std::move(hook); }

// ---- HistoryGrid ----

HistoryGrid::HistoryGrid(QWidget* parent) : QWidget(parent), m_table(new QTableWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    // The history is only displayed: no edit trigger opens a cell editor.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
}

void HistoryGrid::show(const std::vector<history::HistoryLine>& lines, bool withTableAndKey)
{
    // The titles and the cells below are built in the same order, so index c of a row always lands
    // under its own title. That is 7 columns without table and key, 9 with them.
    QStringList titles = {QStringLiteral("Date et heure"), QStringLiteral("Utilisateur"),
                          QStringLiteral("Poste")};
    if (withTableAndKey)
        titles << QStringLiteral("Table") << QStringLiteral("Ligne");
    titles << QStringLiteral("Opération") << QStringLiteral("Colonne") << QStringLiteral("Avant")
           << QStringLiteral("Après");
    // clear() drops the old items and header labels, so a second call with the other column layout
    // leaves no stale column behind.
    m_table->clear();
    m_table->setColumnCount(int(titles.size()));
    m_table->setHorizontalHeaderLabels(titles);
    m_table->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        const history::HistoryLine& l = lines[size_t(r)];
        // Seconds are shown, so that several changes made within the same minute stay apart.
        QStringList cells = {l.at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), l.user,
                             l.workstation};
        if (withTableAndKey)
            cells << l.table << l.key;
        cells << operationLabel(l.operation) << l.column << l.before << l.after;
        for (int c = 0; c < int(cells.size()); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Sized after every item is in, so each width fits the longest text of that column.
    m_table->resizeColumnsToContents();
}

// ---- RowHistoryWindow ----

RowHistoryWindow::RowHistoryWindow(const db::Database& db, const QString& table,
                                   const QString& key, QWidget* parent)
    : QWidget(parent), m_grid(new HistoryGrid(this))
{
    setObjectName(QStringLiteral("TFrmhistoriqueligne"));
    setWindowTitle(QStringLiteral("Historique : %1 %2").arg(table, key));
    // Deleted when closed, so each "Historique" opens a fresh window that reads the history again.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Historique de la ligne %1 de %2").arg(key, table),
                                 this));
    layout->addWidget(m_grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton(this));
    layout->addLayout(buttons);
    history::HistoryFilter filter;
    filter.table = table;
    filter.key = key;
    // Only table and key are set, so the lines of this row come from every user and every period.
    auto lines = history::readHistory(db, filter);
    if (!lines) {
        ui::showError(this, lines.error());
        // On failure the window still opens, with empty headers and its default size, after the
        // error is shown.
        return;
    }
    m_grid->show(*lines, false);
    // An explicit resize sets Qt::WA_Resized, which MainWindow::addChild reads to keep 900 by 400
    // as a minimum.
    resize(900, 400);
}

void installRowHistoryCommand(ui::RegisterWindow& window)
{
    // Upper-cased before the lookup, so a descriptor that names its table in lower case still
    // matches the tracked list.
    const QString table = window.descriptor().table.toUpper();
    if (!history::trackedTables().contains(table))
        return;
    window.addCommand(
        QStringLiteral("Historique"),
        [&window, table] {
            data::Dataset& rows = window.dataset();
            // current() below zero means no row is selected, for example in an empty register.
            if (rows.current() < 0) {
                ui::inform(&window, QStringLiteral("Choisissez d'abord une ligne."));
                return;
            }
            QVariantMap key;
            // Each key column is read from the current row. rowKey then turns the map into the key
            // string the history is stored under, the same string RowHistoryWindow filters on.
            for (const QString& column : history::keyColumns(table))
                key.insert(column, rows.value(column));
            // Created without a parent. showWindow hands it to the main window, which puts it in a
            // subwindow.
            auto* shown = new RowHistoryWindow(window.context().db(), table,
                                               history::rowKey(table, key));
            window.context().showWindow(shown, false);
        },
        QStringLiteral("Qui a ajouté, modifié ou supprimé cette ligne, et quand"), true);
}

// ---- CompanyHistoryWindow ----

CompanyHistoryWindow::CompanyHistoryWindow(ui::AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TFrmhistorique"));
    setWindowTitle(QStringLiteral("Historique"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(context.activeCompany().label(), this));
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    auto* changes = new QWidget(tabs);
    auto* changesLayout = new QVBoxLayout(changes);
    auto* filters = new QHBoxLayout;
    m_table = new QComboBox(changes);
    // Each "all" entry carries an empty string as its data, which refresh passes on as an empty
    // table or user filter.
    m_table->addItem(QStringLiteral("Toutes les tables"), QString());
    for (const QString& t : history::trackedTables())
        m_table->addItem(t, t);
    m_user = new QComboBox(changes);
    m_user->addItem(QStringLiteral("Tous les utilisateurs"), QString());
    // If the users cannot be read, the list keeps only "all" and no error is shown.
    if (auto users = history::historyUsers(context.db()))
        for (const QString& u : *users)
            m_user->addItem(u, u);
    m_period = new QCheckBox(QStringLiteral("Du"), changes);
    // The period defaults to the month up to today. It is applied only while the "Du" box is
    // ticked.
    m_from = new QDateEdit(QDate::currentDate().addMonths(-1), changes);
    m_to = new QDateEdit(QDate::currentDate(), changes);
    for (QDateEdit* d : {m_from, m_to}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    auto* show = new QPushButton(QStringLiteral("Afficher"), changes);
    filters->addWidget(new QLabel(QStringLiteral("Table"), changes));
    filters->addWidget(m_table);
    filters->addWidget(new QLabel(QStringLiteral("Utilisateur"), changes));
    filters->addWidget(m_user);
    filters->addWidget(m_period);
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("au"), changes));
    filters->addWidget(m_to);
    filters->addWidget(show);
    filters->addStretch();
    changesLayout->addLayout(filters);
    m_grid = new HistoryGrid(changes);
    changesLayout->addWidget(m_grid);
    tabs->addTab(changes, QStringLiteral("Modifications"));

    auto* filed = new QWidget(tabs);
    auto* filedLayout = new QVBoxLayout(filed);
    m_filings = new QTreeWidget(filed);
    m_filings->setHeaderLabels({QStringLiteral("N°"), QStringLiteral("Date et heure"),
                                QStringLiteral("Utilisateur"), QStringLiteral("Exercice"),
                                QStringLiteral("Mois"), QStringLiteral("Type"),
                                QStringLiteral("Taille"), QStringLiteral("SHA-256")});
    filedLayout->addWidget(m_filings);
    auto* again = new QPushButton(QStringLiteral("Enregistrer à nouveau"), filed);
    auto* filedButtons = new QHBoxLayout;
    filedButtons->addWidget(again);
    filedButtons->addStretch();
    filedLayout->addLayout(filedButtons);
    tabs->addTab(filed, QStringLiteral("Fichiers déposés"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton(this));
    layout->addLayout(buttons);

    // Turns a failed Status into an error dialog, for the first load here and for each press of
    // "Afficher".
    auto shown = [this](Status s) {
        if (!s)
            ui::showError(this, s.error());
    };
    connect(show, &QPushButton::clicked, this, [this, shown] { shown(refresh()); });
    connect(again, &QPushButton::clicked, this, &CompanyHistoryWindow::saveAgain);
    // Both tabs are filled once at construction. Only the changes tab has a button that reloads
    // it.
    shown(refresh());
    shown(refreshFilings());
}

Status CompanyHistoryWindow::refresh()
{
    history::HistoryFilter filter;
    filter.company = m_context.activeCompany().code;
    filter.table = m_table->currentData().toString();
    filter.user = m_user->currentData().toString();
    // Unticked, since and until stay unset and the whole history of the company is read.
    if (m_period->isChecked()) {
        filter.since = m_from->date();
        filter.until = m_to->date();
    }
    auto lines = history::readHistory(m_context.db(), filter);
    if (!lines)
        return lines.error();
    // Company-wide lines mix tables and rows, so the grid adds the Table and Ligne columns.
    m_grid->show(*lines, true);
    return {};
}

Status CompanyHistoryWindow::refreshFilings()
{
    auto sets = history::readFilings(m_context.db(), m_context.activeCompany().code);
    // On failure the tree is not cleared, so the previous listing stays on screen.
    if (!sets)
        return sets.error();
    m_filings->clear();
    for (const history::FiledSet& set : *sets) {
        auto* item = new QTreeWidgetItem(
            m_filings, {QString::number(set.number), set.at.toString("dd/MM/yyyy HH:mm:ss"),
                        set.user, QString::number(set.exercise),
                        set.month > 0 ? QString::number(set.month) : QString(), set.type});
        // The set number is stored on the set item and, below, on each of its file items.
        // saveAgain can then read it from whichever line is selected.
        item->setData(0, Qt::UserRole, set.number);
        item->setToolTip(0, set.directory);
        for (const history::FiledFileInfo& f : set.files) {
            auto* file = new QTreeWidgetItem(item, {f.name, {}, {}, {}, {}, {},
                                                    QString::number(f.size), f.sha256});
            file->setData(0, Qt::UserRole, set.number);
        }
    }
    for (int c = 0; c < m_filings->columnCount(); ++c)
        m_filings->resizeColumnToContents(c);
    return {};
}

void CompanyHistoryWindow::saveAgain()
{
    const QTreeWidgetItem* item = m_filings->currentItem();
    if (!item) {
        ui::inform(this, QStringLiteral("Choisissez d'abord un dépôt."));
        return;
    }
    const int number = item->data(0, Qt::UserRole).toInt();
    // Example: for set 12 the dialog is titled "Enregistrer à nouveau le dépôt n° 12".
    const QString dir =
        chooseDirectory(this, QStringLiteral("Enregistrer à nouveau le dépôt n° %1").arg(number));
    if (dir.isEmpty())
        return;
    auto written = history::restoreFiling(m_context.db(), number, dir);
    if (!written) {
        ui::showError(this, written.error());
        return;
    }
    // written holds the files restoreFiling wrote, so the count shown is the number actually
    // written. Native separators show the path the way the platform writes it.
    ui::inform(this, QStringLiteral("%1 fichier(s) du dépôt n° %2 enregistré(s) dans « %3 ».")
                         .arg(written->size())
                         .arg(number)
                         .arg(QDir::toNativeSeparators(dir)));
}

void registerHistoryWindows()
{
    ui::CommandHandlers::instance().registerWindow(
        QStringLiteral("TFrmhistorique"),
        [](ui::AppContext& c) { return new CompanyHistoryWindow(c); });
    // The static flag keeps a second call from adding the register extension again. registerWindow
    // itself runs on every call.
    static bool extended = false;  // one "Historique" per register, however often called
    if (!extended)
        ui::addRegisterExtension(installRowHistoryCommand);
    extended = true;
}

} // namespace vk::app
