// A sheet read on a thread of its own and handed over in rows to the import.

#include "spreadsheet_internal.h"

#include <QFile>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vk::imports {

namespace {

// Reads an xlsx sheet on a thread started by the constructor and hands its rows over in batches
// through a queue guarded by m_mutex, with m_changed waking the consumer. The destructor sets
// m_stopped, after which deliver refuses every batch and returns false, and then joins the thread.
class XlsxFeed final : public SheetFeed {
public:
    XlsxFeed(const QString& path, const QString& sheetName)
    {
        m_reader = std::thread([this, path, sheetName] { read(path, sheetName); });
    }

    ~XlsxFeed() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_reader.join();
    }

    // Appends the next batch to sheet.rows and returns true; once the queue is empty and reading
    // has ended it returns the reader's error, or false when there is none. Batches already queued
    // are handed over before any error.
    Result<bool> more(Sheet& sheet) override
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
        sheet.name = m_name;
        if (m_ready.empty()) {
            if (m_error)
                return *m_error;
            return false;
        }
        std::vector<std::vector<QVariant>> rows = std::move(m_ready.front());
        m_ready.pop_front();
        // Unlocked before moving the rows, so the reader can go on queueing batches meanwhile.
        lock.unlock();
        sheet.rows.reserve(sheet.rows.size() + rows.size());
        for (auto& cells : rows)
            sheet.rows.push_back(std::move(cells));
        return true;
    }

    int expectedRows() const override
    {
        std::lock_guard lock(m_mutex);
        return m_expected;
    }

    bool mustReadWhole() const override
    {
        std::lock_guard lock(m_mutex);
        return m_readWhole;
    }

private:
    void read(const QString& path, const QString& sheetName)
    {
        detail::RowHandOver handOver;
        handOver.named = [this](const QString& name) {
            std::lock_guard lock(m_mutex);
            m_name = name;
        };
        handOver.expect = [this](int rows) {
            std::lock_guard lock(m_mutex);
            m_expected = rows;
        };
        handOver.deliver = [this](std::vector<std::vector<QVariant>>&& rows) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopped)
                    return false;
                m_ready.push_back(std::move(rows));
            }
            m_changed.notify_one();
            return true;
        };
        // Rows delivered out of order turn the whole read into an error and make mustReadWhole
        // answer true.
        Status read = detail::readXlsxSheet(path, sheetName, handOver);
        {
            std::lock_guard lock(m_mutex);
            if (!read)
                m_error = read.error();
            else if (handOver.outOfOrder) {
                m_readWhole = true;
                m_error = detail::damaged(path, QStringLiteral("Excel (.xlsx)"),
                                          QStringLiteral("lignes dans le désordre"));
            }
            // Set under the same lock as the error, so more() never sees the end before the error
            // is in place.
            m_ended = true;
        }
        m_changed.notify_one();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<std::vector<QVariant>>> m_ready;
    QString m_name;
    int m_expected = 0;
    std::optional<Error> m_error;
    bool m_readWhole = false;
    bool m_ended = false;
    bool m_stopped = false;
    std::thread m_reader;  // last: started once the members above exist
};

} // namespace

// Returns null unless the file opens and begins with a zip signature; only such archives get a
// streaming feed.
std::unique_ptr<SheetFeed> feedSheet(const QString& path, const QString& sheetName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !detail::isZipHead(file.read(8)))
        return nullptr;
    return std::make_unique<XlsxFeed>(path, sheetName);
}

} // namespace vk::imports
