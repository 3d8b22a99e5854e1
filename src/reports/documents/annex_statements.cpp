// The statements of the seven annexes: every row of the annex for the company and
// exercise, with the column totals and the notes of the tax administration's form.

#include "annex_rules.h"
#include "annex_texts.h"
#include "common.h"
#include "documents.h"

namespace vk::reports {

using namespace docs;

namespace {

// Builds a single-value column from a header, a relative width, the text function for each row and
// whether it is a number; no second value and no total are set.
Column col(const QString& header, double weight, TextFn value, bool number = false)
{
    Column c;
    c.header = header;
    c.weight = weight;
    c.value = std::move(value);
    c.number = number;
    return c;
}

// An amount column with a second amount under it; each line has its own total.
Column pair(const QString& header, const QString& top, const QString& header2,
            const QString& bottom, double weight = 12)
{
    // Both lines use amount formatting, and each line names its own column as its total. For
    // example, REVENUIMPOSABLE over AVANTAGENATURE totals each one separately.
    Column c;
    c.header = header;
    c.header2 = header2;
    c.weight = weight;
    c.value = amount(top);
    c.value2 = amount(bottom);
    c.number = true;
    c.total = top;
    c.total2 = bottom;
    return c;
}

// N°, identifier code, identifier, name, activity and address: the first columns of every
// annex but the first.
std::vector<Column> beneficiaryColumns(const QString& identifierHeader,
                                       const QString& codeHeader = QStringLiteral("Code\n(1)"))
{
    // The weights 4, 4, 11, 17, 12 and 17 add up to 65. Each annex appends its own columns after
    // these, and Annex IV narrows the two 17s.
    return {col(QStringLiteral("N°"), 4, field(QStringLiteral("NUMEROORDRE")), true),
            col(codeHeader, 4, field(QStringLiteral("TYPEIDENTIFIANT"))),
            col(identifierHeader, 11, field(QStringLiteral("IDENTIFIANTBENEFICIAIRE"))),
            col(QStringLiteral("Nom & Raison Sociale"), 17, field(QStringLiteral("RAISONSOCIALE"))),
            col(QStringLiteral("Activité"), 12, field(QStringLiteral("ACTIVITE"))),
            col(QStringLiteral("Adresse"), 17, field(QStringLiteral("ADRESSE")))};
}

// Every statement is a landscape report that reads the annex table for the company code and
// exercise, ordered by NUMEROORDRE, with the annex title block and the page footer. The table and
// company column come from the annex number. When calculate is given, it goes with the query and
// adds derived fields to a record.
std::shared_ptr<Report> statement(int annex, const QStringList& titleLines,
                                  Calculate calculate = {})
{
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("Etat Annexe ") + annexRoman(annex);
    r->orientation = Orientation::Landscape;
    r->load = companyQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 = :code AND EXERCICE = "
                                          ":exercice ORDER BY NUMEROORDRE")
                               .arg(annexTable(annex), annexCompanyColumn(annex)),
                           std::move(calculate));
    addTitleBlock(*r, QStringLiteral("Annexe ") + annexRoman(annex), titleLines);
    addPageFooter(*r);
    return r;
}

// Shorthand for a numeric field when the column name is a C string.
double value(const Record& r, const char* column)
{
    return r.number(QLatin1String(column));
}

// A printed row seen as the annex rules see a row, so that the statement reads the other
// withholdings of Annex I where the verification keeps them.
class RecordRow : public annexes::RowAccess {
public:
    // Holds only a reference, so it must not outlive the record; each use here builds it for a
    // single call.
    explicit RecordRow(const Record& record) : m_record(record) {}
    QVariant value(QAnyStringView column) const override
    {
        return m_record.value(column.toString());
    }
    // Writes are dropped, so the annex rules can read the printed record but never change it.
    void setValue(QAnyStringView, const QVariant&) override {}

private:
    const Record& m_record;
};

// Name of the derived field holding the other withholdings of Annex I. Only records that have been
// through the calculate step have it; the table does not.
const QString kOtherWithholdings = QStringLiteral("AUTRESRETENUES");

