#pragma once

#include "app_context.h"
#include "background_task.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vk::imports {

// "Importation des Données de la Paie": fills Annex I of the active company and exercise
// from the company's payroll database, whose path the window proposes from the company.
class PayrollImportWindow : public QWidget {
    Q_OBJECT
public:
    explicit PayrollImportWindow(ui::AppContext& context, QWidget* parent = nullptr);

    QLineEdit* pathEdit() const { return m_path; }
    QProgressBar* progressBar() const { return m_progress; }
    const QString& companyCode() const { return m_code; }
    const QString& exercise() const { return m_exercise; }

    // "OK": replaces the company's Annex I rows of the exercise on a worker thread
    // ("Annuler" stops it with the annex as it was); false when nothing was started.
    bool startImport();
    // The same, waiting for the end; true when the rows were replaced.
    bool runImport();
    bool isImporting() const { return m_task != nullptr; }
    // The browse button's file dialog; the chosen file goes into the path field.
    void browse();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showCompany();
    void setBusy(bool busy);

    ui::AppContext& m_context;
    QString m_code;
    QString m_exercise;
    QLabel* m_name = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLabel* m_exerciseLabel = nullptr;
    QLineEdit* m_path = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
    QPointer<ui::BackgroundTask> m_task;
    bool m_succeeded = false;
};

} // namespace vk::imports
