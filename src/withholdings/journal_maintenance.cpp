/*
 * Runs three maintenance batches over the supplier journal, each refusing to start unless the
 * exercise looks like a four-digit year (and, where one is needed, a company code is given). All
 * three do their work inside db.runAtomically and return the lambda's first error Status, or the
 * count gathered in a local that the lambda captures by reference. correctCertificateExercise and
 * purgeOtherExercises also hold a history::BatchMark for the whole call and end their lambda with
 * history::recordBatch, so a failure to write the history entry fails the batch too.
 * changeLinesType writes no history entry. Unique-key violations are turned into French messages
 * naming the certificate that blocked the batch.
 */
#include "journal_maintenance.h"

#include "formats.h"
#include "history.h"

namespace vk::withholdings {

namespace {

// Accepts exactly four characters that parse as a positive integer: "2024" passes, while "24",
// "20a4" and "0000" fail (the last because toInt gives 0). The && order guarantees toInt has set
// ok before ok is read.
bool isYear(const QString& exercise)
{
    bool ok = false;
    return exercise.size() == 4 && exercise.toInt(&ok) > 0 && ok;
}

// Shared refusal for a malformed exercise or an empty company code; no query runs before it is
// returned.
Error noExercise()
{
    return Error::of(QStringLiteral("Choisissez d'abord une société : l'exercice actif est "
                                    "inconnu."));
}

// Zero-pads the year to four digits, so 2024 gives "2024" and 987 gives "0987", matching the shape
// isYear accepts.
QString yearText(int year) { return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')); }

} // namespace

// Headers without a withholding date are excluded by the query and never moved. Each remaining
// header is retargeted to the year of its own date.
Result<int> correctCertificateExercise(const db::Database& db, const QString& code,
                                       const QString& exercise)
{
    if (!isYear(exercise) || code.isEmpty())
        return noExercise();
    int moved = 0;
    history::BatchMark batch(db);
    // The lambda writes moved through its reference capture; the value is returned only when the
    // whole Status succeeds.
    Status s = db.runAtomically([&]() -> Status {
        auto headers = db.query(
            QStringLiteral("SELECT NUMERO, DATERETENUE FROM RTENUEALASOURCERECAP "
                           "WHERE CODESOCIETE = :code AND EXERCICE = :exercice "
                           "AND DATERETENUE IS NOT NULL ORDER BY NUMERO"),
            {{QStringLiteral("code"), code}, {QStringLiteral("exercice"), exercise}});
        if (!headers)
            return headers.error();
        auto update = db.prepare(
            QStringLiteral("UPDATE RTENUEALASOURCERECAP SET EXERCICE = :target "
                           "WHERE CODESOCIETE = :code AND EXERCICE = :exercice AND NUMERO = :n"));
        if (!update)
            return update.error();
        // Rows come back ordered by NUMERO, so the first conflicting number is the one named in
        // the error.
        for (const db::Row& row : headers->rows) {
            const QDate date = row[1].toDate();
            // Example: exercise "2023" with a DATERETENUE of 5 January 2024 gives the target
            // "2024".
            const QString target = yearText(date.year());
            // A certificate already dated in its exercise is left alone and not counted, so
            // running the batch twice moves nothing the second time.
            if (target == exercise)
                continue;
            // The one prepared statement is reused for every header, so its old bindings are
            // cleared before each row is bound.
            update->clearBindings();
            update->bind("target", target).bind("code", code).bind("exercice", exercise)
                .bind("n", row[0]);
            auto done = update->execute();
            if (!done) {
                const QString which = QStringLiteral("Le certificat N°%1 du %2")
                                          .arg(row[0].toString(), formatDate(date));
                // A unique violation means the target exercise already holds a certificate with
                // this number. The message is returned from the lambda instead of the raw database
                // error.
                if (done.error().isUniqueViolation())
                    return Error::of(QStringLiteral("%1 ne peut pas passer à l'exercice %2 : ce "
                                                    "numéro y existe déjà. Aucun exercice n'a "
                                                    "été corrigé.")
                                         .arg(which, target));
                // Any other database failure keeps its own error, prefixed with the certificate
                // number and date.
                return done.error().withContext(which);
            }
            ++moved;
        }
        // The history entry names the table, company and starting exercise, with the count
        // formatted by history::rowCount.
        return history::recordBatch(db, {QStringLiteral("RTENUEALASOURCERECAP"), code, exercise,
                                         QStringLiteral("Correction de l'exercice des "
                                                        "certificats : %1")
                                             .arg(history::rowCount(moved))});
    });
    if (!s)
        return s.error();
    return moved;
}

Result<int> purgeOtherExercises(const db::Database& db, const QString& exercise)
{
    if (!isYear(exercise))
        return noExercise();
    int removed = 0;
    history::BatchMark batch(db);
    Status s = db.runAtomically([&]() -> Status {
        auto rows = db.query(QStringLiteral("SELECT * FROM APUREMENT(:exercice)"),
                             {{QStringLiteral("exercice"), exercise}});
        if (!rows)
            return rows.error().withContext(QStringLiteral("Nettoyage de la base"));
        // An empty result, or a first row without columns, leaves removed at 0 instead of reading
        // out of range. Only the first value of the first row is read.
        if (!rows->rows.empty() && !rows->rows.front().empty())
            removed = rows->rows.front().front().toInt();
        // The entry carries no company or exercise because the procedure is given only the
        // exercise to keep.
        return history::recordBatch(db, {QStringLiteral("RTENUEALASOURCERECAP"), {}, {},
                                         QStringLiteral("Nettoyage des exercices autres que "
                                                        "%1 : %2 certificats")
                                             .arg(exercise)
                                             .arg(removed)});
    });
    if (!s)
        return s.error();
    return removed;
}

Result<int> changeLinesType(const db::Database& db, const QString& code, const QString& exercise,
                            int oldType, int newType)
{
    if (!isYear(exercise) || code.isEmpty())
        return noExercise();
    // The designation is read before the transaction starts, so an unknown newType is refused
    // before any line is touched.
    auto designation = db.query(
        QStringLiteral("SELECT DESIGNATION FROM TYPERETENUE WHERE NUMEROTYPE = :n"),
        {{QStringLiteral("n"), newType}});
    if (!designation)
        return designation.error();
    if (designation->rows.empty())
        return Error::of(QStringLiteral("Le type de retenue %1 n'existe pas.").arg(newType));
    // The line's label column is shorter than the catalogue's designation.
    const QString label = designation->rows.front().front().toString().left(250);
    int changed = 0;
    // No BatchMark is held and no history is recorded here, unlike the two batches above.
    Status s = db.runAtomically([&]() -> Status {
        auto lines = db.query(
            QStringLiteral("SELECT NUMERO FROM RTENUEALASOURCE WHERE CODESOCIETE = :code "
                           "AND EXERCICE = :exercice AND TYPERETENUE = :old ORDER BY NUMERO"),
            {{QStringLiteral("code"), code},
             {QStringLiteral("exercice"), exercise},
             {QStringLiteral("old"), oldType}});
        if (!lines)
            return lines.error();
        // The update still requires TYPERETENUE = :old, so a line changed since the select is not
        // updated by it.
        auto update = db.prepare(QStringLiteral(
            "UPDATE RTENUEALASOURCE SET TYPERETENUE = :new, LIBELLERETENUE = :label "
            "WHERE CODESOCIETE = :code AND EXERCICE = :exercice AND NUMERO = :n "
            "AND TYPERETENUE = :old"));
        if (!update)
            return update.error();
        for (const db::Row& row : lines->rows) {
            update->clearBindings();
            update->bind("new", newType).bind("label", label).bind("code", code)
                .bind("exercice", exercise).bind("n", row[0]).bind("old", oldType);
            auto done = update->execute();
            if (!done) {
                // A unique violation means this certificate already has a line of newType. Only
                // the certificate number is named, since lines are keyed here by NUMERO alone.
                if (done.error().isUniqueViolation())
                    return Error::of(QStringLiteral("Le certificat N°%1 a déjà une ligne du type "
                                                    "%2 : aucun type n'a été changé.")
                                         .arg(row[0].toString())
                                         .arg(newType));
                return done.error().withContext(
                    QStringLiteral("Certificat N°%1").arg(row[0].toString()));
            }
            ++changed;
        }
        return {};
    });
    if (!s)
        return s.error();
    return changed;
}

} // namespace vk::withholdings
