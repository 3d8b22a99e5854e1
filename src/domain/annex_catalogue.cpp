/*
 * Describes the seven annexes: each one's table, company column, numeral and columns. For every
 * column it records where the column shows in the grid and the form, which spreadsheet letter
 * imports it, and which positions and width of the filed record it is written to. Each annexN()
 * function lists its columns with shared helpers and chained setters. catalogue() builds all seven
 * once, in number order, and names them. The public lookups read that static list, and the column
 * views filter and sort pointers into one Annex's own column vector.
 */
#include "annex_catalogue.h"

#include <algorithm>

namespace vk::domain {

namespace {

using K = ColumnKind;
using F = FileKind;

// Names are read as Latin-1 bytes, so only plain ASCII names come out as written. The kind
// defaults to Text, and every other property keeps its default until a chained setter changes it.
AnnexColumn col(const char* name, ColumnKind kind = ColumnKind::Text)
{
    AnnexColumn c;
    c.name = QString::fromLatin1(name);
    c.kind = kind;
    return c;
}

// Positions 19 to 238 of every L record, after the record code, company and exercise.
AnnexColumn orderNumber(const char* title, const char* label)
{
    // The order number takes positions 19 to 24 (width 6). The helpers below continue without
    // gaps: 25, 26 to 38, 39 to 78, 79 to 118 and 119 to 238 (119 + 120 − 1 = 238).
    return col("NUMEROORDRE", K::Integer).grid(3, title).search().form(label).import("C")
        .filed(19, 6, F::Number);
}
AnnexColumn identifierKind(const char* label)
{
    // One character at position 25, holding the choice's stored value.
    return col("TYPEIDENTIFIANT", K::Choice).form(label).import("D").filed(25, 1, F::Text);
}
AnnexColumn beneficiary(const char* title, const char* label, int gridPosition = 4)
{
    return col("IDENTIFIANTBENEFICIAIRE").fill(13).grid(gridPosition, title).search()
        .form(label).import("E").filed(26, 13, F::Text);
}
AnnexColumn personKind()
{
    // PHYSIQUEMORALE is imported from letter F and shown in the form, but it is never filed and
    // has no grid position.
    return col("PHYSIQUEMORALE", K::Choice).form("Physique/Morale").import("F");
}
AnnexColumn businessName(const char* title, const char* label)
{
    return col("RAISONSOCIALE").fill(40).grid(5, title).search().form(label).import("G")
        .filed(39, 40, F::Text);
}
AnnexColumn activity(const char* label)
{
    return col("ACTIVITE").fill(40).form(label).import("H").filed(79, 40, F::Text);
}
AnnexColumn address(const char* label, const char* letter = "I")
{
    return col("ADRESSE").fill(120).form(label).import(letter).filed(119, 120, F::TrimmedText);
}
AnnexColumn company(const char* title)
{
    // The company and exercise columns get a grid place, a form label and an import letter, but no
    // filed slice.
    return col("IDENTIFIANT").grid(1, title).form("Identité Déclarant").import("A");
}
AnnexColumn exercise(const char* title)
{
    return col("EXERCICE").grid(2, title).form("Exercice").import("B");
}
AnnexColumn withholdingType()
{
    // The withholding type and rate columns are form-only: they have no grid place, no letter and
    // no filed slice.
    return col("NUMEROTYPE", K::Integer).form("Type Retenue");
}
AnnexColumn withholdingRate()
{
    return col("TAUXRETENUE", K::Rate).form("Taux Retenue");
}
AnnexColumn amount(const char* name)
{
    return col(name, K::Amount);
}

Annex annexI()
{
    Annex a{1, "ANNEXEI", "CODESOCIETE", "I", {}, {}};
    a.columns = {
        col("CODESOCIETE").grid(1, "Code declarant").form("Identité Déclarant").import("A"),
        exercise("Année"),
        orderNumber("N°Or.", "N°Ordre"),
        withholdingType(),
        beneficiary("Id. Bénéficiaire", "Identifiant du Bénéficiaire", 5),
        col("TYPEIDENTIFIANT", K::Choice).grid(4, "Type Id.").form("Type Identifiant")
            .import("D").filed(25, 1, F::Text),
        col("NOMPRENOM").fill(40).grid(6, "Nom & Prénom").search().form("Nom & Prénom")
            .import("F").filed(39, 40, F::Text),
        col("EMPLOIOCCUPE").fill(40).form("Emploi Occupé").import("G")
            .filed(79, 40, F::TrimmedText),
        address("Dernière Adresse du Bénéficiaire", "H"),
        col("ETATCIVIL", K::Choice).form("Situation Familiale").import("I")
            .filed(239, 1, F::Text),
        col("ENFANT", K::Integer).form("Nombre d'Enfant à Charge").import("J")
            .filed(240, 2, F::Number),
        col("DATEDEBUT", K::Date).form("Date début de\r\n la Période de Travail").import("L")
            .filed(242, 8, F::Date),
        col("DATEFIN", K::Date).form("Date fin de la \r\nPériode de Travail").import("K")
            .filed(250, 8, F::Date),
        col("NBJOURS", K::Rate).form("Durée (Nb Jours)").import("M").filed(258, 3, F::Number),
        amount("REVENUIMPOSABLE").grid(7, "Rev. Imposable").search().form("Revenu Imposable")
            .import("N").filed(261, 15, F::Amount),
        amount("AVANTAGENATURE").grid(8, "Avantage Nature")
            .form("Valeur des Avantages en Nature ").import("O").filed(276, 15, F::Amount),
        amount("TOTALREVENU").grid(9, "Total Revenus")
            .form("Total du Revenue \r\nbrut Imposable").import("P").filed(291, 15, F::Amount),
        amount("REVENUREINVESTI").grid(10, "Revenu Réinvesti").form("Revenu Réinvesti")
            .import("Q").filed(306, 15, F::Amount),
        amount("RETENUEOPERES").grid(11, "Ret. Opérées").search()
            .form("Montant des Retenues Opérées\r\nSelon le Régime Commun").import("R")
            .filed(321, 15, F::Amount),
        amount("RETENUES20").grid(12, "Retenues Etr.")
            .form("Traitements, salaires, rémunérations, primes \r\net autres avantages payés "
                  "aux étrangers.")
            .import("S").filed(336, 15, F::Amount),
        amount("RETENUECONJONCTURELLE").grid(13, "C S S")
            .form("La contribution sociale de solidarité due sur les \r\ntraitements, salaires, "
                  "rémunérations, indemnités")
            .import("T").filed(351, 15, F::Amount),
        amount("MONTANTNET").grid(14, "Net Servis").search().form("Montant Net Servi")
            .import("U").filed(366, 15, F::Amount),
    };
    return a;
}

Annex annexII()
{
    // The order of this list does not set the grid or file order, because gridColumns and
    // filedColumns sort by position. HONORAIRESERVIS (grid 7, file 255) thus sits between
    // MONTANTBRUT and MONTANTPRIMESCONSEIL in both, though it is listed later. After the shared
    // block: a type at 239, then ten amounts of 15 from 240 to 389. The two flags and
    // BASERETENUETVA carry a form label only.
    Annex a{2, "ANNEXEII", "IDENTIFIANT", "II", {}, {}};
    a.columns = {
        company("Code declarant"),
        exercise("Exercice"),
        orderNumber("N°Ordre", "N°Ordre:"),
        identifierKind("Type Identifiant:"),
        personKind(),
        withholdingType(),
        withholdingRate(),
        beneficiary("Id.Bénéficiaire", "Identifiant du Bénéficiaire:"),
        businessName("Nom Prénom Ou Raison Sociale", "Raison Sociale:"),
        activity("Activité du Bénéficiaire:"),
        address("Dernière Adresse du Bénéficiaire"),
        amount("MONTANTBRUT").grid(6, "Montant Brut Hon/Com")
            .form("Montant Brut des Honoraires, Commisions,\r\nCourtages, loyers et "
                  "rémunérations payées\r\nen contre partie de la performance dans \r\nla "
                  "prestation et les rémunération au titre des \r\nactivités non commerciales "
                  "servis à des \r\npersonnes résidentes et établies")
            .import("J").filed(240, 15, F::Amount),
        col("TYPEMONTANTSERVIS", K::Choice).form("Type des Montant Servis:").import("K")
            .filed(239, 1, F::Text),
        col("OPERATEURTELEPHONIQUE", K::Flag).form("Commissions Opérateurs Téléphoniques"),
        amount("MONTANTPRIMESCONSEIL").grid(8, "Mt Primes Cons")
            .form("Rémunérations et Primes attribuées aux membres\r\nde conseils, des "
                  "directoires et des comités des\r\nsociétés, actions et part sociale")
            .import("M").filed(270, 15, F::Amount),
        col("ACTIONJETON", K::Flag).form("Action et Part Sociale"),
        amount("REMUNIRATIONS").grid(9, "Remun Salariés")
            .form("Rémunérations Payées Aux Salariés\r\net aux non salariés en contre partie "
                  "d'un \r\nTravail occasionnel ou accidentel en hors\r\nde leur activité "
                  "principale")
            .import("N").filed(285, 15, F::Amount),
        amount("PLUSVALUE").grid(10, "Plus Value Imm")
            .form("Plus Value Immobilière:\r\n(prix de l'immeuble déclaré dans l'acte)")
            .import("O").filed(300, 15, F::Amount),
        amount("LOYERSHOTELS").grid(11, "Loyers Hotels")
            .form("Loyers des Hotels payés aux sociétés \r\net aux personnes physiques "
                  "soumises\r\nau régime réel:")
            .import("P").filed(315, 15, F::Amount),
        amount("REMUNERATIONARTISTES").grid(12, "Rem. Artistes")
            .form("Rémunérations servis\r\naux Artistes et créateurs:").import("Q")
            .filed(330, 15, F::Amount),
        amount("HONORAIRESERVIS").grid(7, "Hon.  Sté PP ")
            .form("Honoraires servis aux sociétés et aux \r\npersonnes physiques").import("L")
            .filed(255, 15, F::Amount),
        col("NONSOUMISEREGIMEREEL", K::Flag).form("Non Soumises\r\nau Régime Réel"),
        amount("BASERETENUETVA")
            .form("Base de la Retenue sur la TVA au titre des montants égaux ou supérieurs "
                  "\r\nà 1000D y compris la TVA, payés par les entreprises et les "
                  "établissements \r\npublics et soumis à la retenue à la source au titre de "
                  "la TVA"),
        amount("RETENUESURTVA").grid(13, "Retenues/TVA").form("Montant de la Retenue Sur TVA")
            .import("R").filed(345, 15, F::Amount),
        amount("RETENUESOPERES").grid(14, "Ret. Opérées").form("Montants des Retenues Opérées:")
            .import("S").filed(360, 15, F::Amount),
        amount("NETSERVIS").grid(15, "Net Servis").form("Montants Nets Servis:").import("T")
            .filed(375, 15, F::Amount),
    };
    return a;
}

Annex annexIII()
{
    Annex a{3, "ANNEXEIII", "IDENTIFIANT", "III", {}, {}};
    // After the shared block, five amounts of 15 start at 239, 254, 269, 284 and 299, so the
    // record ends at 313.
    a.columns = {
        company("Code declarant"),
        exercise("Exercice"),
        orderNumber("N°Ordre", "N°Ordre:"),
        withholdingType(),
        beneficiary("Id. Bénéficiaire", "Identifiant du Bénéficiaire:"),
        withholdingRate(),
        identifierKind("Type Identifiant"),
        personKind(),
        businessName("Nom & Prénom ou Raison Sociale", "Raison Sociale du Bénéficiaire:"),
        activity("Activité du Bénéficiaire:"),
        address("Dernière Adresse du Bénéficiaire:"),
        amount("INTERETDESCOMPTES").grid(6, "Int. Comptes").search()
            .form("Intérêts des Comptes Spéciaux\r\nd'épargne ouverts auprès des\r\nbanques "
                  "et e la CENT:")
            .import("J").filed(239, 15, F::Amount),
        amount("INTERETCAPITAUX").grid(7, "Interet Capitaux")
            .form("Intérêts des autres\r\nCapitaux mobiliers:").import("K")
            .filed(254, 15, F::Amount),
        amount("INTERETPRETS").grid(8, "Intérêts Prêts")
            .form("Intérêts des Prêts payés aux\r\nétablissements bancaires non\r\nétablis en "
                  "Tunisie:")
            .import("L").filed(269, 15, F::Amount),
        amount("MONTANTRETENUES").grid(9, "Ret. Opérées").search().form("Retenus Opérées:")
            .import("M").filed(284, 15, F::Amount),
        amount("NETSERVIS").grid(10, "Net Servis").search().form("Montants Nets Servis:")
            .import("N").filed(299, 15, F::Amount),
    };
    return a;
}

Annex annexIV()
{
    Annex a{4, "ANNEXEIV", "IDENTIFIANT", "IV", {}, {}};
    // A type at 239, then five rate and amount pairs of 5 + 15 positions, e.g. TAUXMONTANT at 240
    // to 244 and MONTANTBRUTS at 245 to 259. Four amounts then stand alone at 340, 355, 370 and
    // 385, ending at 399. The letters do not follow file order: RETENUESURTVA is W at 355 while
    // RETENUS is V at 370.
    a.columns = {
        company("Code declarant"),
        exercise("Exercice"),
        identifierKind("Type Identifiant"),
        orderNumber("N°Ordre", "N°Ordre:"),
        beneficiary("Id.Bénéficiaire", "Identifiant du Bénéficiaire:"),
        withholdingRate(),
        businessName("Nom Prénom Ou Raison Sociale", "Raison Sociale du Bénéficiaire:"),
        withholdingType(),
        personKind(),
        activity("Activité du Bénéficiaire:"),
        address("Dernière Adresse du Bénéficiaire"),
        col("TYPEMONTANTSERVIS", K::Choice)
            .form("Type des Montants servis aux titre des\r\n honoraires, commissions, "
                  "courtages, loyers. \r\nrémunérationsdes activites non \r\ncommerciales et "
                  "autres revenus.")
            .import("J").filed(239, 1, F::Text),
        col("TAUXMONTANT", K::Rate)
            .form("Taux des Montants servis aux titre des Honoraires, \r\ncommissions, "
                  "montants servis aux non résidents établis \r\nen Tunisie et qui ne procèdent "
                  "pas au dépôt de la déclaration dexistance.")
            .import("K").filed(240, 5, F::Rate),
        amount("MONTANTBRUTS").grid(6, "Mont N.Rés ").form("Montants ").import("L")
            .filed(245, 15, F::Amount),
        amount("RETENUESURTVA").grid(12, "Retenue/TVA")
            .form("Retenues opérées sur les montants servis au titre des opérations\r\nréalisées "
                  "avec les personnes n'ayant pas d'établissement en Tunisie\r\net dont la "
                  "retenue à la source au titre de la TVA est de 100%")
            .import("W").filed(355, 15, F::Amount),
        col("TAUXREMUNIRATIONS", K::Rate)
            .form("Taux des Honoraires servis aux personnes  non résidentes\r\net établies qui "
                  "réalisent des travaux de constructions  ou \r\ndes opérations de montage ou "
                  "des services de contrôles\r\nconnexes ou d'autres pour une période ne "
                  "dépassant pas 6 Mois:")
            .import("M").filed(260, 5, F::Rate),
        amount("REMUNIRATIONS").grid(7, "Hon. & Com<6m").form("Montants Honoraires ..:")
            .import("N").filed(265, 15, F::Amount),
        col("TAUXPLUSVALUE", K::Rate).form("Taux Plus Value Immobilière:").import("O")
            .filed(280, 5, F::Rate),
        amount("PLUSVALUE").grid(8, "Plus Valu Imm.").form("Montant Plus Value Immobilière:")
            .import("P").filed(285, 15, F::Amount),
        col("TAUXPLUSVALUECESSION", K::Rate)
            .form("Taux de la Plus value de cession des actions, des parts sociale \r\nou des "
                  "parts de fonds prévues par la législation:")
            .import("Q").filed(300, 5, F::Rate),
        amount("MONTANTPLUSVALUE").grid(9, "Plus Value Cession")
            .form("Montant de la Plus value de cession:").import("R")
            .filed(305, 15, F::Amount),
        col("TAUXVALEURMOBILIERE", K::Rate)
            .form("Taux des revenus de valeurs mobilières y compris jetons de présence, "
                  "\r\nrémunérations et primes attribuées au membres des conseils, des "
                  "\r\ndirectoires et des comités des sociétés, actions et parts sociales:")
            .import("S").filed(320, 5, F::Rate),
        amount("REVENUSVELEURMOBILIER").grid(10, "Revenu Val Mob.")
            .form("Montant Rev. Valeurs mobilières:").import("T").filed(325, 15, F::Amount),
        col("ACTIONPART", K::Flag).form("Actions/Parts Sociales"),
        amount("MONTANPARADIS").grid(11, "Montant Paradis")
            .form("Le Montant des rémunérations ou revenus servis à des \r\npersonnes "
                  "résidentes ou établies dans un Etat ou un \r\nterritoire dont le régime "
                  "fiscal est privilégié.")
            .import("U").filed(340, 15, F::Amount),
        amount("RETENUS").grid(13, "Ret. Opérées").form("Retenus Opérées:").import("V")
            .filed(370, 15, F::Amount),
        amount("NETSERVIS").grid(14, "Net Servis").form("Montants Nets Servis").import("X")
            .filed(385, 15, F::Amount),
    };
    return a;
}

Annex annexV()
{
    // A shared UTF-8 label start for the two purchase columns; it stops mid-phrase so each label
    // appends its own rate, "10%" or "15%".
    const char* const purchases =
        "Montant des acquisitions de marchandises , matériels,\r\néquipements et services égaux "
        "ou supérieurs à 1000 Dinars \r\ny compris la TVA provenant des entreprises soumises "
        "\r\nà l'IS ou taux de ";
    Annex a{5, "ANNEXEV", "IDENTIFIANT", "V", {}, {}};
    // RETENUELIVRAISON carries a fromFormat, so filedColumns(v) for a lower v drops it. Positions
    // 314 to 328 then have no column: ASSIETETVA ends at 299 + 15 − 1 = 313 and RETENUESMARCHES
    // starts at 329. Its import letter Q comes after NETSERVIS's P.
    a.columns = {
        company("Code déclarant"),
        exercise("Année"),
        withholdingType(),
        withholdingRate(),
        orderNumber("N°Ord.", "N°Ordre:"),
        beneficiary("Id.Bénéficiaire", "Identifiant du Bénéficiaire:"),
        identifierKind("Type Identifiant"),
        personKind(),
        businessName("Nom Prénom Ou Raison Sociale", "Raison Sociale du Bénéficiaire:"),
        activity("Activité du Bénéficiaire:"),
        address("Dernière Adresse du Bénéficiaire:"),
        amount("EXPORT10").grid(6, "Mt Soum.10%").form(QString::fromUtf8(purchases) + "10%")
            .import("J").filed(239, 15, F::Amount),
        amount("MONTANT15").grid(7, "Mt S.15%").form(QString::fromUtf8(purchases) + "15%")
            .import("K").filed(254, 15, F::Amount),
        amount("MONTANT2_3_10").grid(8, "Mt S.D.2/3")
            .form("Montants des acquisitions de marchandises, matériels, \r\néquipements et de "
                  "services égaux ou supérieurs à 1000D \r\ny compris la TVA provenant des "
                  "entreprises individuelles \r\nbénéficiant de la déduction des 2/3 ")
            .import("L").filed(269, 15, F::Amount),
        amount("MARCHES").grid(9, "Marchés")
            .form("Montants des acquisitions de marchandises, matériels, \r\néquipements et de "
                  "services égaux ou supérieurs à 1000D \r\ny compris la TVA provenant des "
                  "autres entreprises")
            .import("M").filed(284, 15, F::Amount),
        col("ENTREPRISEPUBLIQUE", K::Flag)
            .form("Etat, Collectivités locales , Eses & Etab. et Publics"),
        amount("ASSIETETVA").grid(10, "Marchés Pub.")
            .form("TVA sur des acquisitions de marchandises,\r\nmatériels, équipements et de "
                  "services égaux \r\nsupérieurs à 1000D")
            .import("N").filed(299, 15, F::Amount),
        amount("RETENUESMARCHES").grid(11, "Montant Retenu").form("Montants des Retenus")
            .import("O").filed(329, 15, F::Amount),
        // Deducted from the net like the withholding above; filed from the 2025 format.
        amount("RETENUELIVRAISON").grid(12, "Ret. Livraison")
            .form("Retenue au titre des services\r\nde livraison (3%)").import("Q")
            .filed(314, 15, F::Amount, 2025),
        amount("NETSERVIS").grid(13, "Net Servis").form("Montants Net Servis").import("P")
            .filed(344, 15, F::Amount),
    };
    return a;
}

Annex annexVI()
{
    Annex a{6, "ANNEXEVI", "IDENTIFIANT", "VI", {}, {}};
    // personKind() builds a new column on each call, so clearing this one's label changes no other
    // annex.
    AnnexColumn person = personKind();
    person.formLabel.clear();  // imported, not typed in this annex's window
    // VENTESVIN and RETENUESVIN are filed at 360 and 375 but have no import letter, so
    // importColumns leaves them out. After the one-character ristourne type at 239, the amounts
    // run from 240 to 389.
    a.columns = {
        company("Code declarant"),
        exercise("Exercice"),
        orderNumber("N°Ordre", "N°Ordre"),
        beneficiary("Id. Bénéficiaire", "Identifiant du\r\nBénéficiaire"),
        identifierKind("Type Identifiant"),
        withholdingType(),
        withholdingRate(),
        businessName("Nom & Prénom", "Raison Sociale"),
        activity("Activité"),
        address("Dernière Adresse du Bénéficiaire"),
        person,
        col("TYPERISTOURNE", K::Choice).form("Types des ristournes ").import("J")
            .filed(239, 1, F::Text),
        amount("MONTANTRISTOURNES").grid(6, "Montant Ristournes").search()
            .form("Montant des ristournes Commerciales \r\net non Commerciales servis")
            .import("K").filed(240, 15, F::Amount),
        amount("MONTANTPPFORFAITAIRE").grid(7, "Montants Vente.Forf.")
            .form("Montant des ventes aux P.P\r\n soumises au régime forfaitaire.").import("L")
            .filed(255, 15, F::Amount),
        amount("AVANCEPPFORFAITAIRE").grid(8, "Avances Forf")
            .form("Montant de l’avance sur les ventes \r\naux P.P soumises à l’impôt sur "
                  "\r\nle revenu selon le régime forfaitaire")
            .import("M").filed(270, 15, F::Amount),
        amount("MONTANTJEUX").grid(9, "Montant Jeux")
            .form("Montant des Revenus au titre des Jeux\r\nde pari de hasard et de loterie")
            .import("N").filed(285, 15, F::Amount),
        amount("RETENUEJEUX").grid(10, "Ret.Sour. Jeux")
            .form("Retenue à la Source sur les Revenus au\r\ntitre des Jeux de pari de hasard "
                  "et de loterie")
            .import("O").filed(300, 15, F::Amount),
        amount("MONTANTINF20000").grid(11, "Montant<20000")
            .form("Montants de Vente des Eses industrielles et de\r\ncommerce au profit des "
                  "intervenants dans la \r\ndistribution des biens et des produits et "
                  "servi\r\nces qui ne dépassent pas 20.000 DT par an. ")
            .import("P").filed(315, 15, F::Amount),
        amount("RETENUEINF20000").grid(12, "Retenue/Mont<20000")
            .form("R.S sur les Vente des Eses industrielles et de\r\ncommerce au profit des "
                  "intervenants dans la \r\ndistribution des biens et des produits et services "
                  "\r\nqui ne dépassent pas 20.000 DT par an. ")
            .import("Q").filed(330, 15, F::Amount),
        amount("MONTESPECEMARCHANDISE").grid(13, "Montant Espèce")
            .form("Montant Recouvrés en espèce en \r\ncontrepartie de la fourniture aux "
                  "clients \r\nde marchandises, de services ou de biens")
            .import("R").filed(345, 15, F::Amount),
        amount("VENTESVIN")
            .form("Avances dues sur les ventes des\r\nfabricants et embouteilleurs  de "
                  "vin,\r\nde bière et de boissons alcoolisées")
            .filed(360, 15, F::Amount),
        amount("RETENUESVIN").form("Retenues").filed(375, 15, F::Amount),
    };
    return a;
}

Annex annexVII()
{
    Annex a{7, "ANNEXEVII", "IDENTIFIANT", "VII", {}, {}};
    // TYPEMONTANT is filed as a two-digit Number at 239 to 240, and three amounts follow at 241,
    // 256 and 271, ending at 285. NUMERORECAP shows in the grid and form but is neither imported
    // nor filed.
    a.columns = {
        company("Code declarant"),
        exercise("Exercice"),
        orderNumber("N°Ordre", "N°Ordre:"),
        identifierKind("Type Identifiant"),
        beneficiary("Id. Bénéficiaire", "Identifiant du Bénéficiaire:"),
        personKind(),
        businessName("Nom & Prénom ou Raison Sociale", "Raison Sociale du Bénéficiaire:"),
        activity("Activité du Bénéficiaire:"),
        address("Dernière Adresse du Bénéficiaire:"),
        col("TYPEMONTANT", K::Choice).form("Type des Montants Payés:").import("J")
            .filed(239, 2, F::Number),
        col("NUMERORECAP", K::Integer).grid(9, "N°Récap.").form("Type Retenue (Récap)"),
        amount("MONTANTPAYES").grid(6, "Montants Payés").search().form("Montants Payés:")
            .import("K").filed(241, 15, F::Amount),
        amount("RETENUALASOURCE").grid(7, "Ret. Opérées").search().form("Retenus Opérées:")
            .import("L").filed(256, 15, F::Amount),
        amount("MONTANTNETSERVIS").grid(8, "Net Servis").search().form("Montants Nets Servis:")
            .import("M").filed(271, 15, F::Amount),
    };
    return a;
}

const std::vector<Annex>& catalogue()
{
    static const std::vector<Annex> all = [] {
        std::vector<Annex> a = {annexI(), annexII(), annexIII(), annexIV(),
                                annexV(), annexVI(), annexVII()};
        for (Annex& x : a)
            x.name = QStringLiteral("Annexe ") + x.numeral;
        return a;
    }();
    return all;
}

template <typename Key>
std::vector<const AnnexColumn*> sortedBy(const std::vector<AnnexColumn>& columns, Key key)
{
    // Columns whose key equals the key type's empty value (0 for positions, an empty string for
    // letters) are left out. stable_sort keeps declaration order among equal keys. The pointers
    // point into `columns` and stay valid only while that vector is unchanged.
    std::vector<const AnnexColumn*> out;
    for (const AnnexColumn& c : columns)
        if (key(c) != decltype(key(c)){})
            out.push_back(&c);
    std::stable_sort(out.begin(), out.end(),
                     [&](const AnnexColumn* a, const AnnexColumn* b) { return key(*a) < key(*b); });
    return out;
}

} // namespace

AnnexColumn& AnnexColumn::grid(int position, const QString& title)
{
    // Each setter returns the column itself so calls chain. A position of 0 takes the column out
    // of the grid.
    gridPosition = position;
    gridTitle = title;
    return *this;
}

AnnexColumn& AnnexColumn::filed(int position, int w, FileKind kind, int from)
{
    // Each call replaces any earlier slice whole, fromFormat included.
    file = FileField{position, w, kind, from};
    return *this;
}

const AnnexColumn* Annex::column(const QString& wanted) const
{
    // Returns the first column whose name matches ignoring case, or null.
    for (const AnnexColumn& c : columns)
        if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

std::vector<const AnnexColumn*> Annex::gridColumns() const
{
    // Columns at gridPosition 0 are not in the grid.
    return sortedBy(columns, [](const AnnexColumn& c) { return c.gridPosition; });
}

std::vector<const AnnexColumn*> Annex::importColumns() const
{
    // Letters sort as the template's columns do: by length, then alphabetically.
    return sortedBy(columns, [](const AnnexColumn& c) {
        // Letters are left-padded with spaces to four characters, and a space sorts before any
        // letter: "Z" becomes "   Z" and "AA" becomes "  AA", so Z comes first. An empty letter
        // maps to the empty key and is dropped.
        return c.importLetter.isEmpty() ? QString()
                                        : QString(4 - c.importLetter.size(), u' ') + c.importLetter;
    });
}

std::vector<const AnnexColumn*> Annex::filedColumns(int formatVersion) const
{
    std::vector<const AnnexColumn*> out;
    // The columns are sorted by position first and then filtered. A column stays when its
    // fromFormat is at most formatVersion; columns at position 0 never appear.
    for (const AnnexColumn* c :
         sortedBy(columns, [](const AnnexColumn& x) { return x.file.position; }))
        if (c->file.fromFormat <= formatVersion)
            out.push_back(c);
    return out;
}

std::vector<const AnnexColumn*> Annex::filledColumns() const
{
    std::vector<const AnnexColumn*> out;
    // Kept in declaration order; a column whose width is 0 is not filled.
    for (const AnnexColumn& c : columns)
        if (c.width > 0)
            out.push_back(&c);
    return out;
}

QStringList Annex::searchableColumns() const
{
    QStringList out;
    // Names come in declaration order, not grid order.
    for (const AnnexColumn& c : columns)
        if (c.searchable)
            out << c.name;
    return out;
}

const Annex* annex(int number)
{
    // annex(1) is the first catalogue entry. 0, negative numbers and numbers above kAnnexCount
    // give null.
    return number >= 1 && number <= kAnnexCount ? &catalogue()[size_t(number - 1)] : nullptr;
}

const Annex* annexOfTable(const QString& table)
{
    // The wanted name is trimmed and compared ignoring case, so " annexeii " finds annex II.
    for (const Annex& a : catalogue())
        if (a.table.compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

// This accessor and the three below return an empty QString for a number without an annex, never a
// null pointer.
QString annexTable(int number)
{
    const Annex* a = annex(number);
    return a ? a->table : QString();
}

QString annexCompanyColumn(int number)
{
    const Annex* a = annex(number);
    return a ? a->companyColumn : QString();
}

QString annexName(int number)
{
    const Annex* a = annex(number);
    return a ? a->name : QString();
}

QString annexNumeral(int number)
{
    const Annex* a = annex(number);
    return a ? a->numeral : QString();
}

} // namespace vk::domain
