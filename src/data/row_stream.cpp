/*
 * Reads a cursor's rows on a reader thread into a queue of batches that next() drains, and runs
 * two callables side by side. The reader and next() share m_ready, m_error, m_ended and m_stopped
 * under m_mutex, and each wakes the other through m_changed after a change. The destructor sets
 * m_stopped and joins the reader.
 */
#include "row_stream.h"

namespace vk::db {

namespace {

// Batches read ahead of the caller: enough to ride over the caller's slower moments, few
// enough that a large table is never held in memory.
constexpr size_t kBatchesAhead = 4;

} // namespace

// m_reader is the last member, so the thread starts only once the cursor, mutex and queue it uses
// exist. A batch size of 0 is raised to 1.
RowStream::RowStream(Cursor cursor, size_t batchRows)
    : m_cursor(std::move(cursor)), m_reader([this, batchRows] { read(std::max<size_t>(batchRows, 1)); })
{
}

RowStream::~RowStream()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so that a reader waiting for room sees it. A reader still fetching a
        // batch stops only once that batch is read.
        m_stopped = true;
    }
    m_changed.notify_all();
    m_reader.join();
}

void RowStream::read(size_t batchRows)
{
    bool more = true;
    while (more) {
        std::vector<Row> batch;
        batch.reserve(batchRows);
        std::optional<Error> error;
        while (batch.size() < batchRows) {
            auto row = m_cursor.fetch();
            if (!row) {
                error = row.error();
                break;
            }
            if (!*row)
                break;
            batch.push_back(std::move(**row));
        }
        // A short batch ends the stream. With 1024 rows and batches of 1024, the first batch is
        // full, the second is empty and not queued, and m_ended is set.
        more = batch.size() == batchRows && !error;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopped || m_ready.size() < kBatchesAhead; });
        if (m_stopped)
            return;
        if (!batch.empty())
            m_ready.push_back(std::move(batch));
        m_error = std::move(error);
        m_ended = !more;
        lock.unlock();
        m_changed.notify_all();
    }
}

void runBeside(const Database& db, bool attachAnother,
               const std::function<void(const Database&)>& there,
               const std::function<void()>& here)
{
    std::optional<Database> second;
    if (attachAnother)
        if (auto again = db.attachAgain())
            second = std::move(*again);
    if (!second) {
        here();
        there(db);
        return;
    }
    std::thread beside([&] { there(*second); });
    here();
    beside.join();
}

Result<std::vector<Row>> RowStream::next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
    if (m_ready.empty()) {
        if (m_error)
            return *m_error;
        return std::vector<Row>();
    }
    std::vector<Row> batch = std::move(m_ready.front());
    m_ready.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return batch;
}

} // namespace vk::db
