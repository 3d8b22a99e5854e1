/*
 * Holds the rules the data layer applies per table when rows are inserted, saved or deleted. They
 * are built once into a static list on first use and looked up by table name. annex() gives all
 * seven annex tables one shape of key, numbering and parameter filling, taking each table and
 * company column from the annex catalogue. simple() sets only a table, a key and the delete commit
 * flag, and each block then adds its own numbering and defaults. Zero defaults come from zeros()
 * and are joined with operator+; isBlank is the shared test for an absent value.
 */
#include "table_rules.h"

#include "annex_catalogue.h"
#include "company_key.h"

#include <algorithm>

namespace vk::data {

namespace {

// Pairs every listed column with the integer 0, in list order; an empty list gives an empty
// vector.
std::vector<ColumnValue> zeros(const QStringList& columns)
{
    std::vector<ColumnValue> out;
    for (const QString& c : columns)
        out.push_back({c, 0});
    return out;
}

// Joins two default lists, keeping duplicates rather than merging them. The left list is taken by
// value, so `z + zeros(...)` appends to a copy and leaves z holding only its own columns for reuse
// elsewhere.
std::vector<ColumnValue> operator+(std::vector<ColumnValue> a, const std::vector<ColumnValue>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// CODESOCIETE is filled from the dataset parameter "code" and EXERCICE from "exercice"; several
// non-annex tables below share this pair.
const std::vector<ColumnSource> kCompanyAndExercise = {{"CODESOCIETE", "code"},
                                                       {"EXERCICE", "exercice"}};

// The company column is whatever the catalogue names for this annex, and the table comes from the
// catalogue too; a number without an annex gives both as empty strings. NUMEROORDRE counts up
// within one company and exercise: with order numbers 1 to 12 present for one company's exercise,
// the next row there gets 13, while another exercise counts on its own. commitAfterDelete keeps
// its default of false.
TableRules annex(int number, std::vector<ColumnValue> insertAlways,
                 std::vector<ColumnValue> insertIfNull, std::vector<ColumnValue> postIfNull)
{
    const QString companyColumn = domain::annexCompanyColumn(number);
    TableRules r;
    r.table = domain::annexTable(number);
    r.key = {companyColumn, "EXERCICE", "NUMEROORDRE"};
    r.numberColumn = "NUMEROORDRE";
    r.numberScope = {companyColumn, "EXERCICE"};
    r.fromParamsOnInsert = {{companyColumn, "code"}, {"EXERCICE", "exercice"}};
    r.insertAlways = std::move(insertAlways);
    r.insertIfNull = std::move(insertIfNull);
    r.postIfNull = std::move(postIfNull);
    return r;
}

// Sets only the table, its key and whether deletes are committed; numbering, parameter filling and
// defaults stay empty until the caller adds them.
TableRules simple(const QString& table, const QStringList& key, bool commitAfterDelete)
{
    TableRules r;
    r.table = table;
    r.key = key;
    r.commitAfterDelete = commitAfterDelete;
    return r;
}

// Each table name appears once in the list built here, so the first match in rulesFor is the only
// one.
std::vector<TableRules> buildRules()
{
    std::vector<TableRules> all;

    // ---- Company, catalogues, recap, footers ----
    {
        TableRules r = simple("SOCIETE", {"IDENTIFIANT", "CLE", "CATEGORIE", "ETABSECONDAIRE"},
                              false);
        // The key names the company's folders and files: never anything but a valid key.
        r.checkBeforePost = [](const TableRules::RowValue& value) {
            // The four key parts are read as text and handed to checkCompanyKey, whose Status is
            // the refusal. The lambda captures nothing, so the rule holds no state of its own.
            return checkCompanyKey({value("IDENTIFIANT").toString(), value("CLE").toString(),
                                    value("CATEGORIE").toString(),
                                    value("ETABSECONDAIRE").toString()});
        };
        all.push_back(std::move(r));
    }
    {
        TableRules r = simple("TYPERETENUE", {"NUMEROTYPE"}, true);
        // TAUX is set to 0 on every insert, not only when it is null.
        r.insertAlways = {{"TAUX", 0}};
        all.push_back(r);
    }
    all.push_back(simple("TYPERETENUEANNEXEVII", {"NUMEROTYPE"}, true));
    all.push_back(
        simple("TABLEAURECAPITULATIF", {"ORDRE", "ZONE1", "ZONE2", "ZONE3", "ZONE4"}, false));
    {
        TableRules r = simple("PIEDDECLARATION", {"NUMEROPAGE"}, false);
        // PIEDDECLARATION has no numberScope, so page numbers run over the whole table.
        r.numberColumn = "NUMEROPAGE";
        all.push_back(r);
    }

    // ---- Annexes ----
    {
        const QStringList z = {"REVENUIMPOSABLE", "AVANTAGENATURE", "TOTALREVENU",
                               "REVENUREINVESTI", "RETENUEOPERES", "MONTANTNET", "NBJOURS",
                               "ENFANT", "RETENUES20", "RETENUECONJONCTURELLE",
                               "REDEVANCECOMPENSATION"};
        // TYPEIDENTIFIANT gets the text choice value "2" when null on insert.
        auto onInsert = zeros(z) + std::vector<ColumnValue>{{"TYPEIDENTIFIANT", "2"}};
        // The save-time list is the insert list plus CONTRIBUTIONE2020, so that column is zeroed
        // when a row is saved but left as it is when a row is created.
        all.push_back(annex(1, {}, onInsert, onInsert + zeros({"CONTRIBUTIONE2020"})));
    }
    {
        const QStringList z = {"MONTANTBRUT", "HONORAIRESERVIS", "JETONSPRESENCES",
                               "REMUNIRATIONS", "PLUSVALUE", "LOYERSHOTELS", "RETENUESOPERES",
                               "NETSERVIS", "RISTOURNES", "HONORAIREBUREAU",
                               "REMUNERATIONARTISTES", "MONTANTBRUTACTEXPORT", "REDEVANCE_C_G_C",
                               "TAUXRETENUE"};
        auto post = zeros(z)
                    + zeros({"MONTANTPERFORMANCE", "MONTANTPRIMESCONSEIL", "RETENUESURTVA",
                             "BASERETENUETVA"})
                    + std::vector<ColumnValue>{{"TYPEMONTSERVISEXPORTATION", "0"}};
        // NONSOUMISEREGIMEREEL is set to "N" on every insert. On save, the listed amounts, four
        // more amounts and TYPEMONTSERVISEXPORTATION (the text "0", not a number) replace null or
        // blank values.
        all.push_back(annex(2, {{"NONSOUMISEREGIMEREEL", "N"}}, zeros(z), post));
    }
    {
        auto z = zeros({"INTERETDESCOMPTES", "INTERETCAPITAUX", "INTERETPRETS",
                        "MONTANTRETENUES", "NETSERVIS", "RETENUESC_G_C", "TAUXRETENUE"});
        // Annex III uses the same zero list for insert and for save.
        all.push_back(annex(3, {}, z, z));
    }
    {
        auto z = zeros({"TAUXMONTANT", "MONTANTBRUTS", "TAUXREMUNIRATIONS", "REMUNIRATIONS",
                        "TAUXPLUSVALUE", "PLUSVALUE", "TAUXVALEURMOBILIERE",
                        "REVENUSVELEURMOBILIER", "RETENUS", "NETSERVIS", "RISTOURNES",
                        "TAUXPLUSVALUECESSION", "MONTANTPLUSVALUE"});
        // The save-time defaults extend the insert ones with two amounts and TYPEMONTANTSERVIS as
        // the text "0"; z is still used alone for the insert list.
        auto post = z + zeros({"MONTACTNONCOMM", "MONTANPARADIS"})
                    + std::vector<ColumnValue>{{"TYPEMONTANTSERVIS", "0"}};
        all.push_back(annex(4, {}, z, post));
    }
    {
        auto z = zeros({"MARCHES", "RETENUESMARCHES", "ASSIETETVA", "RETENUESURTVA",
                        "MARCHEETRANGER", "RETENUEMARCHEETRANGER", "NETSERVIS", "RISTOURNES",
                        "RETENUETVANONDOMICILIE", "MONTANTC_G_C", "TAUXRETENUE"});
        // Annex V zeroes five more columns on save than it does on insert.
        auto post = z + zeros({"EXPORT10", "RETENUEEXPORT10", "MONTANT2_3_10",
                               "RETENUEMONTANT2_3_10", "RETENUELIVRAISON"});
        all.push_back(annex(5, {}, z, post));
    }
    {
        auto z = zeros({"MONTANTRISTOURNES", "AVANCEPPFORFAITAIRE", "MONTANTPPFORFAITAIRE",
                        "MONTESPECEMARCHANDISE", "TAUXRETENUE", "VENTESVIN", "RETENUESVIN"});
        auto post = z + zeros({"MONTANTJEUX", "RETENUEJEUX", "MONTANTINF20000",
                               "RETENUEINF20000"});
        // Annexes VI and VII pass their zeros as insertAlways rather than insertIfNull, and leave
        // insertIfNull empty.
        all.push_back(annex(6, z, {}, post));
    }
    {
        auto z = zeros({"MONTANTPAYES", "RETENUALASOURCE", "MONTANTNETSERVIS"});
        all.push_back(annex(7, z, {}, z));
    }

    // ---- Daily journals, third parties, personnel ----
    {
        // Recap rows are numbered by NUMERO within one company and exercise, and DATERETENUE
        // starts as today's date.
        TableRules r = simple("RTENUEALASOURCERECAP", {"CODESOCIETE", "EXERCICE", "NUMERO"}, true);
        r.numberColumn = "NUMERO";
        r.numberScope = {"CODESOCIETE", "EXERCICE"};
        r.fromParamsOnInsert = kCompanyAndExercise;
        r.todayOnInsert = {"DATERETENUE"};
        all.push_back(r);
    }
    {
        TableRules r = simple("RTENUEALASOURCE",
                              {"CODESOCIETE", "EXERCICE", "NUMERO", "TYPERETENUE"}, true);
        // Detail rows take the master recap row's key and dates on insert. CODEDEVISE is the one
        // pair with differing names: it takes the master's DEVISE column.
        r.fromMasterOnInsert = {{"CODESOCIETE", "CODESOCIETE"}, {"EXERCICE", "EXERCICE"},
                                {"NUMERO", "NUMERO"},           {"CODE", "CODE"},
                                {"DATERETENUE", "DATERETENUE"}, {"DATEDECLARATION", "DATEDECLARATION"},
                                {"CODEDEVISE", "DEVISE"}};
        const QStringList z = {"MONTANTHT", "TAUX", "TAUXTVA", "MONTANTTVA", "MONTANTBRUT",
                               "MONTANTRETENUE", "TAUXTAXEADD", "MONTANTNETSERVI", "TAUXCHANGE",
                               "MONTANTRSDEVISE", "MONTANTTTCDEVISE", "MONTANTNETSERVIDEVISE",
                               "MONTANTTAXE", "MONTANTDEVISE"};
        r.insertAlways = zeros(z);
        // CODE and the two dates are copied again from the master's current row before every save.
        // A detail saved after the master's code or dates change therefore carries the new values,
        // while the key columns are copied on insert only.
        r.fromMasterBeforePost = {{"CODE", "CODE"},
                                  {"DATERETENUE", "DATERETENUE"},
                                  {"DATEDECLARATION", "DATEDECLARATION"}};
        r.postIfNull = zeros(z);
        all.push_back(r);
    }
    {
        // RETENUEPERSONNEL is not numbered: a row is identified by employee (MATRICULE) and month
        // within a company and exercise.
        TableRules r = simple("RETENUEPERSONNEL", {"CODESOCIETE", "EXERCICE", "MATRICULE", "MOIS"},
                              true);
        r.fromParamsOnInsert = kCompanyAndExercise;
        const QStringList z = {"REVENUIMPOSABLE", "AVANTAGENATURE", "REVENUREINVESTI", "RETENUE",
                               "RETENUE20", "CONTRIBUTIONSOCIALE"};
        r.insertAlways = zeros(z);
        r.postIfNull = zeros(z);
        all.push_back(r);
    }
    {
        // NUMERO is numbered over the whole table even though company and exercise are filled from
        // parameters, which fits a key made of NUMERO alone. commitAfterDelete is false here.
        TableRules r = simple("RISTOURNE", {"NUMERO"}, false);
        r.numberColumn = "NUMERO";
        r.fromParamsOnInsert = kCompanyAndExercise;
        // MONTANTRISTOURNE is zeroed only when null, while the other two columns are always set to
        // 0 on insert.
        r.insertIfNull = zeros({"MONTANTRISTOURNE"});
        r.insertAlways = zeros({"VENTEPERSONNEPHYSIQUE", "AVANCEIMPOTPP"});
        all.push_back(r);
    }
    {
        TableRules r = simple("RETENUECLIENT", {"NUMERO"}, true);
        r.numberColumn = "NUMERO";
        r.fromParamsOnInsert = kCompanyAndExercise;
        // RETENUECLIENT is numbered over the whole table; its rate and amounts start at 0 only
        // when they are null on insert.
        r.insertIfNull = zeros({"TAUX", "MONTANTBRUT", "MONTANTRETENUE"});
        all.push_back(r);
    }
    all.push_back(simple("TIERS", {"CODE"}, true));
    all.push_back(simple("TIERSCOPI", {"CODE"}, true));
    all.push_back(simple("PERSONNEL", {"MATRICULE"}, false));

    // ---- Monthly declaration and code tables ----
    {
        // Monthly declarations are numbered over the whole table, since the key is NUMERO alone.
        TableRules r = simple("DECLARATIONMOIS", {"NUMERO"}, true);
        r.numberColumn = "NUMERO";
        r.fromParamsOnInsert = kCompanyAndExercise;
        all.push_back(r);
    }
    {
        TableRules r = simple("LIGNEDECLARATON", {"NUMERO", "NUMLIGNE"}, true);
        r.numberColumn = "NUMLIGNE";
        r.numberScope = {"NUMERO"};
        r.fromMasterOnInsert = {{"NUMERO", "NUMERO"}};
        const QStringList z = {"TOTALMONTANTHT", "TOTALLMONTANTTVA", "TOTALMONTANTTTC",
                               "TOTALMONTANTRS", "TOTALTAXES", "TOTALNETSERVI", "TOTALDEVISE"};
        r.insertAlways = zeros(z);
        r.postIfNull = zeros(z);
        all.push_back(r);
    }
    {
        // LG counts within one line of one declaration, and the master's DEVISE fills CODEDEVISE.
        TableRules r = simple("DETAILLIGNE", {"NUMERO", "NUMLIGNE", "LG"}, true);
        r.numberColumn = "LG";
        r.numberScope = {"NUMERO", "NUMLIGNE"};
        r.fromMasterOnInsert = {{"NUMERO", "NUMERO"}, {"NUMLIGNE", "NUMLIGNE"},
                                {"CODEDEVISE", "DEVISE"}};
        const QStringList z = {"MONTANTHT", "TAUXRS", "TAUXTVA", "MONTANTTVA", "MONTANTTTC",
                               "MONTANTRS", "TAUXTAXEADD", "MONTANTNETSERVI", "TAUXDECHANGE",
                               "MONTANTRSDEVISE", "MONTANTTTCDEVISE", "MONTANTNETDEVISE",
                               "MONTANTTAXE"};
        r.insertAlways = zeros(z);
        r.postIfNull = zeros(z);
        // A save is refused while ANNEEFACTURE is null or blank text.
        r.requiredBeforePost = {"ANNEEFACTURE"};
        all.push_back(r);
    }
    {
        TableRules r = simple("CERTIFICATSUPPRIME",
                              {"NUMERODECLARATIONSUPPRESSION", "NUMLIGNE", "REFERENCECERTIFICAT",
                               "NUMERODECLARATION"},
                              true);
        // The declaration doing the deletion is the master's NUMERO, stored under another column
        // name. The other three key parts get no automatic value, and nothing is numbered.
        r.fromMasterOnInsert = {{"NUMERODECLARATIONSUPPRESSION", "NUMERO"}};
        all.push_back(r);
    }
    {
        TableRules r = simple("CERTIFICATEXCEL", {"NUMERO"}, true);
        // NUMERO is numbered over the whole table, and no parameter fills CERTIFICATEXCEL.
        r.numberColumn = "NUMERO";
        all.push_back(r);
    }
    // These code tables have a key only, and their deletes are committed.
    all.push_back(simple("PAYS", {"CODE"}, true));
    all.push_back(simple("DEVISE", {"DEVISE"}, true));
    all.push_back(simple("TYPERETENUERS", {"CODETYPE"}, true));
    all.push_back(simple("AUTRESTAXES", {"CODETYPE"}, true));
    all.push_back(simple("PARAMETRESBASE", {"CLE"}, true));
    return all;
}

} // namespace

// The list is a function-local static: it is built on the first call, once even when several
// threads make that call together, and never rebuilt. References into it stay valid for the
// program's life.
const std::vector<TableRules>& allTableRules()
{
    static const std::vector<TableRules> rules = buildRules();
    return rules;
}

// The search is linear and ignores case, but the name is not trimmed: "SOCIETE " with a trailing
// space matches nothing.
const TableRules& rulesFor(const QString& table)
{
    for (const TableRules& r : allTableRules())
        if (r.table.compare(table, Qt::CaseInsensitive) == 0)
            return r;
    // Every unknown table gets this single shared default, with an empty table name, an empty key
    // and no numbering. It is returned by reference just like the real rules, never as a null.
    static const TableRules none;
    return none;
}

bool isBlank(const QVariant& value)
{
    // Null and invalid variants both count as absent.
    if (value.isNull() || !value.isValid())
        return true;
    // Only QString content is inspected. Any other type is present, including the number 0, a date
    // or other text-like types.
    if (value.typeId() != QMetaType::QString)
        return false;
    // The stored string is read directly without conversion; the type check above makes this cast
    // valid.
    const QString& text = *static_cast<const QString*>(value.constData());
    // all_of over no characters is true, so empty text is blank too: "" and "   " are blank, " 0"
    // is not.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace vk::data
