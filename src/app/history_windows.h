#pragma once

#include "app_context.h"
#include "history.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QCheckBox;
class QDateEdit;
class QTableWidget;
class QTreeWidget;

namespace vk::ui {
class RegisterWindow;
}

namespace vk::app {

// The directory "Enregistrer à nouveau" writes into; tests answer through the hook.
using DirectoryChooserHook = std::function<QString(const QString& title)>;
void setDirectoryChooserHook(DirectoryChooserHook hook);

// Lines of the change history in a read-only grid (the history is never edited).
class HistoryGrid : public QWidget {
    Q_OBJECT
public:
    explicit HistoryGrid(QWidget* parent = nullptr);
    void show(const std::vector<history::HistoryLine>& lines, bool withTableAndKey);
    QTableWidget* table() const { return m_table; }

private:
    QTableWidget* m_table = nullptr;
};

// "Historique" of a register: every change of the selected row, oldest first.
class RowHistoryWindow : public QWidget {
    Q_OBJECT
public:
    RowHistoryWindow(const db::Database& db, const QString& table, const QString& key,
                     QWidget* parent = nullptr);
    HistoryGrid* grid() const { return m_grid; }

private:
    HistoryGrid* m_grid = nullptr;
};

// The history of the active company: changes filtered by table, user and period, and the
// filed sets, each of which can be written out again.
class CompanyHistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit CompanyHistoryWindow(ui::AppContext& context, QWidget* parent = nullptr);

    Status refresh();          // "Afficher": the changes with the filters as set
    Status refreshFilings();
    void saveAgain();          // "Enregistrer à nouveau" on the selected set
    HistoryGrid* grid() const { return m_grid; }
    QTreeWidget* filings() const { return m_filings; }
    QComboBox* tableFilter() const { return m_table; }
    QComboBox* userFilter() const { return m_user; }

private:
    ui::AppContext& m_context;
    QComboBox* m_table = nullptr;
    QComboBox* m_user = nullptr;
    QCheckBox* m_period = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    HistoryGrid* m_grid = nullptr;
    QTreeWidget* m_filings = nullptr;
};

// Adds "Historique" to every register over a table the history follows.
void installRowHistoryCommand(ui::RegisterWindow& window);
// Registers the company history window ("TFrmhistorique") and the registers' command.
void registerHistoryWindows();

} // namespace vk::app
