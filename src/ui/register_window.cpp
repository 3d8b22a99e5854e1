/*
 * Shows a register: rows of one table, read through a Dataset, shown in a QTableView through a
 * RegisterModel, with a search field, sorting by header click, totals under the grid, command
 * buttons and a context menu. The constructor sets the company and exercise parameters, builds the
 * UI, and creates grid editing when asked. It then runs every registered extension, installs the
 * rules and opens the rows. Totals wait for the grid's first paint and are computed on a worker
 * thread. RegisterRules is the customisation point: its defaults delegate to defaultAdd,
 * defaultModify and defaultRemove, and it creates the EditWindow. That window edits the current
 * dataset row, one at a time.
 */
#include "register_window.h"

#include "dialogs.h"
#include "edit_window.h"
#include "grid_editing.h"
#include "pickers.h"
#include "register_model.h"
#include "register_totals.h"
#include "value_text.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vk::ui {

namespace {

// Longest search text. The engine types a compared parameter like its column, so a text
// longer than the column would be refused ("string right truncation"): the parameter is
// given this width instead, and a longer text simply matches nothing.
constexpr int kSearchMaxLength = 250;

} // namespace

// ---- RegisterRules defaults ----

void RegisterRules::install(RegisterWindow&) {}
// The default commands call the window's own behaviour. Rules subclasses override these to replace
// it.
void RegisterRules::add(RegisterWindow& window) { window.defaultAdd(); }
void RegisterRules::modify(RegisterWindow& window) { window.defaultModify(); }
void RegisterRules::remove(RegisterWindow& window) { window.defaultRemove(); }
bool RegisterRules::closing(RegisterWindow&) { return true; }
Status RegisterRules::prepareNewRow(RegisterWindow&) { return {}; }

// The edit window works directly on the register's dataset and descriptor, with these rules for
// its field events.
EditWindow* RegisterRules::createEditor(RegisterWindow& window)
{
    return new EditWindow(window.context(), window.dataset(), window.descriptor(), this);
}

void RegisterRules::fieldLeft(EditWindow&, const QString&) {}
void RegisterRules::editorReady(EditWindow&) {}

// Only form fields that name a picker open one. For other fields the request does nothing.
void RegisterRules::pick(EditWindow& editor, const QString& column)
{
    const data::FormField* field = editor.descriptor().formField(column);
    if (field && !field->picker.isEmpty())
        runPicker(field->picker, editor, column);
}

// A saved or removed row may change the totals, so they are read again when the edit window
// closes.
void RegisterRules::editorClosed(RegisterWindow& window)
{
    if (Status s = window.refreshTotals(); !s)
        showError(&window, s.error());
}

std::function<void()> RegisterRules::printAction(RegisterWindow&) { return {}; }

// ---- RegisterWindow ----

namespace {

// Global list, appended to by addRegisterExtension. Every window constructed afterwards runs all
// of them in the order they were added. Windows already open are not affected.
std::vector<RegisterExtension>& registerExtensions()
{
    static std::vector<RegisterExtension> extensions;
    return extensions;
}

} // namespace

void addRegisterExtension(RegisterExtension extension)
{
    registerExtensions().push_back(std::move(extension));
}

// Same as below with default Options.
RegisterWindow::RegisterWindow(AppContext& context, data::TableDescriptor descriptor,
                               std::unique_ptr<RegisterRules> rules, QWidget* parent)
    : RegisterWindow(context, std::move(descriptor), std::move(rules), Options(), parent)
{
}

