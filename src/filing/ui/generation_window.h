#pragma once

#include "app_context.h"
#include "generation.h"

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
    // Computes the recap of the active company and exercise (keeping the corrections of the
    // open recap windows) and builds the window; no window when that fails (error shown).
    static GenerationWindow* open(vk::ui::AppContext& context, QWidget* parent = nullptr);

    const QString& company() const { return m_company; }
    const QString& exercise() const { return m_exercise; }
    QLineEdit* directoryEdit() const { return m_directory; }
    QComboBox* declarationTypeBox() const { return m_type; }
    QListWidget* warningsList() const { return m_warnings; }
    QLabel* formatBox() const { return m_format; }
    QLabel* resultLabel() const { return m_result; }
    QProgressBar* progressBar() const { return m_progress; }

    // "OK": the report of the files written, or nothing (error shown, or the user kept the
    // files back after reading the warnings).
    std::optional<GenerationReport> generate();

    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    GenerationWindow(vk::ui::AppContext& context, const QString& company,
                     const QString& exercise, QWidget* parent);
    void buildUi();
    void showPresence(const AnnexPresence& present);
    void showWarnings(const std::vector<FilingWarning>& warnings);
    void showProgress(int step, int stepCount, const QString& what);

    vk::ui::AppContext& m_context;
    QString m_company;
    QString m_exercise;
    bool m_running = false;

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
    QPushButton* m_close = nullptr;
};

} // namespace vk::filing::ui
