/*
 * Keeps the dependent amounts of an operation consistent, and keeps each certificate line's stored
 * totals equal to the sums of its operations. recomputeAmounts works on a plain OperationAmounts.
 * recomputeOperation copies a DETAILLIGNE row into one, runs the cascade and writes back only the
 * changed columns, guarded by a thread-local flag. The pick-list helpers set a code and a rounded
 * rate, then cascade from the rate. Totals are summed in SQL and written through a line dataset
 * holding that line, or straight into the table. This runs after each operation post through
 * keepLineTotals, and after removeOperation.
 */
#include "operation_rules.h"

#include "money.h"

#include <cmath>

namespace vk::monthly {

namespace {

// Pairs a DETAILLIGNE column name with the OperationAmounts member that mirrors it, so one table
// drives both loading the row and writing it back.
struct AmountColumn {
    const char* column;
    double OperationAmounts::*field;
};

// One entry per OperationAmounts member, twelve in all; recomputeOperation reads, filters and
// writes only through these names, so a column absent here is neither loaded nor written.
const AmountColumn kAmountColumns[] = {
    {"MONTANTHT", &OperationAmounts::montantHT},
    {"TAUXTVA", &OperationAmounts::tauxTVA},
    {"MONTANTTVA", &OperationAmounts::montantTVA},
    {"MONTANTTTC", &OperationAmounts::montantTTC},
    {"TAUXRS", &OperationAmounts::tauxRS},
    {"MONTANTRS", &OperationAmounts::montantRS},
    {"MONTANTNETSERVI", &OperationAmounts::montantNetServi},
    {"MONTANTTTCDEVISE", &OperationAmounts::montantTTCDevise},
    {"MONTANTRSDEVISE", &OperationAmounts::montantRSDevise},
    {"MONTANTNETDEVISE", &OperationAmounts::montantNetDevise},
    {"TAUXTAXEADD", &OperationAmounts::tauxTaxeAdd},
    {"MONTANTTAXE", &OperationAmounts::montantTaxe},
};

// Each step recomputes one amount and names it, like the chain of field changes it mirrors.
struct Cascade {
    OperationAmounts& a;
    QStringList changed;

