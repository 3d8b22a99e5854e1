#include "reconciliation.h"

#include "annex_mapping.h"
#include "row_stream.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace vk::reconciliation {

namespace {

using withholdings::annexDestination;

QVariantMap scope(const QString& company, const QString& exercise)
{
    return {{QStringLiteral("code"), company}, {QStringLiteral("exercice"), exercise}};
}

Millimes amountAt(const db::Row& row, size_t column)
{
    const QVariant& v = row[column];
    return v.isNull() ? 0 : storedMillimes(v.toDouble());
}

QString textAt(const db::Row& row, size_t column)
{
    return row[column].isNull() ? QString() : row[column].toString().trimmed();
}

// Beneficiaries by key, in the order first met; sorted at the end.
class Ledger {
public:
    explicit Ledger(bool keepRows) : m_keepRows(keepRows) {}

    // The name is read only for a beneficiary met for the first time.
    void add(const QString& kind, const QString& identifier, const QVariant& name, SourceRow row)
    {
        Beneficiary& b = beneficiary(normaliseIdentifier(kind, identifier));
        if (b.name.isEmpty() && !name.isNull())
            b.name = name.toString().trimmed();
        if (row.counted) {
            Amounts& a = b.amounts[size_t(row.source)];
            a.gross += row.amounts.gross;
            a.withheld += row.amounts.withheld;
        }
        if (m_keepRows)
            b.rows.push_back(std::move(row));
    }

    bool keepRows() const { return m_keepRows; }

    // Adds another ledger's beneficiaries after this one's (whose names come first).
    void absorb(Ledger&& other)
    {
        for (Beneficiary& from : other.m_list) {
            QHash<QString, size_t>& index = m_index[size_t(from.identifier.kind)];
            auto it = index.constFind(from.identifier.value);
            if (it == index.constEnd()) {
                index.insert(from.identifier.value, m_list.size());
                m_list.push_back(std::move(from));
                continue;
            }
            Beneficiary& into = m_list[*it];
            if (into.name.isEmpty())
                into.name = from.name;
            for (size_t s = 0; s < into.amounts.size(); ++s) {
                into.amounts[s].gross += from.amounts[s].gross;
                into.amounts[s].withheld += from.amounts[s].withheld;
            }
            for (SourceRow& row : from.rows)
                into.rows.push_back(std::move(row));
        }
        other.m_list.clear();
    }

    std::vector<Beneficiary> take()
    {
        // The engine hands the rows in no particular order (no sort asked: it costs more
        // than the comparison itself on a large company).
        if (m_keepRows)
            for (Beneficiary& b : m_list)
                std::sort(b.rows.begin(), b.rows.end(), [](const SourceRow& x, const SourceRow& y) {
                    return x.source != y.source ? x.source < y.source : x.order < y.order;
                });
        // Indices sorted, then each beneficiary moved once.
        std::vector<size_t> order(m_list.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [this](size_t x, size_t y) {
            const BeneficiaryIdentifier& a = m_list[x].identifier;
            const BeneficiaryIdentifier& b = m_list[y].identifier;
            const int c = QStringView(a.value).compare(QStringView(b.value));
            return c != 0 ? c < 0 : a.kind < b.kind;
        });
        std::vector<Beneficiary> sorted;
        sorted.reserve(m_list.size());
        for (size_t i : order)
            sorted.push_back(std::move(m_list[i]));
        m_list.clear();
        return sorted;
    }

private:
    Beneficiary& beneficiary(BeneficiaryIdentifier id)
    {
        QHash<QString, size_t>& index = m_index[size_t(id.kind)];
        auto it = index.constFind(id.value);
        if (it != index.constEnd())
            return m_list[*it];
        index.insert(id.value, m_list.size());
        m_list.push_back(Beneficiary{std::move(id), {}, {}, {}});
        return m_list.back();
    }

