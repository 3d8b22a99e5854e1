/*
 * Accumulates the recap's per-row sums while the annex rows are read, choosing rows with a small
 * condition language. The filing format's condition texts are tokenised and parsed into
 * OR-separated groups of AND-ed comparisons. These are bound to column indexes of the rows
 * actually read, so testing a row needs no SQL. RecapSums compiles an annex's rules on that
 * annex's first row and adds each row's amounts to every recap row whose condition holds, while
 * Annex VII rows name their recap row directly. Sums are kept both in millimes and in dinars, and
 * a compile failure or a bad Annex IV kind is held until check() reports it.
 */
#include "recap_sums.h"

#include "money.h"

#include <QStringList>

#include <limits>
#include <optional>

namespace vk::filing {

namespace {

// End closes every token list, so the parser always has a final token to peek at.
struct Token {
    enum Kind { Word, Number, Text, Symbol, End } kind = End;
    QString text;
};

// Spaces are skipped, and a quoted text runs to the next quote (or to the end when it is
// unclosed), without its quotes. A run of letters, digits and underscores is a Number when it
// starts with a digit and a Word otherwise. <> is one symbol and any other character is a
// one-character symbol. For example, COALESCE(X, 0) > 0 gives COALESCE ( X , 0 ) > 0 End.
std::vector<Token> tokensOf(const char* condition)
{
    const QString s = QString::fromLatin1(condition);
    std::vector<Token> out;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == u' ') {
            ++i;
        } else if (c == u'\'') {
            const qsizetype end = s.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? s.size() : end;
            out.push_back({Token::Text, s.mid(i + 1, stop - i - 1)});
            i = stop + 1;
        } else if (c.isLetterOrNumber() || c == u'_') {
            qsizetype j = i;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_'))
                ++j;
            out.push_back({c.isDigit() ? Token::Number : Token::Word, s.mid(i, j - i)});
            i = j;
        } else if (s.mid(i, 2) == QLatin1String("<>")) {
            out.push_back({Token::Symbol, QStringLiteral("<>")});
            i += 2;
        } else {
            out.push_back({Token::Symbol, QString(c)});
            ++i;
        }
    }
    out.push_back({Token::End, {}});
    return out;
}

// Drops trailing spaces only, so 'AB  ' matches 'AB' whichever side carries the padding; leading
// spaces still count.
QStringView withoutTrailingSpaces(QStringView s)
{
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}

// The grammar of the recap's conditions; anything else is refused when compiled.
class Parser {
public:
    // Keeps the text for error messages and a reference to columns, which must outlive the parser.
    Parser(const char* text, const std::vector<db::ColumnInfo>& columns)
        : m_text(text), m_tokens(tokensOf(text)), m_columns(columns)
    {
    }

    // AND binds tighter than OR, and there are no grouping parentheses, so A AND B OR C reads as
    // (A AND B) OR C. Any token left before End is refused.
    Status parse(std::vector<std::vector<RowCondition::Comparison>>& alternatives)
    {
        do {
            alternatives.emplace_back();
            do
                VK_TRY(comparison(alternatives.back()));
            while (accept(Token::Word, "AND"));
        } while (accept(Token::Word, "OR"));
        return peek().kind == Token::End ? Status() : refused("fin attendue");
    }

private:
    const Token& peek() const { return m_tokens[m_at]; }
    // Kinds and texts match exactly and case-sensitively, so a lowercase and or or is not taken as
    // a keyword.
    bool accept(Token::Kind kind, const char* text)
    {
        if (peek().kind != kind || peek().text != QLatin1String(text))
            return false;
        ++m_at;
        return true;
    }
    Status expect(const char* symbol)
    {
        return accept(Token::Symbol, symbol) ? Status()
                                             : refused(QStringLiteral("« %1 » attendu")
                                                           .arg(QLatin1String(symbol)));
    }
    // Every parse error quotes the whole condition text as written in the filing format.
    Status refused(const QString& why) const
    {
        return Error::of(QStringLiteral("Règle du tableau récapitulatif « %1 » : %2.")
                             .arg(QLatin1String(m_text), why));
    }

