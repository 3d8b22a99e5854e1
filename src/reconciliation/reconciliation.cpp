/*
 * Gathers one company's year of withholdings from three stores into beneficiary ledgers: the
 * journal's certificate lines, the monthly declarations' certificate lines and Annexes II to VI.
 * Those ledgers are then matched by beneficiary. Reconciler::reconcile reads the journal and
 * monthly lines on the caller's attachment and the annexes in turns, optionally also on a second
 * attachment. Every statement is cached by its SQL text in PreparedStatements. Monthly lines are
 * marked uncounted when cancelled or replaced by a later correction, yet still reach the ledger
 * for the detail view. The Reconciliation methods compare only the sources in use.
 */
#include "reconciliation.h"

#include "annex_mapping.h"
#include "beneficiary_ledger.h"
#include "row_stream.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace vk::reconciliation {

namespace {

using withholdings::annexDestination;

QVariantMap scope(const QString& company, const QString& exercise)
{
    // The exercise is bound here as the caller's text; readMonthly binds it as an integer instead.
    return {{QStringLiteral("code"), company}, {QStringLiteral("exercice"), exercise}};
}

} // namespace

// The reconciliation's statements on one attachment, each prepared once and opened again
// company after company (a status of every company reconciles them all).
class PreparedStatements {
public:
    explicit PreparedStatements(const db::Database& db) : m_db(db) {}

    // Prepares a statement the first time its exact SQL text is seen and keeps it; later calls
    // with the same text rebind the new parameters on the kept statement and open it again. A
    // failed prepare is not kept, so the next call with that text tries again.
    Result<db::Cursor> open(const QString& sql, const QVariantMap& params)
    {
        auto it = m_statements.find(sql);
        if (it == m_statements.end()) {
            auto prepared = m_db.prepare(sql);
            if (!prepared)
                return prepared.error();
            it = m_statements.emplace(sql, std::move(*prepared)).first;
        }
        return it->second.bindAll(params).open();
    }

private:
    // Held by reference: the database must outlive this object.
    const db::Database& m_db;
    // Keyed by the full SQL text, so two queries differing only in spacing are prepared
    // separately.
    std::map<QString, db::Statement> m_statements;
};

