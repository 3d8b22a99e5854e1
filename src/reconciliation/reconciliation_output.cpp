/*
 * Presents a Reconciliation three ways: semicolon-separated listing lines, an xlsx workbook and a
 * printed statement rendered to PDF. Each works on the beneficiaries chosen by listedBeneficiaries
 * and lays out seven figures per row through figures. Totals from totalsOf close the listing and
 * the workbook, and the statement closes with the report's own column sums. The listed pointers
 * address the Reconciliation's elements, so it must outlive them.
 */
#include "reconciliation_output.h"

#include "common.h"
#include "report_render.h"
#include "table.h"
#include "xlsx_writer.h"

namespace vk::reconciliation {

namespace {

// Titles of the first six figures, in the order figures fills them; the seventh, ECART, is added
// separately everywhere.
const char* const kAmountColumns[] = {"JOURNAL_BRUT",   "JOURNAL_RETENUE", "MENSUEL_BRUT",
                                      "MENSUEL_RETENUE", "ANNEXES_BRUT",   "ANNEXES_RETENUE"};

// Index 2*s holds source s's gross and 2*s+1 its withheld, so with Journal 0, Monthly 1 and
// Annexes 2 the array reads: J gross, J withheld, M gross, M withheld, A gross, A withheld,
// spread. Sources not in use still fill their slots.
std::array<Millimes, 7> figures(const std::array<Amounts, kSourceCount>& amounts,
                                Millimes spread)
{
    std::array<Millimes, 7> f{};
    for (size_t s = 0; s < size_t(kSourceCount); ++s) {
        f[2 * s] = amounts[s].gross;
        f[2 * s + 1] = amounts[s].withheld;
    }
    f[6] = spread;
    return f;
}

double dinars(Millimes m)
{
    return vk::domain::dinarsOf(m);
}

} // namespace

// With all false, only beneficiaries whose in-use sources disagree are kept.
std::vector<const Beneficiary*> listedBeneficiaries(const Reconciliation& r, bool all)
{
    std::vector<const Beneficiary*> listed;
    for (const Beneficiary& b : r.beneficiaries)
        if (all || r.differs(b))
            listed.push_back(&b);
    return listed;
}

// The spread total adds up each beneficiary's spread rather than taking the spread of the summed
// amounts: spreads of 300 and 200 total 500 even if the differences offset each other across
// beneficiaries.
Totals totalsOf(const Reconciliation& r, const std::vector<const Beneficiary*>& listed)
{
    Totals t;
    for (const Beneficiary* b : listed) {
        for (size_t s = 0; s < size_t(kSourceCount); ++s) {
            t.amounts[s].gross += b->amounts[s].gross;
            t.amounts[s].withheld += b->amounts[s].withheld;
        }
        t.spread += r.spread(*b);
    }
    return t;
}

// Nine fields, in the order listingLine and totalsLine write them.
QString listingHeader()
{
    return QStringLiteral("IDENTIFIANT;NOM;JOURNAL_BRUT;JOURNAL_RETENUE;MENSUEL_BRUT;"
                          "MENSUEL_RETENUE;ANNEXES_BRUT;ANNEXES_RETENUE;ECART");
}

namespace {

// Amounts go through plainAmount: a point, three decimals, no grouping.
QString joined(const QString& first, const QString& second, const std::array<Millimes, 7>& f)
{
    QStringList fields{first, second};
    for (Millimes m : f)
        fields << plainAmount(m);
    return fields.join(u';');
}

// The separator cannot appear inside a field.
QString field(QString text)
{
    // Replaces ';' with ',' and line breaks with spaces, e.g. "A;B\nC" becomes "A,B C".
    return text.replace(u';', u',').replace(u'\n', u' ').replace(u'\r', u' ');
}

} // namespace

QString listingLine(const Reconciliation& r, const Beneficiary& b)
{
    return joined(field(b.identifier.value), field(b.name), figures(b.amounts, r.spread(b)));
}

// The name field is left empty on the total line.
QString totalsLine(const Totals& totals)
{
    return joined(QStringLiteral("TOTAL"), QString(), figures(totals.amounts, totals.spread));
}

Status writeWorkbook(const QString& path, const Reconciliation& r,
                     const std::vector<const Beneficiary*>& listed)
{
    using imports::ColumnKind;
    // Identifier and name are text columns of widths 16 and 36; the seven figures follow as amount
    // columns.
    std::vector<imports::ExportColumn> columns = {{QStringLiteral("Identifiant"),
                                                   ColumnKind::Text, {}, 16},
                                                  {QStringLiteral("Nom"), ColumnKind::Text, {}, 36}};
    for (const char* title : kAmountColumns)
        columns.push_back({QString::fromLatin1(title), ColumnKind::Amount});
    columns.push_back({QStringLiteral("ECART"), ColumnKind::Amount});
    std::vector<QVariantList> rows;
    rows.reserve(listed.size() + 1);
    auto row = [](const QString& a, const QString& b, const std::array<Millimes, 7>& f) {
        QVariantList values{a, b};
        for (Millimes m : f)
            values << dinars(m);
        return values;
    };
    for (const Beneficiary* b : listed)
        rows.push_back(row(b->identifier.value, b->name, figures(b->amounts, r.spread(*b))));
    const Totals t = totalsOf(r, listed);
    // The total row comes last, after every listed beneficiary.
    rows.push_back(row(QStringLiteral("TOTAL"), QString(), figures(t.amounts, t.spread)));
    imports::ExportOptions options;
    options.sheetName = QStringLiteral("Rapprochement");
    return imports::writeXlsx(path, columns, rows, options);
}

std::shared_ptr<reports::Report> statement(const Reconciliation& r,
                                           const std::vector<const Beneficiary*>& listed)
{
    using namespace reports;
    auto report = std::make_shared<Report>();
    report->name = QStringLiteral("Rapprochement des Retenues");
    report->orientation = Orientation::Landscape;
    docs::addTitleBlock(*report, QStringLiteral("Rapprochement des Retenues"),
                        QStringLiteral("Journal, déclarations mensuelles et annexes II à VI, "
                                       "par bénéficiaire"));

    static const char* const headers[] = {"Journal\nBrut",  "Journal\nRetenue",
                                          "Mensuel\nBrut",  "Mensuel\nRetenue",
                                          "Annexes\nBrut",  "Annexes\nRetenue"};
    std::vector<Column> columns = {textColumn(QStringLiteral("Identifiant"),
                                              QStringLiteral("IDENTIFIANT"), 14),
                                   textColumn(QStringLiteral("Nom ou Raison Sociale"),
                                              QStringLiteral("NOM"), 30)};
    QStringList amountNames;
    for (int i = 0; i < 6; ++i)
        amountNames << QString::fromLatin1(kAmountColumns[i]);
    amountNames << QStringLiteral("ECART");
    for (int i = 0; i < 7; ++i) {
        const QString name = amountNames[i];
        Column c = amountColumn(i < 6 ? QString::fromLatin1(headers[i]) : QStringLiteral("Écart"),
                                name, 11);
        // A figure that differs from another source's is marked, as the window paints it red.
        c.value = [name](const Context& ctx) {
            // The row's "_DIFF" field, set to "1" when records are built, decides the "* " prefix.
            const QString text = money(ctx.row().number(name));
            return ctx.row().text(name + QStringLiteral("_DIFF")) == QLatin1String("1")
                       ? QStringLiteral("* ") + text
                       : text;
        };
        columns.push_back(c);
        // Each figure column is totalled by summing that column's number over the records.
        report->addSum(name, [name](const Record& rec) { return rec.number(name); });
    }
    TableOptions options;
    options.totalsLabel = QStringLiteral("Totaux");
    addTable(*report, columns, options);
    docs::addNotes(*report, {QStringLiteral("* : montant différent de celui d'une autre source. "
                                            "Montants comparés au millime.")});
    docs::addPageFooter(*report);

    std::vector<Record> records;
    records.reserve(listed.size());
    for (const Beneficiary* b : listed) {
        Record rec;
        rec.set(QStringLiteral("IDENTIFIANT"), b->identifier.value);
        rec.set(QStringLiteral("NOM"), b->name);
        const auto f = figures(b->amounts, r.spread(*b));
        for (int i = 0; i < 7; ++i)
            rec.set(amountNames[i], dinars(f[size_t(i)]));
        // Within one figure, any disagreement marks every in-use source. For example, withheld
        // amounts of 100, 100 and 90 mark all three, since each differs from at least one other.
        // Gross and withheld are marked separately, and sources not in use are neither compared
        // nor marked.
        if (r.differs(*b)) {
            // Each source in use whose amount differs from another's.
            for (int s = 0; s < kSourceCount; ++s) {
                if (!r.inUse[size_t(s)])
                    continue;
                bool grossDiffers = false, withheldDiffers = false;
                for (int o = 0; o < kSourceCount; ++o) {
                    if (!r.inUse[size_t(o)])
                        continue;
                    grossDiffers |= b->amounts[size_t(s)].gross != b->amounts[size_t(o)].gross;
                    withheldDiffers |=
                        b->amounts[size_t(s)].withheld != b->amounts[size_t(o)].withheld;
                }
                if (grossDiffers)
                    rec.set(amountNames[2 * s] + QStringLiteral("_DIFF"), QStringLiteral("1"));
                if (withheldDiffers)
                    rec.set(amountNames[2 * s + 1] + QStringLiteral("_DIFF"), QStringLiteral("1"));
            }
        }
        records.push_back(std::move(rec));
    }
    // The records move into shared storage that the load function keeps, so loading never reaches
    // back into r or listed; each load copies them into its data.
    auto rows = std::make_shared<std::vector<Record>>(std::move(records));
    report->load = [rows](const db::Database& db, const QVariantMap& params) -> Result<Data> {
        Data d;
        d.params = params;
        // The company's identity is added from the database on every load, beside the parameters
        // given.
        VK_TRY(docs::addCompanyIdentity(db, d.params));
        d.rows = *rows;
        return d;
    };
    return report;
}

Result<reports::Prepared> prepareStatement(const db::Database& db, const Reconciliation& r,
                                           const std::vector<const Beneficiary*>& listed)
{
    // These code and exercise parameters are what load receives and completes with the company's
    // identity.
    return reports::prepare(statement(r, listed), db,
                            {{QStringLiteral("code"), r.company},
                             {QStringLiteral("exercice"), r.exercise}});
}

Status writeStatementPdf(const db::Database& db, const QString& path, const Reconciliation& r,
                         const std::vector<const Beneficiary*>& listed)
{
    auto prepared = prepareStatement(db, r, listed);
    if (!prepared)
        return prepared.error();
    // The single prepared report becomes the PDF; any error is returned.
    return reports::writePdf({*prepared}, path);
}

} // namespace vk::reconciliation