// A null rules pointer falls back to plain RegisterRules. Company code and exercise are taken
// once, from the active company at construction.
RegisterWindow::RegisterWindow(AppContext& context, data::TableDescriptor descriptor,
                               std::unique_ptr<RegisterRules> rules, const Options& options,
                               QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_descriptor(std::move(descriptor)),
      m_rules(rules ? std::move(rules) : std::make_unique<RegisterRules>()),
      m_dataset(std::make_unique<data::Dataset>(context.db(), m_descriptor.table)),
      m_code(context.activeCompany().code),
      m_exercise(context.activeCompany().exercise),
      m_order(m_descriptor.defaultOrder),
      m_searchColumn(m_descriptor.searchColumn)
{
    setObjectName(m_descriptor.objectName);
    setWindowTitle(m_descriptor.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    // code and exercice are set before options.params, so an option with the same key replaces
    // them.
    m_dataset->setParam(QStringLiteral("code"), m_code);
    m_dataset->setParam(QStringLiteral("exercice"), m_exercise);
    for (auto it = options.params.begin(); it != options.params.end(); ++it)
        m_dataset->setParam(it.key(), it.value());
    buildUi(options);
    if (options.editInGrid)
        m_gridEditing = new GridEditing(*this);
    // Extensions and then the rules run after buildUi, so the layouts, menu and buttons exist when
    // they are called.
    for (const RegisterExtension& extend : registerExtensions())
        extend(*this);
    m_rules->install(*this);
    // Without a connection the window stays built but empty, with the error shown, and totals are
    // never scheduled.
    if (!context.isConnected()) {
        showError(this, Error::of(context.connectionError()));
        return;
    }
    if (Status s = openRows(); !s) {
        showError(this, s.error());
    } else {
        // The totals read every row of the scope: they follow the first screen (the grid's
        // first paint), so that the rows show at once whatever their number.
        m_totalsPending = !m_descriptor.totals.empty();
    }
    m_grid->resizeColumnsToContents();
}

// The totals task's done callback captures this, so the task is cancelled and waited for before
// the members go.
RegisterWindow::~RegisterWindow()
{
    if (m_totalsTask) {
        m_totalsTask->cancel();
        m_totalsTask->wait();
    }
    // The edit window works on this window's dataset: it cannot outlive it.
    if (m_editor) {
        // Disconnecting first keeps the editor's destroyed handler, set in openEditor, from
        // calling back into this half-destroyed window.
        m_editor->disconnect(this);
        delete m_editor.data();
    }
    // Nor can the grid's model, whose open cell editors are closed with it.
    delete m_model;
    m_model = nullptr;
}

void RegisterWindow::closeEvent(QCloseEvent* event)
{
    // closeWindow returning false means the edit window refused to close.
    if (m_editor && !closeWindow(m_editor)) {
        event->ignore();  // the edit window could not save its row: keep both open
        return;
    }
    if (m_gridEditing && !m_gridEditing->finish()) {
        event->ignore();  // a row typed in the grid was refused: keep it on screen
        return;
    }
    QWidget::closeEvent(event);
}

// Layout from top to bottom: banner, then the body (search row, then m_main holding the grid row,
// added panels, totals and buttons). tabs() can later wrap m_main.
void RegisterWindow::buildUi(const Options& options)
{
    auto* layout = new QVBoxLayout(this);
    m_banner = new QLabel(m_descriptor.banner, this);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setAlignment(Qt::AlignCenter);
    QFont bannerFont = m_banner->font();
    bannerFont.setBold(true);
    bannerFont.setPointSizeF(bannerFont.pointSizeF() * 1.2);
    m_banner->setFont(bannerFont);
    m_banner->setStyleSheet(QStringLiteral("color: #000080; padding: 6px;"));
    m_banner->setVisible(!m_descriptor.banner.isEmpty());
    layout->addWidget(m_banner);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    auto* searchRow = new QHBoxLayout;
    const data::GridColumn* initial = m_descriptor.gridColumn(m_searchColumn);
    m_searchLabel = new QLabel(initial ? initial->title : QString(), m_body);
    m_searchLabel->setObjectName(QStringLiteral("searchLabel"));
    m_searchLabel->setMinimumWidth(120);
    m_search = new QLineEdit(m_body);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Rechercher"));
    m_search->setMaxLength(kSearchMaxLength);
    searchRow->addWidget(m_searchLabel);
    searchRow->addWidget(m_search, 1);
    body->addLayout(searchRow);
    // textEdited is emitted only for user input, not for setText, so the uppercasing here does not
    // fire it again. The cursor is put back where it was.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = m_search->cursorPosition();
            m_search->setText(upper);
            m_search->setCursorPosition(pos);
        }
        setSearchText(upper);
    });

    m_main = new QWidget(m_body);
    m_mainLayout = new QVBoxLayout(m_main);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_main, 1);

    m_grid = new QTableView(m_main);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells never edit directly. Changes go through the edit window or GridEditing's key handling.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filters feed eventFilter: paints on the viewport start the pending totals, the wheel
    // moves the current row, and keys on the grid go to grid editing or activation.
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    m_model = new RegisterModel(*m_dataset, m_descriptor.columns, this);
    m_grid->setModel(m_model);
    for (size_t i = 0; i < m_descriptor.columns.size(); ++i) {
        const data::GridColumn& c = m_descriptor.columns[i];
        m_grid->setColumnHidden(int(i), c.hidden);
        if (c.width > 0)
            m_grid->setColumnWidth(int(i), m_grid->fontMetrics().averageCharWidth() * c.width);
    }
    m_gridRow = new QHBoxLayout;
    m_gridRow->addWidget(m_grid, 1);
    m_mainLayout->addLayout(m_gridRow, 1);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &RegisterWindow::sortByColumn);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { m_rules->activated(*this); });
    // Grid selection drives the dataset's current row, except while a row is being edited. Then
    // either GridEditing saves it on leaving, or the grid is put back on the edited row.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid())
                    return;
                if (m_dataset->isEditing()) {
                    // A row typed in the grid is saved when left; otherwise the row
                    // being edited stays current.
                    if (!m_gridEditing || !m_gridEditing->rowLeft(current.row()))
                        syncGridToDataset();
                    return;
                }
                m_dataset->setCurrent(current.row());
            });
    // The reverse direction. syncGridToDataset returns early when the grid is already on that row,
    // which stops the two signals from bouncing.
    connect(m_dataset.get(), &data::Dataset::currentChanged, this,
            [this] { syncGridToDataset(); });

    if (!m_descriptor.totals.empty()) {
        auto* totals = new QWidget(m_main);
        totals->setObjectName(QStringLiteral("totals"));
        m_totalsLayout = new QGridLayout(totals);
        auto* title = new QLabel(QStringLiteral("Totaux"), totals);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        m_totalsLayout->addWidget(title, 0, 0);
        // Five totals per layout row, each as a label and value pair after the "Totaux" title in
        // column 0. Total 7 lands in row 1, label at column 5 and value at column 6.
        constexpr int kPerRow = 5;
        for (size_t i = 0; i < m_descriptor.totals.size(); ++i) {
            const int row = int(i) / kPerRow;
            const int col = 1 + (int(i) % kPerRow) * 2;
            m_totalsLayout->addWidget(new QLabel(m_descriptor.totals[i].label, totals), row, col);
            auto* value = new QLabel(totals);
            // Value labels are named total0, total1, … in descriptor order, matching the texts
            // refreshTotals writes by index.
            value->setObjectName(QStringLiteral("total%1").arg(i));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setFrameShape(QFrame::StyledPanel);
            value->setMinimumWidth(110);
            m_totalsLayout->addWidget(value, row, col + 1);
            m_totalValues.push_back(value);
        }
        m_mainLayout->addWidget(totals);
    }

    m_menu = new QMenu(this);
    m_buttons = new QHBoxLayout;
    m_mainLayout->addLayout(m_buttons);
    struct Standard {
        QString caption;
        std::function<void()> action;
    };
    const Standard standard[] = {
        {QStringLiteral("Ajouter"), [this] { m_rules->add(*this); }},
        {QStringLiteral("Modifier"), [this] { m_rules->modify(*this); }},
        {QStringLiteral("Supprimer"), [this] { m_rules->remove(*this); }},
    };
    if (options.standardCommands) {
        for (const Standard& s : standard)
            addCommand(s.caption, s.action, s.caption, true);
    }
    if (options.standardCommands && options.printCommand) {
        // An empty print action still gets a button and a menu item, both disabled. The last menu
        // action is the print one because addCommand has just appended it.
        std::function<void()> print = m_rules->printAction(*this);
        QPushButton* printButton =
            addCommand(QStringLiteral("Imprimer"), print ? print : [] {}, QString(), true);
        printButton->setEnabled(bool(print));
        m_menu->actions().last()->setEnabled(bool(print));
    }
    m_buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Fermer"), m_body);
    m_close->setObjectName(QStringLiteral("Fermer"));
    // The rules may veto closing, for example after asking the user.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_rules->closing(*this))
            closeWindow(this);
    });
    m_buttons->addWidget(m_close);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    layout->addWidget(m_body, 1);
}

