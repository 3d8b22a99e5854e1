/*
 * Wraps the Firebird client interfaces: it opens or creates a database, prepares and runs SQL,
 * commits or rolls back, and turns engine status vectors into errors with a French text. A
 * Connection holds one attachment and at most one transaction, which tra starts on first use and
 * endTransaction ends. Each prepared statement keeps the connection it was prepared on. Engine
 * calls go through guarded with an FbStatus. runAtomically nests work in savepoints, and its depth
 * counter makes commitRetaining do nothing inside a unit.
 */
#include "database.h"

#include "firebird_internal.h"
#include "interruption.h"
#include "sql_params.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#include <ibase.h>

#include <cerrno>

using namespace Firebird;

namespace vk {

bool Error::isUniqueViolation() const
{
    // Compares only the one gdsCode that errorFrom kept, and errorFrom prefers a nested key or
    // lock code over the outer code.
    return gdsCode == isc_unique_key_violation || gdsCode == isc_no_dup;
}

bool Error::isLockConflict() const
{
    // An update conflict counts as a lock conflict here, so a caller that retries on lock
    // conflicts also retries after an update conflict.
    return gdsCode == isc_lock_conflict || gdsCode == isc_deadlock || gdsCode == isc_lock_timeout
           || gdsCode == isc_update_conflict;
}

} // namespace vk