std::shared_ptr<const Report> annexI()
{
    // Each record gets AUTRESRETENUES from the annex rules, so the Autres Ret line can print it
    // and total it.
    auto r = statement(1, annexDescription(1), [](Record& x) {
        x.set(kOtherWithholdings, annexes::annexIOtherWithholdings(RecordRow(x)));
    });
    // Example: a total of 1 000, a withholding of 100, a 20 % withholding of 0, other withholdings
    // of 20 and a CSS of 10 give a NET of 870.
    r->addSum(QStringLiteral("NET"), [](const Record& x) {
        // The net total is recomputed from the components, whatever the stored net says.
        return value(x, "TOTALREVENU") - value(x, "RETENUEOPERES") - value(x, "RETENUES20")
               - annexes::annexIOtherWithholdings(RecordRow(x))
               - value(x, "RETENUECONJONCTURELLE");
    });
    // The period column prints DATEDEBUT with DATEFIN under it and has no total.
    Column period = col(QStringLiteral("Période\nde Travail\nDu: Au:\n(3)"), 9,
                        date(QStringLiteral("DATEDEBUT")));
    period.value2 = date(QStringLiteral("DATEFIN"));
    // Each row prints the stored MONTANTNET, while the total under the column is the recomputed
    // NET sum.
    Column net = col(QStringLiteral("Montants\nNets\nServis"), 12,
                     amount(QStringLiteral("MONTANTNET")), true);
    net.total = QStringLiteral("NET");
    addTable(*r, {col(QStringLiteral("N°"), 4, field(QStringLiteral("NUMEROORDRE")), true),
                  col(QStringLiteral("Code\n(1)"), 4, field(QStringLiteral("TYPEIDENTIFIANT"))),
                  col(QStringLiteral("Identifiant\nBénéficiaire"), 10,
                      field(QStringLiteral("IDENTIFIANTBENEFICIAIRE"))),
                  col(QStringLiteral("Nom & Prénom"), 16, field(QStringLiteral("NOMPRENOM"))),
                  col(QStringLiteral("Emploi Occupé"), 12, field(QStringLiteral("EMPLOIOCCUPE"))),
                  col(QStringLiteral("Adresse"), 17, field(QStringLiteral("ADRESSE"))),
                  col(QStringLiteral("Etat\nCivil\n(2)"), 4, field(QStringLiteral("ETATCIVIL"))),
                  col(QStringLiteral("Nbr\nEnf"), 4, field(QStringLiteral("ENFANT")), true), period,
                  pair(QStringLiteral("Revenus\nImposables"), QStringLiteral("REVENUIMPOSABLE"),
                       QStringLiteral("Avantages\nEn Nature"), QStringLiteral("AVANTAGENATURE")),
                  amountColumn(QStringLiteral("Total des\nRevenus\nBruts\nImposables"),
                               QStringLiteral("TOTALREVENU"), 12),
                  amountColumn(QStringLiteral("Revenus\nRéinvestis"),
                               QStringLiteral("REVENUREINVESTI"), 11),
                  pair(QStringLiteral("Retenues \nà la Source"), QStringLiteral("RETENUEOPERES"),
                       QStringLiteral("Retenue 20%\n(1')"), QStringLiteral("RETENUES20")),
                  pair(QStringLiteral("C.S.S\n(2')"), QStringLiteral("RETENUECONJONCTURELLE"),
                       QStringLiteral("Autres Ret"), kOtherWithholdings),
                  net});
    // The notes follow the order of the reference marks in the column headers.
    addNotes(*r,
             {QStringLiteral("(1) Code: 2 - Carte d'Identité Nationale  3 - Carte de Séjour"),
              QStringLiteral("(1') Y compris les montants payés par les entreprises totalement "
                             "exportatrices et les autres entreprises privilégiées, ainsi que "
                             "les montants payés aux non-résidents au titre d'un travail "
                             "occasionnel dont la durée ne dépasse pas six mois."),
              QStringLiteral("(2) Situation Familiale le Jour de la Retenue: 1 -Célibataire  2 - "
                             "Marié  3 -  Divorcé  4 - Veuf "),
              QStringLiteral("(2') La contribution sociale solidaire n'est pas due par les "
                             "personnes physiques dont le revenu annuel net ne dépasse pas "
                             "5 000 dinars."),
              QStringLiteral("(3) Indiquer la période  de travail par jour, mois et année par "
                             "rapport au montants sujets de la déclaration")});
    return r;
}

