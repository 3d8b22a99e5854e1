#pragma once

#include "app_context.h"
#include "dataset.h"
#include "detail_grid.h"
#include "edit_window.h"
#include "register_window.h"
#include "table_descriptor.h"

#include <QPointer>

#include <memory>

namespace vk::monthly {

// The form of a certificate line (TFrmlignemaj) and of one of its operations
// (TFrmlignemajDETAIL).
data::TableDescriptor certificateLineForm();
data::TableDescriptor operationForm();
std::vector<data::GridColumn> operationColumns();

class CertificateLineWindow;

// Pickers of the line window: country, currency, third party.
class LineRules : public ui::RegisterRules {
public:
    void pick(ui::EditWindow& editor, const QString& column) override;
};

// Pickers of the operation window: operation code, additional tax, currency.
class OperationRules : public ui::RegisterRules {
public:
    void pick(ui::EditWindow& editor, const QString& column) override;
    void fieldLeft(ui::EditWindow& editor, const QString& column) override;
};

// The edit window of one certificate line: the current row of `lines`, being inserted or
// edited, with the line's operations below it. An operation is edited in its own window; each
// one saved rewrites the line's totals.
class CertificateLineWindow : public ui::EditWindow {
    Q_OBJECT
public:
    CertificateLineWindow(ui::AppContext& context, data::Dataset& lines,
                          QWidget* parent = nullptr);
    ~CertificateLineWindow() override;

    data::Dataset& operations() { return *m_operations; }
    ui::DetailGrid* operationsGrid() const { return m_grid; }
    ui::EditWindow* operationWindow() const { return m_operationWindow; }

    // "Ajouter Ligne Détail": saves the line, keeps it in edit and opens a new operation.
    void addOperation();
    // Double click on an operation.
    void modifyOperation();
    // "Effacer Ligne": deletes the current operation; the line's totals follow at once.
    void removeOperation();
    // Double click on the third party's code: the third party of the code typed, or the one
    // chosen in the pick-list when no third party has it.
    void fillFromThirdParty();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CertificateLineWindow(ui::AppContext& context, data::Dataset& lines,
                          std::unique_ptr<LineRules> rules, QWidget* parent);
    Status saveLine();
    Status openOperations();
    void openOperationWindow();

    std::unique_ptr<LineRules> m_rules;
    OperationRules m_operationRules;
    data::Dataset& m_lines;
    std::unique_ptr<data::Dataset> m_operations;
    ui::DetailGrid* m_grid = nullptr;
    QPointer<ui::EditWindow> m_operationWindow;
    bool m_closing = false;
};

} // namespace vk::monthly
