/*
 * Implements the rules the seven annexes share: padding right-filled text columns, defaults for
 * null columns, and the full verification of a stored row, on top of the per-annex rules the
 * makeAnnex functions build. AnnexRules takes its table, company column, filled columns and
 * searchable columns from the annex catalogue, and its post-if-null defaults from the table's data
 * rules. Everything reads and writes through RowAccess, so the same verifyRow and onFieldLeft work
 * on a dataset row, a map or a fetched buffer.
 */
#include "annex_rules.h"

#include "annex_catalogue.h"
#include "annex_rules_internal.h"
#include "dataset.h"
#include "table_rules.h"

#include <QHash>

#include <array>
#include <memory>

namespace vk::annexes {

namespace {

// How a message names a right-filled text that is too long.
QString filledTextLabel(const QString& column)
{
    // Built once, on the first call; a column that is not listed is named by its own column name.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("IDENTIFIANTBENEFICIAIRE"),
         QStringLiteral("L'identifiant du bénéficiaire")},
        {QStringLiteral("NOMPRENOM"), QStringLiteral("Le nom et prénom")},
        {QStringLiteral("EMPLOIOCCUPE"), QStringLiteral("L'emploi occupé")},
        {QStringLiteral("RAISONSOCIALE"), QStringLiteral("La raison sociale")},
        {QStringLiteral("ACTIVITE"), QStringLiteral("L'activité du bénéficiaire")},
        {QStringLiteral("ADRESSE"), QStringLiteral("L'adresse du bénéficiaire")},
    };
    return labels.value(column, column);
}

} // namespace

AnnexRules::AnnexRules(int annex)
    : m_annex(annex),
      m_table(domain::annexTable(annex)),
      m_companyColumn(domain::annexCompanyColumn(annex)),
      m_tableRules(data::rulesFor(m_table))
{
    // The catalogue entry is dereferenced without a check, so the annex number must be one the
    // catalogue knows.
    const domain::Annex& facts = *domain::annex(annex);
    for (const domain::AnnexColumn* c : facts.filledColumns())
        m_padded.push_back({c->name, c->width, filledTextLabel(c->name)});
    m_searchable = facts.searchableColumns();
}

QString AnnexRules::name() const
{
    return domain::annexName(m_annex);
}

bool AnnexRules::isSearchable(const QString& column) const
{
    return m_searchable.contains(column.toUpper());
}

QStringList AnnexRules::verifiedColumns() const
{
    // Each column appears once, in the order first met: padded, zero-if-null, text-if-null, reset
    // to zero, computed, then post-if-null.
    QStringList columns;
    auto add = [&](const QString& c) {
        if (!columns.contains(c))
            columns << c;
    };
    for (const PaddedColumn& p : m_padded)
        add(p.column);
    for (const QString& c : m_zeroIfNull)
        add(c);
    for (auto it = m_textIfNull.begin(); it != m_textIfNull.end(); ++it)
        add(it.key());
    for (const QString& c : m_resetToZero)
        add(c);
    for (const QString& c : computedColumns())
        add(c);
    for (const data::ColumnValue& cv : m_tableRules.postIfNull)
        add(cv.column);
    return columns;
}

Status AnnexRules::padColumn(RowAccess& row, const PaddedColumn& column) const
{
    const QVariant value = row.value(column.column);
    // Already filled (what nearly every stored row is): nothing to build or write back.
    if (value.typeId() == QMetaType::QString
        && characterCount(*static_cast<const QString*>(value.constData())) == column.width)
        return {};
    auto filled = fillToWidth(value, column.width);
    if (!filled)
        return Error::of(QStringLiteral("%1 trop long (%2) : raccourcissez le texte.")
                             .arg(column.label, filled.error().message));
    row.setValue(column.column, *filled);
    return {};
}

Status AnnexRules::onFieldLeft(RowAccess& row, const QString& field) const
{
    // The field name is upper-cased to match the padded columns; a padded field is only padded,
    // and any other field goes to fieldLeft.
    const QString upper = field.toUpper();
    for (const PaddedColumn& p : m_padded)
        if (p.column == upper)
            return padColumn(row, p);
    return fieldLeft(row, upper);
}

Status AnnexRules::onFieldLeft(data::Dataset& dataset, const QString& field) const
{
    DatasetRow row(dataset);
    Status s = onFieldLeft(static_cast<RowAccess&>(row), field);
    if (!s)
        return s;
    // A rule error wins; otherwise the result is the first write the dataset refused, if there was
    // one.
    return row.status();
}

void AnnexRules::onTypeChosen(RowAccess& row, int type, double rate) const
{
    row.setValue(QStringLiteral("NUMEROTYPE"), type);
    row.setValue(QStringLiteral("TAUXRETENUE"), rate);
}

Status AnnexRules::verifyRow(RowAccess& row) const
{
    // Order matters: the defaults are written before recompute, so it sees them rather than nulls,
    // and the post-if-null values come last, as a save would add them.
    for (const PaddedColumn& p : m_padded)
        VK_TRY(padColumn(row, p));
    for (const QString& c : m_zeroIfNull)
        if (row.isNull(c))
            row.setValue(c, 0.0);
    for (auto it = m_textIfNull.begin(); it != m_textIfNull.end(); ++it)
        if (row.isNull(it.key()))
            row.setValue(it.key(), it.value());
    for (const QString& c : m_resetToZero)
        row.setValue(c, 0.0);
    recompute(row);
    // What saving the row through its dataset would add.
    for (const data::ColumnValue& cv : m_tableRules.postIfNull)
        if (data::isBlank(row.value(cv.column)))
            row.setValue(cv.column, cv.value);
    return {};
}

const AnnexRules* annexRules(int annex)
{
    // Built once, on the first call, with annex N at position N - 1; numbers outside 1 to 7 give
    // null.
    static const std::array<std::unique_ptr<AnnexRules>, 7> all = {
        makeAnnexIRules(),  makeAnnexIIRules(), makeAnnexIIIRules(), makeAnnexIVRules(),
        makeAnnexVRules(),  makeAnnexVIRules(), makeAnnexVIIRules(),
    };
    return annex >= 1 && annex <= 7 ? all[size_t(annex - 1)].get() : nullptr;
}

// ---- Shared by the annexes of payments (II to VI) ----

bool withholdingFromRate(RowAccess& row, const QString& amountColumn, const QString& rateColumn,
                         const QString& withholdingColumn)
{
    // The withholding is written only for a positive amount and a positive TAUXRETENUE: 1000 at
    // rate 15 gives 150. Otherwise the withholding column keeps its value and the result is false.
    const double amount = row.amount(amountColumn);
    if (amount > 0 && row.amount(QStringLiteral("TAUXRETENUE")) > 0) {
        row.setAmount(withholdingColumn, amount * row.amount(rateColumn) / 100);
        return true;
    }
    return false;
}

double sumOf(const RowAccess& row, const QStringList& columns)
{
    // Null and non-numeric columns add 0, through amount.
    double total = 0;
    for (const QString& c : columns)
        total += row.amount(c);
    return total;
}

double sumOf(const RowAccess& row, std::initializer_list<const char*> columns)
{
    double total = 0;
    for (const char* c : columns)
        total += row.amount(c);
    return total;
}

} // namespace vk::annexes
