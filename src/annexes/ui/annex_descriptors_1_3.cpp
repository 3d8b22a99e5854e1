// Registers of Annexes I to III, and the pieces every annex register is written with.

#include "annex_descriptors.h"

#include "annex_rules.h"

namespace vk::annexes::ui {

using data::FieldKind;
using data::FormField;
using data::TableDescriptor;

namespace detail {

namespace {

const char* const kRegisterNames[] = {"TFrmAnnexeI", "TFrmAnnexeII", "TFrmAnnexeIII",
                                      "TFrmannexeIV", "TFrmAnnexeV", "TFrmAnnexevI",
                                      "TFrmAnnexeVII"};

FormField field(const char* column, const char* label, FieldKind kind)
{
    FormField f;
    f.column = QString::fromUtf8(column);
    f.label = QString::fromUtf8(label);
    f.kind = kind;
    return f;
}

// How a spreadsheet cell is read for a column of the annex tables.
FieldKind importKind(const QString& column)
{
    static const QStringList texts = {
        "CODESOCIETE",    "IDENTIFIANT",       "EXERCICE",      "TYPEIDENTIFIANT",
        "IDENTIFIANTBENEFICIAIRE", "NOMPRENOM", "EMPLOIOCCUPE", "ADRESSE",
        "ETATCIVIL",      "PHYSIQUEMORALE",    "RAISONSOCIALE", "ACTIVITE",
        "TYPEMONTANTSERVIS", "TYPERISTOURNE",  "TYPEMONTANT"};
    if (texts.contains(column))
        return FieldKind::Text;
    if (column == QLatin1String("NUMEROORDRE") || column == QLatin1String("ENFANT"))
        return FieldKind::Integer;
    if (column.startsWith(QLatin1String("DATE")))
        return FieldKind::Date;
    return FieldKind::Amount;  // amounts, rates and day counts
}

} // namespace

data::GridColumn column(const char* name, const char* title, FieldKind kind)
{
    data::GridColumn c;
    c.column = QString::fromUtf8(name);
    c.title = QString::fromUtf8(title);
    c.kind = kind;
    c.titleColor = QStringLiteral("#0000ff");
    c.bold = true;
    return c;
}

data::TotalField countTotal()
{
    // The number of rows (a count: order numbers may be 0).
    return {QStringLiteral("Nombre"), QStringLiteral("COUNT(*)"), FieldKind::Integer};
}

data::TotalField sumTotal(const char* label, const char* column)
{
    return {QString::fromUtf8(label), QStringLiteral("SUM(%1)").arg(QLatin1String(column)),
            FieldKind::Amount};
}

FormField text(const char* column, const char* label)
{
    return field(column, label, FieldKind::Text);
}
FormField integer(const char* column, const char* label)
{
    return field(column, label, FieldKind::Integer);
}
FormField amount(const char* column, const char* label)
{
    return field(column, label, FieldKind::Amount);
}
FormField rate(const char* column, const char* label)
{
    return field(column, label, FieldKind::Rate);
}
FormField date(const char* column, const char* label)
{
    return field(column, label, FieldKind::Date);
}
FormField flag(const char* column, const char* label)
{
    return field(column, label, FieldKind::Flag);
}

FormField list(const char* column, const char* label, const QStringList& items)
{
    FormField f = field(column, label, FieldKind::Choice);
    f.choices = data::firstCharacterChoices(items);
    return f;
}

FormField readOnly(FormField f)
{
    f.readOnly = true;
    return f;
}

FormField noTab(FormField f)
{
    f.tabStop = false;
    return f;
}

FormField withPicker(FormField f)
{
    f.picker = f.column;  // the register's rules open the right list
    return f;
}

FormField companyBox(int annex)
{
    FormField f;
    f.column = annexRules(annex)->companyColumn();
    f.label = QStringLiteral("Identité Déclarant");
    f.tabStop = false;
    return f;
}

void complete(TableDescriptor& d, int annex, const QStringList& importColumns)
{
    const AnnexRules& rules = *annexRules(annex);
    d.objectName = QString::fromLatin1(kRegisterNames[annex - 1]);
    // The edit window of a register adds "maj" to its name.
    d.editObjectName = annex == 1 ? QStringLiteral("TFrmAnnexeimaj") : d.objectName + "maj";
    d.table = rules.table();
    d.select = QStringLiteral("SELECT * FROM %1").arg(rules.table());
    d.scope = QStringLiteral("%1 = :code AND EXERCICE = :exercice").arg(rules.companyColumn());
    // In N° d'ordre: the engine then walks the key's index and the first screen comes at
    // once, instead of after gathering every row of the company (a million in large files).
    if (d.defaultOrder.isEmpty())
        d.defaultOrder = QStringLiteral("NUMEROORDRE");
    // The grid's search columns are the rules' (Clear deletes what a search shows).
    for (data::GridColumn& c : d.columns)
        c.searchable = rules.isSearchable(c.column);
    d.importFirstRow = 2;
    d.importFileName = QStringLiteral("annexe%1").arg(annex);
    d.importColumns.clear();
    for (int i = 0; i < importColumns.size(); ++i)
        d.importColumns.push_back({QString(QChar(u'A' + i)), importColumns[i],
                                   importKind(importColumns[i])});
}

} // namespace detail

using namespace detail;

TableDescriptor annexDescriptor(int annex)
{
    switch (annex) {
    case 1: return annexI();
    case 2: return annexII();
    case 3: return annexIII();
    case 4: return annexIV();
    case 5: return annexV();
    case 6: return annexVI();
    case 7: return annexVII();
    default: return {};
    }
}

AnnexEditTexts annexEditTexts(int annex)
{
    switch (annex) {
    case 1: return annexITexts();
    case 2: return annexIITexts();
    case 3: return annexIIITexts();
    case 4: return annexIVTexts();
    case 5: return annexVTexts();
    case 6: return annexVITexts();
    case 7: return annexVIITexts();
    default: return {};
    }
}

QString typeButtonHint(int annex)
{
    return annex == 1 ? QStringLiteral("Choisir type des Retenues")
                      : QStringLiteral("Choisir Type des Retenues");
}

namespace detail {

namespace {

const QStringList kPersonKinds = {"1: Personne Physiqye", "2: Personne Morale"};

} // namespace

// ---- Annex I: salaries ----

TableDescriptor annexI()
{
    TableDescriptor d;
    d.caption = QStringLiteral("Annexe I");
    d.banner = QStringLiteral("<<<  Annexe I Traitements, salaires, pensions, rentes viagères "
                              "payés et contribution sociale de solidarité>>>");
    d.defaultOrder = QStringLiteral("NUMEROORDRE");
    data::GridColumn solidarity = column("RETENUECONJONCTURELLE", "C S S", FieldKind::Amount);
    solidarity.titleColor = QStringLiteral("#ff0000");
    d.columns = {
        column("CODESOCIETE", "Code declarant"),
        column("EXERCICE", "Année"),
        column("NUMEROORDRE", "N°Or.", FieldKind::Integer),
        column("TYPEIDENTIFIANT", "Type Id."),
        column("IDENTIFIANTBENEFICIAIRE", "Id. Bénéficiaire"),
        column("NOMPRENOM", "Nom & Prénom"),
        column("REVENUIMPOSABLE", "Rev. Imposable", FieldKind::Amount),
        column("AVANTAGENATURE", "Avantage Nature", FieldKind::Amount),
        column("TOTALREVENU", "Total Revenus", FieldKind::Amount),
        column("REVENUREINVESTI", "Revenu Réinvesti", FieldKind::Amount),
        column("RETENUEOPERES", "Ret. Opérées", FieldKind::Amount),
        column("RETENUES20", "Retenues Etr.", FieldKind::Amount),
        solidarity,
        column("MONTANTNET", "Net Servis", FieldKind::Amount),
    };
    d.totals = {
        countTotal(),
        sumTotal("Rev. Imposable", "REVENUIMPOSABLE"),
        sumTotal("Avantage en Nature", "AVANTAGENATURE"),
        sumTotal("Total Revenu", "TOTALREVENU"),
        sumTotal("Montant Reinvesti", "REVENUREINVESTI"),
        sumTotal("Retenue Régime Normal", "RETENUEOPERES"),
        sumTotal("Retenue 20%", "RETENUES20"),
        sumTotal("Retenue C.S.S", "RETENUECONJONCTURELLE"),
        // Other withholdings as annexIOtherWithholdings() reads them: those still in
        // CONTRIBUTIONE2020 and those a verification moved out of it.
        {QStringLiteral("Autres Rertenues"),
         QStringLiteral("SUM(COALESCE(CONTRIBUTIONE2020, 0) + COALESCE(%1, 0))")
             .arg(annexIDeductedColumn),
         FieldKind::Amount},
        sumTotal("Montant Net Servi", "MONTANTNET"),
    };
    d.editCaption = QStringLiteral("Mise à Jour Annexe I");
    d.form = {
        companyBox(1),
        text("EXERCICE", "Exercice"),
        integer("NUMEROORDRE", "N°Ordre"),
        withPicker(readOnly(integer("NUMEROTYPE", "Type Retenue"))),
        withPicker(text("IDENTIFIANTBENEFICIAIRE", "Identifiant du Bénéficiaire")),
        list("TYPEIDENTIFIANT", "Type Identifiant", {"2: N° CIN", "3: N° C.Séjour"}),
        text("NOMPRENOM", "Nom & Prénom"),
        text("EMPLOIOCCUPE", "Emploi Occupé"),
        text("ADRESSE", "Dernière Adresse du Bénéficiaire"),
        list("ETATCIVIL", "Situation Familiale",
             {"1:Célibataire", "2:Marié", "3:Divorcé", "4:Veuf"}),
        integer("ENFANT", "Nombre d'Enfant à Charge"),
        date("DATEDEBUT", "Date début de\r\n la Période de Travail"),
        date("DATEFIN", "Date fin de la \r\nPériode de Travail"),
        rate("NBJOURS", "Durée (Nb Jours)"),
        amount("REVENUIMPOSABLE", "Revenu Imposable"),
        amount("AVANTAGENATURE", "Valeur des Avantages en Nature "),
        noTab(amount("TOTALREVENU", "Total du Revenue \r\nbrut Imposable")),
        amount("REVENUREINVESTI", "Revenu Réinvesti"),
        amount("RETENUEOPERES", "Montant des Retenues Opérées\r\nSelon le Régime Commun"),
        amount("RETENUES20", "Traitements, salaires, rémunérations, primes \r\net autres "
                             "avantages payés aux étrangers."),
        amount("RETENUECONJONCTURELLE",
               "La contribution sociale de solidarité due sur les \r\ntraitements, salaires, "
               "rémunérations, indemnités"),
        amount("MONTANTNET", "Montant Net Servi"),
    };
    complete(d, 1,
             {"CODESOCIETE", "EXERCICE", "NUMEROORDRE", "TYPEIDENTIFIANT",
              "IDENTIFIANTBENEFICIAIRE", "NOMPRENOM", "EMPLOIOCCUPE", "ADRESSE", "ETATCIVIL",
              "ENFANT", "DATEFIN", "DATEDEBUT", "NBJOURS", "REVENUIMPOSABLE", "AVANTAGENATURE",
              "TOTALREVENU", "REVENUREINVESTI", "RETENUEOPERES", "RETENUES20",
              "RETENUECONJONCTURELLE", "MONTANTNET"});
    return d;
}

AnnexEditTexts annexITexts()
{
    return {QStringLiteral("Retenues de l'Annexe I"),
            QStringLiteral("Traitements, salaires, pensions, rentes viagères payés \r\net "
                           "contribution sociale de solidarité"),
            false,
            {}};
}

// ---- Annex II: amounts paid to residents ----

TableDescriptor annexII()
{
    TableDescriptor d;
    d.caption = QStringLiteral("AnnexeII");
    d.banner = QStringLiteral("<<<  Annexe II Montants servis à des résidents en Tunisie: "
                              "Courtage,Loyer, Honoraires,revenus immobiliers ...>>>");
    d.columns = {
        column("IDENTIFIANT", "Code declarant"),
        column("EXERCICE", "Exercice"),
        column("NUMEROORDRE", "N°Ordre", FieldKind::Integer),
        column("IDENTIFIANTBENEFICIAIRE", "Id.Bénéficiaire"),
        column("RAISONSOCIALE", "Nom Prénom Ou Raison Sociale"),
        column("MONTANTBRUT", "Montant Brut Hon/Com", FieldKind::Amount),
        column("HONORAIRESERVIS", "Hon.  Sté PP ", FieldKind::Amount),
        column("MONTANTPRIMESCONSEIL", "Mt Primes Cons", FieldKind::Amount),
        column("REMUNIRATIONS", "Remun Salariés", FieldKind::Amount),
        column("PLUSVALUE", "Plus Value Imm", FieldKind::Amount),
        column("LOYERSHOTELS", "Loyers Hotels", FieldKind::Amount),
        column("REMUNERATIONARTISTES", "Rem. Artistes", FieldKind::Amount),
        column("RETENUESURTVA", "Retenues/TVA", FieldKind::Amount),
        column("RETENUESOPERES", "Ret. Opérées", FieldKind::Amount),
        column("NETSERVIS", "Net Servis", FieldKind::Amount),
    };
    d.totals = {
        countTotal(),
        sumTotal("Montant Brut Hon/Comm", "MONTANTBRUT"),
        sumTotal("Hon. Sté/PP", "HONORAIRESERVIS"),
        sumTotal("Mont. Primes Conseil", "MONTANTPRIMESCONSEIL"),
        sumTotal("Rémun. Salariés", "REMUNIRATIONS"),
        sumTotal("Plus Value Immob.", "PLUSVALUE"),
        sumTotal("Loyers Hotels", "LOYERSHOTELS"),
        sumTotal("Remun. Artistes", "REMUNERATIONARTISTES"),
        sumTotal("Retenues/TVA", "RETENUESURTVA"),
        sumTotal("Montant Retenue", "RETENUESOPERES"),
        sumTotal("Montant Net Servi", "NETSERVIS"),
    };
    d.editCaption = QStringLiteral("Mise à Jour Annexe II");
    // The last item continues the text of "0": it stores "0" as well.
    FormField kind = list("TYPEMONTANTSERVIS", "Type des Montant Servis:",
                          {"1: Honoraires", "2: Commissions", "3: Courtages", "4: Loyers",
                           "5: Pour les rémunérations au titre des activités non commerciales",
                           "6: Pour les rémunérations en contre partie de la performance dans "
                           "la prestation",
                           "0: lorsqu'il s'agit d'une charge comptablisée et non encore payée "
                           "(dans ce cas",
                           "    le montant brut est égal au montant net servis)"});
    kind.choices.back().value = QStringLiteral("0");
    d.form = {
        companyBox(2),
        text("EXERCICE", "Exercice"),
        integer("NUMEROORDRE", "N°Ordre:"),
        list("TYPEIDENTIFIANT", "Type Identifiant:", {"1: Matricule Fiscal", "2: N°C.I.N"}),
        list("PHYSIQUEMORALE", "Physique/Morale", kPersonKinds),
        withPicker(readOnly(integer("NUMEROTYPE", "Type Retenue"))),
        readOnly(rate("TAUXRETENUE", "Taux Retenue")),
        withPicker(text("IDENTIFIANTBENEFICIAIRE", "Identifiant du Bénéficiaire:")),
        text("RAISONSOCIALE", "Raison Sociale:"),
        text("ACTIVITE", "Activité du Bénéficiaire:"),
        text("ADRESSE", "Dernière Adresse du Bénéficiaire"),
        amount("MONTANTBRUT",
               "Montant Brut des Honoraires, Commisions,\r\nCourtages, loyers et rémunérations "
               "payées\r\nen contre partie de la performance dans \r\nla prestation et les "
               "rémunération au titre des \r\nactivités non commerciales servis à des "
               "\r\npersonnes résidentes et établies"),
        kind,
        flag("OPERATEURTELEPHONIQUE", "Commissions Opérateurs Téléphoniques"),
        amount("MONTANTPRIMESCONSEIL",
               "Rémunérations et Primes attribuées aux membres\r\nde conseils, des directoires "
               "et des comités des\r\nsociétés, actions et part sociale"),
        flag("ACTIONJETON", "Action et Part Sociale"),
        amount("REMUNIRATIONS",
               "Rémunérations Payées Aux Salariés\r\net aux non salariés en contre partie d'un "
               "\r\nTravail occasionnel ou accidentel en hors\r\nde leur activité principale"),
        noTab(amount("PLUSVALUE",
                     "Plus Value Immobilière:\r\n(prix de l'immeuble déclaré dans l'acte)")),
        amount("LOYERSHOTELS", "Loyers des Hotels payés aux sociétés \r\net aux personnes "
                               "physiques soumises\r\nau régime réel:"),
        amount("REMUNERATIONARTISTES", "Rémunérations servis\r\naux Artistes et créateurs:"),
        amount("HONORAIRESERVIS",
               "Honoraires servis aux sociétés et aux \r\npersonnes physiques"),
        flag("NONSOUMISEREGIMEREEL", "Non Soumises\r\nau Régime Réel"),
        amount("BASERETENUETVA",
               "Base de la Retenue sur la TVA au titre des montants égaux ou supérieurs \r\nà "
               "1000D y compris la TVA, payés par les entreprises et les établissements "
               "\r\npublics et soumis à la retenue à la source au titre de la TVA"),
        amount("RETENUESURTVA", "Montant de la Retenue Sur TVA"),
        amount("RETENUESOPERES", "Montants des Retenues Opérées:"),
        amount("NETSERVIS", "Montants Nets Servis:"),
    };
    complete(d, 2,
             {"IDENTIFIANT", "EXERCICE", "NUMEROORDRE", "TYPEIDENTIFIANT",
              "IDENTIFIANTBENEFICIAIRE", "PHYSIQUEMORALE", "RAISONSOCIALE", "ACTIVITE",
              "ADRESSE", "MONTANTBRUT", "TYPEMONTANTSERVIS", "HONORAIRESERVIS",
              "MONTANTPRIMESCONSEIL", "REMUNIRATIONS", "PLUSVALUE", "LOYERSHOTELS",
              "REMUNERATIONARTISTES", "RETENUESURTVA", "RETENUESOPERES", "NETSERVIS"});
    return d;
}

AnnexEditTexts annexIITexts()
{
    return {QStringLiteral("Retenues de l'Annexe II"),
            QStringLiteral(
                "Montants servis à des résidents en Tunisie au titre des honoraires, "
                "commissions, courtages, \r\nrémunérations payées aux salariés et aux non "
                "salariés en contre partie d’un travail occasionnel \r\nou accidentel en dehors "
                "de leur activité principale, loyers, loyers des hôtels, honoraires servis à "
                "\r\ndes personnes soumises au régime réel, jetons de présence, actions et parts "
                "sociales et plus-value \r\nimmobilière, Rémunérations payées en contrepartie de "
                "la performance dans la prestation des services \r\npour le compte d'autrui"),
            false,
            {{QStringLiteral("MONTANTBRUT"),
              QStringLiteral("S'il s'agit de commission  des distributeurs téléphonique "
                             "\r\nveuillez cocher la case d'opérateurs téléphonique")},
             {QStringLiteral("MONTANTPRIMESCONSEIL"),
              QStringLiteral("S'il s'agit d'actions et parts sociales\r\nveuillez cocher la "
                             "case action/parts sociales ")}}};
}

// ---- Annex III: income from movable capital ----

TableDescriptor annexIII()
{
    TableDescriptor d;
    d.caption = QStringLiteral("Saisie Annexe III");
    d.banner = QStringLiteral("<<<Annexe III :Revenus des capitaux mobiliers, intérêts des "
                              "comptes spéciaux d’épargne et intérêts des prêts.>>>");
    d.columns = {
        column("IDENTIFIANT", "Code declarant"),
        column("EXERCICE", "Exercice"),
        column("NUMEROORDRE", "N°Ordre", FieldKind::Integer),
        column("IDENTIFIANTBENEFICIAIRE", "Id. Bénéficiaire"),
        column("RAISONSOCIALE", "Nom & Prénom ou Raison Sociale"),
        column("INTERETDESCOMPTES", "Int. Comptes", FieldKind::Amount),
        column("INTERETCAPITAUX", "Interet Capitaux", FieldKind::Amount),
        column("INTERETPRETS", "Intérêts Prêts", FieldKind::Amount),
        column("MONTANTRETENUES", "Ret. Opérées", FieldKind::Amount),
        column("NETSERVIS", "Net Servis", FieldKind::Amount),
    };
    d.totals = {
        countTotal(),
        sumTotal("Intérêt des Comptes", "INTERETDESCOMPTES"),
        sumTotal("Intérêt des Capitaux", "INTERETCAPITAUX"),
        sumTotal("Intérêt des Prêts", "INTERETPRETS"),
        sumTotal("Montants Retenus", "MONTANTRETENUES"),
        sumTotal("Montants Nets ", "NETSERVIS"),
    };
    d.editCaption = QStringLiteral("Mise à Jour Annexe III");
    d.form = {
        companyBox(3),
        text("EXERCICE", "Exercice"),
        integer("NUMEROORDRE", "N°Ordre:"),
        withPicker(readOnly(integer("NUMEROTYPE", "Type Retenue"))),
        withPicker(text("IDENTIFIANTBENEFICIAIRE", "Identifiant du Bénéficiaire:")),
        readOnly(rate("TAUXRETENUE", "Taux Retenue")),
        list("TYPEIDENTIFIANT", "Type Identifiant",
             {"1: Matricule Fiscal", "2: N°C.I.N", "3: N°Carte Séjour",
              "4: Id Personnes Non domiciliées"}),
        list("PHYSIQUEMORALE", "Physique/Morale", kPersonKinds),
        text("RAISONSOCIALE", "Raison Sociale du Bénéficiaire:"),
        text("ACTIVITE", "Activité du Bénéficiaire:"),
        text("ADRESSE", "Dernière Adresse du Bénéficiaire:"),
        amount("INTERETDESCOMPTES", "Intérêts des Comptes Spéciaux\r\nd'épargne ouverts auprès "
                                    "des\r\nbanques et e la CENT:"),
        amount("INTERETCAPITAUX", "Intérêts des autres\r\nCapitaux mobiliers:"),
        amount("INTERETPRETS", "Intérêts des Prêts payés aux\r\nétablissements bancaires "
                               "non\r\nétablis en Tunisie:"),
        amount("MONTANTRETENUES", "Retenus Opérées:"),
        amount("NETSERVIS", "Montants Nets Servis:"),
    };
    complete(d, 3,
             {"IDENTIFIANT", "EXERCICE", "NUMEROORDRE", "TYPEIDENTIFIANT",
              "IDENTIFIANTBENEFICIAIRE", "PHYSIQUEMORALE", "RAISONSOCIALE", "ACTIVITE",
              "ADRESSE", "INTERETDESCOMPTES", "INTERETCAPITAUX", "INTERETPRETS",
              "MONTANTRETENUES", "NETSERVIS"});
    return d;
}

AnnexEditTexts annexIIITexts()
{
    return {QStringLiteral("Retenues de l'Annexe III"),
            QStringLiteral("Revenus des capitaux mobiliers, intérêts des comptes spéciaux "
                           "\r\nd’épargne  et intérêts des prêts."),
            false,
            {}};
}

} // namespace detail

} // namespace vk::annexes::ui
