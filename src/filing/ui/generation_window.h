#pragma once

#include "app_context.h"
#include "background_task.h"
#include "generation.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace vk::filing::ui {

// TFrmgenerationdeclaration: writes the DECEMP_ and ANXEMP_ files of the active company and
// exercise into the chosen directory, through the same generation as `veskaro-cli generate`,
// with the corrections made in the open recap windows.
class GenerationWindow : public QWidget {
    Q_OBJECT
public:
    // Builds the window of the active company and exercise, then computes its recap (keeping
    // the corrections of the open recap windows) and the warnings before filing on a worker;
    // the window closes when that fails (error shown). No window without a company.
    static GenerationWindow* open(vk::ui::AppContext& context, QWidget* parent = nullptr);

    const QString& company() const { return m_company; }
    const QString& exercise() const { return m_exercise; }
    QLineEdit* directoryEdit() const { return m_directory; }
    QComboBox* declarationTypeBox() const { return m_type; }
    QListWidget* warningsList() const { return m_warnings; }
    QLabel* formatBox() const { return m_format; }
    QLabel* resultLabel() const { return m_result; }
    QProgressBar* progressBar() const { return m_progress; }

    QPushButton* cancelButton() const { return m_cancel; }

    // "OK": starts the generation on a worker thread (false when one runs already);
    // generationFinished tells its end, lastReport() what was written.
    bool generate();
    // "Annuler": the running generation stops with every row and file as they were.
    void cancel();
    bool isRunning() const { return m_task != nullptr; }
    // The report of the last generation's files, or nothing (error shown, cancelled, or the
    // user kept the files back after reading the warnings).
    const std::optional<GenerationReport>& lastReport() const { return m_report; }

    QSize sizeHint() const override;

signals:
    void generationFinished(bool written);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    GenerationWindow(vk::ui::AppContext& context, const QString& company,
                     const QString& exercise, QWidget* parent);
    void buildUi();
    void prepare();
    void showPresence(const AnnexPresence& present);
    void showWarnings(const std::vector<FilingWarning>& warnings);
    void showProgress(int step, int stepCount, const QString& what);
    void setRunning(bool running);
    void finish(const Status& status, std::optional<GenerationReport> report, bool keptBack,
                const QString& directory);

    vk::ui::AppContext& m_context;
    QString m_company;
    QString m_exercise;
    QPointer<vk::ui::BackgroundTask> m_task;
    std::optional<GenerationReport> m_report;

    QLineEdit* m_directory = nullptr;
    QComboBox* m_type = nullptr;
    QLabel* m_format = nullptr;
    std::array<QLabel*, 7> m_presence{};
    QGroupBox* m_warningsBox = nullptr;
    QListWidget* m_warnings = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_step = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace vk::filing::ui
