/*
 * Builds the shared pieces of the printed documents. PrintOptions::params turns the print choices
 * into named parameters that the queries and bands read. addCompanyIdentity adds the company row
 * to those parameters, and companyQuery wraps that step and a select into a loader. The band
 * helpers then lay out the footer, notes, title block and period line on a Report. Those bands
 * read parameters such as RAISON_SOCIALE, IDENTIFICATION, exercice, du and au only when the report
 * renders, so a loader that runs addCompanyIdentity must fill them first.
 */
#include "common.h"

#include "documents.h"

#include <algorithm>

namespace vk::reports {

// Keys are the lowercase names that document selects bind by name; code, exercice, premier,
// dernier and the declaration fields are always set, the other choices only when given.
QVariantMap PrintOptions::params() const
{
    QVariantMap p;
    p.insert(QStringLiteral("code"), company);
    p.insert(QStringLiteral("exercice"), exercise);
    if (from.isValid())
        p.insert(QStringLiteral("du"), from);
    if (to.isValid()) {
        p.insert(QStringLiteral("au"), to);
        // Dates may carry a time of day (dialect 1): the period ends before the next day.
        p.insert(QStringLiteral("aulendemain"), to.addDays(1));
    }
    if (number)
        p.insert(QStringLiteral("numero"), *number);
    if (thirdParty)
        p.insert(QStringLiteral("tiers"), *thirdParty);
    if (annex)
        p.insert(QStringLiteral("annexe"), *annex);
    if (withholdingType)
        p.insert(QStringLiteral("type"), *withholdingType);
    // Without a range the order bounds are the int extremes, so a range built from premier and
    // dernier excludes nothing when unset.
    p.insert(QStringLiteral("premier"), firstOrder.value_or(std::numeric_limits<int>::min()));
    p.insert(QStringLiteral("dernier"), lastOrder.value_or(std::numeric_limits<int>::max()));
    p.insert(QStringLiteral("typedeclaration"), declarationType);
    // An unset declaration date falls back to the day of printing.
    p.insert(QStringLiteral("datedeclaration"),
             declarationDate.isValid() ? declarationDate : QDate::currentDate());
    return p;
}

const QStringList& declarationTypes()
{
    // Function-local static: built once on the first call (thread-safe initialisation since C++11)
    // and returned by reference, so every caller shares one list.
    static const QStringList types
        = {QStringLiteral("Spontannée"), QStringLiteral("Régularisation"),
           QStringLiteral("Correction"), QStringLiteral("Taxation"),
           QStringLiteral("Arrêt d'Activité")};
    return types;
}

namespace docs {

Status addCompanyIdentity(const db::Database& db, QVariantMap& params)
{
    // The 12-character code splits into identifier (7), key (1), category (1) and establishment
    // (3); 1234567AM000 gives 1234567, A, M and 000.
    const QString code = params.value(QStringLiteral("code")).toString();
    auto rows = db.query(
        QStringLiteral("SELECT IDENTIFIANT, CLE, CATEGORIE, ETABSECONDAIRE, RAISON_SOCIALE, "
                       "ACTIVITE, VILLE, RUE, NUMERO, CODEPOSTAL, TVA "
                       "FROM SOCIETE WHERE IDENTIFIANT = :i AND CLE = :c AND CATEGORIE = :k "
                       "AND ETABSECONDAIRE = :e"),
        {{QStringLiteral("i"), code.left(7)},
         {QStringLiteral("c"), code.mid(7, 1)},
         {QStringLiteral("k"), code.mid(8, 1)},
         {QStringLiteral("e"), code.mid(9, 3)}});
    if (!rows)
        return rows.error();
    // The length is checked only after the query, so a database error is reported ahead of a
    // malformed code; a short code simply matches nothing and ends here as unknown.
    if (code.size() != 12 || rows->rows.empty())
        return Error::of(QStringLiteral("Société inconnue : %1").arg(code));
    // Each SOCIETE column lands under its uppercase name as trimmed text and replaces any
    // parameter of that name; lowercase keys such as numero stay separate because QVariantMap keys
    // are case-sensitive.
    for (size_t i = 0; i < rows->columns.size(); ++i)
        params.insert(rows->columns[i].name.toUpper(), rows->rows.front()[i].toString().trimmed());
    const auto v = [&](const char* key) { return params.value(QLatin1String(key)).toString(); };
    params.insert(QStringLiteral("MATRICULE"), v("IDENTIFIANT") + v("CLE"));
    // With IDENTIFIANT 1234567, CLE A, TVA A, CATEGORIE M and ETABSECONDAIRE 000 this gives
    // 1234567A/A/M/000.
    params.insert(QStringLiteral("IDENTIFICATION"), v("IDENTIFIANT") + v("CLE") + u'/' + v("TVA")
                                                        + u'/' + v("CATEGORIE") + u'/'
                                                        + v("ETABSECONDAIRE"));
    params.insert(QStringLiteral("CODESOCIETE"), code);
    return {};
}

Loader companyQuery(QString sql, Calculate calculate)
{
    // sql and calculate are moved into the closure, so the returned loader owns them and may
    // outlive the arguments.
    return [sql = std::move(sql), calculate = std::move(calculate)](
               const db::Database& db, const QVariantMap& params) -> Result<Data> {
        Data d;
        d.params = params;
        VK_TRY(addCompanyIdentity(db, d.params));
        // The select binds the caller's params, not d.params, so the company columns added above
        // cannot be used as bind names.
        auto rows = queryRecords(db, sql, params);
        if (!rows)
            return rows.error();
        d.rows = std::move(rows.value());
        // calculate runs once per loaded row, adding derived fields in place.
        if (calculate)
            for (Record& r : d.rows)
                calculate(r);
        return d;
    };
}

QString identification(const Context& c)
{
    return c.paramText(QStringLiteral("IDENTIFICATION"));
}

void addPageFooter(Report& report)
{
    // A hairline at height 1 across the full width, the company name in the left 60% and the page
    // counter in the right 40%.
    Band footer(6);
    const double w = report.contentWidth();
    footer.line(0, 1, w, 1, 0.15);
    footer.text(QRectF(0, 1.5, w * 0.6, 4), param(QStringLiteral("RAISON_SOCIALE")),
                Style().pt(6.5).i());
    footer.pageNumber(QRectF(w * 0.6, 1.5, w * 0.4, 4), QStringLiteral("Page: %1 / %2"),
                      Style().pt(7).right());
    report.pageFooter.push_back(std::move(footer));
}

void addNotes(Report& report, const QStringList& notes, double points)
{
    // A 2-high spacer separates the notes from whatever precedes them in the summary.
    Band gap(2);
    report.summary.push_back(gap);
    for (const QString& note : notes) {
        Band b(3.2);
        b.text(QRectF(0, 0, report.contentWidth(), 3.2), note, Style().pt(points).wrapped());
        report.summary.push_back(std::move(b));
    }
}

void addTitleBlock(Report& report, const QString& name, const QString& title,
                   const QString& exerciseLabel)
{
    const double w = report.contentWidth();
    // With more than 250 of content width, the name and title sit beside the company block in an
    // 18-high band; otherwise they go below it in a 24-high band.
    const bool wide = w > 250;
    Band b(wide ? 18 : 24);
    b.text(QRectF(0, 0, 85, 5), param(QStringLiteral("RAISON_SOCIALE")), Style().pt(9).b());
    b.text(
        QRectF(0, 5, 85, 4.5),
        [](const Context& c) { return QStringLiteral("Matricule fiscal : ") + identification(c); },
        Style().pt(8));
    b.text(
        QRectF(0, 9.5, 85, 4.5),
        [exerciseLabel](const Context& c) {
            return exerciseLabel + u' ' + c.paramText(QStringLiteral("exercice"));
        },
        Style().pt(8));
    if (wide) {
        // A long title takes the whole width right of the company block.
        const bool longTitle = title.size() > 160;
        // The name box spans x 90 to w-90; with w = 277 that is 90 to 187.
        b.text(QRectF(90, 0, w - 180, 7), name, Style().pt(13).b().center());
        // A title over 160 characters widens to the right margin (x 90 to w) and drops to 8 pt.
        b.text(longTitle ? QRectF(90, 7.5, w - 90, 5) : QRectF(90, 7.5, w - 180, 5), title,
               Style().pt(longTitle ? 8 : 8.5).b().center().top().wrapped());
    } else {
        b.text(QRectF(0, 15, w, 7), name, Style().pt(12).b().center());
        // An empty title adds no text in the narrow layout.
        if (!title.isEmpty())
            b.text(QRectF(0, 22, w, 5), title, Style().pt(9).b().center().top().wrapped());
    }
    report.title.push_back(std::move(b));
    // Trailing 3-high spacer; the list overload relies on it being pushed right after the block.
    report.title.push_back(Band(3));
}

void addTitleBlock(Report& report, const QString& name, const QStringList& titleLines)
{
    // Builds the block with an empty title, then adds the lines to that same band.
    addTitleBlock(report, name, QString());
    Band& b = report.title[report.title.size() - 2];  // the block, before its spacing
    const double w = report.contentWidth();
    const bool wide = w > 250;
    const double lineHeight = wide ? 4.2 : 4.5;
    // Lines start just under the company block (which ends at 14) when wide, and under the name
    // (15 to 22) when narrow.
    double y = wide ? 15 : 22.5;
    for (const QString& line : titleLines) {
        b.text(QRectF(0, y, w, lineHeight), line.simplified(),
               Style().pt(wide ? 8 : 8.5).b().center());
        y += lineHeight;
    }
    // Grows the band to fit the lines plus 1; narrow with three lines, y ends at 22.5 + 3 × 4.5 =
    // 36, so the height becomes max(24, 37) = 37.
    b.height = std::max(b.height, y + 1);
}

Band periodLine(const Report& report)
{
    Band b(7);
    // du and au are read when the band prints, so the line shows whatever dates the loader left in
    // the parameters.
    b.text(
        QRectF(0, 1, report.contentWidth(), 5),
        [](const Context& c) {
            return QStringLiteral("Du: %1        Au: %2")
                .arg(dateText(c.param(QStringLiteral("du")).toDate()),
                     dateText(c.param(QStringLiteral("au")).toDate()));
        },
        Style().pt(9).b().center());
    return b;
}

} // namespace docs
} // namespace vk::reports
