/*
 * Builds a declaration from the database: the DECLARATIONMOIS head, its LIGNEDECLARATON
 * certificate lines, their DETAILLIGNE operations and the CERTIFICATSUPPRIME cancellations, with
 * cells turned into cleaned texts, optional integers and dates. writeTejFile then runs a fixed
 * order: load, checkTejDeclaration, directory check, render, history packing started aside, schema
 * validation, save, then the history record. Any refusal before saveFile leaves the directory
 * untouched. A failure after it returns an error although the file is already in place.
 */
#include "tej_declaration.h"

#include "filing_history.h"
#include "interruption.h"
#include "money.h"

#include "saved_file.h"
#include "tej_format.h"
#include "tej_schema.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace vk::monthly {

namespace {

// Strings are trimmed and parsed, so " 1 " gives 1 and "" or "x" gives nothing. Other types go
// through toInt unchecked, so an unconvertible value gives 0, not an empty optional.
std::optional<int> optionalInt(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    return v.toInt();
}

// A null cell gives an invalid date, which the checks report as empty.
QDate dateOf(const QVariant& v) { return v.isNull() ? QDate() : v.toDate(); }

TejOperation operationFrom(const db::RowSet& rows, size_t r)
{
    auto text = [&](const char* c) { return tej::cleanText(rows.value(r, QLatin1String(c))); };
    auto number = [&](const char* c) { return rows.value(r, QLatin1String(c)).toDouble(); };
    TejOperation op;
    op.number = rows.value(r, QStringLiteral("LG")).toInt();
    op.invoiceYear = optionalInt(rows.value(r, QStringLiteral("ANNEEFACTURE")));
    op.cnpc = optionalInt(rows.value(r, QStringLiteral("TYPECNCP")));
    op.borneByPayer = optionalInt(rows.value(r, QStringLiteral("PRISENECHARGE")));
    op.code = text("TYPERS");
    op.montantHT = number("MONTANTHT");
    op.tauxRS = number("TAUXRS");
    op.tauxTVA = number("TAUXTVA");
    op.montantTVA = number("MONTANTTVA");
    op.montantTTC = number("MONTANTTTC");
    op.montantRS = number("MONTANTRS");
    op.montantNetServi = number("MONTANTNETSERVI");
    op.taxCode = text("CODETAXEADD");
    op.taxRate = number("TAUXTAXEADD");
    op.taxAmount = number("MONTANTTAXE");
    // Upper-cased so that a lowercase code matches the catalogue; the category and country get the
    // same treatment.
    op.currency = text("CODEDEVISE").toUpper();
    op.exchangeRate = number("TAUXDECHANGE");
    op.montantRSDevise = number("MONTANTRSDEVISE");
    op.montantTTCDevise = number("MONTANTTTCDEVISE");
    op.montantNetDevise = number("MONTANTNETDEVISE");
    return op;
}

TejCertificate certificateFrom(const db::RowSet& rows, size_t r)
{
    auto text = [&](const char* c) { return tej::cleanText(rows.value(r, QLatin1String(c))); };
    TejCertificate c;
    c.line = rows.value(r, QStringLiteral("NUMLIGNE")).toInt();
    c.kind = optionalInt(rows.value(r, QStringLiteral("TYPEDECLARATION")));
    c.idKind = optionalInt(rows.value(r, QStringLiteral("TYPEIDBENEFICIAIRE")));
    c.identifier = text("IDENTIFIANT");
    c.category = text("CATEGORIE").toUpper();
    c.birthDate = dateOf(rows.value(r, QStringLiteral("DATENAISSANCE")));
    c.country = text("CODEPAYS").toUpper();
    c.resident = optionalInt(rows.value(r, QStringLiteral("RESIDENT")));
    c.name = text("NOMRAISON");
    c.address = text("ADRESSE");
    c.activity = text("ACTIVITE");
    c.email = text("EMAIL");
    c.phone = text("TELEPHONE");
    c.paymentDate = dateOf(rows.value(r, QStringLiteral("DATEPAYEMENT")));
    c.reference = text("REFERENCECERTIFICAT");
    return c;
}

} // namespace

// An empty code counts as dinars.
bool TejOperation::hasForeignCurrency() const
{
    return !currency.isEmpty() && currency != QLatin1String("TND");
}

qint64 toMillimes(double dinars) { return tej::toUnits(dinars, domain::kAmountDecimals); }

