/*
 * Deletes a whole monthly declaration, or a single certificate line, in one atomic unit each, and
 * clears the marks that other tables hold for them. removeDeclaration first releases the journal
 * certificates and the cancelled lines that point to the declaration. It then deletes the
 * cancellation records, the operations, the lines and finally the declaration row, so children go
 * before parents. removeCertificateLine reads the line's journal certificate number before
 * deleting anything, because the row holding it goes last.
 */
#include "declaration_maintenance.h"

namespace vk::monthly {

namespace {

// The journal certificate goes back to the list of certificates to declare, unmarked, so
// that the next import does not take it again without the user choosing it.
const char* const kReleaseJournal =
    "UPDATE RTENUEALASOURCERECAP SET NUMDECLARATION = NULL, SELECTIONOUINON = 'Non' "
    "WHERE NUMDECLARATION = :num";

} // namespace

Status removeDeclaration(const db::Database& db, int declaration)
{
    const QVariantMap num{{QStringLiteral("num"), declaration}};
    // VK_TRY returns the first failing statement's error out of the lambda, so the later
    // statements do not run; runAtomically makes the six statements one unit.
    return db.runAtomically([&]() -> Status {
        VK_TRY(db.execute(QString::fromLatin1(kReleaseJournal), num));
        // Lines of other declarations that this one cancelled lose the mark and can be cancelled
        // again.
        VK_TRY(db.execute(QStringLiteral("UPDATE LIGNEDECLARATON SET "
                                         "NUMDECLARATIONSUPPRESSION = NULL "
                                         "WHERE NUMDECLARATIONSUPPRESSION = :num"),
                          num));
        VK_TRY(db.execute(QStringLiteral("DELETE FROM CERTIFICATSUPPRIME "
                                         "WHERE NUMERODECLARATIONSUPPRESSION = :num"),
                          num));
        VK_TRY(db.execute(QStringLiteral("DELETE FROM DETAILLIGNE WHERE NUMERO = :num"), num));
        VK_TRY(db.execute(QStringLiteral("DELETE FROM LIGNEDECLARATON WHERE NUMERO = :num"),
                          num));
        return db.execute(QStringLiteral("DELETE FROM DECLARATIONMOIS WHERE NUMERO = :num"),
                          num);
    });
}

Status removeCertificateLine(const db::Database& db, int declaration, int line)
{
    const QVariantMap key{{QStringLiteral("num"), declaration}, {QStringLiteral("line"), line}};
    return db.runAtomically([&]() -> Status {
        // Read before the deletes: once the line row is gone its NUMCERTIFQUOTIDIEN can no longer
        // be found.
        auto daily = db.scalar(QStringLiteral("SELECT NUMCERTIFQUOTIDIEN FROM LIGNEDECLARATON "
                                              "WHERE NUMERO = :num AND NUMLIGNE = :line"),
                               key);
        if (!daily)
            return daily.error();
        // A null number means the line did not come from a journal certificate, so no journal row
        // is touched.
        if (!daily->isNull()) {
            // Only the certificate this line took: same company and exercise as the
            // declaration, and still marked with its number.
            QVariantMap params = key;
            params.insert(QStringLiteral("daily"), *daily);
            // EXERCICE is cast to VARCHAR(4) to compare with the journal's text column, so a
            // declaration exercise of 2024 matches a journal exercise of '2024'.
            VK_TRY(db.execute(
                QStringLiteral("UPDATE RTENUEALASOURCERECAP r SET r.NUMDECLARATION = NULL, "
                               "r.SELECTIONOUINON = 'Non' WHERE r.NUMERO = :daily "
                               "AND r.NUMDECLARATION = :num AND EXISTS (SELECT 1 FROM "
                               "DECLARATIONMOIS d WHERE d.NUMERO = :num "
                               "AND d.CODESOCIETE = r.CODESOCIETE "
                               "AND CAST(d.EXERCICE AS VARCHAR(4)) = r.EXERCICE)"),
                params));
        }
        // Operations are deleted before their line, children first, as in removeDeclaration.
        VK_TRY(db.execute(QStringLiteral("DELETE FROM DETAILLIGNE WHERE NUMERO = :num "
                                         "AND NUMLIGNE = :line"),
                          key));
        return db.execute(QStringLiteral("DELETE FROM LIGNEDECLARATON WHERE NUMERO = :num "
                                         "AND NUMLIGNE = :line"),
                          key);
    });
}

} // namespace vk::monthly
