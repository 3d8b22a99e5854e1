#pragma once

// Private to the data layer: the Firebird OO API plumbing behind Database,
// Statement and Cursor.

#include "database.h"
#include "result.h"
#include "statement.h"

#include <firebird/Interface.h>

#include <memory>
#include <string>
#include <vector>

namespace vk::db {

Firebird::IMaster* master();

// A status object for one call sequence: throws FbException on error, disposed on exit.
class FbStatus {
public:
    FbStatus() : m_raw(master()->getStatus()), m_wrapper(m_raw) {}
    ~FbStatus() { m_raw->dispose(); }
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }

private:
    Firebird::IStatus* m_raw;
    Firebird::ThrowStatusWrapper m_wrapper;
};

Error errorFrom(const Firebird::FbException& e);
// The common engine conditions (a status vector and its text) in plain French; empty for
// the others.
QString plainCondition(const intptr_t* status, const QString& engineText);

// Runs f(status) and turns an engine exception into an Error.
template <class F>
auto guarded(F&& f) -> decltype(f(std::declval<FbStatus&>()))
{
    try {
        FbStatus status;
        return f(status);
    } catch (const Firebird::FbException& e) {
        return errorFrom(e);
    }
}

struct Connection {
    Firebird::IAttachment* attachment = nullptr;
    Firebird::ITransaction* transaction = nullptr;
    QString path;
    int dialect = 3;
    AttachOptions options;
    int savepointSerial = 0;
    int unitDepth = 0;  // atomic units open inside one another; only the outermost commits

    ~Connection();
    // The shared transaction, started on first use.
    Firebird::ITransaction* tra(FbStatus& status);
    void endTransaction(FbStatus& status, bool commitIt);
};

// Where each field of a message lies in its buffer, read once from its metadata.
struct MessageLayout {
    unsigned length = 0;
    std::vector<unsigned> offsets;
    std::vector<unsigned> nullOffsets;
    void read(Firebird::IMessageMetadata* meta, FbStatus& status);
};

// Owns an IStatement; shared with the cursors opened from it.
struct Prepared {
    std::shared_ptr<Connection> conn;
    Firebird::IStatement* stmt = nullptr;
    Firebird::IMessageMetadata* inMeta = nullptr;
    Firebird::IMessageMetadata* outMeta = nullptr;
    MessageLayout outLayout;
    // The input metadata built for the last kinds of values bound: a statement run many
    // times with values of the same kinds reuses it instead of building it again.
    std::vector<unsigned> boundKinds;
    // The engine's type and length of each parameter, read once (each metadata call costs
    // thousands of instructions, on every row of an import otherwise).
    std::vector<unsigned> inTypes, inLengths;
    Firebird::IMessageMetadata* boundMeta = nullptr;
    MessageLayout boundLayout;
    // What encoding the values needs, kept from one run to the next: an import runs the
    // same INSERT for every row, and allocating them again cost a tenth of it.
    std::vector<unsigned char> inBuffer;
    std::vector<std::string> texts;
    std::vector<unsigned> kinds;
    ~Prepared();
};

struct StatementHandle {
    std::shared_ptr<Prepared> prepared;
    QString sql;
    QStringList paramNames;
    std::vector<QVariant> values;
    std::vector<ColumnInfo> columns;
    unsigned type = 0;
};

// The texts of the row a cursor fetched last, with their bytes as the engine sent them: a
// column whose bytes come again (a company code, an exercise, a one-letter flag: most of an
// annex row's texts) shares the string already decoded instead of allocating another.
struct LastTexts {
    std::vector<std::string> bytes;
    std::vector<QVariant> values;
};

// What decodes the rows of one result set: a cursor's, and a copy of it in each RowDecoder.
struct RowDecoderState {
    std::vector<ColumnInfo> columns;
    MessageLayout layout;
    LastTexts lastTexts;
    Row decode(const unsigned char* message, Connection* conn = nullptr,
               FbStatus* status = nullptr);
};

struct CursorHandle {
    std::shared_ptr<Prepared> prepared;
    Firebird::IResultSet* rs = nullptr;
    RowDecoderState rows;
    std::vector<unsigned char> buffer;
    bool atEnd = false;
    ~CursorHandle();
    // The next message into `to`; false, and the cursor at its end, after the last row.
    bool fetchNext(FbStatus& status, unsigned char* to);
};

// Conversion between QVariant values and engine message buffers.
std::vector<ColumnInfo> describeColumns(Firebird::IMessageMetadata* meta, FbStatus& status);
// Without a connection (another thread's decoding) a blob column decodes as null.
Row decodeRow(Connection* conn, const MessageLayout& layout, const unsigned char* buffer,
              const std::vector<ColumnInfo>& columns, FbStatus* status,
              LastTexts* lastTexts = nullptr);
// Input metadata fitting the bound values (a reference the caller releases), with the
// statement's input buffer (prepared.inBuffer) filled.
Firebird::IMessageMetadata* encodeParams(Prepared& prepared, const std::vector<QVariant>& values,
                                         FbStatus& status);

} // namespace vk::db