namespace vk::db {

IMaster* master()
{
    // Fetched once, on the first call; later calls return the same pointer.
    static IMaster* m = fb_get_master_interface();
    return m;
}

namespace {

// Walks the status vector as tag and value pairs up to isc_arg_end and is true when any
// isc_arg_gds entry, nested ones included, carries one of the codes; a null vector gives false.
bool holds(const intptr_t* v, std::initializer_list<intptr_t> codes)
{
    for (const intptr_t* p = v; p && *p != isc_arg_end; p += 2) {
        if (*p == isc_arg_cstring) {  // the only argument taking two slots
            // Together with the loop's step of two, this skips the tag, the length and the pointer
            // of a counted string.
            ++p;
            continue;
        }
        if (*p == isc_arg_gds)
            for (intptr_t c : codes)
                if (p[1] == c)
                    return true;
    }
    return false;
}

bool systemErrorIs(const intptr_t* v, intptr_t code)
{
    // The code is compared whether the entry is tagged as a Unix or a Windows system error.
    for (const intptr_t* p = v; p && *p != isc_arg_end; p += 2) {
        if (*p == isc_arg_cstring) {
            ++p;
            continue;
        }
        if ((*p == isc_arg_unix || *p == isc_arg_win32) && p[1] == code)
            return true;
    }
    return false;
}

} // namespace

// The conditions users rarely meet keep the engine's text alone.
QString plainCondition(const intptr_t* v, const QString& text)
{
    // The order of the tests decides which text wins: a vector holding isc_deadlock together with
    // a conflict code gets the conflict message, not the deadlock one.
    if (systemErrorIs(v, ENOSPC) || text.contains(QLatin1String("No space left on device")))
        return QStringLiteral("Le disque est plein : libérez de la place puis recommencez.");
    // Recognised by the engine's text only, as no code is tested for it.
    if (text.contains(QLatin1String("incompatible with current")))
        return QStringLiteral("La base de données est déjà ouverte par un autre programme "
                              "sur ce poste (sans serveur, un seul programme à la fois).");
    if (holds(v, {isc_conn_lost, isc_net_read_err, isc_net_write_err, isc_att_shutdown,
                  isc_lost_db_connection, isc_shutdown, isc_shutinprog}))
        return QStringLiteral("La connexion à la base de données a été perdue (serveur arrêté "
                              "ou réseau coupé) : ce qui n'était pas enregistré ne l'est pas.");
    if (holds(v, {isc_network_error, isc_net_connect_err, isc_connect_reject,
                  isc_net_lookup_err}))
        return QStringLiteral("Le serveur de base de données ne répond pas : vérifiez qu'il est "
                              "démarré et que le réseau le joint.");
    if (holds(v, {isc_login}))
        return QStringLiteral("Nom d'utilisateur ou mot de passe refusé par le serveur de base "
                              "de données.");
    if (holds(v, {isc_obj_in_use}))
        return QStringLiteral("La base de données ou l'objet visé est utilisé par un autre "
                              "poste.");
    if (holds(v, {isc_deadlock}) && !holds(v, {isc_update_conflict, isc_lock_conflict,
                                               isc_lock_timeout}))
        return QStringLiteral("Deux postes se bloquent l'un l'autre (interblocage) : "
                              "réessayez.");
    if (holds(v, {isc_update_conflict, isc_lock_conflict, isc_lock_timeout}))
        return QStringLiteral("La ligne est en cours de modification sur un autre poste "
                              "(conflit de verrouillage) : réessayez.");
    if (holds(v, {isc_unique_key_violation, isc_no_dup}))
        return QStringLiteral("Une ligne porte déjà cette clé : la valeur doit être unique.");
    if (holds(v, {isc_foreign_key}))
        return QStringLiteral("Cette ligne est liée à des lignes d'une autre table (ou la ligne "
                              "qu'elle désigne n'existe pas).");
    // An empty result makes errorFrom keep the engine's text alone as the message.
    return {};
}

Error errorFrom(const FbException& e)
{
    // The engine's text is cut to fit this buffer.
    char text[2048];
    master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
    const QString engineText = QString::fromUtf8(text).trimmed();
    Error err{engineText, 0};
    const intptr_t* v = e.getStatus()->getErrors();
    // The most specific GDS code is the first one after isc_arg_gds.
    if (v && v[0] == isc_arg_gds)
        err.gdsCode = int(v[1]);
    // Lock and key errors are wrapped (e.g. under isc_update_conflict): look deeper too.
    for (const intptr_t* p = v; p && *p != isc_arg_end; p += 2) {
        // The first nested key or lock code replaces the outer code, so isLockConflict and
        // isUniqueViolation still recognise an error that the engine wrapped.
        if (*p == isc_arg_gds
            && (p[1] == isc_unique_key_violation || p[1] == isc_no_dup
                || p[1] == isc_lock_conflict || p[1] == isc_deadlock
                || p[1] == isc_lock_timeout || p[1] == isc_update_conflict)) {
            err.gdsCode = int(p[1]);
            break;
        }
    }
    // The user reads French; the engine's own text stays as the detail support asks for.
    const QString plain = plainCondition(v, engineText);
    // The GDS code is kept whether or not a French text was found.
    if (!plain.isEmpty())
        err.message = plain + QStringLiteral(" Détail : ") + engineText;
    return err;
}

// Commits any open transaction, then detaches. If an engine call throws, whatever interface is
// still held is released without another call to the server.
Connection::~Connection()
{
    try {
        FbStatus status;
        if (transaction)
            endTransaction(status, true);
        if (attachment) {
            attachment->detach(&status);
            attachment = nullptr;
        }
    } catch (const FbException&) {
        // Shutting down: nothing left to report to.
        if (transaction)
            transaction->release();
        if (attachment)
            attachment->release();
    }
}

ITransaction* Connection::tra(FbStatus& status)
{
    // Started on first use, and again after each commit or rollback, because endTransaction clears
    // the pointer.
    if (!transaction) {
        IXpbBuilder* tpb = master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::TPB,
                                                                        nullptr, 0);
        // Read committed with record versions: reads see the latest committed data, and a write
        // that meets another transaction's lock waits up to lockTimeoutSeconds before it fails.
        tpb->insertTag(&status, isc_tpb_read_committed);
        tpb->insertTag(&status, isc_tpb_rec_version);
        tpb->insertTag(&status, isc_tpb_write);
        tpb->insertTag(&status, isc_tpb_wait);
        tpb->insertInt(&status, isc_tpb_lock_timeout, options.lockTimeoutSeconds);
        transaction = attachment->startTransaction(&status, tpb->getBufferLength(&status),
                                                   tpb->getBuffer(&status));
        tpb->dispose();
    }
    return transaction;
}

void Connection::endTransaction(FbStatus& status, bool commitIt)
{
    if (!transaction)
        return;
    // The member is cleared before the commit or rollback, so even when that call fails the next
    // tra call starts a fresh transaction.
    ITransaction* t = transaction;
    transaction = nullptr;
    // After SIGINT/SIGTERM nothing more is committed, closing included.
    if (commitIt && !interruptionSignal())
        t->commit(&status);
    else
        t->rollback(&status);
}

