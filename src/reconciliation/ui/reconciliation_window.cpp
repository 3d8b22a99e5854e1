/*
 * Shows a reconciliation of beneficiaries as a sortable, searchable grid, with a totals line, a
 * per-beneficiary detail dialog, Excel export and a printed statement. BeneficiaryModel reads
 * straight from the window's Reconciliation through a reference, and BeneficiaryFilter sits
 * between it and the view to apply the search, the differences-only switch and the sort. Export,
 * print and the totals all work from shownBeneficiaries, so they follow the proxy's current filter
 * and order. After refresh replaces the reconciliation, the model must be reset and the totals
 * recomputed. Pointers taken from an earlier shownBeneficiaries call stop being valid at that
 * point.
 */
#include "reconciliation_window.h"

#include "commands.h"
#include "dialogs.h"
#include "reconciliation_output.h"
#include "register_transfer.h"
#include "report_preview.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vk::reconciliation::ui {

namespace {

// A function-local static holds the hook, so it exists before first use. setStatementPreviewHook
// writes it and print reads it; while it stays empty, print opens the normal preview.
StatementPreviewHook& previewHook()
{
    static StatementPreviewHook hook;
    return hook;
}

QString shown(Millimes m)
{
    return vk::domain::formatMillimes(m);
}

// The text colour BeneficiaryModel::data returns for any cell whose amount differs.
const QColor kDifference(0xC0, 0x00, 0x00);

// The grid's columns. Amounts start at kFirstAmount (2), with a gross/withheld pair for each of
// three sources, so kSpread is 8 and kColumnCount is 9. The titles in headerData follow this
// order.
enum Column { kIdentifier, kName, kFirstAmount, kSpread = kFirstAmount + 6, kColumnCount };

// Builds a parented push button that runs action when clicked. The caption doubles as the object
// name, so the button can be found by its caption. Auto-default is off.
QPushButton* button(QWidget* parent, const QString& caption, std::function<void()> action)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(caption);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, parent, std::move(action));
    return b;
}

} // namespace