namespace {

// Selects the identification columns, then the annex's gross and withheld columns in the order
// those functions return them. An AnnexRowReader built on the cursor's column list adds each row
// to the ledger.
Status readAnnex(PreparedStatements& on, int annex, const QVariantMap& params,
                 BeneficiaryLedger& ledger)
{
    const QStringList gross = annexGrossColumns(annex);
    const QStringList withheld = annexWithheldColumns(annex);
    const QString table = withholdings::annexTable(annex);
    auto cursor = on.open(
        QStringLiteral("SELECT NUMEROORDRE, TYPEIDENTIFIANT, IDENTIFIANTBENEFICIAIRE, "
                       "RAISONSOCIALE, NUMEROTYPE, %1, %2 FROM %3 WHERE IDENTIFIANT = :code "
                       "AND EXERCICE = :exercice")
            .arg(gross.join(u','), withheld.join(u','), table),
        params);
    if (!cursor)
        return cursor.error();
    const AnnexRowReader reader(annex, cursor->columns());
    return db::forEachRowAhead(std::move(*cursor),
                               [&](const db::Row& row) { reader.add(row, ledger); });
}

// Returns whether the join yielded any row at all, whatever its amounts; the caller stores this as
// the journal having been read.
Result<bool> readJournal(PreparedStatements& on, const QVariantMap& params,
                         BeneficiaryLedger& ledger)
{
    // Types 1 to 3 (salaries) go to Annex I, which the comparison leaves out.
    auto cursor = on.open(QStringLiteral(
        "SELECT R.NUMERO, R.TYPEIDENTIFIANT, R.IDENTIFIANT, R.NOMBENEFICIARE, "
        "R.REFERENCECERTIFICAT, L.TYPERETENUE, L.MONTANTBRUT, L.MONTANTRETENUE "
        "FROM RTENUEALASOURCERECAP R JOIN RTENUEALASOURCE L ON L.CODESOCIETE = R.CODESOCIETE "
        "AND L.EXERCICE = R.EXERCICE AND L.NUMERO = R.NUMERO "
        "WHERE R.CODESOCIETE = :code AND R.EXERCICE = :exercice "
        "AND L.TYPERETENUE NOT IN (1, 2, 3)"),
                          params);
    if (!cursor)
        return cursor.error();
    bool any = false;
    Status read = db::forEachRowAhead(std::move(*cursor), [&](const db::Row& row) {
        any = true;
        SourceRow r;
        r.source = Source::Journal;
        // Columns 6 and 7 are the line's MONTANTBRUT and MONTANTRETENUE.
        r.amounts = {amountAt(row, 6), amountAt(row, 7)};
        if (ledger.keepRows()) {
            // Certificate number shifted left 8 bits with the withholding type in the low bits, so
            // rows sort by certificate, then type. For example, certificate 12 with type 5 gives
            // 12 * 256 + 5 = 3077.
            r.order = row[0].toLongLong() << 8 | row[5].toLongLong();
            r.reference = QStringLiteral("Certificat %1").arg(row[0].toInt());
            r.detail = QStringLiteral("Type %1").arg(row[5].toInt());
            const QString ref = textAt(row, 4);
            if (!ref.isEmpty())
                r.detail += QStringLiteral(", réf. %1").arg(ref);
        }
        // The beneficiary comes from the recap row: type of identifier, identifier and name, the
        // name passed as the raw value.
        ledger.add(textAt(row, 1), textAt(row, 2), row[3], std::move(r));
    });
    if (!read)
        return read.error();
    return any;
}

// One monthly certificate line as read, before it becomes a SourceRow; counted and note are only
// settled once all lines are loaded.
struct MonthlyLine {
    int declaration = 0;
    int month = 0;
    int line = 0;
    // A null TYPEDECLARATION also reads as 1, so an unset type never counts as a "modify" line.
    int declarationType = 1;
    int actCode = 0;
    QString kind, identifier, name, reference;
    Amounts amounts;
    bool counted = true;
    QString note;
};

qint64 lineKey(qint64 declaration, qint64 line)
{
    return (declaration << 32) | (line & 0xffffffff);
}

// Drops every whitespace character and uppercases the rest, so " ab 12 " and "AB12" name the same
// certificate.
QString referenceKey(const QString& reference)
{
    QString out;
    for (QChar c : reference)
        if (!c.isSpace())
            out += c.toUpper();
    return out;
}

Result<bool> readMonthly(PreparedStatements& on, const QString& company,
                         const QString& exercise, BeneficiaryLedger& ledger)
{
    // An exercise that is not a number binds -1, which matches no declaration, so no monthly line
    // is read.
    bool yearOk = false;
    const int year = exercise.toInt(&yearOk);
    const QVariantMap params = {{QStringLiteral("code"), company},
                                {QStringLiteral("exercice"), yearOk ? year : -1}};
    // "D.NUMERO + 0": the company's declarations are found first (by their company index) and
    // their lines and operations by key. Otherwise the engine may walk every company's lines
    // and look each declaration up, which an office of many companies pays on each of them.
    const QString ofTheYear = QStringLiteral(
        "SELECT NUMERO FROM DECLARATIONMOIS WHERE CODESOCIETE = :code AND EXERCICE = :exercice");

    // Lines cancelled by a cancellation row, with the declaration that cancels them.
    QHash<qint64, int> cancelledBy;
    auto cancellations = on.open(QStringLiteral("SELECT NUMERODECLARATION, NUMLIGNE, "
                                                "NUMERODECLARATIONSUPPRESSION FROM "
                                                "CERTIFICATSUPPRIME WHERE NUMERODECLARATION "
                                                "IN (%1)")
                                     .arg(ofTheYear),
                                 params);
    if (!cancellations)
        return cancellations.error();
    // Keyed by the cancelled line; the value is the declaration that cancels it.
    VK_TRY(db::forEachRow(*cancellations, [&](const db::Row& row) {
        cancelledBy.insert(lineKey(row[0].toLongLong(), row[1].toLongLong()), row[2].toInt());
    }));

    // Each operation rounded once, summed per line.
    QHash<qint64, Amounts> operations;
    {
        auto cursor = on.open(
            QStringLiteral(
                "SELECT O.NUMERO, O.NUMLIGNE, O.MONTANTTTC, O.MONTANTRS FROM DECLARATIONMOIS D "
                "JOIN DETAILLIGNE O ON O.NUMERO = D.NUMERO + 0 "
                "WHERE D.CODESOCIETE = :code AND D.EXERCICE = :exercice"),
            params);
        if (!cursor)
            return cursor.error();
        Status read = db::forEachRowAhead(std::move(*cursor), [&](const db::Row& row) {
            Amounts& a = operations[lineKey(row[0].toLongLong(), row[1].toLongLong())];
            a.gross += amountAt(row, 2);
            a.withheld += amountAt(row, 3);
        });
        if (!read)
            return read.error();
    }

    // Ordered by declaration then line, so the replacement pass below meets every earlier
    // declaration's lines before a correction that may replace them.
    auto cursor = on.open(
        QStringLiteral(
            "SELECT D.NUMERO, D.MOIS, D.CODEACTE, L.NUMLIGNE, L.TYPEDECLARATION, "
            "L.TYPEIDBENEFICIAIRE, L.IDENTIFIANT, L.NOMRAISON, L.REFERENCECERTIFICAT, "
            "L.NUMDECLARATIONSUPPRESSION FROM DECLARATIONMOIS D "
            "JOIN LIGNEDECLARATON L ON L.NUMERO = D.NUMERO + 0 "
            "WHERE D.CODESOCIETE = :code AND D.EXERCICE = :exercice ORDER BY D.NUMERO, L.NUMLIGNE"),
        params);
    if (!cursor)
        return cursor.error();
    std::vector<MonthlyLine> lines;
    Status read = db::forEachRowAhead(std::move(*cursor), [&](const db::Row& row) {
        MonthlyLine l;
        l.declaration = row[0].toInt();
        l.month = row[1].toInt();
        l.actCode = row[2].toInt();
        l.line = row[3].toInt();
        l.declarationType = row[4].isNull() ? 1 : row[4].toInt();
        l.kind = row[5].isNull() ? QString() : QString::number(row[5].toInt());
        l.identifier = textAt(row, 6);
        l.name = textAt(row, 7);
        l.reference = textAt(row, 8);
        const qint64 key = lineKey(l.declaration, l.line);
        // A line with no operation gets default, zero amounts.
        l.amounts = operations.value(key);
        // The cancelling declaration comes from the line's own column first, then from the
        // cancellation rows; either source marks the line as not counted.
        int cancelling = row[9].isNull() ? 0 : row[9].toInt();
        if (!cancelling)
            cancelling = cancelledBy.value(key, 0);
        if (cancelling || cancelledBy.contains(key)) {
            l.counted = false;
            l.note = QStringLiteral("annulée par la déclaration %1").arg(cancelling);
        }
        lines.push_back(std::move(l));
    });
    if (!read)
        return read.error();

    // A correction replaces the lines of earlier declarations with its certificate reference;
    // a cancelled correction replaces nothing.
    QHash<QString, std::vector<size_t>> byReference;
    // Cancelled lines are skipped before grouping, so they neither replace nor get replaced. Every
    // counted line with a reference joins its group, correcting or not, so a later correction can
    // replace it in turn.
    for (size_t i = 0; i < lines.size(); ++i) {
        MonthlyLine& l = lines[i];
        if (!l.counted)
            continue;
        const QString ref = referenceKey(l.reference);
        if (ref.isEmpty())
            continue;
        std::vector<size_t>& same = byReference[ref];
        // A correcting line uncounts only counted lines of declarations numbered lower. For
        // example, a line of declaration 5 with TYPEDECLARATION 0 and reference "C-7" uncounts the
        // "C-7" lines of declarations 1 to 4, while the lines of declaration 5 itself stay
        // counted.
        if (correctsEarlierLine(l.declarationType, l.actCode, ref)) {
            for (size_t j : same) {
                MonthlyLine& earlier = lines[j];
                if (earlier.counted && earlier.declaration < l.declaration) {
                    earlier.counted = false;
                    earlier.note = QStringLiteral("remplacée par la déclaration %1, ligne %2")
                                       .arg(l.declaration)
                                       .arg(l.line);
                }
            }
        }
        same.push_back(i);
    }

    // Every line reaches the ledger, counted or not; SourceRow::counted carries the decision.
    for (MonthlyLine& l : lines) {
        SourceRow r;
        r.source = Source::Monthly;
        r.amounts = l.amounts;
        r.counted = l.counted;
        if (ledger.keepRows()) {
            r.order = lineKey(l.declaration, l.line);
            r.reference = QStringLiteral("Déclaration %1 (mois %2), ligne %3")
                              .arg(l.declaration)
                              .arg(l.month, 2, 10, QChar(u'0'))
                              .arg(l.line);
            // TYPEDECLARATION 0 reads "Modification", anything else "Ajout"; CODEACTE 1 appends "
            // (rectificatif)".
            r.detail = QStringLiteral("%1%2")
                           .arg(l.declarationType == 0 ? QStringLiteral("Modification")
                                                       : QStringLiteral("Ajout"),
                                l.actCode == 1 ? QStringLiteral(" (rectificatif)") : QString());
            if (!l.reference.isEmpty())
                r.detail += QStringLiteral(", réf. %1").arg(l.reference);
            r.note = l.note;
        }
        ledger.add(l.kind, l.identifier, l.name, std::move(r));
    }
    // True when the year has any certificate line, including cancelled or replaced ones.
    return !lines.empty();
}

} // namespace