    // A sign or decimal point is a separate symbol, so negative and decimal literals are refused.
    // Text literals lose their trailing spaces, like the values they are compared with.
    Status literal(RowCondition::Operand& out)
    {
        const Token t = peek();
        if (t.kind == Token::Number) {
            out.number = t.text.toDouble();
        } else if (t.kind == Token::Text) {
            out.text = true;
            out.string = withoutTrailingSpaces(t.text).toString();
        } else {
            return refused(QStringLiteral("valeur attendue"));
        }
        ++m_at;
        return {};
    }

    // The name must be among the columns actually read (see columnsFor). The column's type decides
    // whether the operand compares as text or as a number.
    Status column(RowCondition::Operand& out)
    {
        const Token t = peek();
        out.column = db::columnIndex(m_columns, t.text);
        if (out.column < 0)
            return refused(QStringLiteral("la colonne %1 n'est pas lue").arg(t.text));
        out.text = m_columns[size_t(out.column)].isText();
        if (!out.text && !m_columns[size_t(out.column)].isNumeric())
            return refused(QStringLiteral("la colonne %1 n'est ni un texte ni un nombre")
                               .arg(t.text));
        ++m_at;
        return {};
    }

    // A non-word is a literal. COALESCE(column, literal) yields the literal when the column is
    // null, and both parts must be of the same kind.
    Status operand(RowCondition::Operand& out)
    {
        if (peek().kind != Token::Word)
            return literal(out);
        if (!accept(Token::Word, "COALESCE"))
            return column(out);
        out.coalesce = true;
        VK_TRY(expect("("));
        VK_TRY(column(out));
        VK_TRY(expect(","));
        RowCondition::Operand fallback;
        VK_TRY(literal(fallback));
        if (fallback.text != out.text)
            return refused(QStringLiteral("COALESCE de deux sortes de valeurs"));
        out.number = fallback.number;
        out.string = fallback.string;
        return expect(")");
    }

    // The right side is always literals: one for >, = and <>, and one or more for IN. There is no
    // < or >=, a text cannot be compared with a number, and a text cannot be ordered with >.
    Status comparison(std::vector<RowCondition::Comparison>& all)
    {
        RowCondition::Comparison c;
        VK_TRY(operand(c.left));
        if (accept(Token::Word, "IN")) {
            c.op = RowCondition::Op::In;
            VK_TRY(expect("("));
            do {
                VK_TRY(literal(c.right.emplace_back()));
            } while (accept(Token::Symbol, ","));
            VK_TRY(expect(")"));
        } else {
            if (accept(Token::Symbol, ">"))
                c.op = RowCondition::Op::Greater;
            else if (accept(Token::Symbol, "="))
                c.op = RowCondition::Op::Equal;
            else if (accept(Token::Symbol, "<>"))
                c.op = RowCondition::Op::NotEqual;
            else
                return refused(QStringLiteral("comparaison attendue"));
            VK_TRY(literal(c.right.emplace_back()));
        }
        for (const RowCondition::Operand& r : c.right)
            if (r.text != c.left.text)
                return refused(QStringLiteral("un texte comparé à un nombre"));
        if (c.left.text && c.op == RowCondition::Op::Greater)
            return refused(QStringLiteral("un texte comparé par « > »"));
        all.push_back(std::move(c));
        return {};
    }

    const char* m_text;
    std::vector<Token> m_tokens;
    const std::vector<db::ColumnInfo>& m_columns;
    // Index of the next token to read.
    size_t m_at = 0;
};

