#include "background_task.h"

#include <QCoreApplication>
#include <QMutex>
#include <QProgressBar>
#include <QThread>

namespace vk::ui {

namespace {

// The tasks started and not yet deleted (GUI thread only).
QList<BackgroundTask*>& liveTasks()
{
    static QList<BackgroundTask*> tasks;
    return tasks;
}

// Set while stopAll() ends the tasks: owners are not called back.
bool& stopping()
{
    static bool stopped = false;
    return stopped;
}

} // namespace

// What the worker and the GUI thread both reach: the control, and the worker's attachment
// while it is open (for cancelOperation).
struct BackgroundTask::Shared {
    std::unique_ptr<TaskControl> control;
    QMutex mutex;
    db::Database worker;
    // Progress posted to the GUI thread: at most one per percent and per text.
    int lastPercent = -1;
    QString lastText;
};

BackgroundTask::BackgroundTask() { liveTasks().append(this); }

BackgroundTask::~BackgroundTask() { liveTasks().removeOne(this); }

QPointer<BackgroundTask> BackgroundTask::start(const db::Database& db, Work work, QObject* owner,
                                               TaskControl::Progress progress,
                                               Finished finished)
{
    auto* task = new BackgroundTask;
    task->m_shared = std::make_shared<Shared>();
    task->m_owner = owner;
    task->m_progress = std::move(progress);
    task->m_finished = std::move(finished);
    task->m_shared->control = std::make_unique<TaskControl>(
        [task](int step, int count, const QString& what) { task->postProgress(step, count, what); });
    task->m_thread = QThread::create([task, db, work = std::move(work)] { task->run(db, work); });
    connect(task->m_thread, &QThread::finished, task, [task] {
        task->m_thread->deleteLater();
        task->m_thread = nullptr;
        task->deleteLater();
    });
    task->m_thread->start();
    return task;
}

void BackgroundTask::run(const db::Database& db, const Work& work)
{
    Shared& shared = *m_shared;
    Status status = [&]() -> Status {
        auto attached = db.attachAgain();
        if (!attached)
            return attached.error();
        {
            QMutexLocker lock(&shared.mutex);
            shared.worker = *attached;
        }
        VK_TRY(shared.control->checkCancelled());
        Status done = work(*attached, *shared.control);
        // A statement aborted by the cancel fails with the engine's message: the user asked.
        // A work that tells its own cancellation keeps its words.
        if (!done && shared.control->cancelled() && !done.error().cancelled)
            done = TaskControl::cancellation();
        {
            QMutexLocker lock(&shared.mutex);
            shared.worker = {};
        }
        if (!done)
            attached->rollback().ok();
        Status closed = attached->close();
        if (done && !closed)
            return closed.error();
        return done;
    }();
    QMetaObject::invokeMethod(
        this,
        [this, status] {
            if (m_owner && m_finished && !stopping())
                m_finished(status);
        },
        Qt::QueuedConnection);
}

void BackgroundTask::postProgress(int step, int stepCount, const QString& what)
{
    Shared& shared = *m_shared;
    const int percent = stepCount > 0 ? int(qint64(step) * 100 / stepCount) : 0;
    if (percent == shared.lastPercent && what == shared.lastText)
        return;
    shared.lastPercent = percent;
    shared.lastText = what;
    QMetaObject::invokeMethod(
        this,
        [this, step, stepCount, what] {
            if (m_owner && m_progress && !stopping())
                m_progress(step, stepCount, what);
        },
        Qt::QueuedConnection);
}

void BackgroundTask::cancel()
{
    m_shared->control->cancel();
    QMutexLocker lock(&m_shared->mutex);
    m_shared->worker.cancelOperation();
}

void BackgroundTask::abandon()
{
    m_owner = nullptr;
    cancel();
}

bool BackgroundTask::isCancelled() const { return m_shared->control->cancelled(); }

void BackgroundTask::stopAll()
{
    for (BackgroundTask* task : liveTasks())
        task->cancel();
    stopping() = true;
    finishAll();  // the tasks' last calls are consumed here, unanswered
    stopping() = false;
}

bool BackgroundTask::isRunning() const { return m_thread && m_thread->isRunning(); }

void BackgroundTask::wait()
{
    if (m_thread)
        m_thread->wait();
}

void BackgroundTask::finishNow()
{
    // A work waiting for an answer from this thread (runOnGuiThread) gets it meanwhile.
    while (m_thread && !m_thread->wait(5))
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void BackgroundTask::finishAll()
{
    std::vector<QPointer<BackgroundTask>> tasks(liveTasks().begin(), liveTasks().end());
    for (const QPointer<BackgroundTask>& task : tasks)
        if (task)
            task->finishNow();
}

TaskControl::Progress progressOn(QProgressBar* bar)
{
    return [bar](int step, int stepCount, const QString&) {
        bar->setMaximum(stepCount);
        bar->setValue(step);
    };
}

void BackgroundTask::runOnGuiThread(QObject* context, const std::function<void()>& fn)
{
    if (QThread::currentThread() == context->thread())
        fn();
    else
        QMetaObject::invokeMethod(context, fn, Qt::BlockingQueuedConnection);
}

} // namespace vk::ui
