#pragma once

#include "app_context.h"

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

    // "OK": replaces the company's Annex I rows of the exercise; true when it did.
    bool runImport();
    // The browse button's file dialog; the chosen file goes into the path field.
    void browse();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showCompany();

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
    QPushButton* m_close = nullptr;
    bool m_busy = false;
};

} // namespace vk::imports
