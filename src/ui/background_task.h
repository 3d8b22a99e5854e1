#pragma once

#include "database.h"
#include "task_control.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QProgressBar;
class QThread;

namespace vk::ui {

// Long work (a generation, an import, a register's totals) on a worker thread with an
// attachment of its own to the window's database: the window stays responsive, shows the
// progress and may cancel. Progress and the end reach the owner on the GUI thread, and only
// while it lives; a cancelled task ends with TaskControl::cancellation(). The task deletes
// itself once its thread is over.
class BackgroundTask : public QObject {
    Q_OBJECT
public:
    using Work = std::function<Status(const db::Database& db, const TaskControl& control)>;
    using Finished = std::function<void(const Status& status)>;

    static QPointer<BackgroundTask> start(const db::Database& db, Work work, QObject* owner,
                                          TaskControl::Progress progress, Finished finished);

    // Asks the work to stop and aborts the statement it runs; the end still comes through
    // finished, as a cancellation unless the work was past the point of stopping.
    void cancel();
    // cancel(), and the owner is not called back any more: a newer task replaces this one.
    void abandon();
    bool isRunning() const;
    // Blocks until the thread is over (the application quitting with work running).
    void wait();
    // Waits for the end, then delivers the progress and the end at once (a caller that needs
    // the result now: a test, a benchmark). Questions the work asks meanwhile are answered.
    void finishNow();
    // finishNow() for every task still running (tests: a click's work done before checking).
    static void finishAll();
    // The program ends: every task is cancelled and waited for (its work undone), and no
    // owner is called back any more.
    static void stopAll();
    bool isCancelled() const;

    // Runs fn on the GUI thread and waits for its end: a question asked half-way.
    static void runOnGuiThread(QObject* context, const std::function<void()>& fn);

    ~BackgroundTask() override;

private:
    BackgroundTask();
    void run(const db::Database& db, const Work& work);
    void postProgress(int step, int stepCount, const QString& what);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QPointer<QObject> m_owner;
    TaskControl::Progress m_progress;
    Finished m_finished;
    QThread* m_thread = nullptr;
};

// A task's progress shown on a bar of its owner: the steps done out of the count.
TaskControl::Progress progressOn(QProgressBar* bar);

} // namespace vk::ui
