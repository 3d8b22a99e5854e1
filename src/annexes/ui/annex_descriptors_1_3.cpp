// Registers of Annexes I to III, and the pieces every annex register is written with.

#include "annex_descriptors.h"

#include "annex_catalogue.h"
#include "annex_rules.h"

namespace vk::annexes::ui {

using data::FieldKind;
using data::FormField;
using data::TableDescriptor;

namespace detail {

namespace {

// Object names of the seven registers, indexed with annex - 1 in fromCatalogue, so annex 4 takes
// the fourth entry; the spellings are used exactly as they stand, and the edit window's name is
// built from them.
const char* const kRegisterNames[] = {"TFrmAnnexeI", "TFrmAnnexeII", "TFrmAnnexeIII",
                                      "TFrmannexeIV", "TFrmAnnexeV", "TFrmAnnexevI",
                                      "TFrmAnnexeVII"};

// Maps each catalogue column kind one to one onto the form's field kind; gridKind and importKind
// are both built on top of this mapping.
FieldKind formKind(domain::ColumnKind kind)
{
    switch (kind) {
    case domain::ColumnKind::Text: return FieldKind::Text;
    case domain::ColumnKind::Integer: return FieldKind::Integer;
    case domain::ColumnKind::Amount: return FieldKind::Amount;
    case domain::ColumnKind::Rate: return FieldKind::Rate;
    case domain::ColumnKind::Date: return FieldKind::Date;
    case domain::ColumnKind::Choice: return FieldKind::Choice;
    case domain::ColumnKind::Flag: return FieldKind::Flag;
    }
    // Reached only for a value outside the listed enumerators, which then falls back to a plain
    // text field.
    return FieldKind::Text;
}

// Codes and flags show as text in the grid.
FieldKind gridKind(domain::ColumnKind kind)
{
    const FieldKind k = formKind(kind);
    // A Choice or Flag column shows its stored code in the grid, so a row whose ETATCIVIL holds
    // "2" shows "2" and not the list item.
    return k == FieldKind::Choice || k == FieldKind::Flag ? FieldKind::Text : k;
}

// How a spreadsheet cell is read: rates and day counts as amounts, codes as text.
FieldKind importKind(domain::ColumnKind kind)
{
    const FieldKind k = gridKind(kind);
    // Built on gridKind, so a Choice column is read as text and a Rate column as an amount, while
    // Integer, Amount and Date keep their own kind.
    return k == FieldKind::Rate ? FieldKind::Amount : k;
}

} // namespace

// The caller must pass 1 to 7: domain::annex and annexRules are dereferenced without a check, and
// kRegisterNames is indexed with annex - 1.
TableDescriptor fromCatalogue(int annex)
{
    const domain::Annex& facts = *domain::annex(annex);
    const AnnexRules& rules = *annexRules(annex);
    TableDescriptor d;
    // Grid columns follow the catalogue's gridColumns order; every title starts blue and bold, and
    // annexI recolours one of them afterwards.
    for (const domain::AnnexColumn* c : facts.gridColumns()) {
        data::GridColumn g;
        g.column = c->name;
        g.title = c->gridTitle;
        g.kind = gridKind(c->kind);
        g.titleColor = QStringLiteral("#0000ff");
        g.bold = true;
        // The grid's search columns are the rules' (Clear deletes what a search shows).
        g.searchable = rules.isSearchable(c->name);
        d.columns.push_back(g);
    }
    // Only columns with a non-empty formLabel become form fields, in catalogue order; formField
    // and the setters below can reach only these columns.
    for (const domain::AnnexColumn& c : facts.columns) {
        if (c.formLabel.isEmpty())
            continue;
        FormField f;
        f.column = c.name;
        f.label = c.formLabel;
        f.kind = formKind(c.kind);
        // The company code box at the top ("Identité Déclarant") is out of the tab order.
        f.tabStop = c.name != facts.companyColumn;
        d.form.push_back(f);
    }
    // Each import column pairs its template letter with its column and the kind it is read as.
    for (const domain::AnnexColumn* c : facts.importColumns())
        d.importColumns.push_back({c->importLetter, c->name, importKind(c->kind)});
    d.importFirstRow = 2;
    // Reading starts at sheet row 2 of a file named after the annex, so annex 3 gives "annexe3".
    d.importFileName = QStringLiteral("annexe%1").arg(annex);

    d.objectName = QString::fromLatin1(kRegisterNames[annex - 1]);
    // The edit window of a register adds "maj" to its name.
    d.editObjectName = annex == 1 ? QStringLiteral("TFrmAnnexeimaj") : d.objectName + "maj";
    d.table = facts.table;
    d.select = QStringLiteral("SELECT * FROM %1").arg(facts.table);
    // The register shows only rows whose company column and EXERCICE match the bound :code and
    // :exercice, so each company and exercise is browsed on its own.
    d.scope = QStringLiteral("%1 = :code AND EXERCICE = :exercice").arg(facts.companyColumn);
    // In N° d'ordre: the engine then walks the key's index and the first screen comes at
    // once, instead of after gathering every row of the company (a million in large files).
    d.defaultOrder = QStringLiteral("NUMEROORDRE");
    return d;
}

// Linear search through d.form for the column. On a miss the assertion stops debug builds;
// otherwise the caller gets one static FormField that is shared by every miss, and the descriptor
// is left unchanged.
FormField& formField(TableDescriptor& d, const QString& column)
{
    for (FormField& f : d.form)
        if (f.column == column)
            return f;
    Q_ASSERT_X(false, "formField", "a column the annex catalogue leaves out of the form");
    static FormField none;
    return none;
}

void setChoices(TableDescriptor& d, const QString& column, const QStringList& items)
{
    // The stored value is the item's first character, so "3:Divorcé" stores "3"; an item that
    // starts with a space would store a space.
    formField(d, column).choices = data::firstCharacterChoices(items);
}

void setReadOnly(TableDescriptor& d, const QString& column)
{
    formField(d, column).readOnly = true;
}

void setPicker(TableDescriptor& d, const QString& column)
{
    FormField& f = formField(d, column);
    // The picker key is the column's own name, so NUMEROTYPE's picker is keyed "NUMEROTYPE".
    f.picker = f.column;  // the register's rules open the right list
}

void setNoTab(TableDescriptor& d, const QString& column)
{
    formField(d, column).tabStop = false;
}

data::TotalField countTotal()
{
    // The number of rows (a count: order numbers may be 0).
    return {QStringLiteral("Nombre"), QStringLiteral("COUNT(*)"), FieldKind::Integer};
}

data::TotalField sumTotal(const char* label, const char* column)
{
    // The label is read as UTF-8 so that accented labels such as "Marchés" keep their characters;
    // sumTotal("Marchés", "MARCHES") gives the expression "SUM(MARCHES)".
    return {QString::fromUtf8(label), QStringLiteral("SUM(%1)").arg(QLatin1String(column)),
            FieldKind::Amount};
}

} // namespace detail

using namespace detail;

TableDescriptor annexDescriptor(int annex)
{
    // Numbers outside 1 to 7 return an empty descriptor and never reach fromCatalogue's unchecked
    // lookups.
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
    // Numbers outside 1 to 7 return empty texts with no frame, no reminders and no hints.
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
    // The two hints differ only in the case of "Type": annex 1 has a capital C and a lower-case t.
    return annex == 1 ? QStringLiteral("Choisir type des Retenues")
                      : QStringLiteral("Choisir Type des Retenues");
}

namespace detail {

// These items store "1" and "2"; the text is shown exactly as it stands.
const QStringList kPersonKinds = {"1: Personne Physiqye", "2: Personne Morale"};
// These items store "1" to "4"; annexes II, IV and V use their own shorter or respelled lists
// instead.
const QStringList kIdentifierKinds = {"1: Matricule Fiscal", "2: N°C.I.N", "3: N°Carte Séjour",
                                      "4: Id Personnes Non domiciliées"};

// ---- Annex I: salaries ----

TableDescriptor annexI()
{
    // Every annex function starts from the catalogue's descriptor and then overrides only
    // captions, totals and the form fields its window treats differently.
    TableDescriptor d = fromCatalogue(1);
    d.caption = QStringLiteral("Annexe I");
    d.banner = QStringLiteral("<<<  Annexe I Traitements, salaires, pensions, rentes viagères "
                              "payés et contribution sociale de solidarité>>>");
    // Only the RETENUECONJONCTURELLE title turns red; every other title keeps the blue set by
    // fromCatalogue.
    for (data::GridColumn& c : d.columns)
        if (c.column == QLatin1String("RETENUECONJONCTURELLE"))
            c.titleColor = QStringLiteral("#ff0000");
    // Totals are shown in the order of this list, with the row count first.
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
    // NUMEROTYPE cannot be typed into but still gets a picker, so its value comes only from the
    // chosen type. The same pairing is repeated in annexes II to V.
    setReadOnly(d, "NUMEROTYPE");
    setPicker(d, "NUMEROTYPE");
    setPicker(d, "IDENTIFIANTBENEFICIAIRE");
    setChoices(d, "TYPEIDENTIFIANT", {"2: N° CIN", "3: N° C.Séjour"});
    setChoices(d, "ETATCIVIL", {"1:Célibataire", "2:Marié", "3:Divorcé", "4:Veuf"});
    // TOTALREVENU is left out of the tab order, so tabbing passes from the box before it straight
    // to the box after it.
    setNoTab(d, "TOTALREVENU");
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
    TableDescriptor d = fromCatalogue(2);
    d.caption = QStringLiteral("AnnexeII");
    d.banner = QStringLiteral("<<<  Annexe II Montants servis à des résidents en Tunisie: "
                              "Courtage,Loyer, Honoraires,revenus immobiliers ...>>>");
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
    // Annex II offers only identifier types 1 and 2.
    setChoices(d, "TYPEIDENTIFIANT", {"1: Matricule Fiscal", "2: N°C.I.N"});
    setChoices(d, "PHYSIQUEMORALE", kPersonKinds);
    setReadOnly(d, "NUMEROTYPE");
    setPicker(d, "NUMEROTYPE");
    // The withholding rate is read-only here and has no picker.
    setReadOnly(d, "TAUXRETENUE");
    setPicker(d, "IDENTIFIANTBENEFICIAIRE");
    // The last item continues the text of "0": it stores "0" as well.
    setChoices(d, "TYPEMONTANTSERVIS",
               {"1: Honoraires", "2: Commissions", "3: Courtages", "4: Loyers",
                "5: Pour les rémunérations au titre des activités non commerciales",
                "6: Pour les rémunérations en contre partie de la performance dans "
                "la prestation",
                "0: lorsqu'il s'agit d'une charge comptablisée et non encore payée "
                "(dans ce cas",
                "    le montant brut est égal au montant net servis)"});
    // The eighth item begins with spaces, so firstCharacterChoices alone would store " "; back()
    // is that item, and it is given "0" like the item before it.
    formField(d, "TYPEMONTANTSERVIS").choices.back().value = QStringLiteral("0");
    // PLUSVALUE is taken out of the tab order.
    setNoTab(d, "PLUSVALUE");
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
    TableDescriptor d = fromCatalogue(3);
    d.caption = QStringLiteral("Saisie Annexe III");
    d.banner = QStringLiteral("<<<Annexe III :Revenus des capitaux mobiliers, intérêts des "
                              "comptes spéciaux d’épargne et intérêts des prêts.>>>");
    d.totals = {
        countTotal(),
        sumTotal("Intérêt des Comptes", "INTERETDESCOMPTES"),
        sumTotal("Intérêt des Capitaux", "INTERETCAPITAUX"),
        sumTotal("Intérêt des Prêts", "INTERETPRETS"),
        sumTotal("Montants Retenus", "MONTANTRETENUES"),
        sumTotal("Montants Nets ", "NETSERVIS"),
    };
    d.editCaption = QStringLiteral("Mise à Jour Annexe III");
    setReadOnly(d, "NUMEROTYPE");
    setPicker(d, "NUMEROTYPE");
    setPicker(d, "IDENTIFIANTBENEFICIAIRE");
    setReadOnly(d, "TAUXRETENUE");
    // Annex III offers all four identifier kinds and both person kinds.
    setChoices(d, "TYPEIDENTIFIANT", kIdentifierKinds);
    setChoices(d, "PHYSIQUEMORALE", kPersonKinds);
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