// One line a beneficiary; Qt::UserRole is the value sorted on (millimes for the amounts).
class BeneficiaryModel : public QAbstractTableModel {
public:
    // m_r refers to the window's own m_reconciliation, which refresh reassigns in place rather
    // than replacing. The reference therefore stays valid, but views only see new contents after
    // reset.
    BeneficiaryModel(const Reconciliation& r, QObject* parent)
        : QAbstractTableModel(parent), m_r(r)
    {
    }
    // An empty reset pair is enough here. The rows are read live from m_r, so announcing the reset
    // makes attached views and the proxy fetch everything again.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // row must be a source-model row, not a proxy row. Callers holding a view index map it through
    // the proxy first.
    const Beneficiary& at(int row) const { return m_r.beneficiaries[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_r.beneficiaries.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : kColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const char* const titles[] = {
            "Identifiant",   "Nom ou Raison Sociale", "Journal Brut",     "Journal Retenue",
            "Mensuel Brut",  "Mensuel Retenue",       "Annexes Brut",     "Annexes Retenue",
            "Écart"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return QString::fromUtf8(titles[section]);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Beneficiary& b = at(index.row());
        const int c = index.column();
        // DisplayRole and UserRole return the same values in different forms: the text for
        // display, the raw value for sorting.
        if (role == Qt::DisplayRole || role == Qt::UserRole) {
            if (c == kIdentifier)
                return b.identifier.value;
            // The upper-cased name as the sort key makes name order ignore case.
            if (c == kName)
                return role == Qt::UserRole ? b.name.toUpper() : b.name;
            // Amounts sort as raw millimes under UserRole, so 9 sorts before 10. Only the
            // displayed text is formatted.
            const Millimes m = figure(b, c);
            return role == Qt::UserRole ? QVariant(m) : QVariant(shown(m));
        }
        if (role == Qt::TextAlignmentRole && c >= kFirstAmount)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        // Only the text colour changes; cells that match keep the default foreground.
        if (role == Qt::ForegroundRole && differs(b, c))
            return kDifference;
        return {};
    }

    // Maps an amount column to a source and a side. For example, column 5 gives (5-2)/2 = 1, the
    // second source, and since (5-2)%2 is 1, its withheld amount. The spread column asks the
    // reconciliation instead.
    Millimes figure(const Beneficiary& b, int column) const
    {
        if (column == kSpread)
            return m_r.spread(b);
        const Amounts& a = b.amounts[size_t((column - kFirstAmount) / 2)];
        return (column - kFirstAmount) % 2 == 0 ? a.gross : a.withheld;
    }

    // The cell's amount differs from another source's (identifier: the line has a difference).
    bool differs(const Beneficiary& b, int column) const
    {
        // A beneficiary without any difference is never marked, whatever its column holds.
        if (!m_r.differs(b))
            return false;
        // For a line with a difference, the identifier, name and spread cells are always red,
        // which flags the whole line.
        if (column < kFirstAmount || column == kSpread)
            return true;
        const int source = (column - kFirstAmount) / 2;
        // A source with no data is never compared, so its cells stay uncoloured.
        if (!m_r.inUse[size_t(source)])
            return false;
        const bool gross = (column - kFirstAmount) % 2 == 0;
        // Compares against every source in use, including this one. The self-comparison is always
        // equal, so only another source's different amount on the same side turns the cell red.
        for (int o = 0; o < kSourceCount; ++o) {
            if (!m_r.inUse[size_t(o)])
                continue;
            const Amounts& mine = b.amounts[size_t(source)];
            const Amounts& other = b.amounts[size_t(o)];
            if (gross ? mine.gross != other.gross : mine.withheld != other.withheld)
                return true;
        }
        return false;
    }

private:
    const Reconciliation& m_r;
};

namespace {

// Search: the identifier begins with the text, or the name contains it; the filter keeps
// the lines with a difference.
class BeneficiaryFilter : public QSortFilterProxyModel {
public:
    // Binds itself to model and sorts on Qt::UserRole, so the header's sort uses the raw values
    // and not the formatted text.
    BeneficiaryFilter(BeneficiaryModel* model, const Reconciliation& r, QObject* parent)
        : QSortFilterProxyModel(parent), m_model(model), m_r(r)
    {
        setSourceModel(model);
        setSortRole(Qt::UserRole);
    }
    void setSearch(const QString& text)
    {
        // The search is kept trimmed and upper-cased, and the filter is re-run at once. An empty
        // search keeps every row.
        m_search = text.trimmed().toUpper();
        invalidateFilter();
    }
    void setDifferencesOnly(bool on)
    {
        m_differencesOnly = on;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        const Beneficiary& b = m_model->at(row);
        if (m_differencesOnly && !m_r.differs(b))
            return false;
        if (m_search.isEmpty())
            return true;
        // Spaces are dropped only for the identifier test, so "12 34" matches identifiers
        // beginning with "1234". The name test uses the search with its inner spaces kept.
        QString compact = m_search;
        compact.remove(u' ');
        return b.identifier.value.startsWith(compact) || b.name.toUpper().contains(m_search);
    }

private:
    BeneficiaryModel* m_model;
    const Reconciliation& m_r;
    QString m_search;
    bool m_differencesOnly = false;
};

} // namespace

// Returns nullptr and shows a message when no company is active or when reconcile fails. Otherwise
// it returns a new window that deletes itself when closed.
ReconciliationWindow* ReconciliationWindow::open(vk::ui::AppContext& context, QWidget* parent)
{
    const vk::ui::ActiveCompany& active = context.activeCompany();
    if (!active.isSet()) {
        vk::ui::warn(parent, QStringLiteral("Choisissez d'abord la société dans la liste des "
                                            "sociétés."));
        return nullptr;
    }
    auto r = reconcile(context.db(), active.code, active.exercise, {true});
    if (!r) {
        vk::ui::showError(parent, r.error());
        return nullptr;
    }
    return new ReconciliationWindow(context, std::move(*r), parent);
}

ReconciliationWindow::ReconciliationWindow(vk::ui::AppContext& context,
                                           Reconciliation reconciliation, QWidget* parent)
    : QWidget(parent), m_context(context), m_reconciliation(std::move(reconciliation))
{
    setObjectName(QStringLiteral("TFrmrapprochement"));
    setWindowTitle(QStringLiteral("Rapprochement des Retenues"));
    // The window frees itself on close, so callers must not keep the returned pointer beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
}

void ReconciliationWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(QStringLiteral("Rapprochement des Retenues"), this);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAlignment(Qt::AlignCenter);
    QFont big = banner->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    banner->setFont(big);
    banner->setStyleSheet(QStringLiteral("color: #000080; padding: 6px;"));
    layout->addWidget(banner);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Société: %1   Exercice: %2")
                                  .arg(m_reconciliation.company, m_reconciliation.exercise),
                              this));
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Rechercher (identifiant ou nom) :"), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("recherche"));
    m_search->setMinimumWidth(220);
    top->addWidget(m_search);
    m_differencesOnly = new QCheckBox(QStringLiteral("Écarts seulement"), this);
    m_differencesOnly->setObjectName(QStringLiteral("ecartsSeulement"));
    top->addWidget(m_differencesOnly);
    layout->addLayout(top);

    // The model and filter take m_reconciliation by reference, which is why they are built only
    // after the member is initialised.
    m_model = new BeneficiaryModel(m_reconciliation, this);
    auto* filter = new BeneficiaryFilter(m_model, m_reconciliation, this);
    m_proxy = filter;
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grille"));
    m_grid->setModel(m_proxy);
    m_grid->setSortingEnabled(true);
    // The grid starts sorted by identifier in ascending order. shownBeneficiaries, and through it
    // the export and the statement, follows this order until the user sorts on another column.
    m_grid->sortByColumn(kIdentifier, Qt::AscendingOrder);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    m_grid->setColumnWidth(kIdentifier, 130);
    for (int c = kFirstAmount; c < kColumnCount; ++c)
        m_grid->setColumnWidth(c, 110);
    layout->addWidget(m_grid, 1);
    // The view gives a proxy row; showSources maps it back to the model.
    connect(m_grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { showSources(index.row()); });

    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("totaux"));
    m_totals->setWordWrap(true);
    layout->addWidget(m_totals);

    // The totals are recomputed right after each filter change. invalidateFilter re-filters
    // synchronously, so updateTotals sees the new set of rows.
    connect(m_search, &QLineEdit::textChanged, this, [this, filter](const QString& text) {
        filter->setSearch(text);
        updateTotals();
    });
    connect(m_differencesOnly, &QCheckBox::toggled, this, [this, filter](bool on) {
        filter->setDifferencesOnly(on);
        updateTotals();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(button(this, QStringLiteral("Actualiser"), [this] { refresh(); }));
    buttons->addWidget(button(this, QStringLiteral("Exporter Excel"), [this] { exportToExcel(); }));
    buttons->addWidget(button(this, QStringLiteral("Imprimer"), [this] { print(); }));
    buttons->addWidget(
        button(this, QStringLiteral("Fermer"), [this] { vk::ui::closeWindow(this); }));
    layout->addLayout(buttons);
    updateTotals();
}

// Walks the proxy rows in view order and maps each back to the model. The pointers point into
// m_reconciliation.beneficiaries and are only good until the next refresh.
std::vector<const Beneficiary*> ReconciliationWindow::shownBeneficiaries() const
{
    std::vector<const Beneficiary*> list;
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        list.push_back(&m_model->at(m_proxy->mapToSource(m_proxy->index(row, 0)).row()));
    return list;
}

void ReconciliationWindow::updateTotals()
{
    // Totals cover only the rows the filter keeps. Sorting changes the order of those rows but not
    // their sums.
    const auto list = shownBeneficiaries();
    const Totals t = totalsOf(m_reconciliation, list);
    int differing = 0;
    for (const Beneficiary* b : list)
        differing += m_reconciliation.differs(*b) ? 1 : 0;
    QStringList parts;
    parts << QStringLiteral("Totaux (%1 bénéficiaires, %2 avec écart)")
                 .arg(list.size())
                 .arg(differing);
    for (int s = 0; s < kSourceCount; ++s) {
        const Amounts& a = t.amounts[size_t(s)];
        QString part = QStringLiteral("%1 : brut %2, retenue %3")
                           .arg(sourceName(Source(s)), shown(a.gross), shown(a.withheld));
        // A source without data still shows its zero totals, with a note that it was not compared.
        if (!m_reconciliation.inUse[size_t(s)])
            part += QStringLiteral(" (aucune donnée, non comparé)");
        parts << part;
    }
    parts << QStringLiteral("Écarts : %1").arg(shown(t.spread));
    m_totals->setText(parts.join(QStringLiteral("  |  ")));
}

QDialog* ReconciliationWindow::showSources(int row)
{
    // A row outside the proxy's range opens nothing and returns nullptr.
    if (row < 0 || row >= m_proxy->rowCount())
        return nullptr;
    const Beneficiary& b = m_model->at(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("TFrmrapprochementdetail"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Rapprochement : %1 %2").arg(b.identifier.value, b.name));
    auto* layout = new QVBoxLayout(dialog);
    // Lists every source row, including those that are not counted, in the order they appear in
    // b.rows.
    auto* table = new QTableWidget(int(b.rows.size()), 6, dialog);
    table->setObjectName(QStringLiteral("lignesSources"));
    table->setHorizontalHeaderLabels({QStringLiteral("Source"), QStringLiteral("Référence"),
                                      QStringLiteral("Détail"), QStringLiteral("Brut"),
                                      QStringLiteral("Retenue"), QStringLiteral("Observation")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int r = 0;
    for (const SourceRow& s : b.rows) {
        const QStringList texts = {sourceName(s.source), s.reference, s.detail,
                                   shown(s.amounts.gross), shown(s.amounts.withheld), s.note};
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // Columns 3 and 4 hold the gross and withheld amounts, so they are right-aligned like
            // the grid.
            if (c == 3 || c == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!s.counted)
                item->setForeground(Qt::gray);  // cancelled or replaced: shown, not counted
            table->setItem(r, c, item);
        }
        ++r;
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    auto* close = new QPushButton(QStringLiteral("Fermer"), dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    dialog->resize(900, 360);
    dialog->show();
    return dialog;
}

// Returns false and keeps the current reconciliation and grid when reconcile fails.
bool ReconciliationWindow::refresh()
{
    auto r = reconcile(m_context.db(), m_reconciliation.company, m_reconciliation.exercise,
                       {true});
    if (!r) {
        vk::ui::showError(this, r.error());
        return false;
    }
    // The object is assigned in place, so the references held by the model and filter stay valid.
    m_reconciliation = std::move(*r);
    // The reset must come after the assignment, so that views re-read the new rows. Without it,
    // the grid would index into stale row counts.
    m_model->reset();
    updateTotals();
    return true;
}

void ReconciliationWindow::exportToExcel()
{
    const QString path = vk::ui::chooseFile(
        this, vk::ui::FileMode::Save, QStringLiteral("Exporter vers Excel"),
        QStringLiteral("Rapprochement_%1_%2.xlsx")
            .arg(m_reconciliation.company, m_reconciliation.exercise),
        QStringLiteral("Classeur Excel (*.xlsx)"));
    // An empty path means the file dialog was cancelled; nothing is written.
    if (path.isEmpty())
        return;
    // Exports only the rows shown, in their shown order.
    const Status written = writeWorkbook(path, m_reconciliation, shownBeneficiaries());
    if (!written) {
        vk::ui::showError(this, written.error());
        return;
    }
    vk::ui::inform(this, QStringLiteral("Exportation terminée : %1")
                             .arg(QDir::toNativeSeparators(path)));
}

void ReconciliationWindow::print()
{
    auto prepared = prepareStatement(m_context.db(), m_reconciliation, shownBeneficiaries());
    if (!prepared) {
        vk::ui::showError(this, prepared.error());
        return;
    }
    // A hook, when one is set, takes the prepared statement instead of the preview window.
    if (previewHook())
        previewHook()(*prepared);
    else
        reports::ui::preview(*prepared, this);
}

void setStatementPreviewHook(StatementPreviewHook hook)
{
    previewHook() = std::move(hook);
}

void registerReconciliationWindows()
{
    // Registers the window under the same name the constructor gives it, and opens it without a
    // parent.
    vk::ui::CommandHandlers::instance().registerWindow(
        QStringLiteral("TFrmrapprochement"), [](vk::ui::AppContext& context) -> QWidget* {
            return ReconciliationWindow::open(context);
        });
}

} // namespace vk::reconciliation::ui