std::shared_ptr<const Report> annexII()
{
    // Fees go to the flat-rate column when the flag is O and to the real-regime column when it is
    // N. With 500 in fees and O, HFORFAIT is 500 and HREEL is 0; any other flag puts 0 in both.
    auto r = statement(2, annexDescription(2), [](Record& x) {
        const QString flag = x.text(QStringLiteral("NONSOUMISEREGIMEREEL"));
        const double fees = x.number(QStringLiteral("HONORAIRESERVIS"));
        x.set(QStringLiteral("HFORFAIT"), flag == u"O" ? fees : 0.0);
        x.set(QStringLiteral("HREEL"), flag == u"N" ? fees : 0.0);
    });
    std::vector<Column> cols = beneficiaryColumns(QStringLiteral("Matriule\nFiscal\nOu C.I.N"));
    // The kind code column is narrow and has no total.
    cols.push_back(col(QStringLiteral("Cd\n(2)"), 3, field(QStringLiteral("TYPEMONTANTSERVIS"))));
    // Each pair below totals both of its lines, including the derived HREEL and HFORFAIT.
    cols.push_back(pair(QStringLiteral("Honoraires,\nCommissions (1')"),
                        QStringLiteral("MONTANTBRUT"),
                        QStringLiteral("Honoraires\nRégime Réel (3)"), QStringLiteral("HREEL")));
    cols.push_back(pair(QStringLiteral("Honoraires\nForfaitaires (4)"), QStringLiteral("HFORFAIT"),
                        QStringLiteral("Jetons de\nPrésence (5)"),
                        QStringLiteral("MONTANTPRIMESCONSEIL")));
    cols.push_back(
        pair(QStringLiteral("Rémunérations\nOccasionnelles"), QStringLiteral("REMUNIRATIONS"),
             QStringLiteral("Plus-value\nImmobilière (7)"), QStringLiteral("PLUSVALUE")));
    cols.push_back(pair(QStringLiteral("Loyers des\nHôtels"), QStringLiteral("LOYERSHOTELS"),
                        QStringLiteral("Rémunérations\nArtistes"),
                        QStringLiteral("REMUNERATIONARTISTES")));
    cols.push_back(pair(QStringLiteral("Montant Brut\n(TVA)"), QStringLiteral("BASERETENUETVA"),
                        QStringLiteral("Retenue\nsur TVA"), QStringLiteral("RETENUESURTVA")));
    cols.push_back(pair(QStringLiteral("Retenues \nOpérées "), QStringLiteral("RETENUESOPERES"),
                        QStringLiteral("Montants\nNets\nServis"), QStringLiteral("NETSERVIS")));
    addTable(*r, cols);
    // Only the first two identifier-code notes are used here, so that list must have at least two
    // entries; the other annexes take the whole list.
    addNotes(*r,
             {identifierCodeNotes()[0], identifierCodeNotes()[1],
              QStringLiteral("(1') Y Compris le montant de la commission revenant aux "
                             "distributeurs agréés par les opérateurs téléphoniques."),
              QStringLiteral("(2) Mettez:     1 - Honoraires ") + QStringLiteral("   2 - Courtages")
                  + QStringLiteral("   3 - Loyers")
                  + QStringLiteral("   4 - Rémunérations au titre des activités non commerciales")
                  + QStringLiteral("   5 - Rémunérations en contre partie de la performance dans "
                                   "la prestation"),
              QStringLiteral("(3) Honoraires servis aux personnes morales et aux personnes "
                             "physiques soumises au régime réel : retenue au taux de 3 %."),
              QStringLiteral("(4) Honoraires servis aux personnes physiques non soumises au "
                             "régime réel (régime forfaitaire) : retenue au taux de 10 %."),
              QStringLiteral("(5) Jetons de présence, rémunérations et primes servis aux membres "
                             "des conseils, des directoires et des comités des sociétés "
                             "anonymes : retenue au taux de 20 %."),
              QStringLiteral("(6) Revenus des actions et des parts sociales : retenue au taux "
                             "de 10 %."),
              QStringLiteral("(7) Ventes d'immeubles et de droits immobiliers : retenue au "
                             "titre de la plus-value immobilière sur le prix de cession."),
              QStringLiteral("(8) Ne sont pas soumis à la retenue à la source au titre des "
                             "acquisitions d'un montant égal ou supérieur à 1 000 dinars : les "
                             "abonnements (téléphone, électricité, eau, gaz), les contrats de "
                             "leasing, les loyers, les primes d'assurance, les contrats de "
                             "mourabaha et les acquisitions de produits à prix administrés.")});
    return r;
}

