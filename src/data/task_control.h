#pragma once

#include "result.h"

#include <QString>

#include <atomic>
#include <functional>

namespace vk {

// What a long task tells (its progress) and is told (that the user asked it to stop). The
// task runs on one thread; cancel() may come from any other.
class TaskControl {
public:
    using Progress = std::function<void(int step, int stepCount, const QString& what)>;

    TaskControl() = default;
    TaskControl(Progress progress) : m_progress(std::move(progress)) {}  // NOLINT: implicit
    TaskControl(const TaskControl&) = delete;
    TaskControl& operator=(const TaskControl&) = delete;

    void report(int step, int stepCount, const QString& what) const
    {
        if (m_progress)
            m_progress(step, stepCount, what);
    }
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // The cancellation as an error once asked: the task returns it, its unit is undone.
    Status checkCancelled() const;

    // The error a cancelled task ends with, whatever the step it stopped at.
    static Error cancellation();

private:
    Progress m_progress;
    std::atomic<bool> m_cancelled{false};
};

} // namespace vk