QPushButton* RegisterWindow::addCommand(const QString& caption, std::function<void()> action,
                                        const QString& hint, bool inMenu)
{
    auto* button = new QPushButton(caption, m_body);
    button->setObjectName(caption);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    connect(button, &QPushButton::clicked, this, action);
    // Standard commands come first; later ones go before the stretch and "Fermer".
    const int at = m_close ? m_buttons->count() - 2 : m_buttons->count();
    m_buttons->insertWidget(at, button);
    if (inMenu) {
        QAction* item = m_menu->addAction(caption);
        connect(item, &QAction::triggered, this, action);
    }
    return button;
}

QAction* RegisterWindow::addMenuItem(const QString& caption, std::function<void()> action)
{
    QAction* item = m_menu->addAction(caption);
    connect(item, &QAction::triggered, this, action);
    return item;
}

QPushButton* RegisterWindow::commandButton(const QString& caption) const
{
    // Buttons are found by object name, which addCommand sets to the caption. "Fermer" also finds
    // the close button.
    return m_body->findChild<QPushButton*>(caption);
}

void RegisterWindow::setBodyVisible(bool visible) { m_body->setVisible(visible); }

// Index 0 of m_mainLayout is the grid row, so the first panel goes at 1, the next at 2, and so on.
void RegisterWindow::addPanel(QWidget* panel)
{
    // Below the grid and the panels added before, above the totals and the buttons.
    m_mainLayout->insertWidget(1 + m_panels++, panel);
}