namespace {

QByteArray processName()
{
    // Falls back to a fixed name when there is no application object or its file name is empty.
    QString name = QCoreApplication::instance()
                       ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                       : QString();
    if (name.isEmpty())
        name = QStringLiteral("veskaro");
    return name.toUtf8();
}

// A createDialect of zero attaches to an existing database; any other value creates one with that
// SQL dialect, 8 KiB pages and UTF8 as its character set. The client character set is always UTF8,
// matching the toUtf8 conversions of paths and SQL text.
Result<std::shared_ptr<Connection>> openConnection(const QString& path, int createDialect,
                                                   const AttachOptions& options)
{
    return guarded([&](FbStatus& status) -> Result<std::shared_ptr<Connection>> {
        IUtil* util = master()->getUtilInterface();
        IXpbBuilder* dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, options.user.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_password, options.password.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(&status, isc_dpb_connect_timeout, options.connectTimeoutSeconds);
        // The workstation the history names: this program and its process id (the server
        // adds the client's address).
        const QByteArray process = processName();
        dpb->insertString(&status, isc_dpb_process_name, process.constData());
        dpb->insertInt(&status, isc_dpb_process_id, int(QCoreApplication::applicationPid()));
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        if (!host.isEmpty())
            dpb->insertString(&status, isc_dpb_host_name, host.constData());
        if (createDialect) {
            dpb->insertInt(&status, isc_dpb_sql_dialect, createDialect);
            dpb->insertInt(&status, isc_dpb_page_size, 8192);
            dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
        }
        IProvider* provider = master()->getDispatcher();
        QByteArray file = path.toUtf8();
        auto conn = std::make_shared<Connection>();
        conn->path = path;
        conn->options = options;
        // The builder and the provider are released on both paths: here when attaching throws, and
        // below after success.
        try {
            conn->attachment =
                createDialect
                    ? provider->createDatabase(&status, file.constData(),
                                               dpb->getBufferLength(&status),
                                               dpb->getBuffer(&status))
                    : provider->attachDatabase(&status, file.constData(),
                                               dpb->getBufferLength(&status),
                                               dpb->getBuffer(&status));
        } catch (...) {
            dpb->dispose();
            provider->release();
            throw;
        }
        dpb->dispose();
        provider->release();

        // Reads back the dialect the database really has. The reply is the tag, a two-byte
        // little-endian length, then the value; a length of 1 means one byte. For example, the
        // bytes tag, 1, 0, 3 give dialect 3.
        const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
        unsigned char info[32] = {};
        conn->attachment->getInfo(&status, sizeof items, items, sizeof info, info);
        // Dialect 3 is kept when the reply does not start with the requested tag.
        conn->dialect = 3;
        if (info[0] == isc_info_db_sql_dialect) {
            int len = info[1] | (info[2] << 8);
            conn->dialect = len == 1 ? info[3] : (info[3] | (info[4] << 8));
        }
        return conn;
    });
}

QString connectionFailure(const QString& path, const Error& e)
{
    return QStringLiteral("Impossible d'ouvrir la base de données « %1 » : %2")
        .arg(path, e.message);
}

} // namespace

Result<Database> Database::attach(const QString& path, const AttachOptions& options)
{
    auto conn = [&] {
        const InterruptionHold hold;  // the client library sets its own handlers on attaching
        return openConnection(path, 0, options);
    }();
    if (!conn)
        return Error{connectionFailure(path, conn.error()), conn.error().gdsCode};
    return Database(std::move(conn.value()));
}

Result<Database> Database::create(const QString& path, int dialect, const AttachOptions& options)
{
    auto conn = [&] {
        const InterruptionHold hold;
        return openConnection(path, dialect, options);
    }();
    if (!conn)
        return Error{QStringLiteral("Impossible de créer la base de données « %1 » : %2")
                         .arg(path, conn.error().message),
                     conn.error().gdsCode};
    return Database(std::move(conn.value()));
}

Result<Database> Database::attachAgain() const
{
    // Opens a separate connection to the same file with the same options, and so with its own
    // transaction.
    if (!m_conn)
        return Error::of(QStringLiteral("Aucune connexion à la base de données."));
    return attach(m_conn->path, m_conn->options);
}

