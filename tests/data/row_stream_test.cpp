// Rows read ahead on another thread arrive all, in order, with the engine's error at its
// place; a reader given up half-way stops without waiting for the rest. Tasks handed to
// another thread run in order.

#include "row_stream.h"
#include "serial_worker.h"
#include "test_database.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vk;

namespace {

// 1 to n (up to 64,516), from the engine; the division fails at row `stop`.
const QString kNumbers = QStringLiteral(
    "SELECT I, 10 / (CAST(:stop AS INTEGER) - I) FROM (SELECT FIRST (CAST(:n AS INTEGER)) "
    "ROW_NUMBER() OVER () AS I "
    "FROM RDB$TYPES a CROSS JOIN RDB$TYPES b)");

Result<db::Cursor> numbers(const db::Database& db, int n, int stopAt)
{
    auto statement = db.prepare(kNumbers);
    if (!statement)
        return statement.error();
    return statement->bind(QStringLiteral("n"), n).bind(QStringLiteral("stop"), stopAt).open();
}

} // namespace

TEST(RowStream, RowsComeInOrderAndAnEngineErrorAfterTheRowsBeforeIt)
{
    test::TestDatabase t;
    struct Case {
        int rows, stopAt, batch;
        int expectedRows;
        bool fails;
    } cases[] = {
        {1, 1000000, 1024, 1, false},
        {5000, 1000000, 1024, 5000, false},
        {4096, 1000000, 1024, 4096, false},  // a whole number of batches
        {5000, 3000, 7, 2999, true},          // division by zero at row 3000
    };
    for (const Case& c : cases) {
        auto cursor = numbers(t.db(), c.rows, c.stopAt);
        ASSERT_TRUE(cursor.ok()) << cursor.error().message.toStdString();
        db::RowStream stream(std::move(*cursor), size_t(c.batch));
        int seen = 0;
        std::optional<Error> error;
        while (true) {
            auto batch = stream.next();
            if (!batch) {
                error = batch.error();
                break;
            }
            if (batch->empty())
                break;
            for (const db::Row& row : *batch)
                EXPECT_EQ(row[0].toInt(), ++seen);
        }
        EXPECT_EQ(seen, c.expectedRows) << c.rows;
        EXPECT_EQ(error.has_value(), c.fails) << c.rows;
    }
}

TEST(RowStream, AReaderGivenUpHalfWayEndsAndTheAttachmentServesAgain)
{
    test::TestDatabase t;
    {
        auto cursor = numbers(t.db(), 60000, 1000000);
        ASSERT_TRUE(cursor.ok());
        db::RowStream stream(std::move(*cursor), 16);
        auto batch = stream.next();
        ASSERT_TRUE(batch.ok());
        EXPECT_EQ(batch->size(), 16u);
    }  // destroyed with most rows unread: the reader stops at its next batch
    auto count = t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE"));
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(count->toInt(), 1);

    auto cursor = numbers(t.db(), 3000, 1000000);
    ASSERT_TRUE(cursor.ok());
    qint64 sum = 0;
    ASSERT_TRUE(db::forEachRowAhead(std::move(*cursor), [&](const db::Row& row) {
                    sum += row[0].toLongLong();
                }).ok());
    EXPECT_EQ(sum, 3000LL * 3001 / 2);
}

TEST(SerialWorker, TasksRunInOrderOnAnotherThreadAndWaitSeesThemAllDone)
{
    std::vector<int> done;
    std::thread::id there;
    SerialWorker worker(2);  // post() waits for a place: 50 tasks pass two places
    for (int i = 0; i < 50; ++i)
        worker.post([&done, i] { done.push_back(i); });
    worker.post([&there] { there = std::this_thread::get_id(); });
    worker.wait();
    ASSERT_EQ(done.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(done[size_t(i)], i);
    EXPECT_NE(there, std::this_thread::get_id());
}
