// The documents the print command knows by name.

#include "annex_texts.h"
#include "documents.h"

namespace vk::reports {

namespace {

using Prepare
    = std::function<Result<std::vector<Prepared>>(const db::Database&, const PrintOptions&)>;

// Prepares the reports in order, each with the same o.params(). The first failure returns its
// error and drops the reports already prepared. On success the output holds exactly one Prepared
// per report, in input order.
Result<std::vector<Prepared>> prepareAll(const db::Database& db, const PrintOptions& o,
                                         const std::vector<std::shared_ptr<const Report>>& reports)
{
    std::vector<Prepared> out;
    for (const auto& r : reports) {
        auto p = prepare(r, db, o.params());
        if (!p)
            return p.error();
        out.push_back(std::move(p.value()));
    }
    return out;
}

// Wraps a report factory as a Prepare. The factory is called on every run, so each print prepares
// a new report instead of reusing one.
Prepare single(std::function<std::shared_ptr<const Report>()> factory)
{
    return [factory](const db::Database& db, const PrintOptions& o) {
        return prepareAll(db, o, {factory()});
    };
}

// A missing --annexe passes. A value such as 0 or 8 gives an error that names it. The empty Status
// means success.
Status checkAnnex(const PrintOptions& o)
{
    if (o.annex && (*o.annex < 1 || *o.annex > 7))
        return Error::of(QStringLiteral("Numéro d'annexe invalide : %1 (1 à 7).").arg(*o.annex));
    return {};
}

// The annexes that have rows for the company and exercise.
Result<std::vector<int>> presentAnnexes(const db::Database& db, const PrintOptions& o)
{
    // Annexes are tested in ascending order. For example, if only annexes 1 and 4 have rows, the
    // result is {1, 4}. Any database error aborts the whole scan.
    std::vector<int> out;
    for (int a = 1; a <= 7; ++a) {
        // The table name and the company column differ per annex, so both are put into the SQL
        // text. :code and :exercice are bound from the print parameters.
        auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :code AND "
                                          "EXERCICE = :exercice")
                               .arg(docs::annexTable(a), docs::annexCompanyColumn(a)),
                           o.params());
        if (!n)
            return n.error();
        if (n->toInt() > 0)
            out.push_back(a);
    }
    return out;
}

