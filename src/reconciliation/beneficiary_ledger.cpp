/*
 * Gathers the beneficiaries read from the reconciliation sources into ledgers, then merges and
 * sorts them. A ledger keeps its beneficiaries in m_list in first-met order, with each one's hash
 * in m_hashes at the same position. m_slots holds position + 1 in an open-addressed, linearly
 * probed table that reserve() keeps at most half full. AnnexRowReader turns one annex row into a
 * SourceRow and adds it to a ledger. ReconciliationSources::match() folds the other annex ledgers,
 * then `others`, into the first annex's ledger and takes the sorted list.
 */
#include "beneficiary_ledger.h"

#include "annex_mapping.h"

#include <QHashFunctions>

#include <algorithm>

namespace vk::reconciliation {

namespace {

size_t hashOf(const BeneficiaryIdentifier& id)
{
    // The class seeds the hash; equality in slotOf still compares both the value and the class.
    return qHash(QStringView(id.value), size_t(id.kind));
}

// The first eight UTF-16 units of a value as one number that orders as the values do, for
// the values that differ there; a unit past 254 ends it (a tie, told by the full compare).
quint64 orderPrefix(const QString& value)
{
    // "AB" gives 0x4142000000000000; the missing units stay zero, so "A" sorts before "AB". A unit
    // of 255 or more is clamped to 255 and ends the key, so values that agree up to there tie.
    quint64 key = 0;
    int shift = 56;
    for (QChar c : value) {
        const char16_t unit = c.unicode();
        key |= quint64(std::min<char16_t>(unit, 255)) << shift;
        if (unit >= 255 || shift == 0)
            break;
        shift -= 8;
    }
    return key;
}

} // namespace

void BeneficiaryLedger::add(const QString& kind, const QString& identifier, const QVariant& name,
                            SourceRow row)
{
    Beneficiary& b = beneficiary(normaliseIdentifier(kind, identifier));
    // The first name that is non-empty after trimming is kept; later names for the same identifier
    // are ignored.
    if (b.name.isEmpty() && !name.isNull())
        b.name = name.toString().trimmed();
    // An uncounted row still creates the beneficiary and, when rows are kept, is listed, but it
    // adds nothing to the totals.
    if (row.counted) {
        Amounts& a = b.amounts[size_t(row.source)];
        a.gross += row.amounts.gross;
        a.withheld += row.amounts.withheld;
    }
    if (m_keepRows)
        b.rows.push_back(std::move(row));
}

void BeneficiaryLedger::absorb(BeneficiaryLedger&& other)
{
    // Growing to the combined count up front keeps the table at most half full through the whole
    // merge.
    reserve(m_list.size() + other.m_list.size());
    for (size_t i = 0; i < other.m_list.size(); ++i) {
        Beneficiary& from = other.m_list[i];
        // The hash stored by the other ledger is reused, so no identifier string is hashed again.
        const size_t at = slotOf(from.identifier, other.m_hashes[i]);
        if (m_slots[at] == 0) {
            m_slots[at] = quint32(m_list.size() + 1);
            m_hashes.push_back(other.m_hashes[i]);
            m_list.push_back(std::move(from));
            continue;
        }
        Beneficiary& into = m_list[m_slots[at] - 1];
        // This ledger's name wins whenever it already has one.
        if (into.name.isEmpty())
            into.name = from.name;
        for (size_t s = 0; s < into.amounts.size(); ++s) {
            into.amounts[s].gross += from.amounts[s].gross;
            into.amounts[s].withheld += from.amounts[s].withheld;
        }
        for (SourceRow& row : from.rows)
            into.rows.push_back(std::move(row));
    }
    // The other ledger is left empty with no slot table; a later add on it would reserve a new
    // table first.
    other.m_list.clear();
    other.m_hashes.clear();
    other.m_slots.clear();
}

std::vector<Beneficiary> BeneficiaryLedger::take()
{
    // The engine hands the rows in no particular order (no sort asked: it costs more than the
    // comparison itself on a large company).
    if (m_keepRows)
        for (Beneficiary& b : m_list)
            std::sort(b.rows.begin(), b.rows.end(), [](const SourceRow& x, const SourceRow& y) {
                return x.source != y.source ? x.source < y.source : x.order < y.order;
            });
    // Sorted by a prefix kept beside each position, the values read only on a tie; then each
    // beneficiary moved once.
    struct Entry {
        quint64 prefix;
        quint32 index;
    };
    std::vector<Entry> order(m_list.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = {orderPrefix(m_list[i].identifier.value), quint32(i)};
    std::sort(order.begin(), order.end(), [this](const Entry& x, const Entry& y) {
        if (x.prefix != y.prefix)
            return x.prefix < y.prefix;
        const BeneficiaryIdentifier& a = m_list[x.index].identifier;
        const BeneficiaryIdentifier& b = m_list[y.index].identifier;
        const int c = QStringView(a.value).compare(QStringView(b.value));
        // Equal values of different classes are ordered by the enum, tax identifier first.
        return c != 0 ? c < 0 : a.kind < b.kind;
    });
    std::vector<Beneficiary> sorted;
    sorted.reserve(m_list.size());
    for (const Entry& e : order)
        sorted.push_back(std::move(m_list[e.index]));
    m_list.clear();
    m_hashes.clear();
    m_slots.clear();
    return sorted;
}

Beneficiary& BeneficiaryLedger::beneficiary(BeneficiaryIdentifier id)
{
    // Growing before the insert keeps the table at most half full after it. On an empty ledger,
    // reserve(512) makes 2048 slots, because 1024 is less than 2 × 513.
    if (m_slots.size() < 2 * (m_list.size() + 1))
        reserve(std::max<size_t>(m_list.size() * 2, 512));
    const size_t hash = hashOf(id);
    const size_t at = slotOf(id, hash);
    if (m_slots[at] != 0)
        return m_list[m_slots[at] - 1];
    // Positions are stored plus one, so 0 can mark an empty slot.
    m_slots[at] = quint32(m_list.size() + 1);
    m_hashes.push_back(hash);
    m_list.push_back(Beneficiary{std::move(id), {}, {}, {}});
    return m_list.back();
}

size_t BeneficiaryLedger::slotOf(const BeneficiaryIdentifier& id, size_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    // Masking works because reserve() makes every capacity a power of two, and the probe always
    // reaches an empty slot because the table is never more than half full.
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const quint32 slot = m_slots[at];
        if (slot == 0)
            return at;
        // The stored hash is compared first, so most collisions are settled without comparing
        // strings.
        if (m_hashes[slot - 1] == hash && m_list[slot - 1].identifier == id)
            return at;
    }
}

void BeneficiaryLedger::reserve(size_t count)
{
    size_t capacity = 16;
    while (capacity < 2 * (count + 1))
        capacity *= 2;
    // The table never shrinks; a request it already fits is ignored.
    if (capacity <= m_slots.size())
        return;
    m_list.reserve(count);
    m_hashes.reserve(count);
    m_slots.assign(capacity, 0);
    const size_t mask = capacity - 1;
    // Entries are placed again by their stored hash, with no identifier comparison, because the
    // entries are already distinct.
    for (size_t i = 0; i < m_list.size(); ++i) {
        size_t at = m_hashes[i] & mask;
        while (m_slots[at] != 0)
            at = (at + 1) & mask;
        m_slots[at] = quint32(i + 1);
    }
}

const QVariant& cellAt(const db::Row& row, int column)
{
    static const QVariant none;
    // A column not fetched has index -1 and reads as the shared null value.
    return column < 0 || size_t(column) >= row.size() ? none : row[size_t(column)];
}

Millimes amountAt(const db::Row& row, int column)
{
    const QVariant& cell = cellAt(row, column);
    return cell.isNull() ? 0 : storedMillimes(cell.toDouble());
}

QString textAt(const db::Row& row, int column)
{
    const QVariant& cell = cellAt(row, column);
    return cell.isNull() ? QString() : cell.toString().trimmed();
}

AnnexRowReader::AnnexRowReader(int annex, const std::vector<db::ColumnInfo>& columns)
    : m_annex(annex), m_name(QStringLiteral("Annexe %1").arg(withholdings::annexName(annex)))
{
    auto indexOf = [&](const QString& name) { return db::columnIndex(columns, name); };
    m_order = indexOf(QStringLiteral("NUMEROORDRE"));
    m_kind = indexOf(QStringLiteral("TYPEIDENTIFIANT"));
    m_identifier = indexOf(QStringLiteral("IDENTIFIANTBENEFICIAIRE"));
    m_beneficiaryName = indexOf(QStringLiteral("RAISONSOCIALE"));
    m_type = indexOf(QStringLiteral("NUMEROTYPE"));
    for (const QString& c : annexGrossColumns(annex))
        if (int i = indexOf(c); i >= 0)
            m_gross.push_back(i);
    for (const QString& c : annexWithheldColumns(annex))
        if (int i = indexOf(c); i >= 0)
            m_withheld.push_back(i);
}

void AnnexRowReader::add(const db::Row& row, BeneficiaryLedger& ledger) const
{
    auto at = [&row](int i) -> const QVariant& { return cellAt(row, i); };
    SourceRow r;
    r.source = Source::Annexes;
    for (int c : m_gross)
        r.amounts.gross += amountAt(row, c);
    for (int c : m_withheld)
        r.amounts.withheld += amountAt(row, c);
    if (ledger.keepRows()) {
        // The annex number goes in the high 32 bits, so rows that all come from the annexes sort
        // annex by annex: annex 3, order 12 gives 3 << 32 | 12.
        r.order = qint64(m_annex) << 32 | at(m_order).toLongLong();
        r.reference = QStringLiteral("%1, N° d'ordre %2").arg(m_name).arg(at(m_order).toInt());
        if (!at(m_type).isNull())
            r.detail = QStringLiteral("Type %1").arg(at(m_type).toInt());
    }
    ledger.add(textAt(row, m_kind), textAt(row, m_identifier), at(m_beneficiaryName),
               std::move(r));
}

ReconciliationSources::ReconciliationSources(bool keepRows)
    : annexes(size_t(kAnnexCount), BeneficiaryLedger(keepRows)), others(keepRows)
{
}

Reconciliation ReconciliationSources::match(const QString& company, const QString& exercise) &&
{
    Reconciliation r;
    r.company = company;
    r.exercise = exercise;
    // Checked before the merge, because absorb() empties the annex ledgers.
    const bool anyAnnexRow = std::any_of(annexes.begin(), annexes.end(),
                                         [](const BeneficiaryLedger& l) { return !l.empty(); });
    r.inUse = {journalRead, monthlyRead, anyAnnexRow};
    // The first annex's ledger absorbs the others in annex order, then the monthly and journal
    // ledger, so the annexes' names come first whichever thread filled each ledger.
    BeneficiaryLedger& ledger = annexes.front();
    for (size_t i = 1; i < annexes.size(); ++i)
        ledger.absorb(std::move(annexes[i]));
    ledger.absorb(std::move(others));
    r.beneficiaries = ledger.take();
    return r;
}

} // namespace vk::reconciliation
