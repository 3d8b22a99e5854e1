#pragma once

#include "app_context.h"
#include "import_plan.h"

#include <QWizard>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vk::imports {

// The import wizard: a source (spreadsheet, or a table of another database), then which
// source column feeds each offered column of the target table, with templates to save,
// load and delete that mapping. It only prepares the import; the caller runs it.
class ImportWizard : public QWizard {
    Q_OBJECT
public:
    struct Options {
        bool spreadsheetsOnly = false;  // no database sources (the company list's import)
    };

    ImportWizard(ui::AppContext& context, const ImportTarget& target, const Options& options,
                 QWidget* parent = nullptr);
    ~ImportWizard() override;

    const ImportTarget& target() const { return m_target; }
    // Reads the source and shows it; false (message shown) when it cannot be read.
    bool loadSource(const QString& path);
    const Sheet* sheet() const { return m_sheet.get(); }
    std::shared_ptr<const Sheet> sharedSheet() const { return m_sheet; }
    QString sourceName() const;
    QString sourcePath() const;

    // The plan the screens describe, and the reverse.
    ImportPlan plan() const;
    void applyPlan(const ImportPlan& plan);
    // Maps the columns whose name is a title of the header row.
    void mapByHeaders();

    // Templates of the target table, by name.
    QStringList templateNames() const;
    bool saveTemplate(const QString& name);
    bool loadTemplate(const QString& name);
    bool deleteTemplate(const QString& name);

    QTableWidget* mappingTable() const { return m_mapping; }
    QTableWidget* previewTable() const { return m_preview; }

    bool validateCurrentPage() override;

private:
    QWizardPage* buildSourcePage();
    QWizardPage* buildMappingPage();
    void readSheet();
    void showPreview();
    void fillSourceChoices();
    void refreshTemplates(const QString& current = QString());
    void setRowSource(int row, const QString& letter);
    int sourceColumnCount() const;
    QString titleOf(int column) const;

    ui::AppContext& m_context;
    const ImportTarget& m_target;
    Options m_options;
    std::vector<TargetColumn> m_columns;
    std::unique_ptr<Workbook> m_workbook;
    std::shared_ptr<Sheet> m_sheet;
    QString m_loadedPath;

    QLineEdit* m_path = nullptr;
    QComboBox* m_sheetChoice = nullptr;
    QLabel* m_sheetLabel = nullptr;
    QSpinBox* m_headerRow = nullptr;
    QSpinBox* m_firstRow = nullptr;
    QCheckBox* m_nullText = nullptr;
    QCheckBox* m_booleanText = nullptr;
    QTableWidget* m_preview = nullptr;
    QTableWidget* m_mapping = nullptr;
    QComboBox* m_templates = nullptr;
    bool m_loadingSheet = false;
};

// How the caller shows the wizard: exec() by default; tests fill it in and accept.
using WizardRunner = std::function<bool(ImportWizard& wizard)>;
void setWizardRunner(WizardRunner runner);
bool runWizard(ImportWizard& wizard);

} // namespace vk::imports
