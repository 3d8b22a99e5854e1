#pragma once

#include "app_context.h"
#include "dataset.h"
#include "detail_grid.h"
#include "edit_window.h"
#include "line_window.h"
#include "register_window.h"

#include <QPointer>

#include <memory>

namespace vk::monthly {

// The form of a declaration (TFrmretenuemoismaj): its number, month and act code.
data::TableDescriptor declarationForm();
std::vector<data::GridColumn> certificateLineColumns();

// The window of one monthly declaration: the current row of the list's dataset, being
// inserted or edited, with its certificate lines, the operations of the current line and the
// cancellations it records. Lines are edited in their own window. Whatever adds a line, an
// import or a cancellation first saves the declaration, so that nothing is ever stored under
// the number of a declaration that does not exist.
class DeclarationWindow : public ui::EditWindow {
    Q_OBJECT
public:
    DeclarationWindow(ui::AppContext& context, data::Dataset& declarations,
                      QWidget* parent = nullptr);
    ~DeclarationWindow() override;

    int number() const;
    data::Dataset& lines() { return *m_lines; }
    data::Dataset& operations() { return *m_operations; }
    data::Dataset& cancellations() { return *m_cancellations; }
    ui::DetailGrid* linesGrid() const { return m_linesGrid; }
    ui::DetailGrid* operationsGrid() const { return m_operationsGrid; }
    ui::DetailGrid* cancellationsGrid() const { return m_cancellationsGrid; }
    CertificateLineWindow* lineWindow() const { return m_lineWindow; }
    ui::RegisterWindow* selectionWindow() const { return m_selectionWindow; }

    // Saves the pending insertion or change of the declaration and keeps it in edit. A row
    // changed elsewhere is overwritten or reloaded as the user says; a failure already told
    // (alreadyTold()) is for showFailure(), which keeps quiet about it.
    Status storeDeclaration();

    void addLine();          // "Ajout Ligne"
    void modifyLine();       // double click on a line
    void removeLine();       // "Supp.Ligne"
    void addCancellation();  // "Ajouter Ligne Suppression"
    void removeCancellation();  // "Effacer Ligne Suppression"
    void importDailyCertificates();  // "Importer Certificats Quotidiens"
    void importSpreadsheet();        // "Importer Certificats Excel"
    // The spreadsheet import of a chosen file; false when nothing was imported.
    bool importSpreadsheetFile(const QString& path);
    // Reads the lines again (after an import), once the line window is closed.
    void reloadLines();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildDetail();
    Status openLines();
    Status openCancellations();
    void showOperationsOfCurrentLine();
    void openLineWindow();

    data::Dataset& m_declarations;
    std::unique_ptr<data::Dataset> m_lines;
    std::unique_ptr<data::Dataset> m_operations;
    std::unique_ptr<data::Dataset> m_cancellations;
    ui::DetailGrid* m_linesGrid = nullptr;
    ui::DetailGrid* m_operationsGrid = nullptr;
    ui::DetailGrid* m_cancellationsGrid = nullptr;
    QPointer<CertificateLineWindow> m_lineWindow;
    QPointer<ui::RegisterWindow> m_selectionWindow;
    bool m_reloadPending = false;
    bool m_closing = false;
};

} // namespace vk::monthly
