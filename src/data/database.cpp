#include "database.h"

#include "firebird_internal.h"
#include "interruption.h"
#include "sql_params.h"

#include <ibase.h>

using namespace Firebird;

namespace vk {

bool Error::isUniqueViolation() const
{
    return gdsCode == isc_unique_key_violation || gdsCode == isc_no_dup;
}

bool Error::isLockConflict() const
{
    return gdsCode == isc_lock_conflict || gdsCode == isc_deadlock || gdsCode == isc_lock_timeout
           || gdsCode == isc_update_conflict;
}

} // namespace vk

namespace vk::db {

IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

Error errorFrom(const FbException& e)
{
    char text[2048];
    master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
    Error err{QString::fromUtf8(text).trimmed(), 0};
    const intptr_t* v = e.getStatus()->getErrors();
    // The most specific GDS code is the first one after isc_arg_gds.
    if (v && v[0] == isc_arg_gds)
        err.gdsCode = int(v[1]);
    // Lock and key errors are wrapped (e.g. under isc_update_conflict): look deeper too.
    for (const intptr_t* p = v; p && *p != isc_arg_end; p += 2) {
        if (*p == isc_arg_gds
            && (p[1] == isc_unique_key_violation || p[1] == isc_no_dup
                || p[1] == isc_lock_conflict || p[1] == isc_deadlock
                || p[1] == isc_lock_timeout || p[1] == isc_update_conflict)) {
            err.gdsCode = int(p[1]);
            break;
        }
    }
    return err;
}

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
    if (!transaction) {
        IXpbBuilder* tpb = master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::TPB,
                                                                        nullptr, 0);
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
    ITransaction* t = transaction;
    transaction = nullptr;
    // After SIGINT/SIGTERM nothing more is committed, closing included.
    if (commitIt && !interruptionSignal())
        t->commit(&status);
    else
        t->rollback(&status);
}

namespace {

Result<std::shared_ptr<Connection>> openConnection(const QString& path, int createDialect,
                                                   const AttachOptions& options)
{
    return guarded([&](FbStatus& status) -> Result<std::shared_ptr<Connection>> {
        IUtil* util = master()->getUtilInterface();
        IXpbBuilder* dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, options.user.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_password, options.password.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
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

        const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
        unsigned char info[32] = {};
        conn->attachment->getInfo(&status, sizeof items, items, sizeof info, info);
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
    // Two programs on one file without a server: say so plainly, then the engine's text.
    if (e.message.contains(QLatin1String("incompatible with current")))
        return QStringLiteral("La base de données « %1 » est déjà ouverte par un autre programme "
                              "sur ce poste (sans serveur, un seul programme à la fois) : %2")
            .arg(path, e.message);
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

const QString& Database::path() const
{
    static const QString none;
    return m_conn ? m_conn->path : none;
}

int Database::dialect() const { return m_conn ? m_conn->dialect : 3; }

static Error notConnected()
{
    return Error::of(QStringLiteral("Aucune connexion à la base de données."));
}

bool isRemotePath(const QString& path)
{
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
    ParsedSql parsed =
        namedParameters ? parseNamedParameters(sql) : ParsedSql{sql, QStringList()};
    return guarded([&](FbStatus& status) -> Result<Statement> {
        auto prepared = std::make_shared<Prepared>();
        prepared->conn = m_conn;
        QByteArray text = parsed.text.toUtf8();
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
    if (rows->rows.empty() || rows->rows.front().empty())
        return QVariant();
    return rows->rows.front().front();
}

Status Database::executeRaw(const QString& sql) const
{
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
    VK_TRY(checkNotInterrupted());
    return guarded([&](FbStatus& status) -> Status {
        if (m_conn->transaction)
            m_conn->transaction->commitRetaining(&status);
        return {};
    });
}

Status Database::rollbackRetaining() const
{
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

Status Database::runAtomically(const std::function<Status()>& work) const
{
    if (!m_conn)
        return notConnected();
    const QString name = QStringLiteral("VK_UNIT_%1").arg(++m_conn->savepointSerial);
    VK_TRY(executeRaw(QStringLiteral("SAVEPOINT ") + name));
    Status result = work();
    if (!result) {
        Status undo = executeRaw(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
        if (!undo)
            return result.error().withContext(undo.error().message);
        (void)executeRaw(QStringLiteral("RELEASE SAVEPOINT ") + name);
        return result;
    }
    VK_TRY(executeRaw(QStringLiteral("RELEASE SAVEPOINT ") + name));
    return commitRetaining();
}

Status Database::close()
{
    if (!m_conn)
        return {};
    Status s = guarded([&](FbStatus& status) -> Status {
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
        m_conn->endTransaction(status, false);
        m_conn->attachment->dropDatabase(&status);
        m_conn->attachment = nullptr;
        return {};
    });
    m_conn.reset();
    return s;
}

} // namespace vk::db
