/*
 * Firebird statements, cursors and row decoding sit behind Qt-typed wrappers. A Statement holds
 * parameter names and QVariant values. execute() and open() encode those values, run the statement
 * in the connection's transaction, release the input metadata on every path, and decode output
 * with the column layout. A Cursor owns a CursorHandle whose buffer receives one row per fetch;
 * fetchMessage() instead appends raw messages that a RowDecoder, copied from the cursor's columns
 * and layout, turns into rows later. Engine calls run inside guarded(), which hands them an
 * FbStatus.
 */
#include "statement.h"

#include "firebird_internal.h"
#include "interruption.h"

#include <algorithm>
#include <memory>

using namespace Firebird;

namespace vk::db {

Prepared::~Prepared()
{
    // Metadata is released before the statement is freed. If free() throws, release() drops the
    // handle without that engine call.
    try {
        FbStatus status;
        if (boundMeta)
            boundMeta->release();
        if (inMeta)
            inMeta->release();
        if (outMeta)
            outMeta->release();
        if (stmt)
            stmt->free(&status);
    } catch (const FbException&) {
        if (stmt)
            stmt->release();
    }
}

CursorHandle::~CursorHandle()
{
    if (!rs)
        return;
    // If close() throws, release() still drops the result set.
    try {
        FbStatus status;
        rs->close(&status);
    } catch (const FbException&) {
        rs->release();
    }
}

int columnIndex(const std::vector<ColumnInfo>& columns, const QString& name)
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int RowSet::indexOf(const QString& column) const
{
    return columnIndex(columns, column);
}

QVariant RowSet::value(size_t row, const QString& column) const
{
    int i = indexOf(column);
    // An unknown column or a row past the end gives a null QVariant rather than failing.
    return i < 0 || row >= rows.size() ? QVariant() : rows[row][size_t(i)];
}

// ---- Cursor ----

Cursor::Cursor() = default;
Cursor::~Cursor() = default;
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;

const std::vector<ColumnInfo>& Cursor::columns() const
{
    // A static empty list lets a closed or default cursor still return a reference.
    static const std::vector<ColumnInfo> none;
    return m_h ? m_h->rows.columns : none;
}

bool Cursor::atEnd() const { return !m_h || m_h->atEnd; }

void Cursor::close() { m_h.reset(); }

bool CursorHandle::fetchNext(FbStatus& status, unsigned char* to)
{
    if (rs->fetchNext(&status, to) == IStatus::RESULT_OK)
        return true;
    // atEnd is set on any result but a row, so later fetch() and fetchMessage() calls return
    // without touching the engine.
    atEnd = true;
    return false;
}

Result<std::optional<Row>> Cursor::fetch()
{
    if (!m_h || m_h->atEnd)
        return std::optional<Row>();
    return guarded([&](FbStatus& status) -> Result<std::optional<Row>> {
        if (!m_h->fetchNext(status, m_h->buffer.data()))
            return std::optional<Row>();
        return std::optional<Row>(m_h->rows.decode(m_h->buffer.data(), m_h->prepared->conn.get(),
                                                   std::addressof(status)));
    });
}

namespace {

// Messages kept one after another start on 8-byte boundaries, as the engine's own buffers do.
size_t messageStride(size_t length) { return (length + 7) & ~size_t(7); }

} // namespace

Result<bool> Cursor::fetchMessage(std::vector<unsigned char>& messages)
{
    if (!m_h || m_h->atEnd)
        return false;
    return guarded([&](FbStatus& status) -> Result<bool> {
        const size_t at = messages.size();
        // Each message takes the row length rounded up to a multiple of 8: a 13-byte row takes 16
        // bytes, and a 16-byte row also takes 16.
        messages.resize(at + messageStride(m_h->buffer.size()));
        const bool fetched = m_h->fetchNext(status, messages.data() + at);
        if (!fetched)
            messages.resize(at);
        return fetched;
    });
}

// ---- RowDecoder ----

Row RowDecoderState::decode(const unsigned char* message, Connection* conn, FbStatus* status)
{
    return decodeRow(conn, layout, message, columns, status, &lastTexts);
}

RowDecoder::RowDecoder() : m_s(std::make_unique<RowDecoderState>()) {}
RowDecoder::~RowDecoder() = default;
RowDecoder::RowDecoder(RowDecoder&&) noexcept = default;
RowDecoder& RowDecoder::operator=(RowDecoder&&) noexcept = default;

bool RowDecoder::decodesAnywhere() const
{
    // True when no column has the BLOB type.
    return std::none_of(m_s->columns.begin(), m_s->columns.end(),
                        [](const ColumnInfo& c) { return c.sqlType == SQL_BLOB; });
}

// This is the same stride fetchMessage() used, so a buffer it filled is read one message per step
// of this length.
size_t RowDecoder::messageLength() const { return messageStride(m_s->layout.length); }

Row RowDecoder::decode(const unsigned char* message) { return m_s->decode(message); }

RowDecoder Cursor::decoder() const
{
    RowDecoder d;
    if (m_h) {
        // Columns and layout are copied, so the decoder does not read the cursor after this
        // returns. A closed cursor gives a decoder with no columns.
        d.m_s->columns = m_h->rows.columns;
        d.m_s->layout = m_h->rows.layout;
    }
    return d;
}

// ---- Statement ----

Statement::Statement() : m_h(std::make_unique<StatementHandle>()) {}
Statement::~Statement() = default;
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

const QString& Statement::sql() const { return m_h->sql; }
const QStringList& Statement::parameterNames() const { return m_h->paramNames; }
const std::vector<ColumnInfo>& Statement::columns() const { return m_h->columns; }

int Statement::parameterCount() const { return int(m_h->values.size()); }

bool Statement::isSelect() const
{
    return m_h->type == isc_info_sql_stmt_select || m_h->type == isc_info_sql_stmt_select_for_upd;
}

Statement& Statement::bind(const QString& name, const QVariant& value)
{
    const QString key = name.toLower();
    // Every position carrying the name gets the value, so a name used twice in the SQL binds both,
    // and an unknown name changes nothing.
    for (int i = 0; i < m_h->paramNames.size() && size_t(i) < m_h->values.size(); ++i)
        if (m_h->paramNames[i] == key)
            m_h->values[size_t(i)] = value;
    return *this;
}

Statement& Statement::bindAt(int index, const QVariant& value)
{
    if (index >= 0 && size_t(index) < m_h->values.size())
        m_h->values[size_t(index)] = value;
    return *this;
}

Statement& Statement::bindAll(const QVariantMap& params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        bind(it.key(), it.value());
    return *this;
}

void Statement::clearBindings()
{
    // Values are reset to null but the slots stay, so parameterCount() is unchanged.
    std::fill(m_h->values.begin(), m_h->values.end(), QVariant());
}

Result<Row> Statement::execute()
{
    if (!m_h->prepared)
        return Error::of(QStringLiteral("Requête non préparée."));
    VK_TRY(checkNotInterrupted());
    return guarded([&](FbStatus& status) -> Result<Row> {
        Prepared& p = *m_h->prepared;
        Connection& conn = *p.conn;
        IMessageMetadata* inMeta = encodeParams(p, m_h->values, status);
        std::vector<unsigned char>& in = p.inBuffer;
        // out is empty when the statement returns nothing. Then no output buffer is passed and an
        // empty Row comes back.
        std::vector<unsigned char> out(p.outLayout.length);
        try {
            p.stmt->execute(&status, conn.tra(status), inMeta, in.data(), p.outMeta,
                            out.empty() ? nullptr : out.data());
        } catch (...) {
            inMeta->release();
            throw;
        }
        inMeta->release();
        if (out.empty())
            return Row();
        return decodeRow(&conn, p.outLayout, out.data(), m_h->columns, std::addressof(status));
    });
}

Result<Cursor> Statement::open()
{
    if (!m_h->prepared)
        return Error::of(QStringLiteral("Requête non préparée."));
    VK_TRY(checkNotInterrupted());
    return guarded([&](FbStatus& status) -> Result<Cursor> {
        Prepared& p = *m_h->prepared;
        Connection& conn = *p.conn;
        IMessageMetadata* inMeta = encodeParams(p, m_h->values, status);
        std::vector<unsigned char>& in = p.inBuffer;
        auto h = std::make_unique<CursorHandle>();
        // fetch() reaches the connection through this Prepared to decode each row.
        h->prepared = m_h->prepared;
        h->rows.columns = m_h->columns;
        h->rows.layout = p.outLayout;
        h->buffer.assign(p.outLayout.length, 0);
        try {
            h->rs = p.stmt->openCursor(&status, conn.tra(status), inMeta, in.data(), p.outMeta,
                                       0);
        } catch (...) {
            inMeta->release();
            throw;
        }
        inMeta->release();
        Cursor c;
        c.m_h = std::move(h);
        return c;
    });
}

Result<RowSet> Statement::fetchAll()
{
    RowSet set;
    set.columns = m_h->columns;
    if (!isSelect()) {
        auto row = execute();
        if (!row)
            return row.error();
        // A statement without output columns yields an empty set, not one empty row.
        if (!set.columns.empty())
            set.rows.push_back(std::move(row.value()));
        return set;
    }
    auto cursor = open();
    if (!cursor)
        return cursor.error();
    VK_TRY(forEachRow(*cursor, [&set](Row& row) { set.rows.push_back(std::move(row)); }));
    return set;
}

} // namespace vk::db
