#pragma once

#include "app_context.h"
#include "background_task.h"
#include "dataset.h"
#include "import_plan.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTreeWidget;

namespace vk::ui {
class RegisterModel;
}

namespace vk::imports {

// "Importation de données": loads an annex, the third parties, the personnel or the
// companies from a spreadsheet or another database through the import wizard, and can
// empty the chosen table first. The page shown says where the rows go: the table itself
// ("Dataset", "DBGrid") or, to look at them first, a list ("ListView", "StringGrid").
class ImportWindow : public QWidget {
    Q_OBJECT
public:
    enum class Page { Dataset, DBGrid, ListView, StringGrid };

    explicit ImportWindow(ui::AppContext& context, QWidget* parent = nullptr);
    ~ImportWindow() override;

    const ImportTarget& target() const;
    void chooseTarget(const QString& choice);
    void showPage(Page page);
    Page page() const;
    // Where failed imports are logged; "error.log" in the working directory by default.
    void setErrorLogPath(const QString& path) { m_errorLogPath = path; }

    // "Importation des données": the wizard, then the import on a worker thread ("Arrêter"
    // stops it with nothing written); false when the wizard was left or an import runs.
    bool startImport();
    // The same, waiting for the end: the rows imported or shown.
    int importData();
    bool isImporting() const { return m_task != nullptr; }
    // "Effacer les Données de l'Annexe".
    void clearData();

    QComboBox* targetChoice() const { return m_choice; }
    QCheckBox* beforePostBox() const { return m_beforePost; }
    QTableView* grid() const { return m_grid; }
    QTreeWidget* listView() const { return m_list; }
    QTableWidget* stringGrid() const { return m_strings; }
    QLabel* status() const { return m_status; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadTable();
    void setBusy(bool busy);
    void showPreviewRow(Page into, int sheetRow, const RowValues& values, bool first);

    ui::AppContext& m_context;
    QString m_errorLogPath;
    std::unique_ptr<data::Dataset> m_dataset;
    QComboBox* m_choice = nullptr;
    QCheckBox* m_beforePost = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_import = nullptr;
    QTabWidget* m_pages = nullptr;
    QTableWidget* m_columns = nullptr;
    QLabel* m_rowCount = nullptr;
    QTableView* m_grid = nullptr;
    ui::RegisterModel* m_model = nullptr;
    QTreeWidget* m_list = nullptr;
    QTableWidget* m_strings = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_status = nullptr;
    QPointer<ui::BackgroundTask> m_task;
    int m_lastImported = 0;
};

// The import the company list's "Importation" runs: the wizard on SOCIETE from a
// spreadsheet, then the import; from is the company list, reloaded afterwards.
int importCompanies(ui::AppContext& context, QWidget* from);

} // namespace vk::imports
