#pragma once

#include "result.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <type_traits>
#include <vector>

namespace vk::db {

struct Connection;
struct StatementHandle;
struct CursorHandle;

// Description of one output column as the engine reports it.
struct ColumnInfo {
    QString name;      // alias as written in the statement (upper case unless quoted)
    QString field;     // underlying column name
    QString relation;  // table it comes from, empty for expressions
    unsigned sqlType = 0;
    int subType = 0;
    int scale = 0;
    unsigned byteLength = 0;
    unsigned charSet = 0;
    bool nullable = true;

    bool isText() const;
    bool isNumeric() const;    // any integer, scaled integer or floating column
    bool isFloating() const;
    bool isDate() const;       // DATE or TIMESTAMP
    int charLength() const;    // declared length in characters for text columns
};

using Row = std::vector<QVariant>;

// The place of a column among a result set's columns, by name without regard to case; the
// first of two columns of one name; -1 when absent.
int columnIndex(const std::vector<ColumnInfo>& columns, const QString& name);

// Rows fully read into memory, with their column descriptions.
struct RowSet {
    std::vector<ColumnInfo> columns;
    std::vector<Row> rows;
    int indexOf(const QString& column) const;  // case-insensitive, -1 when absent
    QVariant value(size_t row, const QString& column) const;
};

struct RowDecoderState;

// Decodes the rows of one result set from the messages the engine sent (Cursor::fetchMessage):
// a reader hands them to another core instead of decoding them itself. Holds nothing of the
// engine, so it may work on any thread, one at a time; a blob column, read through the
// attachment, decodes as null: decodesAnywhere() is false when the result set has one.
class RowDecoder {
public:
    RowDecoder();
    ~RowDecoder();
    RowDecoder(RowDecoder&&) noexcept;
    RowDecoder& operator=(RowDecoder&&) noexcept;

    bool decodesAnywhere() const;
    size_t messageLength() const;
    Row decode(const unsigned char* message);

private:
    friend class Cursor;
    std::unique_ptr<RowDecoderState> m_s;
};

// An open result set. Fetching is lazy: rows come from the engine as asked.
class Cursor {
public:
    Cursor();
    ~Cursor();
    Cursor(Cursor&&) noexcept;
    Cursor& operator=(Cursor&&) noexcept;

    const std::vector<ColumnInfo>& columns() const;
    // Next row, or an empty optional at the end.
    Result<std::optional<Row>> fetch();
    // The next row as the engine sent it, appended to `messages` (decoder().messageLength()
    // bytes, its message and a few bytes of alignment); false at the end.
    Result<bool> fetchMessage(std::vector<unsigned char>& messages);
    RowDecoder decoder() const;
    bool atEnd() const;
    void close();

private:
    friend class Statement;
    std::unique_ptr<CursorHandle> m_h;
};

// Calls onRow(Row&) for each row of the cursor in turn (the row may be changed in place);
// onRow returns nothing or a Status, whose error stops the reading and is returned, as the
// engine's is.
template <typename F>
Status forEachRow(Cursor& cursor, F&& onRow)
{
    for (;;) {
        auto fetched = cursor.fetch();
        if (!fetched)
            return fetched.error();
        if (!fetched->has_value())
            return {};
        if constexpr (std::is_void_v<std::invoke_result_t<F&, Row&>>) {
            onRow(**fetched);
        } else {
            Status s = onRow(**fetched);
            if (!s)
                return s;
        }
    }
}

// A statement prepared once in the database's dialect and run many times.
// Parameters are written ":name" (or "?") in the text and always bound, never spliced.
class Statement {
public:
    Statement();
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;

    const QString& sql() const;
    const QStringList& parameterNames() const;  // one entry per "?" placeholder
    int parameterCount() const;
    const std::vector<ColumnInfo>& columns() const;
    bool isSelect() const;  // returns a result set (select, selectable procedure)

    // Binding by name sets every placeholder of that name; unbound ones are null.
    Statement& bind(const QString& name, const QVariant& value);
    Statement& bindAt(int index, const QVariant& value);
    Statement& bindAll(const QVariantMap& params);
    void clearBindings();

    // Runs a statement that returns no rows (or one row: executable procedure).
    Result<Row> execute();
    Result<Cursor> open();
    Result<RowSet> fetchAll();

private:
    friend class Database;
    std::unique_ptr<StatementHandle> m_h;
};

} // namespace vk::db