void RegisterWindow::addSidePanel(QWidget* panel)
{
    m_gridRow->addWidget(panel);
}

// The first call moves m_main into a new tab widget, as the first tab. Later calls return that
// widget and ignore mainTitle.
QTabWidget* RegisterWindow::tabs(const QString& mainTitle)
{
    if (!m_tabs) {
        auto* body = static_cast<QVBoxLayout*>(m_body->layout());
        m_tabs = new QTabWidget(m_body);
        m_tabs->setObjectName(QStringLiteral("pages"));
        body->replaceWidget(m_main, m_tabs);
        m_tabs->addTab(m_main, mainTitle);
        body->setStretchFactor(m_tabs, 1);
    }
    return m_tabs;
}

// For scope "TYPE='A'" and a prefix search on integer column NUM this gives (TYPE='A') AND
// CAST(NUM AS VARCHAR(40)) STARTING WITH CAST(:vk_search AS VARCHAR(250)). A search column missing
// from the grid is compared as text.
QString RegisterWindow::shownRowsCondition() const
{
    QStringList where;
    if (!m_descriptor.scope.isEmpty())
        where << QStringLiteral("(%1)").arg(m_descriptor.scope);
    if (!m_searchText.isEmpty() && !m_searchColumn.isEmpty()) {
        const data::GridColumn* c = m_descriptor.gridColumn(m_searchColumn);
        const bool text = !c || c->kind == data::FieldKind::Text || c->kind == data::FieldKind::Choice;
        // A prefix match on the column's text form; the typed text is a parameter, so
        // quotes, '%' and '_' are matched as themselves.
        const QString operand =
            text ? m_searchColumn : QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(m_searchColumn);
        const QString typed =
            QStringLiteral("CAST(:vk_search AS VARCHAR(%1))").arg(kSearchMaxLength);
        where << (m_descriptor.searchContains
                      ? QStringLiteral("%1 CONTAINING %2").arg(operand, typed)
                      : QStringLiteral("%1 STARTING WITH %2").arg(operand, typed));
    }
    return where.join(QStringLiteral(" AND "));
}

QVariantMap RegisterWindow::shownRowsParams() const
{
    QVariantMap params = m_dataset->params();
    // vk_search is added only when there is search text, the only case where the condition names
    // it.
    if (!m_searchText.isEmpty())
        params.insert(QStringLiteral("vk_search"), m_searchText);
    return params;
}

// Clauses are appended to the descriptor's select, so that select has to end before any WHERE or
// ORDER BY of its own.
QString RegisterWindow::composeSql() const
{
    QString sql = m_descriptor.select;
    const QString where = shownRowsCondition();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!m_order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_order;
    return sql;
}

Status RegisterWindow::reopen()
{
    VK_TRY(openRows());
    return refreshTotals();
}

Status RegisterWindow::openRows()
{
    if (!m_context.isConnected())
        return Error::of(m_context.connectionError());
    m_dataset->setSql(composeSql());
    // vk_search is set on the dataset even when empty.
    m_dataset->setParam(QStringLiteral("vk_search"), m_searchText);
    VK_TRY(m_dataset->open());
    syncGridToDataset();
    return {};
}