void Database::cancelOperation() const
{
    if (!m_conn || !m_conn->attachment)
        return;
    // fb_cancel_raise makes the request that is running on this attachment fail with an error
    // where it runs.
    try {
        FbStatus status;
        m_conn->attachment->cancelOperation(&status, fb_cancel_raise);
    } catch (const Firebird::FbException&) {
        // Nothing was running.
    }
}

const QString& Database::path() const
{
    // A static empty string lets a reference be returned when there is no connection.
    static const QString none;
    return m_conn ? m_conn->path : none;
}

// Without a connection this gives 3, the same value openConnection assumes.
int Database::dialect() const { return m_conn ? m_conn->dialect : 3; }

static Error notConnected()
{
    return Error::of(QStringLiteral("Aucune connexion à la base de données."));
}

bool isRemotePath(const QString& path)
{
    // Tells Firebird's host:path form from a local path. No colon, a leading colon or a drive
    // letter leaves the colon at index -1, 0 or 1. A part before the colon that starts with / or .
    // or holds a backslash is local. For example, server:/data/x.fdb is remote, while ./a:b is
    // not.
    qsizetype colon = path.indexOf(u':');
    if (colon <= 1)  // none, or "C:..." (a drive letter, not a host)
        return false;
    const QString host = path.left(colon);
    return !host.startsWith(u'/') && !host.startsWith(u'.') && !host.contains(u'\\');
}

Result<Statement> Database::prepare(const QString& sql, bool namedParameters) const
{
    if (!m_conn)
        return notConnected();
    // Without named parameters the text is sent as written and paramNames stays empty.
    ParsedSql parsed =
        namedParameters ? parseNamedParameters(sql) : ParsedSql{sql, QStringList()};
    return guarded([&](FbStatus& status) -> Result<Statement> {
        auto prepared = std::make_shared<Prepared>();
        prepared->conn = m_conn;
        QByteArray text = parsed.text.toUtf8();
        // Prepared inside the connection's current transaction, which tra starts if there is none;
        // values gets one empty slot per input parameter.
        prepared->stmt = m_conn->attachment->prepare(&status, m_conn->tra(status), 0,
                                                     text.constData(), unsigned(m_conn->dialect),
                                                     IStatement::PREPARE_PREFETCH_METADATA);
        prepared->inMeta = prepared->stmt->getInputMetadata(&status);
        prepared->outMeta = prepared->stmt->getOutputMetadata(&status);
        prepared->outLayout.read(prepared->outMeta, status);
        Statement st;
        st.m_h->prepared = prepared;
        st.m_h->sql = sql;
        st.m_h->paramNames = parsed.names;
        st.m_h->values.assign(size_t(prepared->inMeta->getCount(&status)), QVariant());
        st.m_h->columns = describeColumns(prepared->outMeta, status);
        st.m_h->type = prepared->stmt->getType(&status);
        return st;
    });
}

Result<Statement> Database::prepareTyped(const QString& sql) const
{
    auto st = prepare(QStringLiteral(" ") + sql, false);
    // Prepared without named-parameter parsing, and refused if it has any parameter, because
    // nothing here binds values.
    if (st && st->parameterCount() > 0)
        return Error::of(QStringLiteral("L'instruction contient des paramètres (« ? ») auxquels "
                                        "rien ne donne de valeur : écrivez les valeurs "
                                        "elles-mêmes dans l'instruction."));
    return st;
}

Status Database::execute(const QString& sql, const QVariantMap& params) const
{
    auto st = prepare(sql);
    if (!st)
        return st.error();
    st->bindAll(params);
    // A select-type statement is fetched to its end instead of being executed.
    if (st->isSelect()) {
        auto rows = st->fetchAll();  // selectable procedures do their work while fetched
        return rows ? Status() : Status(rows.error());
    }
    auto r = st->execute();
    return r ? Status() : Status(r.error());
}

Result<RowSet> Database::query(const QString& sql, const QVariantMap& params) const
{
    auto st = prepare(sql);
    if (!st)
        return st.error();
    st->bindAll(params);
    return st->fetchAll();
}

Result<QVariant> Database::scalar(const QString& sql, const QVariantMap& params) const
{
    auto rows = query(sql, params);
    if (!rows)
        return rows.error();
    // No row, or a row without columns, gives a null QVariant and not an error, so it looks the
    // same as a NULL value.
    if (rows->rows.empty() || rows->rows.front().empty())
        return QVariant();
    return rows->rows.front().front();
}

