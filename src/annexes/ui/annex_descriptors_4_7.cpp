// Registers of Annexes IV to VII.

#include "annex_descriptors.h"

#include "annex_rules.h"

namespace vk::annexes::ui::detail {

using data::FieldKind;
using data::FormField;
using data::TableDescriptor;

namespace {

const QStringList kPersonKinds = {"1: Personne Physiqye", "2: Personne Morale"};

const QStringList kBeneficiaryImport = {"IDENTIFIANT",    "EXERCICE",
                                        "NUMEROORDRE",    "TYPEIDENTIFIANT",
                                        "IDENTIFIANTBENEFICIAIRE", "PHYSIQUEMORALE",
                                        "RAISONSOCIALE",  "ACTIVITE",
                                        "ADRESSE"};

} // namespace

// ---- Annex IV: amounts paid to non-residents ----

TableDescriptor annexIV()
{
    TableDescriptor d;
    d.caption = QStringLiteral("Annexe IV");
    d.banner = QStringLiteral("<<<  Annexe IV Montants servis à des non résidents: "
                              "Courtage,Loyer, Honoraires,revenus immobiliers ...>>>");
    d.columns = {
        column("IDENTIFIANT", "Code declarant"),
        column("EXERCICE", "Exercice"),
        column("NUMEROORDRE", "N°Ordre", FieldKind::Integer),
        column("IDENTIFIANTBENEFICIAIRE", "Id.Bénéficiaire"),
        column("RAISONSOCIALE", "Nom Prénom Ou Raison Sociale"),
        column("MONTANTBRUTS", "Mont N.Rés ", FieldKind::Amount),
        column("REMUNIRATIONS", "Hon. & Com<6m", FieldKind::Amount),
        column("PLUSVALUE", "Plus Valu Imm.", FieldKind::Amount),
        column("MONTANTPLUSVALUE", "Plus Value Cession", FieldKind::Amount),
        column("REVENUSVELEURMOBILIER", "Revenu Val Mob.", FieldKind::Amount),
        column("MONTANPARADIS", "Montant Paradis", FieldKind::Amount),
        column("RETENUESURTVA", "Retenue/TVA", FieldKind::Amount),
        column("RETENUS", "Ret. Opérées", FieldKind::Amount),
        column("NETSERVIS", "Net Servis", FieldKind::Amount),
    };
    d.totals = {
        countTotal(),
        sumTotal("Montant Brut ", "MONTANTBRUTS"),
        sumTotal("Honoraire Per<6mois", "REMUNIRATIONS"),
        sumTotal("Plus Value Imm.", "PLUSVALUE"),
        sumTotal("Plus Value Cession", "MONTANTPLUSVALUE"),
        sumTotal("Rev Valeur Mobilière", "REVENUSVELEURMOBILIER"),
        sumTotal("Retenues/TVA", "RETENUESURTVA"),
        sumTotal("Montant Paradis", "MONTANPARADIS"),
        sumTotal("Retenues Opérés", "RETENUS"),
        sumTotal("Montant Net Servi", "NETSERVIS"),
    };
    d.editCaption = QStringLiteral("Mise à Jour de l'Annexe IV");
    FormField secondVat = amount(
        "RETENUESURTVA",
        "Retenues opérées sur les montants servis au titre des opérations réalisées \r\navec "
        "les  personnes n’ayant pas d’établissement en Tunisie et dont la\r\n retenue à la "
        "source au titre de la TVA est de 100%");
    secondVat.column = annexIVSecondVatBox;
    d.form = {
        companyBox(4),
        text("EXERCICE", "Exercice"),
        list("TYPEIDENTIFIANT", "Type Identifiant",
             {"3: N°Carte Séjour", "4: Id.P.Non Domiciliées"}),
        integer("NUMEROORDRE", "N°Ordre:"),
        withPicker(text("IDENTIFIANTBENEFICIAIRE", "Identifiant du Bénéficiaire:")),
        readOnly(rate("TAUXRETENUE", "Taux Retenue")),
        text("RAISONSOCIALE", "Raison Sociale du Bénéficiaire:"),
        withPicker(readOnly(integer("NUMEROTYPE", "Type Retenue"))),
        list("PHYSIQUEMORALE", "Physique/Morale", kPersonKinds),
        text("ACTIVITE", "Activité du Bénéficiaire:"),
        text("ADRESSE", "Dernière Adresse du Bénéficiaire"),
        list("TYPEMONTANTSERVIS",
             "Type des Montants servis aux titre des\r\n honoraires, commissions, courtages, "
             "loyers. \r\nrémunérationsdes activites non \r\ncommerciales et autres revenus.",
             {"1: Honoraires", "2: Commissions", "3: Courtages", "4: Loyers",
              "5: Rémunérations au titre des activités non commerciales", "6: Autres Revenus",
              "7: Montants servis aux non résidents qui ne procèdent pas au dépôt de la "
              "déclaration avant d'entamer leur activité:personnes etablis en Tunisie et "
              "résident dans un territoire dont le régime fiscal est priviliié",
              "8: Montants servis aux non résidents etablis en Tunisie: autres étabissements "
              "stables",
              "9: Rémunération payées en contre partie de la performance dans la prestation",
              "0: Lorsqu'il s'agit d'une charge comptabilisée et non encore payée (dans ce cas "
              "le montant brit est égal au montant net servis)"}),
        rate("TAUXMONTANT",
             "Taux des Montants servis aux titre des Honoraires, \r\ncommissions, montants "
             "servis aux non résidents établis \r\nen Tunisie et qui ne procèdent pas au dépôt "
             "de la déclaration dexistance."),
        amount("MONTANTBRUTS", "Montants "),
        amount("RETENUESURTVA",
               "Retenues opérées sur les montants servis au titre des opérations\r\nréalisées "
               "avec les personnes n'ayant pas d'établissement en Tunisie\r\net dont la retenue "
               "à la source au titre de la TVA est de 100%"),
        rate("TAUXREMUNIRATIONS",
             "Taux des Honoraires servis aux personnes  non résidentes\r\net établies qui "
             "réalisent des travaux de constructions  ou \r\ndes opérations de montage ou des "
             "services de contrôles\r\nconnexes ou d'autres pour une période ne dépassant pas "
             "6 Mois:"),
        amount("REMUNIRATIONS", "Montants Honoraires ..:"),
        rate("TAUXPLUSVALUE", "Taux Plus Value Immobilière:"),
        amount("PLUSVALUE", "Montant Plus Value Immobilière:"),
        rate("TAUXPLUSVALUECESSION",
             "Taux de la Plus value de cession des actions, des parts sociale \r\nou des parts "
             "de fonds prévues par la législation:"),
        amount("MONTANTPLUSVALUE", "Montant de la Plus value de cession:"),
        rate("TAUXVALEURMOBILIERE",
             "Taux des revenus de valeurs mobilières y compris jetons de présence, "
             "\r\nrémunérations et primes attribuées au membres des conseils, des \r\ndirectoires "
             "et des comités des sociétés, actions et parts sociales:"),
        amount("REVENUSVELEURMOBILIER", "Montant Rev. Valeurs mobilières:"),
        flag("ACTIONPART", "Actions/Parts Sociales"),
        amount("MONTANPARADIS",
               "Le Montant des rémunérations ou revenus servis à des \r\npersonnes résidentes ou "
               "établies dans un Etat ou un \r\nterritoire dont le régime fiscal est "
               "privilégié."),
        secondVat,
        amount("RETENUS", "Retenus Opérées:"),
        amount("NETSERVIS", "Montants Nets Servis"),
    };
    complete(d, 4,
             kBeneficiaryImport
                 + QStringList{"TYPEMONTANTSERVIS", "TAUXMONTANT", "MONTANTBRUTS",
                               "TAUXREMUNIRATIONS", "REMUNIRATIONS", "TAUXPLUSVALUE",
                               "PLUSVALUE", "TAUXPLUSVALUECESSION", "MONTANTPLUSVALUE",
                               "TAUXVALEURMOBILIERE", "REVENUSVELEURMOBILIER", "MONTANPARADIS",
                               "RETENUS", "RETENUESURTVA", "NETSERVIS"});
    return d;
}

AnnexEditTexts annexIVTexts()
{
    return {
        QStringLiteral("Retenues de l'Annexe"),
        QStringLiteral(
            "Montants servis à des personnes non résidentes ou non établies en Tunisie au titre "
            "des honoraires, \r\nloyers, redevances, jetons de présence, plus-value immobilière, "
            "plus-value de cession des actions \r\net des parts sociales, rémunérations ou "
            "revenus servis à des personnes résidentes ou établies dans \r\ndes paradis fiscaux "
            "et autres revenus servis à des non résidents et non établis, Rémunérations payées "
            "\r\nen contrepartie de la performance dans la prestation des services pour le "
            "compte d'autrui, Montants \r\nservis aux non résidents établis en Tunisie et qui "
            "ne procèdent pas au dépôt de la déclaration d'existence\r\n avant d'entamer leur "
            "activité."),
        false,
        {{QStringLiteral("MONTANTPLUSVALUE"),
          QStringLiteral("Veuillez cocher  Actions/Parts Socizales ou Jetons de présence  si "
                         "c'est le cas")}}};
}

// ---- Annex V: other amounts subject to withholding ----

TableDescriptor annexV()
{
    TableDescriptor d;
    d.caption = QStringLiteral("Annexe V");
    d.banner = QStringLiteral("<<<  Annexe V:Autres montants payés et soumis à la retenue à "
                              "la source.>>>");
    d.columns = {
        column("IDENTIFIANT", "Code déclarant"),
        column("EXERCICE", "Année"),
        column("NUMEROORDRE", "N°Ord.", FieldKind::Integer),
        column("IDENTIFIANTBENEFICIAIRE", "Id.Bénéficiaire"),
        column("RAISONSOCIALE", "Nom Prénom Ou Raison Sociale"),
        column("EXPORT10", "Mt Soum.10%", FieldKind::Amount),
        column("MONTANT15", "Mt S.15%", FieldKind::Amount),
        column("MONTANT2_3_10", "Mt S.D.2/3", FieldKind::Amount),
        column("MARCHES", "Marchés", FieldKind::Amount),
        column("ASSIETETVA", "Marchés Pub.", FieldKind::Amount),
        column("RETENUESMARCHES", "Montant Retenu", FieldKind::Amount),
        column("RETENUELIVRAISON", "Ret. Livraison", FieldKind::Amount),
        column("NETSERVIS", "Net Servis", FieldKind::Amount),
    };
    d.totals = {
        countTotal(),
        sumTotal("Mont Acqu. Soumis à 10%", "EXPORT10"),
        sumTotal("Mont  Soumis à 15%", "MONTANT15"),
        sumTotal("Mt S.D 2/3", "MONTANT2_3_10"),
        sumTotal("Marchés", "MARCHES"),
        sumTotal("TVA/Acqu>1000", "ASSIETETVA"),
        sumTotal("Montant Retenues", "RETENUESMARCHES"),
        sumTotal("Retenues Livraison", "RETENUELIVRAISON"),
        sumTotal("Nets Servis", "NETSERVIS"),
    };
    d.editCaption = QStringLiteral("Mise à Jour de l'Annexe V");
    const char* const purchases =
        "Montant des acquisitions de marchandises , matériels,\r\néquipements et services égaux "
        "ou supérieurs à 1000 Dinars \r\ny compris la TVA provenant des entreprises soumises "
        "\r\nà l'IS ou taux de ";
    d.form = {
        companyBox(5),
        text("EXERCICE", "Exercice"),
        withPicker(readOnly(integer("NUMEROTYPE", "Type Retenue"))),
        readOnly(rate("TAUXRETENUE", "Taux Retenue")),
        integer("NUMEROORDRE", "N°Ordre:"),
        withPicker(text("IDENTIFIANTBENEFICIAIRE", "Identifiant du Bénéficiaire:")),
        list("TYPEIDENTIFIANT", "Type Identifiant",
             {"1: Matricule fiscal", "2: N°C.I.N", "3: N°Carte Séjour",
              "4: Id. Per. N. Domiciliées"}),
        list("PHYSIQUEMORALE", "Physique/Morale", kPersonKinds),
        text("RAISONSOCIALE", "Raison Sociale du Bénéficiaire:"),
        text("ACTIVITE", "Activité du Bénéficiaire:"),
        text("ADRESSE", "Dernière Adresse du Bénéficiaire:"),
        amount("EXPORT10", (QByteArray(purchases) + "10%").constData()),
        amount("MONTANT15", (QByteArray(purchases) + "15%").constData()),
        amount("MONTANT2_3_10",
               "Montants des acquisitions de marchandises, matériels, \r\néquipements et de "
               "services égaux ou supérieurs à 1000D \r\ny compris la TVA provenant des "
               "entreprises individuelles \r\nbénéficiant de la déduction des 2/3 "),
        amount("MARCHES",
               "Montants des acquisitions de marchandises, matériels, \r\néquipements et de "
               "services égaux ou supérieurs à 1000D \r\ny compris la TVA provenant des autres "
               "entreprises"),
        flag("ENTREPRISEPUBLIQUE", "Etat, Collectivités locales , Eses & Etab. et Publics"),
        amount("ASSIETETVA",
               "TVA sur des acquisitions de marchandises,\r\nmatériels, équipements et de "
               "services égaux \r\nsupérieurs à 1000D"),
        amount("RETENUESMARCHES", "Montants des Retenus"),
        // Deducted from the net like the withholding above (filed from exercise 2025).
        amount("RETENUELIVRAISON",
               "Retenue au titre des services\r\nde livraison (3%)"),
        amount("NETSERVIS", "Montants Net Servis"),
    };
    complete(d, 5,
             kBeneficiaryImport
                 + QStringList{"EXPORT10", "MONTANT15", "MONTANT2_3_10", "MARCHES", "ASSIETETVA",
                               "RETENUESMARCHES", "NETSERVIS", "RETENUELIVRAISON"});
    return d;
}

AnnexEditTexts annexVTexts()
{
    return {QStringLiteral("Retenues de l'Annexe V"),
            QStringLiteral("Autres montants payés et soumis à la retenue à la source."), true, {}};
}

// ---- Annex VI: rebates, flat-rate sales and others ----

TableDescriptor annexVI()
{
    TableDescriptor d;
    d.caption = QStringLiteral("Annexe VI");
    d.banner = QStringLiteral("<<<  Annexe VI:Ristournes commerciales et non commerciales et "
                              "Autres >>>");
    d.columns = {
        column("IDENTIFIANT", "Code declarant"),
        column("EXERCICE", "Exercice"),
        column("NUMEROORDRE", "N°Ordre", FieldKind::Integer),
        column("IDENTIFIANTBENEFICIAIRE", "Id. Bénéficiaire"),
        column("RAISONSOCIALE", "Nom & Prénom"),
        column("MONTANTRISTOURNES", "Montant Ristournes", FieldKind::Amount),
        column("MONTANTPPFORFAITAIRE", "Montants Vente.Forf.", FieldKind::Amount),
        column("AVANCEPPFORFAITAIRE", "Avances Forf", FieldKind::Amount),
        column("MONTANTJEUX", "Montant Jeux", FieldKind::Amount),
        column("RETENUEJEUX", "Ret.Sour. Jeux", FieldKind::Amount),
        column("MONTANTINF20000", "Montant<20000", FieldKind::Amount),
        column("RETENUEINF20000", "Retenue/Mont<20000", FieldKind::Amount),
        column("MONTESPECEMARCHANDISE", "Montant Espèce", FieldKind::Amount),
    };
    d.totals = {
        countTotal(),
        sumTotal("Montant Ristournes", "MONTANTRISTOURNES"),
        sumTotal("Ventes Forfaitaires", "MONTANTPPFORFAITAIRE"),
        sumTotal("Avances Forfaitaires", "AVANCEPPFORFAITAIRE"),
        sumTotal("Montant Jeux", "MONTANTJEUX"),
        sumTotal("Retenues Jeux", "RETENUEJEUX"),
        sumTotal("Montant < 2000", "MONTANTINF20000"),
        sumTotal("Ret/Montant<2000", "RETENUEINF20000"),
        sumTotal("Montant Rec Espèces", "MONTESPECEMARCHANDISE"),
    };
    d.editCaption = QStringLiteral("Mise à Jour Annexe VI");
    d.form = {
        companyBox(6),
        text("EXERCICE", "Exercice"),
        integer("NUMEROORDRE", "N°Ordre"),
        withPicker(text("IDENTIFIANTBENEFICIAIRE", "Identifiant du\r\nBénéficiaire")),
        list("TYPEIDENTIFIANT", "Type Identifiant",
             {"1: Matricule Fiscal", "2: N°C.I.N", "3: N°Carte Séjour",
              "4: Id Personnes Non domiciliées"}),
        // A type number may be typed here too (the rate then stays as it is).
        withPicker(integer("NUMEROTYPE", "Type Retenue")),
        readOnly(rate("TAUXRETENUE", "Taux Retenue")),
        text("RAISONSOCIALE", "Raison Sociale"),
        text("ACTIVITE", "Activité"),
        text("ADRESSE", "Dernière Adresse du Bénéficiaire"),
        list("TYPERISTOURNE", "Types des ristournes ",
             {"1: Ristournes commerciales", "2: Ristournes non commerciales", "0:Autres cas"}),
        amount("MONTANTRISTOURNES",
               "Montant des ristournes Commerciales \r\net non Commerciales servis"),
        amount("MONTANTPPFORFAITAIRE",
               "Montant des ventes aux P.P\r\n soumises au régime forfaitaire."),
        amount("AVANCEPPFORFAITAIRE", "Montant de l’avance sur les ventes \r\naux P.P soumises "
                                      "à l’impôt sur \r\nle revenu selon le régime forfaitaire"),
        amount("MONTANTJEUX",
               "Montant des Revenus au titre des Jeux\r\nde pari de hasard et de loterie"),
        amount("RETENUEJEUX", "Retenue à la Source sur les Revenus au\r\ntitre des Jeux de pari "
                              "de hasard et de loterie"),
        amount("MONTANTINF20000",
               "Montants de Vente des Eses industrielles et de\r\ncommerce au profit des "
               "intervenants dans la \r\ndistribution des biens et des produits et "
               "servi\r\nces qui ne dépassent pas 20.000 DT par an. "),
        amount("RETENUEINF20000",
               "R.S sur les Vente des Eses industrielles et de\r\ncommerce au profit des "
               "intervenants dans la \r\ndistribution des biens et des produits et services "
               "\r\nqui ne dépassent pas 20.000 DT par an. "),
        amount("MONTESPECEMARCHANDISE", "Montant Recouvrés en espèce en \r\ncontrepartie de la "
                                        "fourniture aux clients \r\nde marchandises, de "
                                        "services ou de biens"),
        amount("VENTESVIN", "Avances dues sur les ventes des\r\nfabricants et embouteilleurs  "
                            "de vin,\r\nde bière et de boissons alcoolisées"),
        amount("RETENUESVIN", "Retenues"),
    };
    complete(d, 6,
             kBeneficiaryImport
                 + QStringList{"TYPERISTOURNE", "MONTANTRISTOURNES", "MONTANTPPFORFAITAIRE",
                               "AVANCEPPFORFAITAIRE", "MONTANTJEUX", "RETENUEJEUX",
                               "MONTANTINF20000", "RETENUEINF20000", "MONTESPECEMARCHANDISE"});
    return d;
}

AnnexEditTexts annexVITexts()
{
    return {QStringLiteral("Retenues de l'Annexe"),
            QStringLiteral(
                "- Ristournes commerciales et non commerciales.\r\n- Ventes effectuées par les "
                "entreprises industrielles et les entreprises de commerce en gros aux personnes "
                "physiques soumises à l’impôt sur le revenu selon le régime forfaitaire\r\n- "
                "Montants perçus en espèces au titre des marchandises vendues et services "
                "rendus.\r\n- Revenus des jeux de pari, de hasard et de loterie.\r\n- Retenue à "
                "la source au titre des revenus des jeux de pari, de hasard et de loterie\r\n- "
                "Ventes des entreprises industrielles et de commerce au profit des intervenants "
                "dans la distribution \r\nde biens et de produits et services, qui ne dépassent "
                "pas 20.000 dinars par an"),
            true,
            {}};
}

// ---- Annex VII: amounts paid on behalf of others ----

TableDescriptor annexVII()
{
    TableDescriptor d;
    d.caption = QStringLiteral("Saisie Annexe VII");
    d.banner = QStringLiteral("<<< AnnexeVII:Montants payés pour autrui >>>");
    d.columns = {
        column("IDENTIFIANT", "Code declarant"),
        column("EXERCICE", "Exercice"),
        column("NUMEROORDRE", "N°Ordre", FieldKind::Integer),
        column("IDENTIFIANTBENEFICIAIRE", "Id. Bénéficiaire"),
        column("RAISONSOCIALE", "Nom & Prénom ou Raison Sociale"),
        column("MONTANTPAYES", "Montants Payés", FieldKind::Amount),
        column("RETENUALASOURCE", "Ret. Opérées", FieldKind::Amount),
        column("MONTANTNETSERVIS", "Net Servis", FieldKind::Amount),
        column("NUMERORECAP", "N°Récap.", FieldKind::Integer),
    };
    // The three sums are named after their grid columns.
    d.totals = {
        countTotal(),
        sumTotal("Montants Payés", "MONTANTPAYES"),
        sumTotal("Ret. Opérées", "RETENUALASOURCE"),
        sumTotal("Net Servis", "MONTANTNETSERVIS"),
    };
    d.editCaption = QStringLiteral("Mise à Jour Annexe VII");
    d.form = {
        companyBox(7),
        text("EXERCICE", "Exercice"),
        integer("NUMEROORDRE", "N°Ordre:"),
        list("TYPEIDENTIFIANT", "Type Identifiant",
             {"1: Matricule Fiscal", "2: N°C.I.N", "3: N°Carte Séjour",
              "4: Id Personnes Non domiciliées"}),
        text("IDENTIFIANTBENEFICIAIRE", "Identifiant du Bénéficiaire:"),
        list("PHYSIQUEMORALE", "Physique/Morale", kPersonKinds),
        text("RAISONSOCIALE", "Raison Sociale du Bénéficiaire:"),
        text("ACTIVITE", "Activité du Bénéficiaire:"),
        text("ADRESSE", "Dernière Adresse du Bénéficiaire:"),
        // Items come from TYPERETENUEANNEXEVII when the window opens.
        list("TYPEMONTANT", "Type des Montants Payés:", {}),
        withPicker(integer("NUMERORECAP", "Type Retenue (Récap)")),
        amount("MONTANTPAYES", "Montants Payés:"),
        amount("RETENUALASOURCE", "Retenus Opérées:"),
        amount("MONTANTNETSERVIS", "Montants Nets Servis:"),
    };
    complete(d, 7,
             kBeneficiaryImport
                 + QStringList{"TYPEMONTANT", "MONTANTPAYES", "RETENUALASOURCE",
                               "MONTANTNETSERVIS"});
    return d;
}

AnnexEditTexts annexVIITexts()
{
    return {QStringLiteral("Retenues de l'Annexe VII"),
            QStringLiteral("Montants payés pour autrui\r\n(l’avant dernier sous paragraphe du "
                           "paragraphe I de l’article 52 \r\ndu code de l’impôts sur les "
                           "sociétés et de l’impôt sur le revenu)"),
            true,
            {}};
}

} // namespace vk::annexes::ui::detail