std::shared_ptr<const Report> annexIII()
{
    // Annex III gets its title here rather than from annexDescription, and it has no calculate
    // step.
    auto r = statement(3, {QStringLiteral("Intérêts des Comptes, Capitaux et des Prets")});
    std::vector<Column> cols = beneficiaryColumns(QStringLiteral("Identifiant\n Bénéficiaire"));
    cols.push_back(amountColumn(QStringLiteral("Intérêts des\nComptes Spéciaux\nd'Epargne"),
                                QStringLiteral("INTERETDESCOMPTES"), 13));
    cols.push_back(amountColumn(QStringLiteral("Intérêts des Prêts\n(Banques non\nÉtablies) (1')"),
                                QStringLiteral("INTERETPRETS"), 13));
    cols.push_back(amountColumn(QStringLiteral("Intérêts des\nAutres Capitaux\nMobiliers"),
                                QStringLiteral("INTERETCAPITAUX"), 13));
    cols.push_back(amountColumn(QStringLiteral("Retenues\nOpérées\n(2)"),
                                QStringLiteral("MONTANTRETENUES"), 12));
    cols.push_back(
        amountColumn(QStringLiteral("Montants Nets\nServis"), QStringLiteral("NETSERVIS"), 13));
    addTable(*r, cols);
    // The shared identifier-code notes come first, then the notes of this annex.
    QStringList notes = identifierCodeNotes();
    notes << QStringLiteral("(1') Le taux de la retenue est ramené au taux prévu par les "
                            "conventions de non double imposition lorsqu'il est inférieur à "
                            "10 %.")
          << QStringLiteral("(2) Dans le cas ou la retenue à la source est libre de l'impôt pour "
                            "les montants revenants aux non résidents");
    addNotes(*r, notes);
    return r;
}

