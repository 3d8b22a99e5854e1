#pragma once

#include "filing_format.h"
#include "recap.h"
#include "result.h"
#include "statement.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vk::filing {

// A condition of a recap rule ("MONTANTBRUT > 0 AND COALESCE(TYPEMONTANTSERVIS, '') <> '6'")
// evaluated on a row as the engine evaluates it: alternatives (OR) of comparisons that must
// all hold (AND); a comparison with a null operand does not hold (there is no NOT, so an
// unknown may be taken for false); texts compare without their trailing spaces.
class RowCondition {
public:
    static Result<RowCondition> compile(const char* text,
                                        const std::vector<db::ColumnInfo>& columns);
    bool holds(const db::Row& row) const;
    // The column names a condition reads.
    static QStringList columnsOf(const char* text);

    struct Operand {
        int column = -1;      // -1: a literal
        bool coalesce = false;  // a null column takes the literal
        bool text = false;
        double number = 0;    // the literal
        QString string;       // the literal, without trailing spaces
    };
    enum class Op { Greater, Equal, NotEqual, In };
    struct Comparison {
        Operand left;
        Op op = Op::Equal;
        std::vector<Operand> right;  // one, or the list of IN
    };

private:
    std::vector<std::vector<Comparison>> m_alternatives;
};

// A recap row's sum in whole millimes, each annex amount rounded as it is filed: the sum of
// the annex files' figures whatever the order of the rows. An amount that cannot be rounded
// (not finite, too large) leaves the sum unfileable; `dinars` then names it.
struct RecapSum {
    qint64 millimes = 0;
    bool fileable = true;
    double dinars = 0;
    void add(const QVariant& amount);
};

// The recap's sums accumulated from annex rows as they are read: each annex once, its rows in
// NUMEROORDRE order with at least the columns of columnsFor(). The generation feeds it from
// its verification pass, so that the annexes are read once.
class RecapSums {
public:
    explicit RecapSums(const FilingFormat& format);
    ~RecapSums();
    RecapSums(const RecapSums&) = delete;
    RecapSums& operator=(const RecapSums&) = delete;

    // The select list that add() needs for an annex's rows.
    static QString columnsFor(const FilingFormat& format, int annex);

    void add(int annex, const std::vector<db::ColumnInfo>& columns, const db::Row& row);
    // A rule the rows' columns did not allow, then the first Annex IV row summed whose kind
    // of amount is not a digit.
    Status check() const;

    const FilingFormat& format() const { return m_format; }
    const AnnexPresence& present() const { return m_present; }
    const RecapSum& base(int recapRow) const { return m_base.at(size_t(recapRow)); }
    const RecapSum& withheld(int recapRow) const { return m_withheld.at(size_t(recapRow)); }

private:
    struct AnnexRules;  // the annex's rules compiled against its rows' columns
    Status compile(int annex, const std::vector<db::ColumnInfo>& columns);
    void addAnnexVII(const AnnexRules& rules, const db::Row& row);

    const FilingFormat& m_format;
    std::vector<std::unique_ptr<AnnexRules>> m_annexes;  // index 0 = Annex I
    AnnexPresence m_present{};
    std::vector<RecapSum> m_base, m_withheld;  // by recap row (slot 0 unused)
    Status m_failure;
    // The first Annex IV row summed whose kind is not a digit: its N° d'ordre and its kind.
    std::optional<std::pair<QString, QString>> m_badKind;
};

} // namespace vk::filing
