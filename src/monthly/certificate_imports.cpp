/*
 * Moves daily withholding certificates into a monthly declaration and manages the cancellation of
 * earlier declaration lines. ownerOf turns a declaration number into its company and exercise,
 * which key the queries on RTENUEALASOURCERECAP and RTENUEALASOURCE. The import runs in one atomic
 * block: it reads the marked, undeclared certificate heads, writes each as a line plus one
 * operation per withholding row through CertificateLineWriter, and stamps each head with the
 * declaration's NUMERO so later listings skip it. Cancelling inserts a CERTIFICATSUPPRIME row and
 * sets NUMDECLARATIONSUPPRESSION on the line; removing a cancellation undoes both.
 */
#include "certificate_imports.h"

#include "certificate_lines.h"

namespace vk::monthly {

namespace {

// The company and exercise a declaration belongs to.
struct Owner {
    QString company;
    QString exercise;  // 4 characters in the journals
};

// An unknown declaration number is an error, not an empty owner.
Result<Owner> ownerOf(const db::Database& db, int declaration)
{
    auto rows = db.query(QStringLiteral("SELECT CODESOCIETE, EXERCICE FROM DECLARATIONMOIS "
                                        "WHERE NUMERO = :num"),
                         {{QStringLiteral("num"), declaration}});
    if (!rows)
        return rows.error();
    if (rows->rows.empty())
        return Error::of(
            QStringLiteral("La déclaration mensuelle n° %1 n'existe pas.").arg(declaration));
    // The exercise goes through an integer and back to its decimal digits to match the journals'
    // EXERCICE. A value that does not convert becomes "0".
    return Owner{rows->rows.front()[0].toString(), QString::number(rows->rows.front()[1].toInt())};
}

// Null or non-integer text gives a null QVariant; for example, " 3 " gives 3 and "A" gives null.
QVariant intOrNull(const QVariant& v)
{
    if (v.isNull())
        return {};
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}

// "1" after trimming gives "PP"; any other value, null included, gives "PM".
QString personCategory(const QVariant& physiqueMorale)
{
    return physiqueMorale.toString().trimmed() == QLatin1String("1") ? QStringLiteral("PP")
                                                                     : QStringLiteral("PM");
}

// Columns copied from a journal withholding line into an operation, by operation column.
const char* const kOperationFromJournal[][2] = {
    {"ANNEEFACTURE", "ANNEEFACTURE"},       {"TYPECNCP", "TYPECNCP"},
    {"PRISENECHARGE", "PRISENECHARGE"},     {"MONTANTHT", "MONTANTHT"},
    {"TAUXTVA", "TAUXTVA"},                 {"MONTANTTVA", "MONTANTTVA"},
    {"TAUXTAXEADD", "TAUXTAXEADD"},         {"MONTANTNETSERVI", "MONTANTNETSERVI"},
    {"CODEDEVISE", "CODEDEVISE"},           {"MONTANTRSDEVISE", "MONTANTRSDEVISE"},
    {"MONTANTTAXE", "MONTANTTAXE"},         {"TYPERS", "TYPERS"},
    {"TAUXRS", "TAUX"},                     {"MONTANTTTC", "MONTANTBRUT"},
    {"MONTANTRS", "MONTANTRETENUE"},        {"CODETAXEADD", "CODETAXADD"},
    {"TAUXDECHANGE", "TAUXCHANGE"},         {"MONTANTTTCDEVISE", "MONTANTDEVISE"},
    {"MONTANTNETDEVISE", "MONTANTNETSERVIDEVISE"},
};

// Writes head row r as one declaration line, copies its withholding rows as operations, then
// stamps the head as declared. Errors from the line and from the operations are given the
// certificate number as context.
Status importOne(CertificateLineWriter& writer, const Owner& owner, const db::RowSet& heads,
                 size_t r, ImportSummary& summary)
{
    auto head = [&](const char* c) { return heads.value(r, QLatin1String(c)); };
    const int number = head("NUMERO").toInt();
    auto context = [&](const Error& e) {
        return e.withContext(QStringLiteral("Certificat quotidien n° %1").arg(number));
    };
    // TYPEDECLARATION is always 1, and NUMCERTIFQUOTIDIEN keeps the link back to the daily
    // certificate.
    auto line = writer.addLine({
        {QStringLiteral("TYPEDECLARATION"), 1},
        {QStringLiteral("TYPEIDBENEFICIAIRE"), intOrNull(head("TYPEIDENTIFIANT"))},
        {QStringLiteral("IDENTIFIANT"), head("IDENTIFIANT")},
        {QStringLiteral("CATEGORIE"), personCategory(head("PHYSIQUEMORALE"))},
        {QStringLiteral("DATENAISSANCE"), head("DATENAISSANCE")},
        {QStringLiteral("CODEPAYS"), head("CODEPAYS")},
        {QStringLiteral("RESIDENT"), head("RESIDENT")},
        {QStringLiteral("NOMRAISON"), head("NOMBENEFICIARE")},
        {QStringLiteral("ADRESSE"), head("ADRESSE")},
        {QStringLiteral("ACTIVITE"), head("ACTIVITE")},
        {QStringLiteral("EMAIL"), head("EMAIL")},
        {QStringLiteral("TELEPHONE"), head("TELEPHONE")},
        {QStringLiteral("DATEPAYEMENT"), head("DATERETENUE")},
        {QStringLiteral("REFERENCECERTIFICAT"), head("REFERENCECERTIFICAT")},
        {QStringLiteral("CODETIERS"), head("CODE")},
        {QStringLiteral("DEVISE"), head("DEVISE")},
        {QStringLiteral("NUMCERTIFQUOTIDIEN"), number},
    });
    if (!line)
        return context(line.error());
    // The counts grow as rows are written; when the atomic block fails, the caller returns the
    // error and not the summary.
    ++summary.lines;

    const QVariantMap key{{QStringLiteral("c"), owner.company},
                          {QStringLiteral("e"), owner.exercise},
                          {QStringLiteral("n"), number}};
    // Reads the certificate's withholding rows, ordered by TYPERETENUE, so the operations are
    // added in a stable order.
    auto withholdings = writer.database().query(
        QStringLiteral("SELECT * FROM RTENUEALASOURCE WHERE CODESOCIETE = :c AND EXERCICE = :e "
                       "AND NUMERO = :n ORDER BY TYPERETENUE"),
        key);
    if (!withholdings)
        return withholdings.error();
    for (size_t w = 0; w < withholdings->rows.size(); ++w) {
        QVariantMap values;
        // Each pair copies the journal column m[1] into the operation column m[0]; for example,
        // TAUXRS takes the journal's TAUX.
        for (const auto& m : kOperationFromJournal)
            values.insert(QString::fromLatin1(m[0]),
                          withholdings->value(w, QString::fromLatin1(m[1])));
        if (Status s = writer.addOperation(values); !s)
            return context(s.error().withContext(
                QStringLiteral("type de retenue %1")
                    .arg(withholdings->value(w, QStringLiteral("TYPERETENUE")).toInt())));
        ++summary.operations;
    }
    // Stamps the head with the writer's declaration NUMERO, so undeclaredDailyCertificates and
    // later imports no longer return it.
    QVariantMap mark = key;
    mark.insert(QStringLiteral("d"), writer.declarationValue(QStringLiteral("NUMERO")));
    return writer.database().execute(
        QStringLiteral("UPDATE RTENUEALASOURCERECAP SET NUMDECLARATION = :d "
                       "WHERE CODESOCIETE = :c AND EXERCICE = :e AND NUMERO = :n"),
        mark);
}

} // namespace

// Lists the certificates of the declaration's company and exercise that no declaration has taken
// yet, marked or not.
Result<db::RowSet> undeclaredDailyCertificates(const db::Database& db, int declaration)
{
    auto owner = ownerOf(db, declaration);
    if (!owner)
        return owner.error();
    return db.query(QStringLiteral("SELECT * FROM RTENUEALASOURCERECAP WHERE CODESOCIETE = :c "
                                   "AND EXERCICE = :e AND NUMDECLARATION IS NULL "
                                   "ORDER BY NUMERO"),
                    {{QStringLiteral("c"), owner->company},
                     {QStringLiteral("e"), owner->exercise}});
}

// Flips SELECTIONOUINON: "Oui" becomes "Non", and any other value, null included, becomes "Oui".
// Returns the new mark, or an error for an unknown certificate.
Result<QString> toggleDailySelection(const db::Database& db, const QString& company,
                                     const QString& exercise, int certificate)
{
    const QVariantMap key{{QStringLiteral("c"), company},
                          {QStringLiteral("e"), exercise},
                          {QStringLiteral("n"), certificate}};
    auto current = db.query(QStringLiteral("SELECT SELECTIONOUINON FROM RTENUEALASOURCERECAP "
                                           "WHERE CODESOCIETE = :c AND EXERCICE = :e "
                                           "AND NUMERO = :n"),
                            key);
    if (!current)
        return current.error();
    if (current->rows.empty())
        return Error::of(QStringLiteral("Le certificat quotidien n° %1 n'existe pas.")
                             .arg(certificate));
    // The new mark is computed from the value read above, before the update.
    const QString mark = current->rows.front()[0].toString() == QLatin1String("Oui")
                             ? QStringLiteral("Non")
                             : QStringLiteral("Oui");
    QVariantMap params = key;
    params.insert(QStringLiteral("s"), mark);
    Status s = db.runAtomically([&] {
        return db.execute(QStringLiteral("UPDATE RTENUEALASOURCERECAP SET SELECTIONOUINON = :s "
                                         "WHERE CODESOCIETE = :c AND EXERCICE = :e "
                                         "AND NUMERO = :n"),
                          params);
    });
    if (!s)
        return s.error();
    return mark;
}

// The whole import is one atomic block; a failure on any certificate undoes every line, operation
// and stamp of this run, and the error is returned with context.
Result<ImportSummary> importMarkedDailyCertificates(const db::Database& db, int declaration)
{
    ImportSummary summary;
    Status s = db.runAtomically([&]() -> Status {
        auto owner = ownerOf(db, declaration);
        if (!owner)
            return owner.error();
        // Read again here, not from a list shown earlier: a certificate taken by another
        // declaration in the meantime is not taken twice.
        auto heads = db.query(
            QStringLiteral("SELECT * FROM RTENUEALASOURCERECAP WHERE CODESOCIETE = :c "
                           "AND EXERCICE = :e AND NUMDECLARATION IS NULL "
                           "AND SELECTIONOUINON = 'Oui' ORDER BY NUMERO"),
            {{QStringLiteral("c"), owner->company}, {QStringLiteral("e"), owner->exercise}});
        if (!heads)
            return heads.error();
        // The writer is opened after the heads are read; with zero heads, the result is an empty
        // summary.
        auto writer = CertificateLineWriter::open(db, declaration);
        if (!writer)
            return writer.error();
        // VK_TRY stops at the first certificate that fails, which makes the block fail.
        for (size_t r = 0; r < heads->rows.size(); ++r)
            VK_TRY(importOne(**writer, *owner, *heads, r, summary));
        return {};
    });
    if (!s)
        return s.error().withContext(QStringLiteral("Import des certificats quotidiens annulé"));
    return summary;
}

// Lists the lines of earlier declarations (lower NUMERO) of the same company, in any exercise,
// that are not yet cancelled: the lines `declaration` may cancel.
Result<db::RowSet> cancellableLines(const db::Database& db, int declaration)
{
    auto owner = ownerOf(db, declaration);
    if (!owner)
        return owner.error();
    return db.query(
        QStringLiteral("SELECT l.* FROM LIGNEDECLARATON l JOIN DECLARATIONMOIS d "
                       "ON d.NUMERO = l.NUMERO WHERE l.NUMERO < :num AND d.CODESOCIETE = :c "
                       "AND l.NUMDECLARATIONSUPPRESSION IS NULL ORDER BY l.NUMERO, l.NUMLIGNE"),
        {{QStringLiteral("num"), declaration}, {QStringLiteral("c"), owner->company}});
}

Status addCancellation(const db::Database& db, int declaration, int declaredIn, int line)
{
    Status s = db.runAtomically([&]() -> Status {
        // The candidates are read again inside the block, so the checks below hold when the rows
        // are written.
        auto candidates = cancellableLines(db, declaration);
        if (!candidates)
            return candidates.error();
        const db::RowSet& rows = *candidates;
        for (size_t r = 0; r < rows.rows.size(); ++r) {
            if (rows.value(r, QStringLiteral("NUMERO")).toInt() != declaredIn
                || rows.value(r, QStringLiteral("NUMLIGNE")).toInt() != line)
                continue;
            const QString reference =
                rows.value(r, QStringLiteral("REFERENCECERTIFICAT")).toString().trimmed();
            // A line with an empty or blank REFERENCECERTIFICAT is refused.
            if (reference.isEmpty())
                return Error::of(QStringLiteral("Ce certificat n'a pas de référence : la "
                                                "plateforme ne pourrait pas l'identifier."));
            const QVariantMap key{{QStringLiteral("d"), declaration},
                                  {QStringLiteral("old"), declaredIn},
                                  {QStringLiteral("l"), line},
                                  {QStringLiteral("r"), reference}};
            // The CERTIFICATSUPPRIME row and the line's mark are written in the same atomic block
            // as the check.
            VK_TRY(db.execute(QStringLiteral("INSERT INTO CERTIFICATSUPPRIME "
                                             "(NUMERODECLARATIONSUPPRESSION, NUMLIGNE, "
                                             "REFERENCECERTIFICAT, NUMERODECLARATION) "
                                             "VALUES (:d, :l, :r, :old)"),
                              key));
            return db.execute(QStringLiteral("UPDATE LIGNEDECLARATON SET "
                                             "NUMDECLARATIONSUPPRESSION = :d "
                                             "WHERE NUMERO = :old AND NUMLIGNE = :l"),
                              key);
        }
        // Reached when no candidate matches declaredIn and line; for example, the line is already
        // cancelled or belongs to a later declaration.
        return Error::of(QStringLiteral("La ligne %1 de la déclaration n° %2 ne peut pas être "
                                        "annulée par la déclaration n° %3 : elle n'existe pas, "
                                        "appartient à une autre société, n'est pas antérieure "
                                        "ou est déjà annulée.")
                             .arg(line)
                             .arg(declaredIn)
                             .arg(declaration));
    });
    return s;
}

Status removeCancellation(const db::Database& db, int declaration, int declaredIn, int line)
{
    const QVariantMap key{{QStringLiteral("d"), declaration},
                          {QStringLiteral("old"), declaredIn},
                          {QStringLiteral("l"), line}};
    return db.runAtomically([&]() -> Status {
        VK_TRY(db.execute(QStringLiteral("DELETE FROM CERTIFICATSUPPRIME WHERE "
                                         "NUMERODECLARATIONSUPPRESSION = :d "
                                         "AND NUMERODECLARATION = :old AND NUMLIGNE = :l"),
                          key));
        // The mark is cleared only when `declaration` set it, so a line cancelled by another
        // declaration keeps its mark.
        return db.execute(QStringLiteral("UPDATE LIGNEDECLARATON SET "
                                         "NUMDECLARATIONSUPPRESSION = NULL WHERE NUMERO = :old "
                                         "AND NUMLIGNE = :l AND NUMDECLARATIONSUPPRESSION = :d"),
                          key);
    });
}

} // namespace vk::monthly