// Ignored while a row is being edited, so the rows are not read again under it. The order becomes
// the clicked column alone.
void RegisterWindow::sortByColumn(int gridColumn)
{
    if (gridColumn < 0 || gridColumn >= int(m_descriptor.columns.size()) || m_dataset->isEditing())
        return;
    const data::GridColumn& c = m_descriptor.columns[size_t(gridColumn)];
    m_order = c.column;
    // With searchFollowsSort, the search moves to the clicked column and starts empty. The label
    // shows the clicked column's title either way.
    if (m_descriptor.searchFollowsSort) {
        m_searchColumn = c.column;
        m_searchText.clear();
        m_search->clear();
    }
    m_searchLabel->setText(c.title);
    m_model->setSortedColumn(gridColumn);
    if (Status s = openRows(); !s)
        showError(this, s.error());
}

void RegisterWindow::setSearchText(const QString& text)
{
    const data::GridColumn* c = m_descriptor.gridColumn(m_searchColumn);
    // Also ignored while editing, like sorting, so reopening never drops a row being typed.
    if (m_searchColumn.isEmpty() || !c || !c->searchable || m_dataset->isEditing())
        return;  // no searchable column chosen yet: typing does nothing
    // Truncated to the field's width. The rows are ordered by the searched column.
    m_searchText = text.left(kSearchMaxLength);
    m_order = m_searchColumn;
    // The totals cover the scope, whatever the search shows: they stay as they are.
    if (Status s = openRows(); !s)
        showError(this, s.error());
}

// The totals read every row of the scope: on a worker thread, so that typing and scrolling are
// answered while they run. A newer request cancels the one running.
Status RegisterWindow::refreshTotals()
{
    m_totalsPending = false;
    if (m_descriptor.totals.empty() || !m_context.isConnected())
        return {};
    // The older task is abandoned rather than waited for. texts is shared so the worker's strings
    // reach the done callback.
    if (m_totalsTask)
        m_totalsTask->abandon();
    auto texts = std::make_shared<QStringList>();
    m_totalsTask = BackgroundTask::start(
        m_context.db(),
        [texts, totals = m_descriptor.totals, table = m_descriptor.table,
         scope = m_descriptor.scope,
         params = m_dataset->params()](const db::Database& db, const TaskControl&) -> Status {
            auto computed = computeRegisterTotals(db, totals, table, scope, params);
            if (!computed)
                return computed.error();
            *texts = std::move(*computed);
            return {};
        },
        this, {},
        [this, texts](const Status& status) {
            // A cancelled task ends silently. Texts beyond the number of value labels are dropped.
            m_totalsTask = nullptr;
            if (!status) {
                if (!status.error().cancelled)
                    showError(this, status.error());
                return;
            }
            for (qsizetype i = 0; i < texts->size() && size_t(i) < m_totalValues.size(); ++i)
                m_totalValues[size_t(i)]->setText(texts->at(i));
        });
    return {};
}

// Gives the totals synchronously. It starts them if they are still waiting for the first paint,
// then blocks until the running task ends.
QString RegisterWindow::totalText(int index)
{
    if (m_totalsPending)
        refreshTotals().ok();  // starts them; an error shows when they end
    if (m_totalsTask)
        m_totalsTask->finishNow();
    return index >= 0 && size_t(index) < m_totalValues.size() ? m_totalValues[size_t(index)]->text()
                                                              : QString();
}

void RegisterWindow::syncGridToDataset()
{
    // A row being typed in the grid takes priority over the dataset's current row.
    int row = m_model->editingRow();  // a row being typed in the grid
    if (row < 0)
        row = m_model->toModelRow(m_dataset->current());
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    // Keeps the current column, or column 0 when there is none.
    m_grid->setCurrentIndex(m_model->index(row, std::max(0, current.column())));
}

void RegisterWindow::defaultAdd()
{
    // With grid editing, rows are added in the grid. Otherwise there is a single edit window, and
    // a second request just raises it.
    if (m_gridEditing) {
        m_gridEditing->add();
        return;
    }
    if (m_editor) {
        bringToFront(m_editor);
        return;
    }
    if (Status s = m_dataset->insert(); !s) {
        showError(this, s.error());
        return;
    }
    // If prepareNewRow fails, the inserted row is cancelled, so the dataset never stays in insert
    // mode without an editor.
    if (Status s = m_rules->prepareNewRow(*this); !s) {
        m_dataset->cancel();
        showError(this, s.error());
        return;
    }
    openEditor();
}