QString sourceName(Source source)
{
    // Annexes leaves the switch for the final return, which also covers any value outside the
    // enum.
    switch (source) {
    case Source::Journal:
        return QStringLiteral("Journal");
    case Source::Monthly:
        return QStringLiteral("Déclarations mensuelles");
    case Source::Annexes:
        break;
    }
    return QStringLiteral("Annexes");
}

bool correctsEarlierLine(int declarationType, int actCode, const QString& reference)
{
    // A reference made only of spaces counts as none: type 0 with reference "  " replaces nothing.
    return !reference.trimmed().isEmpty() && (declarationType == 0 || actCode == 1);
}

QStringList annexGrossColumns(int annex)
{
    QStringList columns;
    // Asks for the destination of each withholding type 1 to 47 and keeps the gross columns of
    // those bound for this annex, each column once, in the order first met.
    for (int type = 1; type <= 47; ++type) {
        auto d = annexDestination(type);
        if (d && d->annex == annex)
            for (const QString& c : d->gross)
                if (!columns.contains(c))
                    columns << c;
    }
    return columns;
}

QStringList annexWithheldColumns(int annex)
{
    // The first column a type's withholding goes to: the second one (RETENUETVANONDOMICILIE
    // in Annex V) repeats the same amount.
    QStringList columns;
    // Only types with at least one withheld column contribute.
    for (int type = 1; type <= 47; ++type) {
        auto d = annexDestination(type);
        if (d && d->annex == annex && !d->withheld.isEmpty()
            && !columns.contains(d->withheld.front()))
            columns << d->withheld.front();
    }
    // Added for Annex V alone, after the columns found through the types.
    if (annex == 5)
        columns << QStringLiteral("RETENUELIVRAISON");  // delivery services, from 2025
    return columns;
}

