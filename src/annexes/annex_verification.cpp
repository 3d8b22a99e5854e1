#include "annex_verification.h"

#include "history.h"

#include "annex_row.h"
#include "annex_rules.h"
#include "serial_worker.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace vk::annexes {

namespace {

QString rowLabel(const db::Row& row, int numberIndex)
{
    return numberIndex < 0 ? QStringLiteral("?") : row[size_t(numberIndex)].toString();
}

Error failedAt(const AnnexRules& rules, const QString& number, const Error& e)
{
    return e.withContext(QStringLiteral("Vérification de l'%1 interrompue à la ligne N° %2 "
                                        "(aucune ligne de l'annexe n'a été modifiée)")
                             .arg(rules.name(), number));
}

// Rows handed to the other core at once: enough to pay the hand-over, few enough to keep the
// memory of the rows in flight small.
constexpr size_t kRowsHandedOver = 256;

// The rows this thread reads are decoded and checked by the rules on another core, in
// batches, and stored here in their order: the engine's reading, the decoding and the rules
// run side by side. The first failure, of the engine's or the rules', stops the reading; the
// rows before it are stored, as when one thread does it all.
template <class Counted, class Check, class Store>
Status checkOnTheOtherCore(db::Cursor& cursor, db::RowDecoder decoder, Counted& counted,
                           Check& check, Store& store)
{
    struct Batch {
        std::vector<unsigned char> messages;
        std::vector<db::Row> rows;
        std::vector<char> changed;
        Status failure;
    };
    const size_t length = decoder.messageLength();
    std::mutex mutex;
    std::deque<std::shared_ptr<Batch>> checked;
    std::atomic<bool> failed = false;
    auto storeChecked = [&]() -> Status {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                const std::lock_guard lock(mutex);
                if (checked.empty())
                    return {};
                batch = std::move(checked.front());
                checked.pop_front();
            }
            for (size_t i = 0; i < batch->rows.size(); ++i)
                VK_TRY(store(batch->rows[i], batch->changed[i] != 0));
            if (!batch->failure)
                return batch->failure;
        }
    };
    SerialWorker checker(4);  // declared after what its tasks use: dropped first
    auto handOver = [&](std::shared_ptr<Batch> batch) {
        checker.post([&, batch] {
            const size_t count = batch->messages.size() / length;
            batch->rows.reserve(count);
            for (size_t i = 0; i < count && !failed; ++i) {
                db::Row row = decoder.decode(batch->messages.data() + i * length);
                bool changed = false;
                if (Status s = check(row, changed); !s) {
                    batch->failure = s;
                    failed = true;
                    break;
                }
                batch->rows.push_back(std::move(row));
                batch->changed.push_back(changed);
            }
            batch->messages = {};
            const std::lock_guard lock(mutex);
            checked.push_back(std::move(batch));
        });
    };
    auto batch = std::make_shared<Batch>();
    while (!failed) {
        auto fetched = cursor.fetchMessage(batch->messages);
        if (!fetched)
            return fetched.error();
        if (!*fetched)
            break;
        VK_TRY(counted());
        if (batch->messages.size() / length == kRowsHandedOver) {
            handOver(std::exchange(batch, std::make_shared<Batch>()));
            VK_TRY(storeChecked());
        }
    }
    if (!batch->messages.empty())
        handOver(std::move(batch));
    checker.wait();
    return storeChecked();
}

} // namespace

