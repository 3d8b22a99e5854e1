// Period listings of the supplier journal, of the withholdings suffered from clients and
// of the commercial rebates.

#include "common.h"
#include "documents.h"

namespace vk::reports {

using namespace docs;

namespace {

// Describes one listing for listing(). select ends with a space after the company and exercise
// filter, and each filter piece also ends with a space, so select + filter + order joins into
// valid SQL. heading picks the extra title band and the option that load requires.
struct ListingSpec {
    QString name;
    QString title;
    QString select;  // ends with the company and exercise filter
    QString filter;  // period and the listing's own condition
    QString order;
    std::vector<Column> columns;
    QString totalsLabel = QStringLiteral("Totaux");
    enum class Heading { None, Beneficiary, Type } heading = Heading::None;
};

// Builds a column from any text function, such as a formatted date. textColumn is used where a
// plain column name is enough.
Column textCol(const QString& header, double weight, TextFn value)
{
    Column c;
    c.header = header;
    c.weight = weight;
    c.value = std::move(value);
    return c;
}

// Net paid is gross minus withheld on each row, and a NULL amount counts as 0 through
// Record::number. For example, MONTANTBRUT 1000 and MONTANTRETENUE 15 print 985. The total is
// named "NET", which is the sum that listing() registers with the same formula.
Column netColumn(const QString& header)
{
    Column c;
    c.header = header;
    c.weight = 13;
    c.value = amountOf([](const Record& x) {
        return x.number(QStringLiteral("MONTANTBRUT")) - x.number(QStringLiteral("MONTANTRETENUE"));
    });
    c.number = true;
    c.total = QStringLiteral("NET");
    return c;
}

// The heading of the listings of one third party or one type comes from their first row,
// or from the catalogue when the period has no row.
Status addHeading(const db::Database& db, ListingSpec::Heading heading, Data& d)
{
    // The heading is taken from the first fetched row when there is one. Otherwise it comes from
    // the catalogue.
    const Record* first = d.rows.empty() ? nullptr : &d.rows.front();
    if (heading == ListingSpec::Heading::Beneficiary) {
        // first may point at tiers, so tiers must stay alive until the two inserts below have read
        // it.
        Record tiers;
        if (!first) {
            // The alias gives the catalogue row the same misspelled column name that the journal
            // rows carry, so the same text() calls below serve both sources.
            auto rows = queryRecords(db,
                                     QStringLiteral("SELECT IDENTIFIANT, NOMBENEFICIAIRE AS "
                                                    "NOMBENEFICIARE, ADRESSE FROM TIERS "
                                                    "WHERE CODE = :tiers"),
                                     d.params);
            if (!rows)
                return rows.error();
            // An unknown third-party code leaves tiers empty, so the heading prints blank instead
            // of failing.
            if (!rows->empty())
                tiers = rows->front();
            first = &tiers;
        }
        // Name and address are joined by two spaces and then trimmed, so a missing address leaves
        // no trailing blanks. For example, "ALPHA" and "" give "ALPHA".
        d.params.insert(QStringLiteral("BENEFICIAIRE"),
                        (first->text(QStringLiteral("NOMBENEFICIARE")) + QStringLiteral("  ")
                         + first->text(QStringLiteral("ADRESSE")))
                            .trimmed());
        d.params.insert(QStringLiteral("BENEFICIAIRE_ID"),
                        first->text(QStringLiteral("IDENTIFIANT")));
    } else if (heading == ListingSpec::Heading::Type) {
        // The catalogue designation is also used when rows exist but their LIBELLERETENUE is
        // blank.
        QString label = first ? first->text(QStringLiteral("LIBELLERETENUE")) : QString();
        if (label.isEmpty()) {
            auto v = db.scalar(QStringLiteral("SELECT DESIGNATION FROM TYPERETENUE WHERE "
                                              "NUMEROTYPE = :type"),
                               d.params);
            if (!v)
                return v.error();
            label = v->toString();
        }
        // Written into the data's params so that the heading band's param("TYPE_LIBELLE") finds
        // it. prepare() never overwrites keys set by load.
        d.params.insert(QStringLiteral("TYPE_LIBELLE"), label);
    }
    return {};
}

// load checks the options, runs the query and adds the heading values. The title gets the period
// line, an optional heading band and a 2-unit spacer. The table is followed by the page footer.
std::shared_ptr<const Report> listing(ListingSpec job)
{
    auto r = std::make_shared<Report>();
    r->name = job.name;
    // These are copied into locals because the load closure captures by value and runs long after
    // listing() returns.
    const auto heading = job.heading;
    const bool needsThirdParty = heading == ListingSpec::Heading::Beneficiary;
    const bool needsType = heading == ListingSpec::Heading::Type;
    const QString sql = job.select + job.filter + job.order;
    r->load = [=](const db::Database& db, const QVariantMap& params) -> Result<Data> {
        // The options are checked before any query runs, so a missing option ends with a message
        // that names it. The SQL compares against :du and :aulendemain, which
        // PrintOptions::params() lists together with au.
        if (!params.contains(QStringLiteral("du")) || !params.contains(QStringLiteral("au")))
            return Error::of(QStringLiteral("Indiquez la période avec --du et --au "
                                            "(JJ/MM/AAAA)."));
        if (needsThirdParty && !params.contains(QStringLiteral("tiers")))
            return Error::of(QStringLiteral("Indiquez le code du tiers avec --tiers."));
        if (needsType && !params.contains(QStringLiteral("type")))
            return Error::of(QStringLiteral("Indiquez le type de retenue avec --type."));
        auto data = companyQuery(sql)(db, params);
        if (!data)
            return data.error();
        // The heading is added after the query because it reads the first fetched row.
        VK_TRY(addHeading(db, heading, *data));
        return data;
    };
    addTitleBlock(*r, job.title, QString());
    r->title.push_back(periodLine(*r));
    if (heading != ListingSpec::Heading::None) {
        // The beneficiary band holds two 5-unit lines, so it is 11 high; the type band holds one
        // line, so it is 6 high. Units follow pageWidth(): 210 or 297, the A4 size in millimetres.
        Band b(needsThirdParty ? 11 : 6);
        if (needsThirdParty) {
            b.text(QRectF(0, 0, 25, 5), QStringLiteral("Bénéficiaire:"), Style().pt(9).b());
            // This text runs to contentWidth() so that long names and addresses get the whole
            // line.
            b.text(QRectF(25, 0, r->contentWidth() - 25, 5), param(QStringLiteral("BENEFICIAIRE")),
                   Style().pt(9));
            b.text(QRectF(0, 5, 25, 5), QStringLiteral("Identifiant"), Style().pt(9).b());
            b.text(QRectF(25, 5, 80, 5), param(QStringLiteral("BENEFICIAIRE_ID")), Style().pt(9));
        } else {
            b.text(QRectF(0, 0, 15, 5), QStringLiteral("Type:"), Style().pt(9).b());
            b.text(QRectF(15, 0, r->contentWidth() - 15, 5), param(QStringLiteral("TYPE_LIBELLE")),
                   Style().pt(9));
        }
        r->title.push_back(std::move(b));
    }
    r->title.push_back(Band(2));
    TableOptions o;
    o.fontSize = 7.5;
    o.headerFontSize = 7.5;
    o.headerHeight = 7;
    o.lineHeight = 4.5;
    o.totalsLabel = job.totalsLabel;
    // The sum is registered under "NET" because netColumn's total names it. Context::sum yields 0
    // for a name that was never registered.
    r->addSum(QStringLiteral("NET"), [](const Record& x) {
        return x.number(QStringLiteral("MONTANTBRUT")) - x.number(QStringLiteral("MONTANTRETENUE"));
    });
    addTable(*r, job.columns, o);
    addPageFooter(*r);
    return r;
}

// One row per withholding line: a header R with several types appears once per line in L. The join
// matches company, exercise and number.
const QString kJournalSelect = QStringLiteral(
    "SELECT R.NUMERO, R.DATERETENUE, R.DATEDECLARATION, R.IDENTIFIANT, R.NOMBENEFICIARE, "
    "R.ADRESSE, R.CODE, L.TYPERETENUE, L.LIBELLERETENUE, L.MONTANTBRUT, L.TAUX, "
    "L.MONTANTRETENUE FROM RTENUEALASOURCERECAP R JOIN RTENUEALASOURCE L ON "
    "L.CODESOCIETE = R.CODESOCIETE AND L.EXERCICE = R.EXERCICE AND L.NUMERO = R.NUMERO "
    "WHERE R.CODESOCIETE = :code AND R.EXERCICE = :exercice ");

// Uses the same column names as the journal select, without prefixes, so the columns built below
// serve both sources.
const QString kClientSelect = QStringLiteral(
    "SELECT NUMERO, DATERETENUE, DATEDECLARATION, IDENTIFIANT, NOMBENEFICIARE, ADRESSE, CODE, "
    "TYPERETENUE, LIBELLERETENUE, MONTANTBRUT, TAUX, MONTANTRETENUE FROM RETENUECLIENT "
    "WHERE CODESOCIETE = :code AND EXERCICE = :exercice ");

// The five listings of withholdings, over the supplier journal (prefix "R."/"L.") or over
// the client withholdings (no prefix).
std::shared_ptr<const Report> withholdingListing(Listing kind, bool journal)
{
    // h prefixes header columns and l prefixes line columns. Both are empty for the client table,
    // where all columns are in one table.
    const QString h = journal ? QStringLiteral("R.") : QString();
    const QString l = journal ? QStringLiteral("L.") : QString();
    const QString period = QStringLiteral("AND %1DATERETENUE >= :du AND %1DATERETENUE < "
                                          ":aulendemain ")
                               .arg(h);
    ListingSpec s;
    s.select = journal ? kJournalSelect : kClientSelect;
    // The journal adds the line type to keep the lines of one certificate in a stable order. This
    // gives "ORDER BY R.DATERETENUE, R.NUMERO, L.TYPERETENUE", while the client order is "ORDER BY
    // DATERETENUE, NUMERO".
    s.order = QStringLiteral("ORDER BY %1DATERETENUE, %1NUMERO").arg(h)
              + (journal ? QStringLiteral(", L.TYPERETENUE") : QString());
    s.title = QStringLiteral("Etat Périodique des Retenues à la Source");
    s.filter = period;

    const Column date
        = textCol(QStringLiteral("Date"), 10, reports::date(QStringLiteral("DATERETENUE")));
    const Column ident
        = textColumn(QStringLiteral("Identifiant"), QStringLiteral("IDENTIFIANT"), 13);
    const Column type
        = textColumn(QStringLiteral("Type de la Retenue"), QStringLiteral("LIBELLERETENUE"), 26);
    const Column brut
        = amountColumn(QStringLiteral("Montants Bruts"), QStringLiteral("MONTANTBRUT"), 13);
    const Column taux = rateColumn(QStringLiteral("Taux"), QStringLiteral("TAUX"), 6);
    const Column ret
        = amountColumn(QStringLiteral("Montants Ret."), QStringLiteral("MONTANTRETENUE"), 13);
    const Column net = netColumn(QStringLiteral("Nets Servis"));
    const auto name = [](const QString& header) {
        return textColumn(header, QStringLiteral("NOMBENEFICIARE"), 22);
    };
    // This eight-column layout stays as it is for the Periodic and Pending listings.
    s.columns = {date, ident, name(QStringLiteral("Nom Bénéficiaire")), type, brut, taux, ret, net};

    switch (kind) {
    case Listing::Periodic: s.name = QStringLiteral("Retenues Périodiques"); break;
    case Listing::ThirdParty:
        s.name = QStringLiteral("Retenues par Tiers");
        s.filter += QStringLiteral("AND %1CODE = :tiers ").arg(h);
        s.heading = ListingSpec::Heading::Beneficiary;
        // The identity and name move into the heading band, so the type column is widened to 40 in
        // place of them.
        s.columns = {date, Column(type), brut, taux, ret, net};
        s.columns[1].weight = 40;
        break;
    case Listing::Declared:
        s.name = QStringLiteral("Retenues Déclarées");
        s.title = QStringLiteral("Etat Périodique des Retenues à la Source déclarées");
        // This replaces the withholding-date period instead of adding to it, so the period applies
        // to the declaration date. A NULL declaration date fails both comparisons in SQL, so
        // undeclared rows drop out.
        s.filter = QStringLiteral("AND %1DATEDECLARATION >= :du AND %1DATEDECLARATION < "
                                  ":aulendemain ")
                       .arg(h);
        s.order = QStringLiteral("ORDER BY %1DATEDECLARATION, %1DATERETENUE, %1NUMERO").arg(h);
        // Places "Date Dec." right after "Date", which gives nine columns.
        s.columns.insert(s.columns.begin() + 1,
                         textCol(QStringLiteral("Date Dec."), 10,
                                 reports::date(QStringLiteral("DATEDECLARATION"))));
        break;
    case Listing::Pending:
        s.name = QStringLiteral("Retenues En Instance");
        s.title = QStringLiteral("Etat Périodique des Retenues à la Source non déclarées");
        // Keeps the period on the withholding date and keeps only rows that have no declaration
        // date.
        s.filter += QStringLiteral("AND %1DATEDECLARATION IS NULL ").arg(h);
        break;
    case Listing::ByType:
        s.name = QStringLiteral("Retenues par Type");
        s.title = QStringLiteral("Etat Périodique des Retenues à la Source par Type");
        // The type lives on the lines, so this uses the line prefix "L." for the journal and no
        // prefix for clients.
        s.filter += QStringLiteral("AND %1TYPERETENUE = :type ").arg(l);
        s.heading = ListingSpec::Heading::Type;
        s.totalsLabel = QStringLiteral("Totaux:");
        s.columns
            = {date, ident, name(QStringLiteral("Nom du bénéficiaire")), brut, taux, ret, net};
        // Index 2 is the name column here. It is widened because the type label is printed in the
        // heading band, not as a column.
        s.columns[2].weight = 40;
        break;
    }
    // Client documents get their own names, distinct from the supplier ones.
    if (!journal)
        s.name += QStringLiteral(" (clients)");
    return listing(std::move(s));
}

} // namespace

std::shared_ptr<const Report> supplierListing(Listing kind)
{
    return withholdingListing(kind, true);
}

std::shared_ptr<const Report> clientListing(Listing kind)
{
    return withholdingListing(kind, false);
}

std::shared_ptr<const Report> rebateListing(Listing kind)
{
    // Only ThirdParty changes the layout. Every other kind, including Declared, Pending and
    // ByType, gives the periodic rebate listing.
    ListingSpec s;
    s.select = QStringLiteral("SELECT NUMERO, DATERISTOURNE, IDENTIFIANT, NOMBENEFICIARE, ADRESSE, "
                              "CODE, VENTEPERSONNEPHYSIQUE, MONTANTRISTOURNE, AVANCEIMPOTPP, "
                              "MONTANTESPECE FROM RISTOURNE WHERE CODESOCIETE = :code AND "
                              "EXERCICE = :exercice ");
    s.filter = QStringLiteral("AND DATERISTOURNE >= :du AND DATERISTOURNE < :aulendemain ");
    s.order = QStringLiteral("ORDER BY NUMERO");
    const Column date
        = textCol(QStringLiteral("Date"), 10, reports::date(QStringLiteral("DATERISTOURNE")));
    if (kind == Listing::ThirdParty) {
        s.name = QStringLiteral("Ristournes Par tiers");
        s.title = QStringLiteral("Etat Périodique des Retenues à la Source");
        s.filter += QStringLiteral("AND CODE = :tiers ");
        s.heading = ListingSpec::Heading::Beneficiary;
        // The number column is marked with number = true, as netColumn is.
        Column number = textColumn(QStringLiteral("N°"), QStringLiteral("NUMERO"), 8);
        number.number = true;
        s.columns = {
            number, date,
            amountColumn(QStringLiteral("Montants Bruts"), QStringLiteral("MONTANTRISTOURNE"), 15)};
    } else {
        s.name = QStringLiteral("Ristournes Périodiques");
        s.title = QStringLiteral("Etat Périodique des Ristournes");
        s.columns = {
            date,
            textColumn(QStringLiteral("Identifiant"), QStringLiteral("IDENTIFIANT"), 12),
            textColumn(QStringLiteral("Nom Bénéficiaire"), QStringLiteral("NOMBENEFICIARE"), 24),
            amountColumn(QStringLiteral("Ventes P.P"), QStringLiteral("VENTEPERSONNEPHYSIQUE"), 13),
            amountColumn(QStringLiteral("Montants Rist."), QStringLiteral("MONTANTRISTOURNE"), 13),
            amountColumn(QStringLiteral("Avance Impot"), QStringLiteral("AVANCEIMPOTPP"), 13),
            amountColumn(QStringLiteral("Montant Esp."), QStringLiteral("MONTANTESPECE"), 13)};
    }
    return listing(std::move(s));
}

} // namespace vk::reports
