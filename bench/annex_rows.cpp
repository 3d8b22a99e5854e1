// Rows of the seven annexes, shaped like those of a real declaration: most beneficiaries
// identified properly, amounts and withholdings at the usual rates, nets computed.

#include "annex_rules.h"
#include "generator_internal.h"

#include <cmath>

namespace vk::bench {

namespace {

// Withholding of rate percent on amount, rounded to the millime: amount × rate × 10 is rounded to
// a whole number, then divided by 1000, so 1234.5678 at 10 gives 123456.78, rounded to 123457,
// that is 123.457.
double withheld(double amount, double rate) { return std::round(amount * rate * 10.0) / 1000.0; }

// Picks a type number for the annex from the lists readTypes built; an annex missing from the map
// or with an empty list yields 0, so the caller still gets a NUMEROTYPE.
int typeFor(Random& random, const TypesByAnnex& types, int annex)
{
    auto it = types.find(annex);
    if (it == types.end() || it->second.empty())
        return 0;
    return it->second[size_t(random.below(int(it->second.size())))].number;
}

// Identifier, name, activity, address and kind of person of a payee; legal persons are
// identified by their tax identifier, natural persons by their identity card.
void payee(QVariantMap& row, Random& random, bool legalPersonsOnly = false)
{
    // About seven rows in ten are firms, and purchases forces a firm; residentPayments and rebates
    // read PHYSIQUEMORALE back ("1" natural, "2" legal) to choose rates and columns.
    if (legalPersonsOnly || random.chance(0.7)) {
        const Firm f = randomFirm(random);
        row["TYPEIDENTIFIANT"] = QStringLiteral("1");
        row["IDENTIFIANTBENEFICIAIRE"] = f.taxId;
        row["RAISONSOCIALE"] = f.name;
        row["ACTIVITE"] = f.activity;
        row["ADRESSE"] = f.address;
        row["PHYSIQUEMORALE"] = QStringLiteral("2");
    } else {
        const Person p = randomPerson(random);
        row["TYPEIDENTIFIANT"] = QStringLiteral("2");
        row["IDENTIFIANTBENEFICIAIRE"] = p.cin;
        row["RAISONSOCIALE"] = p.name;
        row["ACTIVITE"] = random.chance(0.5) ? QStringLiteral("MEDECIN") : QStringLiteral("AVOCAT");
        row["ADRESSE"] = p.address;
        row["PHYSIQUEMORALE"] = QStringLiteral("1");
    }
}

void salaries(QVariantMap& row, Random& random, int year)
{
    const Person p = randomPerson(random);
    // Two employees in a hundred are non-residents, with identifier type "3" and "CS" plus seven
    // digits instead of the identity card.
    const bool resident = random.chance(0.98);
    row["TYPEIDENTIFIANT"] = resident ? QStringLiteral("2") : QStringLiteral("3");
    row["IDENTIFIANTBENEFICIAIRE"] = resident ? p.cin : QStringLiteral("CS") + digits(random, 7);
    row["NOMPRENOM"] = p.name;
    row["EMPLOIOCCUPE"] = p.job;
    row["ADRESSE"] = p.address;
    const bool married = random.chance(0.6);
    row["ETATCIVIL"] = married ? QStringLiteral("2") : QStringLiteral("1");
    row["ENFANT"] = married ? random.between(0, 4) : 0;
    const QDate start = random.chance(0.85) ? QDate(year, 1, 1) : random.dateIn(year);
    row["DATEDEBUT"] = start;
    row["DATEFIN"] = QDate(year, 12, 31);
    // Both ends count: a start on 1 January of a non-leap year gives daysTo 364, so 365 days; a
    // start on 31 December gives 1.
    row["NBJOURS"] = double(start.daysTo(QDate(year, 12, 31)) + 1);
    const double taxable = random.amount(4800, 96000);
    row["REVENUIMPOSABLE"] = taxable;
    row["AVANTAGENATURE"] = random.chance(0.2) ? random.amount(300, 3600) : 0.0;
    row["REVENUREINVESTI"] = 0.0;
    // Residents are withheld at a rate drawn between 12 and 26 percent, non-residents at a flat 20
    // percent in RETENUES20; the other column stays 0.
    if (resident) {
        row["RETENUEOPERES"] = withheld(taxable, random.between(12, 26));
        row["RETENUES20"] = 0.0;
        row["NUMEROTYPE"] = 1;
    } else {
        row["RETENUEOPERES"] = 0.0;
        row["RETENUES20"] = withheld(taxable, 20);
        row["NUMEROTYPE"] = 2;
    }
    // Half a percent: a taxable income of 10000 gives 10000 × 0.5 × 10 = 50000, divided by 1000,
    // 50.000.
    row["RETENUECONJONCTURELLE"] = withheld(taxable, 0.5);
    row["REDEVANCECOMPENSATION"] = 0.0;
    row["CONTRIBUTIONE2020"] = 0.0;
}

void residentPayments(QVariantMap& row, Random& random)
{
    payee(row, random);
    const bool natural = row["PHYSIQUEMORALE"].toString() == QLatin1String("1");
    // Zeroing every amount column first leaves only the column chosen below, and the optional VAT
    // pair, non-zero.
    for (const char* c : {"MONTANTBRUT", "HONORAIRESERVIS", "JETONSPRESENCES", "REMUNIRATIONS",
                          "PLUSVALUE", "LOYERSHOTELS", "RISTOURNES", "REMUNERATIONARTISTES",
                          "HONORAIREBUREAU", "MONTANTBRUTACTEXPORT", "REDEVANCE_C_G_C",
                          "MONTANTPERFORMANCE", "MONTANTPRIMESCONSEIL", "RETENUESURTVA",
                          "HONORPPHYSIQUERNONREEL", "BASERETENUETVA"})
        row[c] = 0.0;
    row["OPERATEURTELEPHONIQUE"] = QStringLiteral("N");
    row["ACTIONJETON"] = QStringLiteral("N");
    row["TYPEMONTSERVISEXPORTATION"] = QStringLiteral("0");
    row["NONSOUMISEREGIMEREEL"] = QStringLiteral("N");
    double rate = 10;
    QString amountColumn;
    // Four values of the draw make fees, two rents, one salaried work, and the rest, through
    // default, commissions; the 10 percent set above stays for rents and commissions.
    switch (random.below(10)) {
    case 0: case 1: case 2: case 3:  // fees
        amountColumn = QStringLiteral("HONORAIRESERVIS");
        // Fees to natural persons are withheld at 10 percent, to firms at 3; only natural persons
        // can be marked "O", about three times in ten.
        rate = natural ? 10 : 3;
        row["TYPEMONTANTSERVIS"] = QStringLiteral("1");
        row["NONSOUMISEREGIMEREEL"] = natural && random.chance(0.3) ? QStringLiteral("O")
                                                                    : QStringLiteral("N");
        break;
    case 4: case 5:  // rents
        amountColumn = QStringLiteral("LOYERSHOTELS");
        row["TYPEMONTANTSERVIS"] = QStringLiteral("4");
        break;
    case 6:  // salaried work paid to other firms
        amountColumn = QStringLiteral("REMUNIRATIONS");
        rate = 15;
        row["TYPEMONTANTSERVIS"] = QStringLiteral("3");
        break;
    default:  // commissions and brokerage
        amountColumn = QStringLiteral("MONTANTBRUT");
        row["TYPEMONTANTSERVIS"] = QStringLiteral("2");
        break;
    }
    const double amount = random.amount(500, 60000);
    row[amountColumn] = amount;
    row["TAUXRETENUE"] = rate;
    row["RETENUESOPERES"] = withheld(amount, rate);
    // The VAT withholding is 25 percent of 19 percent of the base: 10000 gives 1900 × 25 × 10 =
    // 475000, that is 475.000.
    if (random.chance(0.1)) {  // the VAT withheld on the same payment
        const double base = random.amount(1000, 40000);
        row["BASERETENUETVA"] = base;
        row["RETENUESURTVA"] = withheld(base * 0.19, 25);
    }
}

// Fills an annex III row with interest on capital only, withheld at 20 percent: 200 of interest
// gives 40.000.
void capitalIncome(QVariantMap& row, Random& random)
{
    payee(row, random);
    row["INTERETDESCOMPTES"] = 0.0;
    row["INTERETPRETS"] = 0.0;
    const double interest = random.amount(200, 50000);
    row["INTERETCAPITAUX"] = interest;
    row["TAUXRETENUE"] = 20.0;
    row["MONTANTRETENUES"] = withheld(interest, 20);
    row["RETENUESC_G_C"] = 0.0;
}

// Fills an annex IV row for a foreign firm without calling payee, so it is always a legal person;
// the identifier is a listed country code and eleven digits, with type "4" four times in five.
void nonResidents(QVariantMap& row, Random& random)
{
    static const QStringList countries = {"FR", "IT", "DE", "ES", "BE", "CH", "GB", "US"};
    const Firm f = randomFirm(random);
    row["TYPEIDENTIFIANT"] = random.chance(0.8) ? QStringLiteral("4") : QStringLiteral("3");
    row["IDENTIFIANTBENEFICIAIRE"] = random.pick(countries) + digits(random, 11);
    row["RAISONSOCIALE"] = f.name;
    row["ACTIVITE"] = f.activity;
    row["ADRESSE"] = f.address;
    row["PHYSIQUEMORALE"] = QStringLiteral("2");
    for (const char* c : {"REMUNIRATIONS", "TAUXREMUNIRATIONS", "TAUXPLUSVALUE",
                          "TAUXVALEURMOBILIERE", "REVENUSVELEURMOBILIER", "RISTOURNES",
                          "PLUSVALUE", "TAUXPLUSVALUECESSION", "MONTANTPLUSVALUE",
                          "MONTACTNONCOMM", "MONTANPARADIS", "RETENUESURTVA"})
        row[c] = 0.0;
    for (const char* c : {"TYPEJETONVALMOBILIERE", "BIENFONCIER", "ACTIONPART", "JETONPRESENCE"})
        row[c] = QStringLiteral("N");
    row["TYPEMONTACTCOM"] = QStringLiteral("0");
    const double amount = random.amount(1000, 150000);
    // Seven payments in ten are withheld at 15 percent, the others at 25, and the same rate goes
    // into TAUXMONTANT and TAUXRETENUE.
    const double rate = random.chance(0.7) ? 15 : 25;
    row["TYPEMONTANTSERVIS"] = QString(QChar(u'1' + random.below(5)));
    row["TAUXMONTANT"] = rate;
    row["TAUXRETENUE"] = rate;
    row["MONTANTBRUTS"] = amount;
    row["RETENUS"] = withheld(amount, rate);
}

// Fills an annex V row for a firm; nine amounts in ten go to MARCHES, the rest to MONTANT15, and
// either way 1.5 percent goes to RETENUESMARCHES: 100000 gives 1500.000.
void purchases(QVariantMap& row, Random& random)
{
    payee(row, random, true);
    for (const char* c : {"MARCHES", "RETENUESMARCHES", "ASSIETETVA", "RETENUESURTVA",
                          "MARCHEETRANGER", "RETENUEMARCHEETRANGER", "RISTOURNES",
                          "RETENUETVANONDOMICILIE", "MONTANTC_G_C", "EXPORT10", "RETENUEEXPORT10",
                          "MONTANT2_3_10", "RETENUEMONTANT2_3_10", "MONTANT15",
                          "RETENUELIVRAISON"})
        row[c] = 0.0;
    row["ENTREPRISEPUBLIQUE"] = QStringLiteral("N");
    const double amount = random.amount(1000, 250000);
    const QString column = random.chance(0.9) ? QStringLiteral("MARCHES")
                                              : QStringLiteral("MONTANT15");
    row[column] = amount;
    row["TAUXRETENUE"] = 1.5;
    row["RETENUESMARCHES"] = withheld(amount, 1.5);
}

// Fills an annex VI row with a rebate and a rate of 1 percent; no withholding on the rebate is
// computed here.
void rebates(QVariantMap& row, Random& random)
{
    payee(row, random);
    for (const char* c : {"MONTANTPPFORFAITAIRE", "AVANCEPPFORFAITAIRE", "MONTESPECEMARCHANDISE",
                          "MONTANTJEUX", "RETENUEJEUX", "MONTANTINF20000", "RETENUEINF20000",
                          "VENTESVIN", "RETENUESVIN"})
        row[c] = 0.0;
    row["TYPERISTOURNE"] = QStringLiteral("1");
    row["TAUXRETENUE"] = 1.0;
    row["MONTANTRISTOURNES"] = random.amount(100, 30000);
    // Half the natural persons also get flat-rate sales with a 1 percent advance; everyone else
    // keeps both at 0 from the loop.
    if (row["PHYSIQUEMORALE"].toString() == QLatin1String("1") && random.chance(0.5)) {
        const double sales = random.amount(1000, 80000);
        row["MONTANTPPFORFAITAIRE"] = sales;
        row["AVANCEPPFORFAITAIRE"] = withheld(sales, 1);
    }
}

// Fills an annex VII row; sumAnnex in baseline.cpp adds it to the recap row named by NUMERORECAP,
// ignoring numbers outside 1 to recapTypeCount.
void onBehalf(QVariantMap& row, Random& random)
{
    static const int recapRows[] = {4, 5, 9, 11, 24, 32};
    payee(row, random);
    const double paid = random.amount(500, 40000);
    const int recapRow = recapRows[random.below(6)];
    // Recap row 32 takes 1.5 percent, the others 10; 1000 paid at 10 gives 100.000 withheld and
    // 900.000 net.
    const double rate = recapRow == 32 ? 1.5 : 10;
    row["MONTANTPAYES"] = paid;
    row["RETENUALASOURCE"] = withheld(paid, rate);
    row["MONTANTNETSERVIS"] = paid - withheld(paid, rate);
    row["TYPEMONTANT"] = QStringLiteral(" 2");
    row["NUMERORECAP"] = recapRow;
}

} // namespace

// Groups TYPERETENUE by its ANNEXE column, each list in NUMEROTYPE order holding the type number
// and its rate; a failed query is returned as the error.
Result<TypesByAnnex> readTypes(const db::Database& db)
{
    auto rows = db.query(QStringLiteral("SELECT NUMEROTYPE, TAUX, ANNEXE FROM TYPERETENUE "
                                        "ORDER BY NUMEROTYPE"));
    if (!rows)
        return rows.error();
    TypesByAnnex types;
    for (const db::Row& r : rows->rows)
        types[r[2].toInt()].push_back({r[0].toInt(), r[1].toDouble()});
    return types;
}

// Builds one verified row: key columns, then the annex's filler, where default takes annex 7 and
// any number outside 1 to 6.
Result<QVariantMap> annexRow(int annex, Random& random, const QString& company,
                             const QString& exercise, int number, const TypesByAnnex& types)
{
    const annexes::AnnexRules* rules = annexes::annexRules(annex);
    QVariantMap row;
    row[rules->companyColumn()] = company;
    row["EXERCICE"] = exercise;
    row["NUMEROORDRE"] = number;
    switch (annex) {
    case 1: salaries(row, random, exercise.toInt()); break;
    case 2: residentPayments(row, random); break;
    case 3: capitalIncome(row, random); break;
    case 4: nonResidents(row, random); break;
    case 5: purchases(row, random); break;
    case 6: rebates(row, random); break;
    default: onBehalf(row, random); break;
    }
    // Annexes 2 to 6 get a drawn type unless their filler set one; annex 7 gets no NUMEROTYPE.
    if (annex != 1 && annex != 7 && !row.contains("NUMEROTYPE"))
        row["NUMEROTYPE"] = typeFor(random, types, annex);
    // The values of the MapRow wrapper are returned, not the map built above, so anything
    // verifyRow changed is kept; a failed verification ends the call with its error.
    annexes::MapRow access(row);
    VK_TRY(rules->verifyRow(access));
    return access.values();
}

} // namespace vk::bench
