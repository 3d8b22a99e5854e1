#pragma once

#include "dataset.h"
#include "edit_window.h"
#include "register_window.h"

#include <QPointer>

class QLabel;
class QTableWidget;
class QTabWidget;

namespace vk::ui {
class DetailGrid;
}

namespace vk::withholdings::ui {

// Rules of the line form "Détail Ligne Certificat": the amounts computed as fields are
// left, and the pick-lists of the withholding type, declaration code, currency and tax.
class CertificateLineRules : public vk::ui::RegisterRules {
public:
    void fieldLeft(vk::ui::EditWindow& editor, const QString& column) override;
    void pick(vk::ui::EditWindow& editor, const QString& column) override;
    void editorReady(vk::ui::EditWindow& editor) override;
    // Sets the amounts that follow from `column` (also after a lookup changed it).
    static void recompute(vk::ui::EditWindow& editor, const QString& column);
};

// The header form "Saisie Quotidienne": the certificate's beneficiary and amounts, with the
// grid of its lines (typed in place or in the line form) and the help pages. Closing it, by
// any button, saves the header; a refused save keeps it open.
class CertificateForm : public vk::ui::EditWindow {
    Q_OBJECT
public:
    CertificateForm(vk::ui::AppContext& context, data::Dataset& headers,
                    const data::TableDescriptor& descriptor, vk::ui::RegisterRules* rules,
                    QWidget* parent = nullptr);
    ~CertificateForm() override;

    data::Dataset& lines() { return *m_lines; }
    vk::ui::DetailGrid* linesGrid() const { return m_grid; }
    QTabWidget* helpPages() const { return m_help; }
    QTableWidget* typesPage() const { return m_types; }
    QLabel* lineTotals() const { return m_totals; }
    vk::ui::EditWindow* lineForm() const { return m_lineForm; }

    // Saves the header and puts it back in edit, so that lines can refer to it.
    bool saveHeader();
    // "Ajouter Ligne Détail", double click on a line, "Effacer Ligne".
    void addLine();
    void openLine();
    void deleteLine();
    // The help page matching a column of the lines grid.
    void showHelpFor(const QString& column);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLinesArea();
    Status reopenLines();
    void openLineForm();
    void refreshTotals();
    void fillTypesPage(const QString& annex);

    std::unique_ptr<data::Dataset> m_lines;
    CertificateLineRules m_lineRules;
    vk::ui::DetailGrid* m_grid = nullptr;
    QTabWidget* m_help = nullptr;
    QTableWidget* m_types = nullptr;
    QLabel* m_totals = nullptr;
    QPointer<vk::ui::EditWindow> m_lineForm;
};

} // namespace vk::withholdings::ui
