#pragma once

#include "app_context.h"
#include "filing_printing.h"
#include "recap.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace vk::ui {
class BackgroundTask;
}

namespace vk::filing::ui {

class RecapModel;

// TFrmTableaurecap: the recap table of the active company and exercise, computed afresh when
// the window opens, with the "Changement Montant" correction of a line and the printed pages
// of the declaration.
class RecapWindow : public QWidget {
    Q_OBJECT
public:
    // Builds the window of the active company and exercise and computes its recap on a
    // worker; when the recap cannot be computed the error is shown and the window closes.
    static RecapWindow* open(vk::ui::AppContext& context, QWidget* parent = nullptr);
    ~RecapWindow() override;

    const QString& company() const { return m_company; }
    const QString& exercise() const { return m_exercise; }
    const std::vector<RecapRow>& rows() const { return m_rows; }
    QTableView* grid() const { return m_grid; }
    QGroupBox* correctionBox() const { return m_correction; }
    QLineEdit* baseEdit() const { return m_baseEdit; }
    QLineEdit* withheldEdit() const { return m_withheldEdit; }
    QComboBox* declarationTypeBox() const { return m_type; }
    QDateEdit* declarationDateEdit() const { return m_date; }
    QCheckBox* statementBox(int annex) const { return m_statements.at(size_t(annex - 1)); }
    QCheckBox* firstPageBox(int annex) const { return m_firstPages.at(size_t(annex - 1)); }
    QCheckBox* headerPagesBox() const { return m_headerPages; }

    // Double click on a grid row: opens "Changement Montant" on that line.
    void beginCorrection(int row);
    // "Valider" of "Changement Montant"; true when the amounts were taken: the line is
    // corrected at once, or once the stored recap is this window's again (see
    // whenStoredRecapShown).
    bool validateCorrection();

    // The documents each print command previews, in their order.
    std::vector<DocumentRequest> selectedDocuments() const;  // "Imprimer"
    void print();
    void printRecapPage();    // "Imprimer Page Récap."
    void printRecapTable();   // "Imprimer Tableau"
    void printCertificates(); // the employees' tax certificates (Annex I)

    // Reads the stored recap again (after a correction or a rewrite elsewhere).
    Status reload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RecapWindow(vk::ui::AppContext& context, const QString& company, const QString& exercise,
                QWidget* parent);
    void compute();
    // The recap computed again (with `corrections`) on a worker, the window waiting: its grid
    // and commands disabled under "Calcul du tableau récapitulatif…"; a failure is shown
    // (unless cancelled), then `done` has the outcome.
    void computeOnWorker(std::vector<RecapCorrection> corrections,
                         std::function<void(const Status&, const AnnexPresence&)> done);
    void buildUi();
    QWidget* buildHeader();
    QWidget* buildCorrectionBox();
    QWidget* buildPrintPanel();
    reports::PrintOptions printOptions() const;
    // The pages and the corrections read TABLEAURECAPITULATIF, which holds the last recap
    // computed anywhere: runs `then` at once when it holds this window's; otherwise brings it
    // back to this window's company and corrections on a worker first (a large company's
    // recap takes a second), the window waiting as when it opened.
    void whenStoredRecapShown(std::function<void()> then);
    void applyCorrection(const RecapCorrection& correction, int row);
    void run(const std::vector<DocumentRequest>& requests);

    vk::ui::AppContext& m_context;
    QString m_company;
    QString m_exercise;
    AnnexPresence m_present{};
    std::vector<RecapRow> m_rows;
    int m_correctedRow = -1;

    QPointer<vk::ui::BackgroundTask> m_task;  // the recap being computed
    bool m_opened = false;  // the recap computed: the window's corrections are recorded
    QLabel* m_state = nullptr;
    QWidget* m_body = nullptr;  // the grid, the correction and the print panel
    RecapModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    std::array<QLabel*, 7> m_presence{};
    QGroupBox* m_correction = nullptr;
    QLabel* m_correctedLine = nullptr;
    QLineEdit* m_baseEdit = nullptr;
    QLineEdit* m_withheldEdit = nullptr;
    QComboBox* m_type = nullptr;
    QDateEdit* m_date = nullptr;
    std::array<QCheckBox*, 7> m_statements{};
    std::array<QCheckBox*, 7> m_firstPages{};
    QCheckBox* m_headerPages = nullptr;
};

} // namespace vk::filing::ui