Status Database::executeRaw(const QString& sql) const
{
    // Runs the text directly, with no preparing and no parameters; the savepoint statements of
    // runAtomically go through here.
    if (!m_conn)
        return notConnected();
    return guarded([&](FbStatus& status) -> Status {
        QByteArray text = sql.toUtf8();
        m_conn->attachment->execute(&status, m_conn->tra(status), 0, text.constData(),
                                    unsigned(m_conn->dialect), nullptr, nullptr, nullptr,
                                    nullptr);
        return {};
    });
}

Status Database::commitRetaining() const
{
    if (!m_conn)
        return notConnected();
    // After an interruption nothing is committed.
    VK_TRY(checkNotInterrupted());
    if (m_conn->unitDepth > 0)
        return {};  // the enclosing unit decides
    return guarded([&](FbStatus& status) -> Status {
        if (m_conn->transaction)
            m_conn->transaction->commitRetaining(&status);
        return {};
    });
}

Status Database::rollbackRetaining() const
{
    // Not blocked by an interruption, so undoing stays allowed.
    if (!m_conn)
        return notConnected();
    return guarded([&](FbStatus& status) -> Status {
        if (m_conn->transaction)
            m_conn->transaction->rollbackRetaining(&status);
        return {};
    });
}

Status Database::commit() const
{
    if (!m_conn)
        return notConnected();
    // Unlike commitRetaining, this ignores unitDepth and ends the transaction; the next statement
    // starts a new one.
    VK_TRY(checkNotInterrupted());
    return guarded([&](FbStatus& status) -> Status {
        m_conn->endTransaction(status, true);
        return {};
    });
}

Status Database::rollback() const
{
    if (!m_conn)
        return notConnected();
    return guarded([&](FbStatus& status) -> Status {
        m_conn->endTransaction(status, false);
        return {};
    });
}

bool Database::inAtomicUnit() const { return m_conn && m_conn->unitDepth > 0; }

// Each call gets a fresh savepoint name from the connection's serial, so the third unit on a
// connection uses VK_UNIT_3, and a nested unit undoes only its own work. On failure it rolls back
// to the savepoint and releases it. On success it releases it and calls commitRetaining. An inner
// unit sees depth 1 there and returns at once, so only the outermost unit commits.
Status Database::runAtomically(const std::function<Status()>& work) const
{
    if (!m_conn)
        return notConnected();
    const QString name = QStringLiteral("VK_UNIT_%1").arg(++m_conn->savepointSerial);
    VK_TRY(executeRaw(QStringLiteral("SAVEPOINT ") + name));
    // Counted down on every way out, even when work throws.
    struct Depth {
        Connection& conn;
        explicit Depth(Connection& c) : conn(c) { ++conn.unitDepth; }
        ~Depth() { --conn.unitDepth; }
    };
    Status result;
    {
        Depth depth(*m_conn);
        result = work();
        if (!result) {
            Status undo = executeRaw(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
            // If undoing fails, the rollback's message is added as context to the work's error,
            // and the savepoint is left in place.
            if (!undo)
                return result.error().withContext(undo.error().message);
            (void)executeRaw(QStringLiteral("RELEASE SAVEPOINT ") + name);
            return result;
        }
        VK_TRY(executeRaw(QStringLiteral("RELEASE SAVEPOINT ") + name));
    }
    return commitRetaining();
}

Status Database::close()
{
    // Closing twice is harmless: the second call finds no connection.
    if (!m_conn)
        return {};
    Status s = guarded([&](FbStatus& status) -> Status {
        // Commits pending work, or rolls it back after an interruption, then drops this handle's
        // share of the connection. Connection's destructor detaches once no holder remains.
        m_conn->endTransaction(status, true);
        return {};
    });
    m_conn.reset();
    return s;
}

Status Database::drop()
{
    if (!m_conn)
        return notConnected();
    Status s = guarded([&](FbStatus& status) -> Status {
        // Rolls back, then deletes the database file. The attachment pointer is cleared because
        // dropDatabase ends the attachment, so the destructor will not detach it again.
        m_conn->endTransaction(status, false);
        m_conn->attachment->dropDatabase(&status);
        m_conn->attachment = nullptr;
        return {};
    });
    m_conn.reset();
    return s;
}

} // namespace vk::db