std::shared_ptr<const Report> annexIV()
{
    auto r = statement(4, annexDescription(4));
    // Second line under the gross amount: the kind code and, when TAUXMONTANT is set, its rate
    // with a percent sign. The result is trimmed, so a missing rate leaves only the kind and a
    // missing kind leaves only the rate.
    auto kindAndRate = [](const Context& c) {
        const QString kind = c.row().text(QStringLiteral("TYPEMONTANTSERVIS"));
        const QString taux = c.row().isNull(QStringLiteral("TAUXMONTANT"))
                                 ? QString()
                                 : rateText(c.row().number(QStringLiteral("TAUXMONTANT"))) + u'%';
        return (kind + QStringLiteral("  ") + taux).trimmed();
    };
    // The non-commercial amount, preceded by its kind code in brackets when there is one; a null
    // amount leaves the bracketed code with nothing after it.
    auto nonCommercial = [](const Context& c) {
        const QString kind = c.row().text(QStringLiteral("TYPEMONTACTCOM")).trimmed();
        const QString amountText = c.row().isNull(QStringLiteral("MONTACTNONCOMM"))
                                       ? QString()
                                       : money(c.row().number(QStringLiteral("MONTACTNONCOMM")));
        // The code in brackets: "2  1 234.500" reads as 21 234.500.
        return kind.isEmpty() ? amountText : QStringLiteral("(%1) %2").arg(kind, amountText);
    };
    // Two rate lines in a narrow column; no total names are set, so the rates are not summed.
    auto rates = [](const QString& h1, const char* c1, const QString& h2, const char* c2) {
        Column c;
        c.header = h1;
        c.header2 = h2;
        c.weight = 6;
        c.value = rate(QLatin1String(c1));
        c.value2 = rate(QLatin1String(c2));
        c.number = true;
        return c;
    };
    std::vector<Column> cols = beneficiaryColumns(
        QStringLiteral("N° Carte de\nSéjour ou\nIdentifiant"), QStringLiteral("Code\n(1)"));
    // Narrows the two columns of weight 17, name and address, to 14, which gives width to the
    // extra pairs of this annex.
    for (Column& c : cols)
        if (c.weight == 17)
            c.weight = 14;
    // The bottom column name is empty because the second line is text. value2 is replaced and
    // total2 cleared, so only the gross amounts are totalled.
    Column gross = pair(QStringLiteral("Montants\nBruts (1')"), QStringLiteral("MONTANTBRUTS"),
                        QStringLiteral("Cd (6)\nTaux (7)"), QString());
    gross.value2 = kindAndRate;
    gross.total2.clear();
    cols.push_back(gross);
    cols.push_back(rates(QStringLiteral("Taux\n(2)"), "TAUXMONTANT", QStringLiteral("Taux\n(9)"),
                         "TAUXPLUSVALUE"));
    cols.push_back(
        pair(QStringLiteral("Rémunérations\nPerformance (3)"), QStringLiteral("REMUNIRATIONS"),
             QStringLiteral("Plus-value\nImmobilière (9)"), QStringLiteral("PLUSVALUE")));
    cols.push_back(rates(QStringLiteral("Taux\nP.V. (9)"), "TAUXPLUSVALUE",
                         QStringLiteral("Taux\nCession"), "TAUXPLUSVALUECESSION"));
    cols.push_back(pair(
        QStringLiteral("Plus-value de\nCession (4)"), QStringLiteral("MONTANTPLUSVALUE"),
        QStringLiteral("Jetons, Actions\net Parts (5)"), QStringLiteral("REVENUSVELEURMOBILIER")));
    Column nonComm = pair(QStringLiteral("Act. Non\nComm. (8)"), QStringLiteral("MONTACTNONCOMM"),
                          QStringLiteral("Paradis\nFiscaux"), QStringLiteral("MONTANPARADIS"));
    // Only the top line's text is replaced; its total still sums MONTACTNONCOMM.
    nonComm.value = nonCommercial;
    cols.push_back(nonComm);
    cols.push_back(pair(QStringLiteral("Retenues\nOpérées"), QStringLiteral("RETENUS"),
                        QStringLiteral("Montants Nets\nServis"), QStringLiteral("NETSERVIS")));
    addTable(*r, cols);
    addNotes(*r,
             {QStringLiteral("(1) Code: 1 - N°Carte Séjour pour les étrangers"),
              QStringLiteral("              2 - Identifiant des personne physiques non "
                             "résidentes ou non domiciliées en Tunisie s'il existe"),
              QStringLiteral("(1') Taux inférieur à 15 % prévu par les conventions de non double "
                             "imposition."),
              QStringLiteral("(2) Taux inférieur à 10 % prévu par les conventions de non double "
                             "imposition."),
              QStringLiteral("(3) Rémunérations payées en contrepartie de la performance dans la "
                             "prestation des services pour le compte d'autrui : retenue au taux "
                             "de 17,64 %."),
              QStringLiteral("(4) Plus-value de cession des actions et des parts sociales, "
                             "déterminée après déduction du coût d'acquisition."),
              QStringLiteral("(5) Jetons de présence, rémunérations et primes servis aux membres "
                             "des conseils, des directoires et des comités des sociétés "
                             "anonymes."),
              QStringLiteral("(6) Mettez:1 - Pour les Honoraires   2 - Pour les commisions   3 - "
                             "Pour les Loyers      4 -  Pour les courtages  5 - Pour les "
                             "Rémunérations des activités non commerciales"),
              QStringLiteral(" 6 - Pour les autres montants payés aux non résidents et non "
                             "domiciliés "),
              QStringLiteral("7 - Montants servis aux non résidents établis en Tunisie et qui ne "
                             "procèdent pas au dépôt de la déclaration d’existence avant "
                             "d’entamer leur activité : autres établissements stables"),
              QStringLiteral("(7) Indiquez la proportion"),
              QStringLiteral("(8) 5 %, 10 % ou 15 % du chiffre d'affaires brut des travaux de "
                             "construction, des opérations de montage et des autres services."),
              QStringLiteral("(9) Au plus 2,5 % ou 5 % du prix de cession.")});
    return r;
}

