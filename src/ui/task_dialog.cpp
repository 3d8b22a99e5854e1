/*
 * Shows a window-modal progress dialog over a background task and ties its "Annuler" button to
 * that task. runWithProgress creates the dialog, starts the task with a progress callback and an
 * end callback that both drive the dialog, then hands the task to the dialog through follow. While
 * a task is followed, rejecting the dialog only asks the task to cancel, and the dialog stays up.
 * When the task ends, the end callback detaches the task, hides the dialog and schedules its
 * deletion, then calls done.
 */
#include "task_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::ui {

TaskDialog::TaskDialog(QWidget* parent, const QString& text) : QDialog(parent)
{
    setObjectName(QStringLiteral("progression"));
    setWindowTitle(text);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);  // busy until the first step is told
    layout->addWidget(m_bar);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Annuler"),
                                             QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Annuler"));
    connect(buttons, &QDialogButtonBox::rejected, this, &TaskDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void TaskDialog::follow(BackgroundTask* task) { m_task = task; }

void TaskDialog::showProgress(int step, int stepCount, const QString& what)
{
    // The range is set again on each call, so a stepCount of 0 puts the gauge back into its busy
    // state.
    m_bar->setRange(0, stepCount);
    m_bar->setValue(step);
    // An empty what keeps the text already shown.
    if (!what.isEmpty())
        m_text->setText(what);
}

void TaskDialog::reject()
{
    // m_task is a QPointer, so a task that has been destroyed reads as null and the dialog closes
    // normally.
    if (m_task) {
        m_task->cancel();
        m_text->setText(QStringLiteral("Annulation en cours…"));
        return;  // closed when the task ends
    }
    QDialog::reject();
}

QPointer<BackgroundTask> runWithProgress(QWidget* parent, const db::Database& db,
                                         const QString& text, BackgroundTask::Work work,
                                         std::function<void(const Status&)> done)
{
    auto* dialog = new TaskDialog(parent, text);
    QPointer<BackgroundTask> task = BackgroundTask::start(
        db, std::move(work), dialog,
        [dialog](int step, int count, const QString& what) {
            dialog->showProgress(step, count, what);
        },
        [dialog, done = std::move(done)](const Status& status) {
            // The task is detached first, so a later reject closes the dialog instead of
            // cancelling a task that has already ended.
            dialog->follow(nullptr);
            dialog->hide();
            dialog->deleteLater();
            done(status);
        });
    // The task pointer exists only once start has returned, so the dialog can follow the task only
    // from here.
    dialog->follow(task);
    dialog->show();
    return task;
}

} // namespace vk::ui