Result<TejDeclaration> loadTejDeclaration(const db::Database& db, int number)
{
    const QVariantMap num{{QStringLiteral("num"), number}};
    auto head = db.query(QStringLiteral("SELECT CODESOCIETE, EXERCICE, MOIS, CODEACTE "
                                        "FROM DECLARATIONMOIS WHERE NUMERO = :num"),
                         num);
    if (!head)
        return head.error();
    if (head->rows.empty())
        return Error::of(
            QStringLiteral("La déclaration mensuelle n° %1 n'existe pas.").arg(number));
    TejDeclaration d;
    d.number = number;
    // Only the first row returned is read.
    const db::Row& h = head->rows.front();
    // The company code is the identifier, key, category and establishment run together.
    d.companyCode = h[0].toString().trimmed();
    // The company code splits into identifier and key, category and the rest: "1234567AM000" gives
    // "1234567A" and "M".
    d.declarantId = d.companyCode.left(8);
    d.companyCategory = d.companyCode.mid(8, 1);
    d.exercise = h[1].toInt();
    d.month = h[2].toInt();
    d.act = h[3].toInt();

    auto lines = db.query(
        QStringLiteral("SELECT * FROM LIGNEDECLARATON WHERE NUMERO = :num ORDER BY NUMLIGNE"), num);
    if (!lines)
        return lines.error();
    // Maps NUMLIGNE to the certificate's index; a repeated line number points at the last
    // certificate with it.
    std::map<int, size_t> byLine;
    for (size_t r = 0; r < lines->rows.size(); ++r) {
        d.certificates.push_back(certificateFrom(*lines, r));
        byLine[d.certificates.back().line] = d.certificates.size() - 1;
    }
    auto ops = db.query(QStringLiteral("SELECT * FROM DETAILLIGNE WHERE NUMERO = :num "
                                       "ORDER BY NUMLIGNE, LG"),
                        num);
    if (!ops)
        return ops.error();
    // Operations whose NUMLIGNE has no certificate line are dropped; ORDER BY LG keeps each
    // certificate's operations in order.
    for (size_t r = 0; r < ops->rows.size(); ++r) {
        auto it = byLine.find(ops->value(r, QStringLiteral("NUMLIGNE")).toInt());
        if (it != byLine.end())
            d.certificates[it->second].operations.push_back(operationFrom(*ops, r));
    }
    auto cancelled = db.query(QStringLiteral("SELECT NUMLIGNE, NUMERODECLARATION, "
                                             "REFERENCECERTIFICAT FROM CERTIFICATSUPPRIME "
                                             "WHERE NUMERODECLARATIONSUPPRESSION = :num "
                                             "ORDER BY NUMLIGNE, NUMERODECLARATION"),
                              num);
    if (!cancelled)
        return cancelled.error();
    // The indexes follow the SELECT's column order: line, declaration, reference.
    for (const db::Row& r : cancelled->rows)
        d.cancellations.push_back({r[0].toInt(), r[1].toInt(), tej::cleanText(r[2])});
    return d;
}

// "1234567A", 2025, month 3, act 0 gives "1234567A-2025-03-0.xml".
QString tejFileName(const TejDeclaration& d)
{
    return QStringLiteral("%1-%2-%3-%4.xml")
        .arg(d.declarantId)
        .arg(d.exercise)
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.act);
}

Result<QString> writeTejFile(const db::Database& db, int number, const QString& directory)
{
    auto declaration = loadTejDeclaration(db, number);
    if (!declaration)
        return declaration.error();
    const QStringList problems = checkTejDeclaration(*declaration);
    if (!problems.isEmpty())
        return Error::of(QStringLiteral("Fichier XML non généré : la déclaration n° %1 contient "
                                        "des valeurs que la plateforme TEJ refuserait.\n%2")
                             .arg(number)
                             .arg(problems.join(u'\n')));
    // Checked after the declaration checks, so value problems are reported even when the directory
    // is wrong. A blank name is refused outright.
    if (directory.trimmed().isEmpty() || !QFileInfo(directory).isDir())
        return Error::of(QStringLiteral("Le répertoire « %1 » n'existe pas.").arg(directory));
    auto path = fileInside(directory, tejFileName(*declaration));
    if (!path)
        return path.error();
    const QByteArray xml = renderTejXml(*declaration);
    // The copy the history keeps is compressed and fingerprinted on the other core while the
    // schema reads the file and the file is written (the future waits in its destructor,
    // before `filed` goes).
    history::FilingRecord filed{declaration->companyCode, declaration->exercise,
                                declaration->month, QString::fromLatin1(history::kTejFiling),
                                QDir(directory).absolutePath(),
                                {{tejFileName(*declaration), xml}}};
    std::future<void> packing = history::packFilesAside(filed.files);
    // The platform's own schema has the last word: what it would refuse is not written.
    if (const QStringList refused = tejSchemaProblems(xml); !refused.isEmpty())
        return Error::of(QStringLiteral("Fichier XML non généré : le schéma de la plateforme TEJ "
                                        "refuse la déclaration n° %1.\n%2")
                             .arg(number)
                             .arg(refused.join(u'\n')));
    // Written beside the target and renamed over it once complete: an interrupted run leaves
    // the previous file, never half of a new one.
    VK_TRY(saveFile(*path, xml));
    // The file is in place: its record in the history completes even after SIGTERM.
    InterruptionShield fileWritten;
    // The packing of filed.files must be complete before recordFiling uses filed.
    packing.wait();
    // On failure the written file stays, and the context says so.
    if (auto kept = history::recordFiling(db, filed); !kept)
        return kept.error().withContext(
            QStringLiteral("Le fichier est écrit mais n'est pas conservé"));
    return *path;
}

} // namespace vk::monthly
