#pragma once

#include "reconciliation.h"

#include "statement.h"

#include <QVariant>

#include <vector>

namespace vk::reconciliation {

// The beneficiaries met while reading the sources, by normalised identifier, in the order
// first met; sorted by identifier when taken. A large employer has a beneficiary for nearly
// every row: the index is an open-addressed table of positions that keeps each
// identifier's hash, so that growing it never hashes a string again.
class BeneficiaryLedger {
public:
    explicit BeneficiaryLedger(bool keepRows) : m_keepRows(keepRows) {}

    bool keepRows() const { return m_keepRows; }
    bool empty() const { return m_list.empty(); }

    // The name is read only for a beneficiary met for the first time.
    void add(const QString& kind, const QString& identifier, const QVariant& name, SourceRow row);

    // Adds another ledger's beneficiaries after this one's (whose names come first).
    void absorb(BeneficiaryLedger&& other);

    // The beneficiaries ordered by identifier value, then class; each one's rows (when kept)
    // by source, then by their order in it.
    std::vector<Beneficiary> take();

private:
    Beneficiary& beneficiary(BeneficiaryIdentifier id);
    // Where the identifier is, or the empty slot where it goes.
    size_t slotOf(const BeneficiaryIdentifier& id, size_t hash) const;
    void reserve(size_t count);

    bool m_keepRows;
    std::vector<Beneficiary> m_list;
    std::vector<size_t> m_hashes;  // of m_list's identifiers
    std::vector<quint32> m_slots;  // position in m_list + 1, 0 when empty; at most half full
};

// A row's value, null for a column not fetched (-1); a stored amount rounded once to the
// millime, and a stored text trimmed; 0 and empty for a null or a column not fetched.
const QVariant& cellAt(const db::Row& row, int column);
Millimes amountAt(const db::Row& row, int column);
QString textAt(const db::Row& row, int column);

// Reads the beneficiary, the amounts and (for the detail view) the place of an annex row,
// by the columns of whichever statement fetched it.
class AnnexRowReader {
public:
    AnnexRowReader(int annex, const std::vector<db::ColumnInfo>& columns);
    void add(const db::Row& row, BeneficiaryLedger& ledger) const;

private:
    int m_annex;
    QString m_name;  // "Annexe II"
    int m_order = -1, m_kind = -1, m_identifier = -1, m_beneficiaryName = -1, m_type = -1;
    std::vector<int> m_gross, m_withheld;
};

// What the reconciliation of one company reads, source by source, before matching it.
struct ReconciliationSources {
    explicit ReconciliationSources(bool keepRows);

    static constexpr int kFirstAnnex = 2;
    static constexpr int kAnnexCount = 5;  // II to VI
    static bool compares(int annex)
    {
        return annex >= kFirstAnnex && annex < kFirstAnnex + kAnnexCount;
    }
    // Each annex read on its own, by any thread; an annex had rows when its ledger has a
    // beneficiary (every row adds one, or adds to one).
    std::vector<BeneficiaryLedger> annexes;
    BeneficiaryLedger others;  // the monthly declarations, then the journal
    bool journalRead = false, monthlyRead = false;

    BeneficiaryLedger& annex(int annex) { return annexes[size_t(annex - kFirstAnnex)]; }
    // The beneficiaries matched: the annexes' names first, in the annexes' order (the names
    // the declaration files carry, the same whichever thread read which annex).
    Reconciliation match(const QString& company, const QString& exercise) &&;
};

} // namespace vk::reconciliation
