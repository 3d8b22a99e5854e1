// Registers of Annexes IV to VII.

#include "annex_descriptors.h"

#include "annex_rules.h"

#include <algorithm>

namespace vk::annexes::ui::detail {

using data::FieldKind;
using data::FormField;
using data::TableDescriptor;

// ---- Annex IV: amounts paid to non-residents ----

TableDescriptor annexIV()
{
    // Apart from the usual overrides, annex IV inserts a second form box for the withholding on
    // VAT.
    TableDescriptor d = fromCatalogue(4);
    d.caption = QStringLiteral("Annexe IV");
    d.banner = QStringLiteral("<<<  Annexe IV Montants servis à des non résidents: "
                              "Courtage,Loyer, Honoraires,revenus immobiliers ...>>>");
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
    // Only identifier kinds 3 and 4 are offered, which store "3" and "4".
    setChoices(d, "TYPEIDENTIFIANT", {"3: N°Carte Séjour", "4: Id.P.Non Domiciliées"});
    setPicker(d, "IDENTIFIANTBENEFICIAIRE");
    setReadOnly(d, "TAUXRETENUE");
    setReadOnly(d, "NUMEROTYPE");
    setPicker(d, "NUMEROTYPE");
    setChoices(d, "PHYSIQUEMORALE", kPersonKinds);
    // All ten items begin with a distinct digit from 0 to 9, so each stores its own code and none
    // needs the override that annex II applies.
    setChoices(d, "TYPEMONTANTSERVIS",
               {"1: Honoraires", "2: Commissions", "3: Courtages", "4: Loyers",
                "5: Rémunérations au titre des activités non commerciales", "6: Autres Revenus",
                "7: Montants servis aux non résidents qui ne procèdent pas au dépôt de la "
                "déclaration avant d'entamer leur activité:personnes etablis en Tunisie et "
                "résident dans un territoire dont le régime fiscal est priviliié",
                "8: Montants servis aux non résidents etablis en Tunisie: autres étabissements "
                "stables",
                "9: Rémunération payées en contre partie de la performance dans la prestation",
                "0: Lorsqu'il s'agit d'une charge comptabilisée et non encore payée (dans ce cas "
                "le montant brit est égal au montant net servis)"});
    // RETENUESURTVA has a second box, before the withholdings, that computes it from
    // MONTANPARADIS.
    FormField secondVat = formField(d, "RETENUESURTVA");
    // secondVat is a copy of the field, so the original RETENUESURTVA field stays in the form. The
    // copy keeps its kind, flags and choices and is given its own column name and label.
    secondVat.column = annexIVSecondVatBox;
    secondVat.label = QStringLiteral(
        "Retenues opérées sur les montants servis au titre des opérations réalisées \r\navec "
        "les  personnes n’ayant pas d’établissement en Tunisie et dont la\r\n retenue à la "
        "source au titre de la TVA est de 100%");
    // If no RETENUS field is in the form, find_if returns end() and the insert appends the box as
    // the last field.
    auto withheld = std::find_if(d.form.begin(), d.form.end(),
                                 [](const FormField& f) { return f.column == "RETENUS"; });
    // The box is inserted before RETENUS, so it comes ahead of the withholding boxes in the form
    // order.
    d.form.insert(withheld, secondVat);
    return d;
}

AnnexEditTexts annexIVTexts()
{
    // The frame title gives no annex number, unlike those of annexes I, II, III, V and VII.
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
    // Annex V is set up the same way as annex III, except for its own spelling of the identifier
    // kinds.
    TableDescriptor d = fromCatalogue(5);
    d.caption = QStringLiteral("Annexe V");
    d.banner = QStringLiteral("<<<  Annexe V:Autres montants payés et soumis à la retenue à "
                              "la source.>>>");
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
    setReadOnly(d, "NUMEROTYPE");
    setPicker(d, "NUMEROTYPE");
    setReadOnly(d, "TAUXRETENUE");
    setPicker(d, "IDENTIFIANTBENEFICIAIRE");
    // The list is annex V's own spelling, but the stored codes are still "1" to "4", the same as
    // kIdentifierKinds.
    setChoices(d, "TYPEIDENTIFIANT",
               {"1: Matricule fiscal", "2: N°C.I.N", "3: N°Carte Séjour",
                "4: Id. Per. N. Domiciliées"});
    setChoices(d, "PHYSIQUEMORALE", kPersonKinds);
    return d;
}

AnnexEditTexts annexVTexts()
{
    // The third member is true, so createAnnexEditor adds the red tax-identifier reminder frame
    // beside the annex frame.
    return {QStringLiteral("Retenues de l'Annexe V"),
            QStringLiteral("Autres montants payés et soumis à la retenue à la source."), true, {}};
}

// ---- Annex VI: rebates, flat-rate sales and others ----

TableDescriptor annexVI()
{
    TableDescriptor d = fromCatalogue(6);
    d.caption = QStringLiteral("Annexe VI");
    d.banner = QStringLiteral("<<<  Annexe VI:Ristournes commerciales et non commerciales et "
                              "Autres >>>");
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
    setPicker(d, "IDENTIFIANTBENEFICIAIRE");
    setChoices(d, "TYPEIDENTIFIANT", kIdentifierKinds);
    // A type number may be typed here too (the rate then stays as it is).
    setPicker(d, "NUMEROTYPE");
    // The rate stays read-only even though the type number beside it can be typed.
    setReadOnly(d, "TAUXRETENUE");
    // "0:Autres cas" stores "0", "1" and "2" the first two items.
    setChoices(d, "TYPERISTOURNE",
               {"1: Ristournes commerciales", "2: Ristournes non commerciales", "0:Autres cas"});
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
    // Annex VII's type is NUMERORECAP rather than NUMEROTYPE, and createAnnexEditor sets the type
    // button hint on that picker for this annex.
    TableDescriptor d = fromCatalogue(7);
    d.caption = QStringLiteral("Saisie Annexe VII");
    d.banner = QStringLiteral("<<< AnnexeVII:Montants payés pour autrui >>>");
    // The three sums are named after their grid columns.
    d.totals = {
        countTotal(),
        sumTotal("Montants Payés", "MONTANTPAYES"),
        sumTotal("Ret. Opérées", "RETENUALASOURCE"),
        sumTotal("Net Servis", "MONTANTNETSERVIS"),
    };
    d.editCaption = QStringLiteral("Mise à Jour Annexe VII");
    setChoices(d, "TYPEIDENTIFIANT", kIdentifierKinds);
    // Both standard lists are used as they are, with codes "1" to "4" and "1" to "2".
    setChoices(d, "PHYSIQUEMORALE", kPersonKinds);
    // TYPEMONTANT's items come from TYPERETENUEANNEXEVII when the window opens.
    setPicker(d, "NUMERORECAP");
    return d;
}

AnnexEditTexts annexVIITexts()
{
    // The first text line holds the annex's subject, and the legal reference follows after a line
    // break.
    return {QStringLiteral("Retenues de l'Annexe VII"),
            QStringLiteral("Montants payés pour autrui\r\n(l’avant dernier sous paragraphe du "
                           "paragraphe I de l’article 52 \r\ndu code de l’impôts sur les "
                           "sociétés et de l’impôt sur le revenu)"),
            true,
            {}};
}

} // namespace vk::annexes::ui::detail