// Each entry holds a name, a description, an option summary and a Prepare. documentKinds builds
// this list only once.
std::vector<DocumentKind> makeKinds()
{
    const QString period = QStringLiteral("--du JJ/MM/AAAA --au JJ/MM/AAAA");
    std::vector<DocumentKind> k;
    k.push_back(
        {QStringLiteral("annexe"),
         QStringLiteral("Etat global des retenues d'une annexe (les sept sans --annexe)"),
         QStringLiteral("[--annexe 1-7]"),
         [](const db::Database& db, const PrintOptions& o) -> Result<std::vector<Prepared>> {
             VK_TRY(checkAnnex(o));
             std::vector<std::shared_ptr<const Report>> reports;
             // Without --annexe this gives the seven statements, 1 through 7. With it, only the
             // chosen one.
             for (int a = 1; a <= 7; ++a)
                 if (!o.annex || *o.annex == a)
                     reports.push_back(annexStatement(a));
             return prepareAll(db, o, reports);
         }});
    k.push_back(
        {QStringLiteral("premiere-page"),
         QStringLiteral("Première page d'une annexe (les sept sans --annexe)"),
         QStringLiteral("[--annexe 1-7]"),
         [](const db::Database& db, const PrintOptions& o) -> Result<std::vector<Prepared>> {
             VK_TRY(checkAnnex(o));
             // A single first-pages report is prepared. The annex number is only validated here
             // and reaches preparation through o.params().
             return prepareAll(db, o, {annexFirstPages()});
         }});
    k.push_back({QStringLiteral("entete-declaration"),
                 QStringLiteral("Pages d'en-tête de la déclaration (montants du tableau "
                                "récapitulatif de la société et de l'exercice)"),
                 QStringLiteral("[--type-declaration 1-5]"), single(declarationHeaderPages),
                 true});
    k.push_back({QStringLiteral("page-recap"),
                 QStringLiteral("Page récapitulative du support magnétique (en arabe)"),
                 QStringLiteral("[--date JJ/MM/AAAA]"), single(recapPage), true});
    k.push_back({QStringLiteral("tableau-recap"),
                 QStringLiteral("Tableau récapitulatif de la société et de l'exercice"),
                 QString(), single(recapTable), true});
    k.push_back(
        {QStringLiteral("declaration"),
         QStringLiteral("Etats et premières pages des annexes présentes, puis les pages "
                        "d'en-tête de la déclaration"),
         QStringLiteral("[--type-declaration 1-5]"),
         [](const db::Database& db, const PrintOptions& o) -> Result<std::vector<Prepared>> {
             // Output order: the statement of each annex that has rows, then the first page of
             // each of those annexes, then the declaration header pages. An annex without rows is
             // left out of both passes.
             auto present = presentAnnexes(db, o);
             if (!present)
                 return present.error();
             std::vector<Prepared> out;
             for (int a : *present) {
                 auto p = prepareAll(db, o, {annexStatement(a)});
                 if (!p)
                     return p.error();
                 // front() is used because prepareAll, given one report, returns exactly one
                 // Prepared on success.
                 out.push_back(std::move(p->front()));
             }
             for (int a : *present) {
                 // Each first page is prepared from a copy of the options with annex set to a, so
                 // o keeps its own annex value for the header pages.
                 PrintOptions one = o;
                 one.annex = a;
                 auto p = prepareAll(db, one, {annexFirstPages()});
                 if (!p)
                     return p.error();
                 out.push_back(std::move(p->front()));
             }
             auto head = prepareAll(db, o, {declarationHeaderPages()});
             if (!head)
                 return head.error();
             out.push_back(std::move(head->front()));
             return out;
         },
         true});
    k.push_back({QStringLiteral("certificat-salaire"),
                 QStringLiteral("Certificats de retenue d'impôt des salariés (lignes de "
                                "l'annexe I)"),
                 QStringLiteral("[--premier N] [--dernier N]"), single(employeeTaxCertificates)});

    // A listing family: the name prefix, the text appended to each description, and the factory
    // that takes the listing kind.
    struct Family {
        QString prefix;
        QString what;
        std::shared_ptr<const Report> (*make)(Listing);
    };
    k.push_back({QStringLiteral("certificat"),
                 QStringLiteral("Certificats de retenue à la source du journal des retenues"),
                 QStringLiteral("--numero N | ") + period, single(supplierCertificates)});
    const Family families[]
        = {{QStringLiteral("retenues"), QStringLiteral("du journal des retenues"), supplierListing},
           {QStringLiteral("clients"), QStringLiteral("des retenues subies des clients"),
            clientListing}};
    // The client certificate is pushed just before the client listings, so it sits between the
    // supplier listings and the client listings in the catalogue.
    for (const Family& f : families) {
        if (f.prefix == u"clients")
            k.push_back({QStringLiteral("certificat-client"),
                         QStringLiteral("Certificats de retenue des retenues subies des clients"),
                         QStringLiteral("--numero N | ") + period, single(clientCertificates)});
        // f.make is copied into make so that the stored lambda holds the function pointer by value
        // and does not refer to the loop variable f. For example, "periodique" in the "retenues"
        // family gives the name "retenues-periodique".
        const auto add
            = [&](const char* suffix, const QString& what, const QString& options, Listing kind) {
                  auto make = f.make;
                  k.push_back({f.prefix + u'-' + QLatin1String(suffix), what + u' ' + f.what,
                               options, single([make, kind] { return make(kind); })});
              };
        add("periodique", QStringLiteral("Etat périodique des retenues"), period,
            Listing::Periodic);
        add("tiers", QStringLiteral("Etat des retenues d'un tiers"),
            period + QStringLiteral(" --tiers CODE"), Listing::ThirdParty);
        add("declarees", QStringLiteral("Etat des retenues déclarées (date de déclaration)"),
            period, Listing::Declared);
        add("instance", QStringLiteral("Etat des retenues en instance (non déclarées)"), period,
            Listing::Pending);
        add("type", QStringLiteral("Etat des retenues d'un type"),
            period + QStringLiteral(" --type N"), Listing::ByType);
    }
    // Rebates have only the periodic and third-party listings, so they are added by hand and not
    // through a family.
    k.push_back({QStringLiteral("ristournes-periodique"),
                 QStringLiteral("Etat périodique des ristournes"), period,
                 single([] { return rebateListing(Listing::Periodic); })});
    k.push_back({QStringLiteral("ristournes-tiers"),
                 QStringLiteral("Etat des ristournes d'un tiers"),
                 period + QStringLiteral(" --tiers CODE"),
                 single([] { return rebateListing(Listing::ThirdParty); })});
    return k;
}

} // namespace

const std::vector<DocumentKind>& documentKinds()
{
    // The function-local static is built on the first call, and C++11 makes that initialisation
    // thread-safe. Every later call returns the same vector.
    static const std::vector<DocumentKind> kinds = makeKinds();
    return kinds;
}

const DocumentKind* findDocumentKind(const QString& name)
{
    // A linear search on the exact, case-sensitive name. The pointer it returns points into the
    // static vector and stays valid for the rest of the program. An unknown name gives nullptr.
    for (const DocumentKind& k : documentKinds())
        if (k.name == name)
            return &k;
    return nullptr;
}

} // namespace vk::reports
