#include "register_totals.h"

#include "money.h"
#include "value_text.h"

namespace vk::ui {

namespace {

// The expression summed by an amount total "SUM(expr)", or empty for any other total.
QString summedAmount(const data::TotalField& t)
{
    const QString e = t.expression.trimmed();
    if (t.kind != data::FieldKind::Amount
        || !e.startsWith(QStringLiteral("SUM("), Qt::CaseInsensitive) || !e.endsWith(u')'))
        return {};
    return e.mid(4, e.size() - 5);
}

// A row whose amount is not a whole number of millimes (or lies on binary noise at a half).
QString fractionOfMillime(const QString& amount)
{
    return QStringLiteral("ABS((%1) * 1000 - ROUND((%1) * 1000, 0)) > 0.000001").arg(amount);
}

} // namespace

// SQL sums the rows already whole in millimes, and the few rows holding a fraction of a millime
// are read and rounded one by one (two rows of 0.0005 make 0.002, not 0.001).
Result<QStringList> computeRegisterTotals(const db::Database& db,
                                          const std::vector<data::TotalField>& totals,
                                          const QString& table, const QString& scope,
                                          const QVariantMap& params)
{
    QStringList expressions;
    for (const data::TotalField& t : totals) {
        const QString amount = summedAmount(t);
        if (amount.isEmpty()) {
            expressions << t.expression;
            continue;
        }
        const QString fraction = fractionOfMillime(amount);
        expressions << QStringLiteral("SUM(CASE WHEN %1 THEN 0 ELSE %2 END)").arg(fraction, amount)
                    << QStringLiteral("COUNT(CASE WHEN %1 THEN 1 END)").arg(fraction);
    }
    const QString where = scope.isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(scope);
    auto rows = db.query(QStringLiteral("SELECT %1 FROM %2%3")
                             .arg(expressions.join(QStringLiteral(", ")), table, where),
                         params);
    if (!rows)
        return rows.error();
    const db::Row none;
    const db::Row& sums = rows->rows.empty() ? none : rows->rows.front();
    auto at = [&](size_t i) { return i < sums.size() ? sums[i] : QVariant(); };
    size_t column = 0;
    QStringList texts;
    for (size_t i = 0; i < totals.size(); ++i) {
        const data::TotalField& t = totals[i];
        const QString amount = summedAmount(t);
        QVariant v = at(column++);
        if (!amount.isEmpty()) {
            domain::Millimes total = domain::millimesOf(v.toDouble()).value_or(0);
            if (at(column++).toLongLong() > 0) {
                const QString sql = QStringLiteral("SELECT %1 FROM %2%3%4 %5")
                                        .arg(amount, table, where,
                                             where.isEmpty() ? QStringLiteral(" WHERE")
                                                             : QStringLiteral(" AND"),
                                             fractionOfMillime(amount));
                auto fractions = db.query(sql, params);
                if (!fractions)
                    return fractions.error();
                for (const db::Row& r : fractions->rows)
                    total += domain::millimesOf(r[0].toDouble()).value_or(0);
            }
            v = domain::dinarsOf(total);
        }
        if (v.isNull())
            v = 0;
        texts << displayText(v, t.kind);
    }
    return texts;
}

} // namespace vk::ui