bool Reconciliation::differs(const Beneficiary& b) const
{
    // The first in-use source's amounts are the reference, and any other in-use source whose gross
    // or withheld differs makes the beneficiary differ. With one source in use, or none, nothing
    // differs.
    std::optional<Amounts> first;
    for (int s = 0; s < kSourceCount; ++s) {
        if (!inUse[size_t(s)])
            continue;
        if (!first)
            first = b.amounts[size_t(s)];
        else if (b.amounts[size_t(s)] != *first)
            return true;
    }
    return false;
}

Millimes Reconciliation::spread(const Beneficiary& b) const
{
    // Withheld amounts only: for example, 1500, 1200 and 1500 millimes in use give 300, and no
    // source in use gives 0.
    Millimes low = 0, high = 0;
    bool any = false;
    for (int s = 0; s < kSourceCount; ++s) {
        if (!inUse[size_t(s)])
            continue;
        const Millimes w = b.amounts[size_t(s)].withheld;
        low = any ? std::min(low, w) : w;
        high = any ? std::max(high, w) : w;
        any = true;
    }
    return high - low;
}

bool Reconciliation::monthlyDiffersFromAnnexes(const Beneficiary& b) const
{
    // Compares gross and withheld together; false unless both sources are in use.
    return inUse[size_t(Source::Monthly)] && inUse[size_t(Source::Annexes)]
           && b.of(Source::Monthly) != b.of(Source::Annexes);
}

