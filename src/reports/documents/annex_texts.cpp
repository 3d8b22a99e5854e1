/*
 * Supplies the fixed French texts printed on the annex first pages: a description block and a
 * notes block chosen by annex number, and the four identifier-code notes. Each function returns
 * its block as a QStringList with one entry per printed line, so callers lay the block out line by
 * line. Annex numbers without a case give an empty list, so that block prints nothing. The
 * functions share no state and can be called in any order.
 */
#include "annex_texts.h"

namespace vk::reports::docs {

// Each entry is one printed line, already split where the page breaks it. A break can fall inside
// a phrase, as with "loyers des" and " hôtels", so keep the leading and trailing spaces and the
// double spaces as they are when editing.
QStringList annexDescription(int annex)
{
    switch (annex) {
    case 1:
        return {QStringLiteral("Traitements, salaires, pensions et rentes viagères payés et les "
                               "contributions sociales solidaires")};
    case 2:
        // The "(*)" on the fourth line of annex 2 matches the board-member note that
        // annexFirstPageNotes returns for annexes 2 and 4.
        return {
            QStringLiteral("Montants servis à des résidents en Tunisie au titre des honoraires, "
                           "commissions, courtages, rémunérations payées  aux  salariés"),
            QStringLiteral("et aux non salariés en contrepartie d’un travail occasionnel ou "
                           "accidentel en dehors de leur activité principale, loyers, loyers "
                           "des"),
            QStringLiteral(" hôtels, honoraires servis à des personnes soumises au régime "
                           "réel, jetons de présence, actions et parts sociales  et  "
                           "plus-value "),
            QStringLiteral("immobilière (*), Rémunérations payées en contrepartie de la "
                           "performance dans la prestation des services pour le compte "
                           "d'autrui.")};
    case 3: return {QStringLiteral("Déclaration des Revenues de Capitaux mobiliers")};
    case 4:
        return {QStringLiteral("Montants servis à des personnes non résidentes ou non établies en "
                               "Tunisie au titre des honoraires, loyers, redevances,"),
                QStringLiteral("jetons de présence(*),  plus-value immobilière,  plus-value de "
                               "cession  des actions et  des parts sociales, rémunérations ou"),
                QStringLiteral("revenus servis à  des personnes  résidentes  ou établies  dans "
                               "des paradis  fiscaux et autres revenus servis à   des  non"),
                QStringLiteral("résidents  et  non établis,  Rémunérations  payées en  "
                               "contrepartie  de  la performance  dans la prestation  des   "
                               "services"),
                QStringLiteral("pour  le compte d'autrui,  Montants servis  aux non résidents "
                               "établis  en Tunisie  et qui ne procèdent pas  au dépôt de la "),
                QStringLiteral("déclaration d'existence avant d'entamer leur activité.")};
    case 5:
        return {QStringLiteral("Déclaration des Autres Montants Payés et Soumis  à la Retenue à la "
                               "Source")};
    case 6:
        // The markers (1), (2) and (3) on the annex 6 lines match the three numbered notes of
        // annexFirstPageNotes case 6, so a change to one side needs the same change to the other.
        return {QStringLiteral("- Ristournes commerciales et non commerciales."),
                QStringLiteral("- Ventes effectuées par les entreprises industrielles et les "
                               "entreprises de commerce en gros aux personnes physiques soumises "
                               "à l’impôt sur le revenu selon le régime forfaitaire(1)"),
                QStringLiteral("- Montants perçus en espèces au titre des marchandises vendues "
                               "et services rendus.(2)"),
                QStringLiteral("- Retenue à la source au titre des revenus des jeux de pari, de "
                               "hasard et de loterie"),
                QStringLiteral("- Ventes des entreprises industrielles et de commerce au profit "
                               "des intervenants dans la distribution"),
                QStringLiteral("de biens et de produits et services, qui ne dépassent pas 20.000 "
                               "dinars par an (3)")};
    case 7: return {QStringLiteral("Déclaration des Montants payés pour le Compte d'autrui *")};
    }
    // Numbers outside 1 to 7, such as 0, 8 or a negative value, reach this line and give an empty
    // block.
    return {};
}

// Only annexes 2, 4, 6 and 7 have notes. Annexes 1, 3 and 5, and any other number, fall through to
// the empty list.
QStringList annexFirstPageNotes(int annex)
{
    // The board note is built on each call and shared by annexes 2 and 4, because both
    // descriptions carry a "(*)".
    const QStringList board
        = {QStringLiteral("(*) Rémunérations et primes  payées dans le cadre de la législation et "
                          "des procédures en vigueur aux membres du conseil, des directoires,"),
           QStringLiteral(" des comités des sociétés anonymes et des les sociétés de crédits par "
                          "action.")};
    switch (annex) {
    case 2:
    // Case 2 has no statement of its own and falls through, so it returns the same board note as
    // annex 4.
    case 4: return board;
    case 6:
        return {QStringLiteral("(1) Vente des Entreprises Industrièlles et des entreprises de "
                               "ventes en Gros pour des personnes soumises au régime forfaitaire"),
                QStringLiteral("des bénéfices industrièls ou commercial ou selon une base "
                               "forfaitaire pour les professions non commerciales soumis à une "
                               "avance de 1%"),
                QStringLiteral("(2) Pour les marchandises, biens et services payés en espèce "
                               "avec un montant supérieur à 5000 Dinars."),
                QStringLiteral("(3) Ventes des entreprises industrièlles ou commerciales pour "
                               "des distributeurs de produits et services et dont sa valeur "
                               "annuèlle ne dépasse pas les 20000 Dinars")};
    // This single note explains the "*" that ends the annex 7 description.
    case 7:
        return {QStringLiteral("Sous paragraphe avant dernièr du paragraphe I de l'artile du code "
                               "de l'impôt sur les personnes physiques, et impôt sur les "
                               "sociétés")};
    }
    return {};
}

// The result does not depend on the annex. The leading spaces on codes 2 to 4 line them up under
// the first entry, which starts with "(1)Code:".
QStringList identifierCodeNotes()
{
    return {QStringLiteral("(1)Code:1- Matricule Fiscal Pour les sociétés et les personnes "
                           "physiques qui exercent une activité commerciale ou industrièlle ou "
                           "services ou artisanales ou autres ativités non commerciales"),
            QStringLiteral("            2 - Carte d'identité nationale pour les personnes "
                           "physiques  n'ayant pas un matricule fiscal"),
            QStringLiteral("            3 - Carte de Séjour pour les Etrangers"),
            QStringLiteral("            4 - Identifiant des Personnes non Résidents ou non "
                           "domiciliées en Tunisie s'il existe")};
}

} // namespace vk::reports::docs