    // A column set twice in one cascade is listed once, in the order it first changed.
    void set(const char* column, double OperationAmounts::*field, double value)
    {
        a.*field = value;
        if (!changed.contains(QLatin1String(column)))
            changed << QString::fromLatin1(column);
    }
    void netServi() { set("MONTANTNETSERVI", &OperationAmounts::montantNetServi,
                          a.montantTTC - a.montantRS); }
    // For example, TTC 1190 at TAUXRS 1.5 gives MONTANTRS 17.85, and then net served 1172.15.
    void withheld()
    {
        set("MONTANTRS", &OperationAmounts::montantRS, a.montantTTC * a.tauxRS / 100);
        netServi();
    }
    // TTC is rebuilt from HT and the current MONTANTTVA, then the withholding and net amounts
    // follow from the new TTC.
    void inclVat()
    {
        set("MONTANTTTC", &OperationAmounts::montantTTC, a.montantHT + a.montantTVA);
        withheld();
    }
    // The currency net deducts both the currency withholding and the tax: 1000 − 15 − 10 gives
    // 975.
    void netCurrency()
    {
        set("MONTANTNETDEVISE", &OperationAmounts::montantNetDevise,
            a.montantTTCDevise - a.montantRSDevise - a.montantTaxe);
    }
    void withheldCurrency()
    {
        set("MONTANTRSDEVISE", &OperationAmounts::montantRSDevise,
            a.montantTTCDevise * a.tauxRS / 100);
        netCurrency();
    }
};

thread_local bool t_recomputing = false;

QStringList amountColumns()
{
    QStringList out;
    for (const AmountColumn& c : kAmountColumns)
        out << QString::fromLatin1(c.column);
    return out;
}

} // namespace

// The column name is compared in upper case. Example: MONTANTHT 1000 at TAUXTVA 19 sets MONTANTTVA
// 190 and MONTANTTTC 1190, then MONTANTRS and MONTANTNETSERVI from TAUXRS; those four columns are
// returned.
QStringList recomputeAmounts(OperationAmounts& a, const QString& changedColumn)
{
    const QString c = changedColumn.toUpper();
    Cascade k{a, {}};
    if (c == QLatin1String("MONTANTHT") || c == QLatin1String("TAUXTVA")) {
        k.set("MONTANTTVA", &OperationAmounts::montantTVA, a.montantHT * a.tauxTVA / 100);
        k.inclVat();
    } else if (c == QLatin1String("MONTANTTVA")) {
        k.inclVat();
    } else if (c == QLatin1String("MONTANTTTC")) {
        k.withheld();
    } else if (c == QLatin1String("TAUXRS")) {
        k.withheld();
        // A rate change reaches the currency side only when the currency amount is positive;
        // otherwise the currency withholding and net are left as they are.
        if (a.montantTTCDevise > 0)
            k.withheldCurrency();
    } else if (c == QLatin1String("MONTANTRS")) {
        k.netServi();
    } else if (c == QLatin1String("MONTANTTTCDEVISE")) {
        k.withheldCurrency();
    } else if (c == QLatin1String("TAUXTAXEADD")) {
        k.set("MONTANTTAXE", &OperationAmounts::montantTaxe,
              a.montantTTCDevise * a.tauxTaxeAdd / 100);
        k.netCurrency();
    } else if (c == QLatin1String("MONTANTRSDEVISE") || c == QLatin1String("MONTANTTAXE")) {
        k.netCurrency();
    }
    return k.changed;
}

Status recomputeOperation(data::Dataset& operation, const QString& changedColumn)
{
    // Writing the recomputed columns back fires the dataset's own change calls for them; the flag
    // makes those nested calls return at once instead of cascading again. Non-amount columns such
    // as TYPERS are ignored.
    if (t_recomputing || !amountColumns().contains(changedColumn.toUpper()))
        return {};
    t_recomputing = true;
    // The guard clears the flag on every return, including the early ones inside VK_TRY.
    struct Reset {
        ~Reset() { t_recomputing = false; }
    } reset;
    if (!operation.isEditing())
        VK_TRY(operation.edit());
    OperationAmounts a;
    for (const AmountColumn& col : kAmountColumns)
        a.*col.field = operation.value(QString::fromLatin1(col.column)).toDouble();
    const QStringList changed = recomputeAmounts(a, changedColumn);
    // Only the recomputed columns are written; the other amounts in the row keep the values
    // already there.
    for (const AmountColumn& col : kAmountColumns) {
        const QString name = QString::fromLatin1(col.column);
        if (changed.contains(name))
            VK_TRY(operation.setValue(name, a.*col.field));
    }
    return {};
}

namespace {

Status applyChoice(data::Dataset& operation, const char* codeColumn, const char* rateColumn,
                   const QString& code, const QVariant& rate)
{
    if (!operation.isEditing())
        VK_TRY(operation.edit());
    VK_TRY(operation.setValue(QString::fromLatin1(codeColumn), code));
    // A code delivered without a rate leaves the rate the user typed.
    if (rate.isNull() || !rate.isValid())
        return {};
    // The units count ten-thousandths, as the division shows: a rate of 1.5 is 15000 units and
    // comes back as 1.5. When roundToUnits yields no value, the rate is kept unrounded.
    const auto units = domain::roundToUnits(rate.toDouble(), 4);
    const double rounded = units ? double(*units) / 10000 : rate.toDouble();
    VK_TRY(operation.setValue(QString::fromLatin1(rateColumn), rounded));
    // The cascade is driven by the rate column: for TAUXRS the withholding and net amounts follow,
    // and for TAUXTAXEADD the tax and the currency net.
    return recomputeOperation(operation, QString::fromLatin1(rateColumn));
}

// The nine sums come in the same order as kTotalColumns, which computeLineTotals reads by index;
// COALESCE turns the null SUM of a line without operations into 0.
const char* const kTotalsSql =
    "SELECT COALESCE(SUM(MONTANTHT), 0), COALESCE(SUM(MONTANTTVA), 0), "
    "COALESCE(SUM(MONTANTTTC), 0), COALESCE(SUM(MONTANTRS), 0), "
    "COALESCE(SUM(MONTANTTAXE), 0), COALESCE(SUM(MONTANTNETSERVI), 0), "
    "COALESCE(SUM(MONTANTTTCDEVISE), 0), COALESCE(SUM(MONTANTRSDEVISE), 0), "
    "COALESCE(SUM(MONTANTNETDEVISE), 0) "
    "FROM DETAILLIGNE WHERE NUMERO = :num AND NUMLIGNE = :line";

struct TotalColumn {
    const char* column;
    double LineTotals::*field;
};

// The order must match the SELECT list of kTotalsSql, because both loops index the two by
// position.
const TotalColumn kTotalColumns[] = {
    {"TOTALMONTANTHT", &LineTotals::montantHT},
    {"TOTALLMONTANTTVA", &LineTotals::montantTVA},
    {"TOTALMONTANTTTC", &LineTotals::montantTTC},
    {"TOTALMONTANTRS", &LineTotals::montantRS},
    {"TOTALTAXES", &LineTotals::montantTaxe},
    {"TOTALNETSERVI", &LineTotals::montantNetServi},
    {"TOTALDEVISE", &LineTotals::montantTTCDevise},
    {"TOTALRSDEVISE", &LineTotals::montantRSDevise},
    {"TOTALNETDEVISE", &LineTotals::montantNetDevise},
};

// Rewrites the totals of the operations' line: through the line dataset when it holds that
// line as its current row, in the table otherwise.
Status refreshTotalsOf(data::Dataset& line, const QVariant& declaration, const QVariant& number)
{
    // Both keys must match, so that one line's totals are never written into another line that
    // happens to be current; otherwise the table row is updated directly.
    if (line.isOpen() && line.current() >= 0 && line.value("NUMERO") == declaration
        && line.value("NUMLIGNE") == number)
        return refreshLineTotals(line);
    return storeLineTotals(line.database(), declaration.toInt(), number.toInt());
}

} // namespace

Status applyOperationCode(data::Dataset& operation, const QString& code, const QVariant& rate)
{
    return applyChoice(operation, "TYPERS", "TAUXRS", code, rate);
}

Status applyAdditionalTax(data::Dataset& operation, const QString& code, const QVariant& rate)
{
    return applyChoice(operation, "CODETAXEADD", "TAUXTAXEADD", code, rate);
}

Result<LineTotals> computeLineTotals(const db::Database& db, int declaration, int line)
{
    auto rows = db.query(QString::fromLatin1(kTotalsSql),
                         {{QStringLiteral("num"), declaration}, {QStringLiteral("line"), line}});
    if (!rows)
        return rows.error();
    LineTotals t;
    if (rows->rows.empty())
        return t;
    const db::Row& r = rows->rows.front();
    // Column i of the result is the sum for kTotalColumns[i].
    for (size_t i = 0; i < std::size(kTotalColumns); ++i)
        t.*kTotalColumns[i].field = r[i].toDouble();
    return t;
}

Status storeLineTotals(const db::Database& db, int declaration, int line)
{
    auto totals = computeLineTotals(db, declaration, line);
    if (!totals)
        return totals.error();
    QStringList sets;
    QVariantMap params{{QStringLiteral("num"), declaration}, {QStringLiteral("line"), line}};
    for (size_t i = 0; i < std::size(kTotalColumns); ++i) {
        // Each total gets its own parameter, t0 to t8, so the statement reads "TOTALMONTANTHT =
        // :t0, …" across all nine columns.
        sets << QStringLiteral("%1 = :t%2").arg(QLatin1String(kTotalColumns[i].column)).arg(i);
        params.insert(QStringLiteral("t%1").arg(i), totals.value().*kTotalColumns[i].field);
    }
    return db.execute(QStringLiteral("UPDATE LIGNEDECLARATON SET %1 WHERE NUMERO = :num "
                                     "AND NUMLIGNE = :line")
                          .arg(sets.join(QStringLiteral(", "))),
                      params);
}

Status refreshLineTotals(data::Dataset& line)
{
    auto totals = computeLineTotals(line.database(), line.value("NUMERO").toInt(),
                                    line.value("NUMLIGNE").toInt());
    if (!totals)
        return totals.error();
    // Edit mode is entered only when needed, so a line already being edited keeps its pending
    // changes, and post() saves them together with the totals.
    if (!line.isEditing())
        VK_TRY(line.edit());
    for (const TotalColumn& c : kTotalColumns)
        VK_TRY(line.setValue(QString::fromLatin1(c.column), totals.value().*c.field));
    return line.post();
}

void keepLineTotals(data::Dataset& operations, data::Dataset& line)
{
    // The keys come from the operation just saved, so the totals refreshed are that operation's
    // line, whichever row `line` currently holds; `line` is captured by reference.
    operations.addAfterPost([&line](data::Dataset& ops) -> Status {
        return refreshTotalsOf(line, ops.value("NUMERO"), ops.value("NUMLIGNE"));
    });
}

Status removeOperation(data::Dataset& operations, data::Dataset& line)
{
    if (operations.current() < 0)
        return Error::of(QStringLiteral("Aucune opération à supprimer."));
    // The keys are read before remove(), because afterwards the current row is another operation
    // or none.
    const QVariant declaration = operations.value("NUMERO");
    const QVariant number = operations.value("NUMLIGNE");
    VK_TRY(operations.remove());
    return refreshTotalsOf(line, declaration, number);
}

} // namespace vk::monthly
