#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vk {

// Asks the scheduler to give the calling thread's core to the others first: work beside a
// pass that is the critical path (a history copy packed while the rows are read).
void yieldToOtherThreads();

// Tasks run in the order they were posted, on a thread of their own, while the poster goes
// on: work that needs no database handed to the other core. post() waits while `limit`
// tasks are pending, so that a fast poster does not pile up memory.
class SerialWorker {
public:
    explicit SerialWorker(size_t limit = 16);
    ~SerialWorker();  // drops what has not started, waits for the task running
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> task);
    // Returns once every task posted so far has run.
    void wait();

private:
    void run();

    const size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_pending;
    bool m_running = false;  // a task taken off m_pending is still running
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace vk
