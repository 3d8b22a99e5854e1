#pragma once

#include "annexes_from_journal.h"
#include "app_context.h"
#include "background_task.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vk::withholdings::ui {

// "Création des Annexes": turns the supplier-journal lines of a period into annex rows.
class AnnexCreationWindow : public QWidget {
    Q_OBJECT
public:
    explicit AnnexCreationWindow(vk::ui::AppContext& context, QWidget* parent = nullptr);

    QLineEdit* fromEdit() const { return m_from; }
    QLineEdit* toEdit() const { return m_to; }
    // "OK": checks the dates and creates the rows on a worker thread, then reports and
    // closes; a failure or "Annuler" keeps it open with nothing added.
    void run();
    bool isRunning() const { return m_task != nullptr; }
    // Waits for the creation running, its end shown.
    void waitForEnd()
    {
        if (m_task)
            m_task->finishNow();
    }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* dateBox(const QString& name);
    void setRunning(bool running);
    void finish(const Status& status, const AnnexCreationSummary& summary);

    vk::ui::AppContext& m_context;
    QString m_code;
    QString m_exercise;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_state = nullptr;
    QProgressBar* m_progress = nullptr;
    QPointer<vk::ui::BackgroundTask> m_task;
};

// "Création de l'annexe I à partir des retenues sur salaires" (a command, no window).
void createAnnexIFromSalariesCommand(vk::ui::AppContext& context, QWidget* parent);

} // namespace vk::withholdings::ui
