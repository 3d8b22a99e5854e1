#pragma once

#include "background_task.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace vk::ui {

// The progress of a background task over the window that started it (window-modal, so the
// other windows stay usable): what is being done, a gauge, and "Annuler".
class TaskDialog : public QDialog {
    Q_OBJECT
public:
    TaskDialog(QWidget* parent, const QString& text);

    // Follows the task: "Annuler" cancels it.
    void follow(BackgroundTask* task);
    void showProgress(int step, int stepCount, const QString& what);

protected:
    void reject() override;  // Escape and the title bar's close: "Annuler"

private:
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPointer<BackgroundTask> m_task;
};

// Runs work on a worker with a TaskDialog over parent; done follows on the GUI thread. Returns
// the task (gone once done has run).
QPointer<BackgroundTask> runWithProgress(QWidget* parent, const db::Database& db,
                                         const QString& text, BackgroundTask::Work work,
                                         std::function<void(const Status&)> done);

} // namespace vk::ui