void RegisterWindow::defaultModify()
{
    if (m_gridEditing) {
        m_gridEditing->modify();
        return;
    }
    if (m_editor) {
        bringToFront(m_editor);
        return;
    }
    if (m_dataset->current() < 0)
        return;
    if (Status s = m_dataset->edit(); !s) {
        showError(this, s.error());
        return;
    }
    openEditor();
}

void RegisterWindow::defaultRemove()
{
    // No removal without a current row or while an edit window is open on the dataset.
    if (m_dataset->current() < 0 || m_editor)
        return;
    if (!confirmDelete(this))
        return;
    removeRow(this, *m_dataset);
}

void RegisterWindow::openEditor()
{
    EditWindow* editor = m_rules->createEditor(*this);
    m_editor = editor;
    auto added = std::make_shared<bool>(false);
    // added is set only when the edit window starts an insert and that row is saved. The
    // connection is bound to the editor, so it goes away with it.
    if (m_dataset->state() == data::Dataset::State::Insert)
        connect(m_dataset.get(), &data::Dataset::rowInserted, editor, [added] { *added = true; });
    // When the editor goes, a newly saved row is placed in the register's order, then the rules
    // and listeners learn the window closed.
    connect(editor, &QObject::destroyed, this, [this, added] {
        if (*added)
            showCurrentRowInPlace();
        m_rules->editorClosed(*this);
        emit editorClosed();
    });
    m_context.showWindow(editor, m_rules->editorMaximized());
    m_rules->editorReady(*editor);
    editor->focusFirstField();
}

void RegisterWindow::showCurrentRowInPlace()
{
    // A saved new row sits where it was typed (after the current row): read the rows again
    // in the register's order and search, and go to it there.
    const QStringList& key = m_dataset->rules().key;
    if (m_dataset->current() < 0 || m_dataset->isEditing() || key.isEmpty())
        return;
    // The key values are read before openRows, which changes the current row.
    QVariantList wanted;
    for (const QString& column : key)
        wanted << m_dataset->value(column);
    if (Status s = openRows(); !s) {
        showError(this, s.error());
        return;
    }
    // Walks the rows in order, fetching further batches when the loaded ones run out. It stops at
    // the first row whose key values all match.
    for (int row = 0;; ++row) {
        if (row == m_dataset->rowCount()) {
            if (!m_dataset->canFetchMore() || !m_dataset->fetchMore())
                return;  // not among the rows shown (the search leaves it out)
        }
        bool same = true;
        for (int i = 0; i < key.size() && same; ++i)
            same = m_dataset->valueAt(row, key[i]) == wanted[i];
        if (same) {
            m_dataset->setCurrent(row);
            return;
        }
    }
}

bool RegisterWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_totalsPending && watched == m_grid->viewport() && event->type() == QEvent::Paint) {
        // Deferred with a zero timer, so the totals start after this paint. The check inside skips
        // the refresh when several paints queued calls or the totals already started.
        QTimer::singleShot(0, this, [this] {
            if (!m_totalsPending)
                return;
            if (Status s = refreshTotals(); !s)
                showError(this, s.error());
        });
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::Wheel) {
        // The wheel moves the current row, one row per notch.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A negative y delta moves down one row, any other value up one. The event is always
        // consumed, so the view itself never scrolls by wheel.
        const int step = wheel->angleDelta().y() < 0 ? 1 : -1;
        int row = m_dataset->current() + step;
        // Moving past the loaded rows first asks the model to fetch more. The row is then checked
        // against the new count.
        if (row >= m_dataset->rowCount() && m_dataset->canFetchMore())
            m_model->fetchMore({});
        if (row >= 0 && row < m_dataset->rowCount() && !m_dataset->isEditing())
            m_dataset->setCurrent(row);
        return true;
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Grid editing gets first say on keys. Return or Enter otherwise activates the row, like a
        // double click.
        if (m_gridEditing && m_gridEditing->keyPressed(key->key(), m_grid->currentIndex().column()))
            return true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_rules->activated(*this);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vk::ui