// An operand's column value on a row, or null when its literal stands for it (a literal, or
// a null under COALESCE); false when it has no value (a null).
bool valueOf(const RowCondition::Operand& o, const db::Row& row, const QVariant*& value)
{
    value = o.column < 0 ? nullptr : &row[size_t(o.column)];
    // A database null without COALESCE makes the comparison false for = and <> alike. For example,
    // X <> 'A' does not hold on a row where X is null.
    if (value && value->isNull()) {
        value = nullptr;
        return o.coalesce;
    }
    return true;
}

// The column's value as a double, or the literal when the operand is a literal or is a null under
// COALESCE.
bool numberOf(const RowCondition::Operand& o, const db::Row& row, double& out)
{
    const QVariant* value = nullptr;
    if (!valueOf(o, row, value))
        return false;
    out = value ? value->toDouble() : o.number;
    return true;
}

// A QString value is viewed where it is stored. Any other type is converted into converted, which
// the caller keeps alive while the view is in use.
bool textOf(const RowCondition::Operand& o, const db::Row& row, QStringView& out,
            QString& converted)
{
    const QVariant* value = nullptr;
    if (!valueOf(o, row, value))
        return false;
    if (!value)
        out = o.string;
    else if (value->typeId() == QMetaType::QString)
        out = withoutTrailingSpaces(*static_cast<const QString*>(value->constData()));
    else
        out = withoutTrailingSpaces(converted = value->toString());
    return true;
}

// = and <> share one equality test, negated for <>, so 3 <> 3 is false because equality holds.
bool comparisonHolds(const RowCondition::Comparison& c, const db::Row& row)
{
    using Op = RowCondition::Op;
    if (!c.left.text) {
        double left = 0, right = 0;
        if (!numberOf(c.left, row, left) || !numberOf(c.right.front(), row, right))
            return false;
        return c.op == Op::Greater ? left > right
                                   : (c.op == Op::NotEqual) != (left == right);
    }
    QStringView left;
    QString converted;
    if (!textOf(c.left, row, left, converted))
        return false;
    // IN holds when the text, without its trailing spaces, equals any listed literal exactly.
    if (c.op == Op::In) {
        for (const RowCondition::Operand& r : c.right)
            if (left == QStringView(r.string))
                return true;
        return false;
    }
    return (c.op == Op::NotEqual) != (left == QStringView(c.right.front().string));
}

} // namespace

// The result stores column indexes, so it only applies to rows with the same column layout as
// columns.
Result<RowCondition> RowCondition::compile(const char* text,
                                           const std::vector<db::ColumnInfo>& columns)
{
    RowCondition out;
    VK_TRY(Parser(text, columns).parse(out.m_alternatives));
    return out;
}

// True when every comparison of some OR group holds. Groups are tried in order, and the search
// stops at the first one that holds.
bool RowCondition::holds(const db::Row& row) const
{
    for (const std::vector<Comparison>& all : m_alternatives) {
        bool every = true;
        for (const Comparison& c : all)
            if (!comparisonHolds(c, row)) {
                every = false;
                break;
            }
        if (every)
            return true;
    }
    return false;
}

// Each column name appears once, in order of first appearance, without keywords or quoted texts.
// The list is available before any row is read, which lets columnsFor build the SELECT list.
QStringList RowCondition::columnsOf(const char* text)
{
    QStringList out;
    for (const Token& t : tokensOf(text))
        if (t.kind == Token::Word && t.text != QLatin1String("AND")
            && t.text != QLatin1String("OR") && t.text != QLatin1String("IN")
            && t.text != QLatin1String("COALESCE") && !out.contains(t.text))
            out << t.text;
    return out;
}

// Null amounts add nothing. dinars always grows, so a message can still show the sum. An amount
// that millimesOf cannot convert, or one that would overflow qint64, marks the sum unfileable
// instead of being added.
void RecapSum::add(const QVariant& amount)
{
    if (amount.isNull())
        return;
    const double value = amount.toDouble();
    dinars += value;
    const auto m = domain::millimesOf(value);
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    // The bound is tested by subtraction because the addition itself would overflow.
    if (!m || (*m > 0 && millimes > kMax - *m) || (*m < 0 && millimes < kMin - *m))
        fileable = false;
    else
        millimes += *m;
}

