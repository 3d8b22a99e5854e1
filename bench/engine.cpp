/*
 * Reaches the Firebird engine through its object API for two jobs: changing a database's
 * forced-writes setting and timing a bare read of rows. Both wrap one IStatus in a
 * ThrowStatusWrapper, so an engine error becomes an FbException that engineError turns into an
 * Error. Both dispose of that status object after the try block. attach builds the connection
 * parameters shared by the two callers.
 */
#include "engine.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <cstring>
#include <vector>

using namespace Firebird;

namespace vk::bench {

namespace {

// Initialised on the first call only and returned unchanged afterwards.
IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

Error engineError(const FbException& e)
{
    // formatStatus writes the engine's message text into this buffer, cut to its size.
    char text[1024];
    master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
    return Error::of(QString::fromUtf8(text));
}

IAttachment* attach(ThrowStatusWrapper& status, const QString& path, int forcedWrites)
{
    IXpbBuilder* dpb = master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB,
                                                                    nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&status, isc_dpb_password, "tolbrin42");
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    // -1 leaves the database's setting alone. With 0 or 1, the flag in the parameter block makes
    // the engine change the stored setting on attach.
    if (forcedWrites >= 0)
        dpb->insertInt(&status, isc_dpb_force_write, forcedWrites);
    IProvider* provider = master()->getDispatcher();
    const QByteArray file = path.toUtf8();
    IAttachment* att = nullptr;
    // The builder and the provider are freed whether the attach succeeds or throws; a failure is
    // rethrown to the caller's handler.
    try {
        att = provider->attachDatabase(&status, file.constData(), dpb->getBufferLength(&status),
                                       dpb->getBuffer(&status));
    } catch (...) {
        dpb->dispose();
        provider->release();
        throw;
    }
    dpb->dispose();
    provider->release();
    return att;
}

} // namespace

Status setForcedWrites(const QString& path, bool on)
{
    IStatus* raw = master()->getStatus();
    ThrowStatusWrapper status(raw);
    Status result;
    try {
        // Attaching with the flag is what changes the setting, so the connection is detached at
        // once.
        IAttachment* att = attach(status, path, on ? 1 : 0);
        att->detach(&status);
    } catch (const FbException& e) {
        result = engineError(e);
    }
    raw->dispose();
    return result;
}

Result<qint64> readRowsBare(const QString& path, const QStringList& selects, const QString& first,
                            const QString& second)
{
    IStatus* raw = master()->getStatus();
    ThrowStatusWrapper status(raw);
    qint64 rows = 0;
    IAttachment* att = nullptr;
    ITransaction* tra = nullptr;
    Result<qint64> result = qint64(0);
    try {
        att = attach(status, path, -1);
        // With this variable set, the reads run in a read-committed, record-version, write, wait
        // transaction; otherwise the engine's default transaction parameters apply.
        if (qEnvironmentVariableIsSet("VK_FLOOR_READ_COMMITTED")) {
            IXpbBuilder* tpb = master()->getUtilInterface()->getXpbBuilder(
                &status, IXpbBuilder::TPB, nullptr, 0);
            tpb->insertTag(&status, isc_tpb_read_committed);
            tpb->insertTag(&status, isc_tpb_rec_version);
            tpb->insertTag(&status, isc_tpb_write);
            tpb->insertTag(&status, isc_tpb_wait);
            tra = att->startTransaction(&status, tpb->getBufferLength(&status),
                                        tpb->getBuffer(&status));
            tpb->dispose();
        } else {
            tra = att->startTransaction(&status, 0, nullptr);
        }
        const QByteArray values[2] = {first.toUtf8(), second.toUtf8()};
        for (const QString& sql : selects) {
            const QByteArray text = sql.toUtf8();
            // Length 0 makes the engine read the text up to its terminating null.
            IStatement* stmt = att->prepare(&status, tra, 0, text.constData(), 3,
                                            IStatement::PREPARE_PREFETCH_METADATA);
            IMessageMetadata* in = stmt->getInputMetadata(&status);
            IMetadataBuilder* builder = in->getBuilder(&status);
            // Each select must take exactly two parameters. Both are redeclared as variable-length
            // text of exactly their value's byte length, leaving the conversion to the columns'
            // types to the engine.
            for (unsigned i = 0; i < 2; ++i) {
                builder->setType(&status, i, SQL_VARYING);
                builder->setLength(&status, i, unsigned(values[i].size()));
                builder->setCharSet(&status, i, 4);
            }
            IMessageMetadata* inMeta = builder->getMetadata(&status);
            builder->release();
            std::vector<unsigned char> inBuffer(inMeta->getMessageLength(&status), 0);
            for (unsigned i = 0; i < 2; ++i) {
                // A varying value is a two-byte length followed by its bytes, placed at the offset
                // the rebuilt metadata gives.
                unsigned char* p = inBuffer.data() + inMeta->getOffset(&status, i);
                const auto length = static_cast<unsigned short>(values[i].size());
                std::memcpy(p, &length, sizeof length);
                std::memcpy(p + 2, values[i].constData(), length);
            }
            IMessageMetadata* out = stmt->getOutputMetadata(&status);
            // Receives each fetched row and is never read; only the count is returned.
            std::vector<unsigned char> outBuffer(out->getMessageLength(&status));
            IResultSet* rs = stmt->openCursor(&status, tra, inMeta, inBuffer.data(), out, 0);
            // rows is not reset between selects, so the result is the total over all of them.
            while (rs->fetchNext(&status, outBuffer.data()) == IStatus::RESULT_OK)
                ++rows;
            rs->close(&status);
            out->release();
            inMeta->release();
            in->release();
            stmt->free(&status);
        }
        // The pointers are cleared after commit and detach, so the handler releases only what is
        // still open.
        tra->commit(&status);
        tra = nullptr;
        att->detach(&status);
        att = nullptr;
        result = rows;
    } catch (const FbException& e) {
        result = engineError(e);
        if (tra)
            tra->release();
        if (att)
            att->release();
    }
    raw->dispose();
    return result;
}

} // namespace vk::bench
