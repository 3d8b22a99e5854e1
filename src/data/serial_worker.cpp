/*
 * One background thread drains a bounded task queue. A single mutex guards the queue, and one
 * condition variable, m_changed, signals every change: a task added, a place freed, a task
 * finished, or the end. post() blocks while the queue is full, run() takes one task at a time and
 * runs it unlocked, and wait() returns once the queue is empty and nothing is running.
 */
#include "serial_worker.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace vk {

void yieldToOtherThreads()
{
#if defined(__linux__)
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);  // a thread's own nice value on Linux
#elif defined(_WIN32)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#endif
}

// A limit of zero would make post() wait forever, so it becomes one.
SerialWorker::SerialWorker(size_t limit) : m_limit(limit ? limit : 1)
{
    m_thread = std::thread([this] { run(); });
}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        m_pending.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

void SerialWorker::post(std::function<void()> task)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.size() < m_limit; });
    m_pending.push_back(std::move(task));
    lock.unlock();
    m_changed.notify_all();
}

void SerialWorker::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.empty() && !m_running; });
}

void SerialWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The destructor empties the queue before setting m_ending, so run() returns after the
        // current task without starting the dropped ones.
        m_changed.wait(lock, [this] { return !m_pending.empty() || m_ending; });
        if (m_pending.empty())
            return;  // ending
        std::function<void()> task = std::move(m_pending.front());
        m_pending.pop_front();
        m_running = true;
        lock.unlock();
        m_changed.notify_all();  // a place is free for post()
        task();
        task = nullptr;  // what it holds is released on this thread, before wait() returns
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}

} // namespace vk