// An annex's compiled rules together with the column indexes they read; compile builds this once
// per annex.
struct RecapSums::AnnexRules {
    struct Rule {
        RowCondition when;
        // The recap row this rule's amounts are added to.
        int slot = 0;
        int base = -1;  // column; -1: the base stays blank
        int withheld = -1;
    };
    std::vector<Rule> rules;
    // Annex IV: the kind of amount of a row summed must be a digit.
    std::optional<RowCondition> summed, kindIsDigit;
    // Column indexes of the order number and kind, quoted in the Annex IV error.
    int order = -1, kind = -1;
    // Annex VII: the recap row each row names, and its two amounts.
    int recapRow = -1, paid = -1, withheld = -1;
};

namespace {

// An Annex IV row with a positive gross amount must have a single digit as its kind; check()
// reports the first row that does not.
const char* const kAnnexIVSummed = "MONTANTBRUTS > 0";
const char* const kAnnexIVKindIsDigit =
    "TYPEMONTANTSERVIS IN ('0', '1', '2', '3', '4', '5', '6', '7', '8', '9')";

} // namespace

// There is one sum per recap row up to the total row, plus slot 0, so a row number indexes
// directly. Annexes compile on demand, so all seven start empty.
RecapSums::RecapSums(const FilingFormat& format)
    : m_format(format), m_annexes(7), m_base(size_t(format.totalRow()) + 1),
      m_withheld(size_t(format.totalRow()) + 1)
{
}

RecapSums::~RecapSums() = default;

// NUMEROORDRE always comes first, and every other column is added once. For example, annex 7 gives
// NUMEROORDRE, NUMERORECAP, MONTANTPAYES, RETENUALASOURCE.
QString RecapSums::columnsFor(const FilingFormat& format, int annex)
{
    QStringList columns{QStringLiteral("NUMEROORDRE")};
    auto addColumn = [&](const QString& c) {
        if (!columns.contains(c))
            columns << c;
    };
    if (annex == 7) {
        for (const char* c : {"NUMERORECAP", "MONTANTPAYES", "RETENUALASOURCE"})
            addColumn(QLatin1String(c));
        return columns.join(QStringLiteral(", "));
    }
    if (annex == 4)
        for (const char* condition : {kAnnexIVSummed, kAnnexIVKindIsDigit})
            for (const QString& c : RowCondition::columnsOf(condition))
                addColumn(c);
    for (const RecapRule& r : format.recapRules) {
        if (r.annex != annex)
            continue;
        for (const QString& c : RowCondition::columnsOf(r.condition))
            addColumn(c);
        for (const char* c : {r.base, r.withheld})
            if (c)
                addColumn(QLatin1String(c));
    }
    return columns.join(QStringLiteral(", "));
}

