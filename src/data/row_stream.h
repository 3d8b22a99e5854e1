#pragma once

#include "database.h"
#include "statement.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vk::db {

// Reading on two cores.

// Runs `there` on a second attachment to the database, on a thread of its own, while `here`
// runs on this thread; both have ended on return. The second attachment sees committed rows
// only: for callers with nothing of their own left uncommitted. Without it (not asked, or the
// attach failed) `there` runs on `db` after `here`.
void runBeside(const Database& db, bool attachAnother,
               const std::function<void(const Database&)>& there,
               const std::function<void()>& here);

// Items 0 to count - 1 handed out in turn to whichever side of runBeside asks next; once
// stopped (one side failed), none more.
class TakenInTurn {
public:
    explicit TakenInTurn(int count) : m_count(count) {}
    int next()  // -1 when none is left
    {
        const int item = m_next++;
        return item < m_count ? item : -1;
    }
    void stop() { m_next = m_count; }

private:
    const int m_count;
    std::atomic<int> m_next = 0;
};

// The rows of a cursor read on a thread of their own while the caller works on the rows
// already read: the engine's reading and the caller's work overlap on two cores. The caller
// must not use the cursor's attachment until the stream has ended or is destroyed.
class RowStream {
public:
    explicit RowStream(Cursor cursor, size_t batchRows = 1024);
    ~RowStream();  // stops the reader and waits for it
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // The next rows in the cursor's order; an empty batch at the end. An engine error ends
    // the stream.
    Result<std::vector<Row>> next();

private:
    void read(size_t batchRows);

    Cursor m_cursor;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<Row>> m_ready;
    std::optional<Error> m_error;
    bool m_ended = false;    // the reader put its last batch
    bool m_stopped = false;  // the caller gave up
    std::thread m_reader;
};

// Calls onRow(const Row&) for each row of the cursor, read ahead on another thread.
template <typename F>
Status forEachRowAhead(Cursor cursor, F&& onRow)
{
    RowStream stream(std::move(cursor));
    while (true) {
        auto batch = stream.next();
        if (!batch)
            return batch.error();
        if (batch->empty())
            return {};
        for (const Row& row : *batch)
            onRow(row);
    }
}

} // namespace vk::db
