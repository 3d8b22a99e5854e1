#pragma once

#include "app_context.h"
#include "reconciliation.h"
#include "report.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

namespace vk::reconciliation::ui {

class BeneficiaryModel;

// "Rapprochement des Retenues": the journal, the monthly declarations and the annexes of the
// active company and exercise side by side, one line a beneficiary; the amounts that differ
// from another source's are red. Sort by a column title, search by identifier or name,
// totals of the lines shown, the sources' rows of a beneficiary on a double click, Excel
// export and the printed statement.
class ReconciliationWindow : public QWidget {
    Q_OBJECT
public:
    // Reconciles the active company and exercise; no window without a company or when the
    // reading fails (message shown).
    static ReconciliationWindow* open(vk::ui::AppContext& context, QWidget* parent = nullptr);

    const Reconciliation& reconciliation() const { return m_reconciliation; }
    QTableView* grid() const { return m_grid; }
    QLineEdit* searchBox() const { return m_search; }
    QCheckBox* differencesOnly() const { return m_differencesOnly; }
    QLabel* totalsLabel() const { return m_totals; }

    // The beneficiaries as shown (search, filter, order).
    std::vector<const Beneficiary*> shownBeneficiaries() const;
    // The rows of each source behind the shown line `row` (what a double click opens).
    QDialog* showSources(int row);
    // Reads the three sources again.
    bool refresh();
    void exportToExcel();
    void print();

private:
    ReconciliationWindow(vk::ui::AppContext& context, Reconciliation reconciliation,
                         QWidget* parent);
    void buildUi();
    void updateTotals();

    vk::ui::AppContext& m_context;
    Reconciliation m_reconciliation;
    BeneficiaryModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_search = nullptr;
    QCheckBox* m_differencesOnly = nullptr;
    QLabel* m_totals = nullptr;
};

// Tests see the statement instead of its preview.
using StatementPreviewHook = std::function<void(const reports::Prepared&)>;
void setStatementPreviewHook(StatementPreviewHook hook);

void registerReconciliationWindows();

} // namespace vk::reconciliation::ui