// Resolves each column the annex's rules use against the layout that was read. The first missing
// column or refused condition is returned, and the annex then stays uncompiled.
Status RecapSums::compile(int annex, const std::vector<db::ColumnInfo>& columns)
{
    auto rules = std::make_unique<AnnexRules>();
    auto amountColumn = [&](const char* name, int& out) -> Status {
        out = db::columnIndex(columns, QLatin1String(name));
        if (out < 0)
            return Error::of(QStringLiteral("Tableau récapitulatif : la colonne %1 de l'%2 "
                                            "n'est pas lue.")
                                 .arg(QLatin1String(name), annexName(annex)));
        return {};
    };
    if (annex == 7) {
        VK_TRY(amountColumn("NUMERORECAP", rules->recapRow));
        VK_TRY(amountColumn("MONTANTPAYES", rules->paid));
        VK_TRY(amountColumn("RETENUALASOURCE", rules->withheld));
    }
    if (annex == 4) {
        auto summed = RowCondition::compile(kAnnexIVSummed, columns);
        auto digit = RowCondition::compile(kAnnexIVKindIsDigit, columns);
        if (!summed)
            return summed.error();
        if (!digit)
            return digit.error();
        rules->summed = std::move(*summed);
        rules->kindIsDigit = std::move(*digit);
        VK_TRY(amountColumn("NUMEROORDRE", rules->order));
        VK_TRY(amountColumn("TYPEMONTANTSERVIS", rules->kind));
    }
    for (const RecapRule& r : m_format.recapRules) {
        if (r.annex != annex)
            continue;
        auto when = RowCondition::compile(r.condition, columns);
        if (!when)
            return when.error();
        AnnexRules::Rule rule{std::move(*when), r.row, -1, -1};
        // A rule without a base column leaves its base sum untouched.
        if (r.base)
            VK_TRY(amountColumn(r.base, rule.base));
        VK_TRY(amountColumn(r.withheld, rule.withheld));
        rules->rules.push_back(std::move(rule));
    }
    m_annexes[size_t(annex - 1)] = std::move(rules);
    return {};
}

// Once a compile has failed, m_failure holds the error and every later row of any annex is
// ignored, so check() reports that first failure. The annex is still marked present by the row
// that failed.
void RecapSums::add(int annex, const std::vector<db::ColumnInfo>& columns, const db::Row& row)
{
    if (annex < 1 || annex > 7 || !m_failure)
        return;
    m_present[size_t(annex - 1)] = true;
    // Compiled on the annex's first row, because the column layout comes with the rows.
    if (!m_annexes[size_t(annex - 1)]) {
        m_failure = compile(annex, columns);
        if (!m_failure)
            return;
    }
    const AnnexRules& rules = *m_annexes[size_t(annex - 1)];
    if (annex == 7)
        return addAnnexVII(rules, row);
    // A row is added for every rule whose condition holds, so one row can feed several recap rows.
    for (const AnnexRules::Rule& r : rules.rules) {
        if (!r.when.holds(row))
            continue;
        if (r.base >= 0)
            m_base[size_t(r.slot)].add(row[size_t(r.base)]);
        m_withheld[size_t(r.slot)].add(row[size_t(r.withheld)]);
    }
    // Only Annex IV has summed. Only the first offending row is kept, with its order number and
    // kind as text.
    if (rules.summed && !m_badKind && rules.summed->holds(row)
        && !rules.kindIsDigit->holds(row))
        m_badKind.emplace(row[size_t(rules.order)].toString(),
                          row[size_t(rules.kind)].toString());
}

// Annex VII rows go to the recap row named by their NUMERORECAP, if there is one.
void RecapSums::addAnnexVII(const AnnexRules& rules, const db::Row& row)
{
    // A null or non-numeric NUMERORECAP counts as 0. Any number outside 1 to recapTypeCount is
    // dropped, such as 0 or a number above the type count.
    const QVariant& named = row[size_t(rules.recapRow)];
    const int slot = named.isNull() ? 0 : named.toInt();
    if (slot < 1 || slot > m_format.recapTypeCount)
        return;
    m_base[size_t(slot)].add(row[size_t(rules.paid)]);
    m_withheld[size_t(slot)].add(row[size_t(rules.withheld)]);
}

// The compile failure is reported first; the Annex IV kind error is reported only when every annex
// compiled.
Status RecapSums::check() const
{
    VK_TRY(m_failure);
    if (!m_badKind)
        return {};
    return Error::of(QStringLiteral("%1, N° d'ordre %2, colonne TYPEMONTANTSERVIS : « %3 » n'est "
                                    "pas un type de montant (chiffre de 0 à 9 attendu).")
                         .arg(annexName(4), m_badKind->first, m_badKind->second));
}

} // namespace vk::filing
