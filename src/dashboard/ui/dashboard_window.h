#pragma once

#include "app_context.h"
#include "dashboard.h"

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;

namespace vk::ui {
class BackgroundTask;
}

namespace vk::dashboard::ui {

// "Tableau de Bord": one line per company on its exercise with what is done and what is
// missing, coloured by its standing; filters; F5 or "Actualiser" reads everything again
// (another workstation's work included); a double click makes the company active and
// opens the window its state points at. The companies show at once; their rows, checks and
// reconciliations are read on a worker and fill the lines when done.
class DashboardWindow : public QWidget {
    Q_OBJECT
public:
    explicit DashboardWindow(vk::ui::AppContext& context, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }
    QCheckBox* toFileFilter() const { return m_toFile; }
    QCheckBox* differencesFilter() const { return m_differences; }
    QCheckBox* changedFilter() const { return m_changed; }
    QComboBox* monthFilter() const { return m_month; }
    // The companies shown, in the grid's order.
    std::vector<const CompanyStatus*> shownCompanies() const;

    // Reads the statuses again: the first screen at once, the rest on a worker; false
    // (message shown) when the first reading fails.
    bool refresh();
    // Makes the company of grid row `row` active and opens the window its state points at;
    // returns that window's command (empty when nothing is pointed at).
    QString openPointedWindow(int row);
    // Tests fix the day that decides which months are due.
    void setToday(const QDate& today);

    static QColor colourOf(Standing standing);
    static QColor pendingColour();  // a line whose status is still being read

private:
    void buildUi();
    void fillGrid();
    bool passesFilters(const CompanyStatus& status) const;

    vk::ui::AppContext& m_context;
    std::vector<CompanyStatus> m_statuses;
    QPointer<vk::ui::BackgroundTask> m_reading;
    QDate m_today = QDate::currentDate();
    QTableWidget* m_grid = nullptr;
    QCheckBox* m_toFile = nullptr;
    QCheckBox* m_differences = nullptr;
    QCheckBox* m_changed = nullptr;
    QComboBox* m_month = nullptr;
    QLabel* m_summary = nullptr;
};

// The command of the window a company's state points at: the register with rows not
// verified, the reconciliation, the monthly declaration of a missing month, the filing.
QString pointedCommand(const CompanyStatus& status, const QDate& today);

void registerDashboardWindows();

} // namespace vk::dashboard::ui