std::shared_ptr<const Report> annexV()
{
    // The five category amounts; R1 to R5 and the headers below follow this order.
    static const char* const amounts[]
        = {"EXPORT10", "MONTANT15", "MONTANT2_3_10", "MARCHES", "ASSIETETVA"};
    auto r = statement(5,
                       {QStringLiteral("Autres montants payés et soumis à la retenue à la "
                                       "source.")},
                       [](Record& x) {
                           // The row's one withholding shows under each category it has an
                           // amount in.
                           const double withheld = x.number(QStringLiteral("RETENUESMARCHES"));
                           // R1 to R5 each get the row's RETENUESMARCHES when the matching amount
                           // is positive, and 0 otherwise. With EXPORT10 at 2 000, the others at 0
                           // and 20 withheld, R1 is 20 and R2 to R5 are 0.
                           for (int i = 0; i < 5; ++i)
                               x.set(QStringLiteral("R%1").arg(i + 1),
                                     x.number(QLatin1String(amounts[i])) > 0 ? withheld : 0.0);
                       });
    // Headers in the same order as the amounts, so index i pairs each header with its amount.
    static const char* const headers[] = {
        "Sociétés à l'IS\nde 10 % (2)", "Sociétés à l'IS\nde 15 % (3)",
        "Entreprises\nIndiv. 2/3 (4)", "Autres\nOpérations (5) (6)", "TVA Entreprises\nPubliques"};
    std::vector<Column> cols = beneficiaryColumns(QStringLiteral("Identifiant\n Bénéficiaire"));
    const QString group = QStringLiteral("Retenues à la source au titre des montants\n"
                                         "supérieurs à 1000 Dinars y compris la TVA");
    // Each category prints a gross amount over its derived withholding, and all five sit under one
    // group header.
    for (int i = 0; i < 5; ++i) {
        Column c = pair(QString::fromUtf8(headers[i]) + QStringLiteral("\nMontant Brut"),
                        QLatin1String(amounts[i]), QStringLiteral("Retenue"),
                        QStringLiteral("R%1").arg(i + 1));
        c.group = group;
        cols.push_back(c);
    }
    // Withheld on delivery services besides the category's withholding, deducted from the net.
    cols.push_back(amountColumn(QStringLiteral("Retenue\nLivraison\n3 % (7)"),
                                QStringLiteral("RETENUELIVRAISON"), 10));
    cols.push_back(
        amountColumn(QStringLiteral("Montant Net\nServi"), QStringLiteral("NETSERVIS"), 12));
    // Annex V passes its own table options, with Totaux as the label among them.
    addTable(*r, cols, TableOptions{7, 6.5, 4.2, 9, true, QStringLiteral("Totaux")});
    QStringList notes = identifierCodeNotes();
    notes << QStringLiteral("(2) Le taux de la Retenue à la source est de 0.5%")
          << QStringLiteral("(3) Le taux de la Retenue à la source est de 1%")
          << QStringLiteral("(4) Le taux de la Retenue à la source est de 0.5%")
          << QStringLiteral("(5) Ne sont pas soumis à la retenue à la source les montants payés "
                            "au titre des abonnements (téléphone, électricité, eau, gaz), des "
                            "contrats de leasing, des loyers, des primes d'assurance et des "
                            "contrats de mourabaha.")
          << QStringLiteral("(6) Ne sont pas soumises à la retenue à la source les acquisitions "
                            "de produits soumis au régime d'homologation des prix dont la marge "
                            "bénéficiaire brute ne dépasse pas 6 %, ni les acquisitions de "
                            "produits de l'agriculture et de la pêche.")
          << QStringLiteral("(7) Retenue à la source de 3 % sur les montants servis aux "
                            "prestataires de services de livraison.");
    addNotes(*r, notes);
    return r;
}