    bool m_keepRows;
    std::array<QHash<QString, size_t>, 3> m_index;  // by identifier class, then value
    std::vector<Beneficiary> m_list;
};

Result<bool> readAnnexes(const db::Database& db, const QVariantMap& params, Ledger& ledger)
{
    bool any = false;
    for (int annex = 2; annex <= 6; ++annex) {
        const QStringList gross = annexGrossColumns(annex);
        const QStringList withheld = annexWithheldColumns(annex);
        const QString table = withholdings::annexTable(annex);
        auto statement = db.prepare(
            QStringLiteral("SELECT NUMEROORDRE, TYPEIDENTIFIANT, IDENTIFIANTBENEFICIAIRE, "
                           "RAISONSOCIALE, NUMEROTYPE, %1, %2 FROM %3 WHERE IDENTIFIANT = :code "
                           "AND EXERCICE = :exercice")
                .arg(gross.join(u','), withheld.join(u','), table));
        if (!statement)
            return statement.error();
        auto cursor = statement->bindAll(params).open();
        if (!cursor)
            return cursor.error();
        const QString name = QStringLiteral("Annexe %1").arg(withholdings::annexName(annex));
        const size_t firstGross = 5, firstWithheld = firstGross + size_t(gross.size());
        const size_t end = firstWithheld + size_t(withheld.size());
        Status read = db::forEachRowAhead(std::move(*cursor), [&](const db::Row& row) {
            any = true;
            SourceRow r;
            r.source = Source::Annexes;
            for (size_t c = firstGross; c < firstWithheld; ++c)
                r.amounts.gross += amountAt(row, c);
            for (size_t c = firstWithheld; c < end; ++c)
                r.amounts.withheld += amountAt(row, c);
            if (ledger.keepRows()) {
                r.order = qint64(annex) << 32 | row[0].toLongLong();
                r.reference = QStringLiteral("%1, N° d'ordre %2").arg(name).arg(row[0].toInt());
                if (!row[4].isNull())
                    r.detail = QStringLiteral("Type %1").arg(row[4].toInt());
            }
            ledger.add(textAt(row, 1), textAt(row, 2), row[3], std::move(r));
        });
        if (!read)
            return read.error();
    }
    return any;
}

Result<bool> readJournal(const db::Database& db, const QVariantMap& params, Ledger& ledger)
{
    // Types 1 to 3 (salaries) go to Annex I, which the comparison leaves out.
    auto rows = db.prepare(QStringLiteral(
        "SELECT R.NUMERO, R.TYPEIDENTIFIANT, R.IDENTIFIANT, R.NOMBENEFICIARE, "
        "R.REFERENCECERTIFICAT, L.TYPERETENUE, L.MONTANTBRUT, L.MONTANTRETENUE "
        "FROM RTENUEALASOURCERECAP R JOIN RTENUEALASOURCE L ON L.CODESOCIETE = R.CODESOCIETE "
        "AND L.EXERCICE = R.EXERCICE AND L.NUMERO = R.NUMERO "
        "WHERE R.CODESOCIETE = :code AND R.EXERCICE = :exercice "
        "AND L.TYPERETENUE NOT IN (1, 2, 3)"));
    if (!rows)
        return rows.error();
    auto cursor = rows->bindAll(params).open();
    if (!cursor)
        return cursor.error();
    bool any = false;
    Status read = db::forEachRowAhead(std::move(*cursor), [&](const db::Row& row) {
        any = true;
        SourceRow r;
        r.source = Source::Journal;
        r.amounts = {amountAt(row, 6), amountAt(row, 7)};
        if (ledger.keepRows()) {
            r.order = row[0].toLongLong() << 8 | row[5].toLongLong();
            r.reference = QStringLiteral("Certificat %1").arg(row[0].toInt());
            r.detail = QStringLiteral("Type %1").arg(row[5].toInt());
            const QString ref = textAt(row, 4);
            if (!ref.isEmpty())
                r.detail += QStringLiteral(", réf. %1").arg(ref);
        }
        ledger.add(textAt(row, 1), textAt(row, 2), row[3], std::move(r));
    });
    if (!read)
        return read.error();
    return any;
}

struct MonthlyLine {
    int declaration = 0;
    int month = 0;
    int line = 0;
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

QString referenceKey(const QString& reference)
{
    QString out;
    for (QChar c : reference)
        if (!c.isSpace())
            out += c.toUpper();
    return out;
}

Result<bool> readMonthly(const db::Database& db, const QString& company, const QString& exercise,
                         Ledger& ledger)
{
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
    auto cancellations = db.query(QStringLiteral("SELECT NUMERODECLARATION, NUMLIGNE, "
                                                 "NUMERODECLARATIONSUPPRESSION FROM "
                                                 "CERTIFICATSUPPRIME WHERE NUMERODECLARATION "
                                                 "IN (%1)")
                                      .arg(ofTheYear),
                                  params);
    if (!cancellations)
        return cancellations.error();
    for (const db::Row& row : cancellations->rows)
        cancelledBy.insert(lineKey(row[0].toLongLong(), row[1].toLongLong()), row[2].toInt());

    // Each operation rounded once, summed per line.
    QHash<qint64, Amounts> operations;
    {
        auto statement = db.prepare(QStringLiteral(
            "SELECT O.NUMERO, O.NUMLIGNE, O.MONTANTTTC, O.MONTANTRS FROM DECLARATIONMOIS D "
            "JOIN DETAILLIGNE O ON O.NUMERO = D.NUMERO + 0 "
            "WHERE D.CODESOCIETE = :code AND D.EXERCICE = :exercice"));
        if (!statement)
            return statement.error();
        auto cursor = statement->bindAll(params).open();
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

    auto statement = db.prepare(QStringLiteral(
        "SELECT D.NUMERO, D.MOIS, D.CODEACTE, L.NUMLIGNE, L.TYPEDECLARATION, "
        "L.TYPEIDBENEFICIAIRE, L.IDENTIFIANT, L.NOMRAISON, L.REFERENCECERTIFICAT, "
        "L.NUMDECLARATIONSUPPRESSION FROM DECLARATIONMOIS D "
        "JOIN LIGNEDECLARATON L ON L.NUMERO = D.NUMERO + 0 "
        "WHERE D.CODESOCIETE = :code AND D.EXERCICE = :exercice ORDER BY D.NUMERO, L.NUMLIGNE"));
    if (!statement)
        return statement.error();
    auto cursor = statement->bindAll(params).open();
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
        l.amounts = operations.value(key);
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
    for (size_t i = 0; i < lines.size(); ++i) {
        MonthlyLine& l = lines[i];
        if (!l.counted)
            continue;
        const QString ref = referenceKey(l.reference);
        if (ref.isEmpty())
            continue;
        std::vector<size_t>& same = byReference[ref];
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
    return !lines.empty();
}

} // namespace

QString sourceName(Source source)
{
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
    return !reference.trimmed().isEmpty() && (declarationType == 0 || actCode == 1);
}

QStringList annexGrossColumns(int annex)
{
    QStringList columns;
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
    for (int type = 1; type <= 47; ++type) {
        auto d = annexDestination(type);
        if (d && d->annex == annex && !d->withheld.isEmpty()
            && !columns.contains(d->withheld.front()))
            columns << d->withheld.front();
    }
    if (annex == 5)
        columns << QStringLiteral("RETENUELIVRAISON");  // delivery services, from 2025
    return columns;
}

bool Reconciliation::differs(const Beneficiary& b) const
{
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

Result<Reconciliation> reconcile(const db::Database& db, const QString& company,
                                 const QString& exercise, const ReconcileOptions& options)
{
    Reconciliation r;
    r.company = company;
    r.exercise = exercise;
    const QVariantMap params = scope(company, exercise);
    // The annexes' ledger takes the others': their names are those the declaration files carry.
    Ledger ledger(options.keepRows), others(options.keepRows);
    Result<bool> annexes = false, monthly = false, journal = false;
    db::runBeside(
        db, options.ownAttachment,
        [&](const db::Database& on) { annexes = readAnnexes(on, params, ledger); },
        [&] {
            monthly = readMonthly(db, company, exercise, others);
            if (monthly)
                journal = readJournal(db, params, others);
        });
    if (!annexes)
        return annexes.error();
    if (!monthly)
        return monthly.error();
    if (!journal)
        return journal.error();
    ledger.absorb(std::move(others));
    r.inUse = {*journal, *monthly, *annexes};
    r.beneficiaries = ledger.take();
    return r;
}

} // namespace vk::reconciliation