int Reconciliation::differenceCount() const
{
    return int(std::count_if(beneficiaries.begin(), beneficiaries.end(),
                             [this](const Beneficiary& b) { return differs(b); }));
}

int Reconciliation::monthlyAnnexDifferenceCount() const
{
    return int(std::count_if(beneficiaries.begin(), beneficiaries.end(),
                             [this](const Beneficiary& b) { return monthlyDiffersFromAnnexes(b); }));
}

QString preFilingWarning(const Reconciliation& r)
{
    // Zero gives an empty string, which callers read as no warning; one beneficiary takes the
    // singular sentence.
    const int n = r.monthlyAnnexDifferenceCount();
    if (n == 0)
        return {};
    if (n == 1)
        return QStringLiteral("1 bénéficiaire présente des écarts entre les déclarations "
                              "mensuelles et les annexes");
    return QStringLiteral("%1 bénéficiaires présentent des écarts entre les déclarations "
                          "mensuelles et les annexes")
        .arg(n);
}

// The cache is created here on the caller's attachment and reused by every reconcile call on this
// object.
Reconciler::Reconciler(const db::Database& db, ReconcileOptions options)
    : m_db(db), m_options(options), m_statements(std::make_unique<PreparedStatements>(db))
{
}

Reconciler::~Reconciler() = default;

Result<Reconciliation> Reconciler::reconcile(const QString& company, const QString& exercise)
{
    const QVariantMap params = scope(company, exercise);
    ReconciliationSources sources(m_options.keepRows);
    // One status per annex, indexed by annex number minus kFirstAnnex, so an annex error can be
    // reported after both sides finish.
    std::vector<Status> annexes(size_t(ReconciliationSources::kAnnexCount));
    // Hands out indexes into kLargestFirst; a negative value means none is left.
    db::TakenInTurn turns(ReconciliationSources::kAnnexCount);
    // The second attachment starts on the largest annex; the caller's reads the monthly
    // declarations and the journal, then takes the next annex left.
    auto readAnnexesLeft = [&](PreparedStatements& on) {
        // Annex numbers in the order they are taken.
        static constexpr int kLargestFirst[] = {2, 5, 3, 6, 4};
        for (int i; (i = turns.next()) >= 0;) {
            const int annex = kLargestFirst[i];
            Status& read = annexes[size_t(annex - ReconciliationSources::kFirstAnnex)];
            read = readAnnex(on, annex, params, sources.annex(annex));
            // A failed read stops further turns; its status stays in annexes.
            if (!read)
                turns.stop();
        }
    };
    Status others;
    db::runBeside(
        m_db, m_options.ownAttachment,
        [&](const db::Database& on) {
            // When runBeside passes the caller's own database, the shared cache is used rather
            // than preparing the statements again.
            if (&on == &m_db) {
                readAnnexesLeft(*m_statements);
                return;
            }
            // Statements prepared on the other attachment live only for this call.
            PreparedStatements beside(on);
            readAnnexesLeft(beside);
        },
        [&] {
            others = readJournalAndMonthly(company, exercise, sources);
            // This side only takes annexes once the journal and the monthly declarations have been
            // read without error.
            if (others)
                readAnnexesLeft(*m_statements);
        });
    // A journal or monthly error is reported before any annex error, and annex errors are reported
    // in annex order.
    VK_TRY(others);
    for (const Status& read : annexes)
        VK_TRY(read);
    // Matching happens only once every read has succeeded.
    return std::move(sources).match(company, exercise);
}

Status Reconciler::readJournalAndMonthly(const QString& company, const QString& exercise,
                                         ReconciliationSources& into)
{
    // Monthly first, then journal, both into the same ledger; the read flags are set only when
    // both succeed.
    auto monthly = readMonthly(*m_statements, company, exercise, into.others);
    if (!monthly)
        return monthly.error();
    auto journal = readJournal(*m_statements, scope(company, exercise), into.others);
    if (!journal)
        return journal.error();
    into.monthlyRead = *monthly;
    into.journalRead = *journal;
    return {};
}

Result<Reconciliation> reconcile(const db::Database& db, const QString& company,
                                 const QString& exercise, const ReconcileOptions& options)
{
    // A fresh Reconciler each call, so nothing is cached across calls; reusing one Reconciler
    // keeps the prepared statements from company to company.
    return Reconciler(db, options).reconcile(company, exercise);
}

} // namespace vk::reconciliation