std::shared_ptr<const Report> annexVI()
{
    // Annex VI has no derived fields; every column reads a stored one.
    auto r = statement(6, annexDescription(6));
    std::vector<Column> cols = beneficiaryColumns(QStringLiteral("Identifiant\n Bénéficiaire"));
    cols.push_back(amountColumn(QStringLiteral("Ristournes\nAccordées"),
                                QStringLiteral("MONTANTRISTOURNES"), 12));
    // The two Montant Payé pairs below differ only by their columns and their note marks (2) and
    // (3).
    cols.push_back(pair(QStringLiteral("Montant Ventes"), QStringLiteral("MONTANTPPFORFAITAIRE"),
                        QStringLiteral("Montant Avance\n(1')"),
                        QStringLiteral("AVANCEPPFORFAITAIRE")));
    cols.push_back(pair(QStringLiteral("Montant Payé"), QStringLiteral("MONTANTJEUX"),
                        QStringLiteral("Retenue.Source\n(2)"), QStringLiteral("RETENUEJEUX")));
    cols.push_back(pair(QStringLiteral("Montant Payé"), QStringLiteral("MONTANTINF20000"),
                        QStringLiteral("Retenue.Source\n(3)"), QStringLiteral("RETENUEINF20000")));
    cols.push_back(amountColumn(QStringLiteral("Montant Ventes\n(4)"),
                                QStringLiteral("MONTESPECEMARCHANDISE"), 12));
    addTable(*r, cols);
    QStringList notes = identifierCodeNotes();
    notes << QStringLiteral("(1') L'avance sera calculée sur la base du montant brut de la facture "
                            "y compris toutes les taxes à l'exception des ventes de produits "
                            "soumis au régime d'homologation des prix")
          << QStringLiteral("(2) Ne seront pas soumis à la retenue à la source les montants "
                            "provenants à partir du 1er Janvier 2018 des jeux de pari du tiercé  "
                            "et des promosports organisés par les établissements publics")
                 + QStringLiteral(" en fonction de la législation en vigueur")
          << QStringLiteral("(3) La proportion sera appliquée sur le montant brut de la facture "
                            "y compris toutes les  taxes")
          << QStringLiteral("(4) Pour les montants recouvrés en espce relatifs aux ventes des "
                            "marchandises, biens et services et dont le montant est supérieur à "
                            "5000 à partir du 1er Janvier 2016");
    addNotes(*r, notes);
    return r;
}

std::shared_ptr<const Report> annexVII()
{
    // Annex VII also gets its title here and has no calculate step.
    auto r = statement(7, {QStringLiteral("Déclaration des Montants Payés pour le Compte "
                                          "d'Autrui")});
    std::vector<Column> cols = beneficiaryColumns(QStringLiteral("Identifiant\n Bénéficiaire"));
    // The type code of each payment, printed as it is and not summed.
    cols.push_back(col(QStringLiteral("Type des\nMontants\nPayés (*)"), 7,
                       field(QStringLiteral("TYPEMONTANT"))));
    cols.push_back(
        amountColumn(QStringLiteral("Montants\nBruts\nPayés"), QStringLiteral("MONTANTPAYES"), 14));
    cols.push_back(
        amountColumn(QStringLiteral("Retenues\nOpérées"), QStringLiteral("RETENUALASOURCE"), 14));
    cols.push_back(amountColumn(QStringLiteral("Montants Nets\nServis"),
                                QStringLiteral("MONTANTNETSERVIS"), 14));
    addTable(*r, cols);
    QStringList notes = identifierCodeNotes();
    notes << QStringLiteral("(*) Voir la ge des types de retenues sur les montants payés pour le "
                            "compte d'Autrui.");
    addNotes(*r, notes);
    return r;
}

} // namespace

// Builds a new report on each call; the numbers 1 to 7 select the annex.
std::shared_ptr<const Report> annexStatement(int annex)
{
    switch (annex) {
    case 1: return annexI();
    case 2: return annexII();
    case 3: return annexIII();
    case 4: return annexIV();
    case 5: return annexV();
    case 6: return annexVI();
    case 7: return annexVII();
    }
    // Any other annex number gives a null report, so callers must check the result.
    return nullptr;
}

} // namespace vk::reports
