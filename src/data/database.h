#pragma once

#include "result.h"
#include "statement.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace vk::db {

struct Connection;

struct AttachOptions {
    QString user = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("tolbrin42");
    int lockTimeoutSeconds = 10;
    // A server that does not answer is given up after this wait.
    int connectTimeoutSeconds = 10;
};

// One attachment to a Firebird database and the one shared transaction that every
// statement of this attachment runs on. A plain path attaches the embedded engine;
// "host:/path" goes through a server.
// True for "host:/path" and "host/port:/path" (a server), false for a local file.
bool isRemotePath(const QString& path);

class Database {
public:
    static Result<Database> attach(const QString& path, const AttachOptions& options = {});
    // Creates an empty database in the given SQL dialect with UTF8 as default charset.
    static Result<Database> create(const QString& path, int dialect = 3,
                                   const AttachOptions& options = {});

    Database() = default;
    // Another attachment to the same database, as this one was made: a worker thread's own.
    Result<Database> attachAgain() const;
    // Stops the statement running on this attachment (it fails); callable from another
    // thread, does nothing when none runs.
    void cancelOperation() const;
    bool isOpen() const { return m_conn != nullptr; }
    const QString& path() const;
    int dialect() const;

    // ":name" placeholders are parameters; with namedParameters false the text goes to
    // the engine exactly as typed (the script box).
    Result<Statement> prepare(const QString& sql, bool namedParameters = true) const;
    // A statement the user typed (the script box, veskaro-cli sql): sent as typed after one
    // blank, and refused when it holds parameter markers, which nothing gives values to.
    Result<Statement> prepareTyped(const QString& sql) const;
    Status execute(const QString& sql, const QVariantMap& params = {}) const;
    Result<RowSet> query(const QString& sql, const QVariantMap& params = {}) const;
    // First column of the first row, or a null QVariant when there is no row.
    Result<QVariant> scalar(const QString& sql, const QVariantMap& params = {}) const;
    // DDL or other text run verbatim, without parameter parsing.
    Status executeRaw(const QString& sql) const;

    // Commits and keeps the transaction (and the open cursors) alive. Inside an atomic unit
    // it does nothing: the outermost unit commits, or undoes, everything at its end.
    Status commitRetaining() const;
    Status rollbackRetaining() const;
    Status commit() const;
    Status rollback() const;

    // Runs work as one unit inside the shared transaction: on failure everything it
    // did is undone (savepoint) and other pending work is left alone. Units nest: an
    // inner unit's success is kept by the enclosing one, and only the outermost unit
    // commits (retaining) when it succeeds.
    Status runAtomically(const std::function<Status()>& work) const;
    // True while an atomic unit runs on this attachment.
    bool inAtomicUnit() const;

    // Closes the attachment, committing pending work first.
    Status close();
    // Deletes the database file (used to remove a database left half-created).
    Status drop();

    std::shared_ptr<Connection> connection() const { return m_conn; }

private:
    explicit Database(std::shared_ptr<Connection> conn) : m_conn(std::move(conn)) {}
    std::shared_ptr<Connection> m_conn;
};

} // namespace vk::db