Result<VerificationSummary> runVerification(const db::Database& db, int annex,
                                            const QString& company, const QString& exercise,
                                            const VerifiedRowVisitor& visit,
                                            const TaskControl* control)
{
    const AnnexRules* rules = annexRules(annex);
    if (!rules)
        return Error::of(QStringLiteral("Annexe inconnue : %1 (de 1 à 7).").arg(annex));
    VerificationSummary summary;
    summary.annex = annex;

    // One pass: the rows are read by one cursor, normalised by the same rules as the edit
    // window, and the rows that changed are written back by one prepared statement.
    // A batch: the history keeps one summary instead of the changed rows.
    history::BatchMark batch(db);
    Status s = db.runAtomically([&]() -> Status {
        const QString key = QStringLiteral(" WHERE %1 = :company AND EXERCICE = :exercise")
                                .arg(rules->companyColumn());
        auto select = db.prepare(QStringLiteral("SELECT * FROM %1").arg(rules->table()) + key
                                 + QStringLiteral(" ORDER BY NUMEROORDRE"));
        if (!select)
            return select.error();
        select->bind(QStringLiteral("company"), company).bind(QStringLiteral("exercise"), exercise);
        auto cursor = select->open();
        if (!cursor)
            return cursor.error();
        const ColumnIndex index(cursor->columns());
        const int numberIndex = index.indexOf(QStringLiteral("NUMEROORDRE"));

        // Only the columns the rules may change, among those the table has.
        std::vector<int> written;
        QStringList assignments;
        for (const QString& column : rules->verifiedColumns()) {
            const int i = index.indexOf(column);
            if (i < 0)
                continue;
            written.push_back(i);
            assignments << QStringLiteral("%1 = :v%2").arg(column).arg(written.size());
        }
        // A visitor sees a changed row as the engine stored it (numeric scales, widths).
        QStringList returned;
        if (visit)
            for (const db::ColumnInfo& c : cursor->columns())
                returned << c.name;
        auto update = db.prepare(QStringLiteral("UPDATE %1 SET ").arg(rules->table())
                                 + assignments.join(QStringLiteral(", "))
                                 + QStringLiteral(" WHERE %1 = :company AND EXERCICE = :exercise "
                                                  "AND NUMEROORDRE = :number")
                                       .arg(rules->companyColumn())
                                 + (returned.isEmpty()
                                        ? QString()
                                        : QStringLiteral(" RETURNING ")
                                              + returned.join(QStringLiteral(", "))));
        if (!update)
            return update.error();
        const int keyParameter = int(written.size());

        // A changed row is written back by this thread, on the cursor's attachment, and
        // shown as the engine stored it (numeric scales, widths).
        auto store = [&](db::Row& row, bool changed) -> Status {
            if (!changed) {
                if (visit)
                    visit(cursor->columns(), row);
                return {};
            }
            for (size_t w = 0; w < written.size(); ++w)
                update->bindAt(int(w), row[size_t(written[w])]);
            update->bindAt(keyParameter, company);
            update->bindAt(keyParameter + 1, exercise);
            update->bindAt(keyParameter + 2, row[size_t(numberIndex)]);
            auto done = update->execute();
            if (!done)
                return failedAt(*rules, rowLabel(row, numberIndex), done.error());
            ++summary.changedRows;
            if (visit)
                visit(cursor->columns(), done->size() == row.size() ? *done : row);
            return {};
        };
        auto check = [&](db::Row& row, bool& changed) -> Status {
            BufferRow access(index, row);
            if (Status v = rules->verifyRow(access); !v)
                return failedAt(*rules, rowLabel(row, numberIndex), v.error());
            changed = access.changed();
            return {};
        };
        auto counted = [&]() -> Status {
            if (control && (summary.rows & 1023) == 0)
                VK_TRY(control->checkCancelled());
            ++summary.rows;
            return {};
        };
        db::RowDecoder decoder = cursor->decoder();
        if (decoder.decodesAnywhere()) {
            VK_TRY(checkOnTheOtherCore(*cursor, std::move(decoder), counted, check, store));
        } else {
            VK_TRY(db::forEachRow(*cursor, [&](db::Row& row) -> Status {
                VK_TRY(counted());
                bool changed = false;
                VK_TRY(check(row, changed));
                return store(row, changed);
            }));
        }
        return history::recordBatch(
            db, {rules->table(), company, exercise,
                 QStringLiteral("Vérification de l'%1 : lignes lues %2, modifiées %3")
                     .arg(rules->name())
                     .arg(summary.rows)
                     .arg(summary.changedRows)});
    });
    if (!s)
        return s.error();
    return summary;
}

Status verifyAnnex(const db::Database& db, int annex, const QString& company,
                   const QString& exercise)
{
    auto summary = runVerification(db, annex, company, exercise);
    if (!summary)
        return summary.error();
    return {};
}

Status verifyAllAnnexes(const db::Database& db, const QString& company, const QString& exercise)
{
    for (int annex = 1; annex <= 7; ++annex)
        VK_TRY(verifyAnnex(db, annex, company, exercise));
    return {};
}

QString verificationFinishedMessage() { return QStringLiteral("Vérification Terminée"); }

} // namespace vk::annexes
