/*
 * Maps each withholding type number to the annex row it is written into: which annex, which
 * columns receive the group's gross, withheld and net amounts, which amount columns are set to 0,
 * and any fixed values or flags. There is one small builder per annex, and each fills an
 * AnnexDestination with that annex's own withheld and net column names. annexDestination picks a
 * builder and its arguments by type. The builders derive each zero list from a per-annex list of
 * amount columns, minus the columns that receive an amount, through without.
 */
#include "annex_mapping.h"

namespace vk::withholdings {

namespace {

// Annex II amount columns that a row zeroes. annexII passes all 11 of them, minus its gross column
// when that column is one of them.
const QStringList kA2 = {"MONTANTBRUT",  "HONORAIRESERVIS",      "JETONSPRESENCES",
                         "REMUNIRATIONS", "PLUSVALUE",           "LOYERSHOTELS",
                         "RISTOURNES",   "REMUNERATIONARTISTES", "HONORAIREBUREAU",
                         "MONTANTBRUTACTEXPORT", "REDEVANCE_C_G_C"};
// Annex IV amount columns, zeroed the same way by annexIV; with an empty gross all 12 are zeroed.
const QStringList kA4 = {"MONTANTBRUTS",   "REMUNIRATIONS",       "PLUSVALUE",
                         "REVENUSVELEURMOBILIER", "TAUXVALEURMOBILIERE", "RISTOURNES",
                         "TAUXPLUSVALUECESSION",  "MONTANTPLUSVALUE",    "MONTACTNONCOMM",
                         "MONTANPARADIS",  "TAUXREMUNIRATIONS",   "TAUXPLUSVALUE"};
// Annex V amount columns. annexV also removes the withheld columns, since for this annex they vary
// by type.
const QStringList kA5 = {"MARCHES",        "EXPORT10",       "RETENUEEXPORT10",
                         "RETENUESMARCHES", "ASSIETETVA",    "RETENUESURTVA",
                         "MARCHEETRANGER", "RETENUEMARCHEETRANGER", "RISTOURNES",
                         "RETENUETVANONDOMICILIE", "MONTANTC_G_C"};
// Annex VI columns, passed whole or trimmed by the type's case to annexVI, which then removes the
// gross and withheld columns.
const QStringList kA6 = {"MONTANTRISTOURNES", "MONTANTPPFORFAITAIRE", "AVANCEPPFORFAITAIRE",
                         "MONTESPECEMARCHANDISE", "MONTANTJEUX", "RETENUEJEUX",
                         "MONTANTINF20000", "RETENUEINF20000"};

// Takes set by value, so the caller's list stays unchanged. removeAll drops every copy of each
// name, and names absent from set are ignored. Example: without(kA2, {"MONTANTBRUT"}) returns the
// other 10 names.
QStringList without(QStringList set, const QStringList& removed)
{
    for (const QString& r : removed)
        set.removeAll(r);
    return set;
}

// Annex 1 takes its zero list from the caller as given, with no filtering. Each case below lists
// the other withheld columns, none equal to the one passed as withheld.
AnnexDestination annexI(const QString& withheld, const QStringList& zero)
{
    AnnexDestination d;
    d.annex = 1;
    d.gross = {"REVENUIMPOSABLE"};
    d.withheld = {withheld};
    d.net = {"MONTANTNET"};
    d.zero = zero;
    return d;
}

// Sets kindToTypeMontant, so the writer fills TYPEMONTANTSERVIS from the group's kind of amount. A
// gross column outside kA2, such as MONTANTPRIMESCONSEIL, removes nothing, and all 11 columns are
// zeroed.
AnnexDestination annexII(const QString& gross, std::vector<AnnexDestination::Fixed> fixed = {})
{
    AnnexDestination d;
    d.annex = 2;
    d.gross = {gross};
    d.withheld = {"RETENUESOPERES"};
    d.net = {"NETSERVIS"};
    d.zero = without(kA2, d.gross);
    d.fixed = std::move(fixed);
    d.kindToTypeMontant = true;
    return d;
}

AnnexDestination annexIII(const QString& gross)
{
    AnnexDestination d;
    d.annex = 3;
    d.gross = {gross};
    d.withheld = {"MONTANTRETENUES"};
    d.net = {"NETSERVIS"};
    // Of these four columns, the three that do not receive the gross are zeroed; no rate or kind
    // flag is set.
    d.zero = without({"INTERETDESCOMPTES", "INTERETCAPITAUX", "INTERETPRETS", "RETENUESC_G_C"},
                     d.gross);
    return d;
}

AnnexDestination annexIV(const QString& gross, std::vector<AnnexDestination::Fixed> fixed = {})
{
    AnnexDestination d;
    d.annex = 4;
    // An empty gross leaves d.gross empty, so the group's G is written to no column, while W and N
    // = G - W still are.
    if (!gross.isEmpty())
        d.gross = {gross};
    d.withheld = {"RETENUS"};
    d.net = {"NETSERVIS"};
    d.zero = without(kA4, d.gross);
    d.fixed = std::move(fixed);
    // Annex IV is the only destination built here that also writes the rate, into TAUXMONTANT.
    d.rateToTauxMontant = true;
    d.kindToTypeMontant = true;
    return d;
}

AnnexDestination annexV(const QString& gross, const QStringList& withheld,
                        const QStringList& extraZero = {})
{
    AnnexDestination d;
    d.annex = 5;
    d.gross = {gross};
    d.withheld = withheld;
    d.net = {"NETSERVIS"};
    // Example, type 30: kA5's 11 names plus MONTANT15 and MONTANT2_3_10 make 13; removing EXPORT10
    // and RETENUESMARCHES leaves 11 zeroed columns.
    d.zero = without(kA5 + extraZero, d.gross + d.withheld);
    return d;
}

AnnexDestination annexVI(const QString& gross, const QString& withheld, QStringList zero)
{
    AnnexDestination d;
    d.annex = 6;
    d.gross = {gross};
    // An empty withheld name leaves no withheld column, as for type 38. Annex VI also gets no net
    // column, so N is not written.
    if (!withheld.isEmpty())
        d.withheld = {withheld};
    d.zero = without(std::move(zero), d.gross + d.withheld);
    return d;
}

const std::vector<AnnexDestination::Fixed> kActionO = {{"ACTIONJETON", "O"}};
const std::vector<AnnexDestination::Fixed> kActionN = {{"ACTIONJETON", "N"}};
const std::vector<AnnexDestination::Fixed> kNonCommercial = {{"TYPEMONTACTCOM", "5"}};

} // namespace

std::optional<AnnexDestination> annexDestination(int type)
{
    // Every type from 1 to 47 has a case. Several types share a destination, and fixed values tell
    // some of them apart, as 18 against 20 and 21.
    switch (type) {
    case 1:
        return annexI("RETENUEOPERES",
                      {"RETENUECONJONCTURELLE", "RETENUES20", "REDEVANCECOMPENSATION"});
    case 2:
        return annexI("RETENUES20",
                      {"RETENUEOPERES", "RETENUECONJONCTURELLE", "REDEVANCECOMPENSATION"});
    case 3:
        return annexI("RETENUECONJONCTURELLE", {"RETENUEOPERES", "REDEVANCECOMPENSATION"});
    case 4: case 5: case 12:
        return annexII("MONTANTBRUT");
    case 6: case 7: case 39: case 40:
        return annexIV("MONTANTBRUTS");
    case 8: case 9:
        return annexII("HONORAIRESERVIS");
    case 10:
        return annexII("REMUNERATIONARTISTES");
    case 11:
        return annexII("LOYERSHOTELS");
    case 13:
        return annexIII("INTERETDESCOMPTES");
    case 14: case 15: case 16: case 17:
        return annexIII("INTERETCAPITAUX");
    case 18:
        return annexII("MONTANTPRIMESCONSEIL", kActionO);
    case 19:
        return annexIV("REVENUSVELEURMOBILIER", {{"ACTIONPART", "O"}, {"TYPEMONTACTCOM", "5"}});
    case 20: case 21:
        return annexII("MONTANTPRIMESCONSEIL", kActionN);
    case 22: case 23:
        return annexIV("REVENUSVELEURMOBILIER", {{"JETONPRESENCE", "O"}, {"TYPEMONTACTCOM", "5"}});
    case 24:
        return annexII("REMUNIRATIONS", kActionN);
    case 25:
        return annexIII("INTERETPRETS");
    case 26:
        return annexII("PLUSVALUE");
    case 27: case 28:
        return annexIV("PLUSVALUE");
    case 29:
        return annexV("MONTANT15", {"RETENUESMARCHES"});
    case 30:
        return annexV("EXPORT10", {"RETENUESMARCHES"}, {"MONTANT15", "MONTANT2_3_10"});
    case 31:
        return annexV("MONTANT2_3_10", {"RETENUESMARCHES"}, {"MONTANT15"});
    case 32:
        return annexV("MARCHES", {"RETENUESMARCHES", "RETENUETVANONDOMICILIE"}, {"MONTANT15"});
    case 33:
        return annexV("ASSIETETVA", {"RETENUESURTVA", "RETENUETVANONDOMICILIE"});
    case 34:
        return annexV("MARCHEETRANGER", {"RETENUESURTVA"});
    case 35:
        // No Annex IV amount column carries the gross of this type.
        return annexIV(QString(), kNonCommercial);
    case 36: case 37:
        return annexIV("MONTANTPLUSVALUE");
    case 38:
        // Type 38: kA6 less MONTANTJEUX, then less the gross AVANCEPPFORFAITAIRE, leaves 6 zeroed
        // columns.
        return annexVI("AVANCEPPFORFAITAIRE", QString(), without(kA6, {"MONTANTJEUX"}));
    case 41: case 42:
        return annexIV("REMUNIRATIONS", kNonCommercial);
    case 43:
        return annexIV("MONTANPARADIS", kNonCommercial);
    case 44: case 45:
        // Types 44 and 45 differ from 4 and 5 only by fixed values. The fill writes fixed values
        // after the kind, so this TYPEMONTANTSERVIS replaces the group's kind.
        return annexII("MONTANTBRUT", {{"TYPEMONTANTSERVIS", "2"}, {"ACTIONJETON", "N"}});
    case 46:
        return annexVI("MONTANTJEUX", "RETENUEJEUX", kA6);
    case 47:
        return annexVI("MONTANTINF20000", "RETENUEINF20000", kA6);
    // Types 0, negative and above 47 land here; the caller counts such groups as skipped.
    default:
        return std::nullopt;
    }
}

} // namespace vk::withholdings
