/*
 * Builds the table descriptors behind the reference catalogue screens: a register (a grid, often
 * with an edit form) and a pick-list for each catalogue. Helpers in the anonymous namespace fill
 * GridColumn and FormField values from UTF-8 literals. table() sets the names, caption, banner, a
 * plain SELECT * of the table, and a default order that is also used as the search column. Each
 * public function then adds its columns, form fields and search flags. Lists that offer no filter
 * clear searchColumn afterwards. The third-party register takes its spreadsheet import layout from
 * the third-party load code.
 */
#include "reference_descriptors.h"

#include "third_party_load.h"

namespace vk::reference {

using data::FieldKind;
using data::FormField;
using data::GridColumn;

namespace {

// Defaults give a text column of width 0 that is not searchable; every grid column in this file is
// built here.
GridColumn col(const char* column, const char* title, FieldKind kind = FieldKind::Text,
               int width = 0, bool searchable = false)
{
    GridColumn c;
    c.column = QString::fromUtf8(column);
    c.title = QString::fromUtf8(title);
    c.kind = kind;
    c.width = width;
    c.searchable = searchable;
    return c;
}

// The same as col() with searchable set, so the column takes part in the register's search.
GridColumn searchable(const char* column, const char* title, FieldKind kind = FieldKind::Text,
                      int width = 0)
{
    return col(column, title, kind, width, true);
}

// rightFill is stored as rightFillWidth; most fields leave it at 0, while long text fields pass
// 20, 40, 120 or 250.
FormField field(const char* column, const char* label, FieldKind kind = FieldKind::Text,
                int rightFill = 0)
{
    FormField f;
    f.column = QString::fromUtf8(column);
    f.label = QString::fromUtf8(label);
    f.kind = kind;
    f.rightFillWidth = rightFill;
    return f;
}

// The choices come from the given labels through data::firstCharacterChoices; each label here
// starts with its code followed by a colon, such as "1: Personne Physique".
FormField choice(const char* column, const char* label, const QStringList& labels)
{
    FormField f = field(column, label, FieldKind::Choice);
    f.choices = data::firstCharacterChoices(labels);
    return f;
}

// The picker name must match one registered in registerReferencePickers, such as "pays" or
// "devise", for the field to open a list.
FormField picked(const char* column, const char* label, const char* picker)
{
    FormField f = field(column, label);
    f.picker = QString::fromUtf8(picker);
    return f;
}

// Takes the field by value and returns the copy with its group set, so it can wrap a field() call
// inline.
FormField grouped(FormField f, const QString& group)
{
    f.group = group;
    return f;
}

// searchColumn starts as the default order column; functions whose list has no filter clear it,
// and the country and currency lists point it elsewhere.
data::TableDescriptor table(const char* objectName, const char* tableName, const char* caption,
                            const char* banner, const char* order)
{
    data::TableDescriptor d;
    d.objectName = QString::fromUtf8(objectName);
    d.table = QString::fromUtf8(tableName);
    d.caption = QString::fromUtf8(caption);
    d.banner = QString::fromUtf8(banner);
    // This plain select is kept by every descriptor except the third-party register, which
    // replaces it.
    d.select = QStringLiteral("SELECT * FROM ") + d.table;
    d.defaultOrder = QString::fromUtf8(order);
    d.searchColumn = d.defaultOrder;
    return d;
}

} // namespace

data::TableDescriptor withholdingTypesRegister()
{
    // The register grid searches on number, designation and rate, while the annex, prior-year
    // number and record type are display-only.
    data::TableDescriptor d = table("TFrmtyperetenue", "TYPERETENUE", "Types des Retenue",
                                    "<<<  Types des Retenues >>>", "NUMEROTYPE");
    d.columns = {
        searchable("NUMEROTYPE", "N°Type", FieldKind::Integer),
        col("NUMEROANNEE_1", "N° An.N-1", FieldKind::Integer),
        searchable("DESIGNATION", "Désignation Type", FieldKind::Text, 70),
        searchable("TAUX", "Taux", FieldKind::Rate),
        col("ANNEXE", "Annexe", FieldKind::Integer),
        col("CODEFISCAL", "Type Enr."),
    };
    d.editObjectName = QStringLiteral("TFrmtyperetenuemaj");
    d.editCaption = QStringLiteral("Mise à Jour des Types de Retenues");
    const QString page = QStringLiteral("Page Entête de la Déclaration");
    // The annex choice offers values 1 to 7, each shown as its own number; the value is also the
    // annex that pickWithholdingType uses to scope its list.
    FormField annex = field("ANNEXE", "Annexe", FieldKind::Choice);
    for (int a = 1; a <= 7; ++a)
        annex.choices.push_back({QString::number(a), QString::number(a)});
    // The last four fields share the "Page Entête de la Déclaration" group. Each of the two
    // "Remplacer par Espaces" flags follows the zone or total it belongs to.
    d.form = {
        field("NUMEROTYPE", "N°Type", FieldKind::Integer),
        field("DESIGNATION", "Désignation Type"),
        field("TAUX", "Taux", FieldKind::Rate),
        field("CODEFISCAL", "Code Fisal"),
        field("ZONERESERVEE", "Zone Réservée"),
        field("ZONERESERVEESPACE", "Remplacer par Espaces", FieldKind::Flag),
        field("TOTALBASE", "Total Base", FieldKind::Amount),
        field("TOTALBASEESPECE", "Remplacer par Espaces", FieldKind::Flag),
        field("TOTALRETENUE", "Total Retenue", FieldKind::Amount),
        field("NUMEROANNEE_1", "N°Type Année N-1", FieldKind::Integer),
        annex,
        grouped(field("NUMEROPAGE", "Page", FieldKind::Integer), page),
        grouped(field("NUMEROORDRE", "Ordre", FieldKind::Integer), page),
        grouped(field("LIBELLERETENUE", "Libellé", FieldKind::Memo), page),
        grouped(field("LIBELLEPROPORTION", "Libellé \r\nProportion"), page),
    };
    return d;
}

data::TableDescriptor withholdingTypesList()
{
    // The pick-list shows only number, designation and rate; the annex scope is added per call by
    // pickWithholdingType, not here.
    data::TableDescriptor d = table("TFrmtyperetenueselect", "TYPERETENUE",
                                    "Selection Type Retenue", "<<<  Types de Retenues >>>",
                                    "NUMEROTYPE");
    d.columns = {
        col("NUMEROTYPE", "N°", FieldKind::Integer),
        col("DESIGNATION", "Désignation de la Retenue", FieldKind::Text, 80),
        col("TAUX", "Taux", FieldKind::Rate),
    };
    // With no search column the list offers no filter; the picker also hides the search box
    // through withoutSearch.
    d.searchColumn.clear();
    return d;
}

data::TableDescriptor thirdPartiesRegister()
{
    // Third parties are ordered and searched by CODE by default.
    data::TableDescriptor d = table("TFrmtiersgrille", "TIERS", "Tiers",
                                    "<<<  Saisie des Tiers >>>", "CODE");
    // The country's name comes with each row for the edit window.
    d.select = QStringLiteral("SELECT TIERS.*, (SELECT PAYS.PAYS FROM PAYS "
                              "WHERE PAYS.CODE = TIERS.CODEPAYS) AS NOMPAYS FROM TIERS");
    d.columns = {
        searchable("CODE", "Code", FieldKind::Integer),
        searchable("NOMBENEFICIAIRE", "Nom Tiers", FieldKind::Text, 40),
        col("TYPEIDENTIFIANT", "Type Id"),
        searchable("IDENTIFIANT", "Identifiant", FieldKind::Text, 20),
        col("ADRESSE", "Adresse", FieldKind::Text, 40),
        col("ACTIVITE", "Activité", FieldKind::Text, 30),
    };
    d.editObjectName = QStringLiteral("TFrmtiersmaj");
    d.editCaption = QStringLiteral("Mise à Jour des Tiers");
    // The country name is only shown: it is read-only and out of the tab order, and the "pays"
    // picker fills it when a code is chosen, because this descriptor's select includes NOMPAYS.
    FormField countryName = field("NOMPAYS", "Pays");
    countryName.readOnly = true;
    countryName.tabStop = false;
    // The identifier types 1 to 5 and the residence codes 1 and 0 offered here are the same value
    // ranges the staging load accepts.
    d.form = {
        field("CODE", "Code", FieldKind::Integer),
        choice("TYPEIDENTIFIANT", "Type Identifiant",
               {"1: Matricule Fiscal", "2: N° CIN", "3: N°Passeport", "4: N° C.Séjour",
                "5: Identifiant des Personnes non Domiciliées ni etablies en Tunisie"}),
        field("IDENTIFIANT", "Identifiant du Bénéficiaire", FieldKind::Text, 20),
        field("NOMBENEFICIAIRE", "Nom ou Raison Sociale", FieldKind::Text, 250),
        choice("PHYSIQUEMORALE", "Physique/Morale",
               {"1: Personne Physique", "2: Personne Morale"}),
        field("ACTIVITE", "Activité", FieldKind::Text, 250),
        field("ADRESSE", "Dernière Adresse du Tiers", FieldKind::Text, 250),
        field("DATENAISSANCE", "Date Naissance", FieldKind::Date),
        picked("CODEPAYS", "Code Pays", "pays"),
        countryName,
        picked("DEVISE", "Code \r\nDevise", "devise"),
        choice("RESIDENT", "Résident", {"1: Résident en Tunisie", "0: Non Résident en Tunisie"}),
        field("TELEPHONE", "Téléphones"),
        field("EMAIL", "e-mail"),
    };
    // The spreadsheet import uses the layout and first data row declared with the staging load, so
    // the grid import and the staging load read a sheet the same way.
    d.importColumns = thirdPartySpreadsheetColumns();
    d.importFirstRow = kThirdPartySpreadsheetFirstRow;
    return d;
}

data::TableDescriptor thirdPartiesList()
{
    // Unlike the register, this list is ordered and searched by IDENTIFIANT, and all four columns
    // are searchable.
    data::TableDescriptor d = table("TFrmtiersselect", "TIERS", "Tiers",
                                    "<<<  Liste des Tiers >>>", "IDENTIFIANT");
    d.columns = {
        searchable("CODE", "Code", FieldKind::Integer),
        searchable("IDENTIFIANT", "Identifiant", FieldKind::Text, 20),
        searchable("NOMBENEFICIAIRE", "Nom ou Raison Sociale", FieldKind::Text, 45),
        searchable("ACTIVITE", "Activité", FieldKind::Text, 30),
    };
    return d;
}

data::TableDescriptor thirdPartyStagingColumns()
{
    // Describes the grid over the staging table TIERSCOPI, with no banner and no edit form. Every
    // column is display-only, and the widths are narrower than in the register.
    data::TableDescriptor d = table("FichierTemporaire", "TIERSCOPI", "Fichier Temporaire",
                                    "", "CODE");
    d.columns = {
        col("CODE", "Code", FieldKind::Integer),
        col("PHYSIQUEMORALE", "Phy/Mor"),
        col("NOMBENEFICIAIRE", "Nom Tiers", FieldKind::Text, 30),
        col("TYPEIDENTIFIANT", "Type Id"),
        col("IDENTIFIANT", "Identifiant", FieldKind::Text, 15),
        col("ADRESSE", "Adresse", FieldKind::Text, 30),
        col("ACTIVITE", "Activité", FieldKind::Text, 20),
        col("RESIDENT", "Résident", FieldKind::Integer),
        col("CODEPAYS", "Pays"),
        col("DEVISE", "Devise"),
        col("TELEPHONE", "Téléphone", FieldKind::Text, 15),
        col("EMAIL", "e-mail", FieldKind::Text, 20),
    };
    return d;
}

data::TableDescriptor personnelRegister()
{
    // Personnel rows are keyed, ordered and searched by MATRICULE.
    data::TableDescriptor d = table("TFrmpersonnel", "PERSONNEL", "Personnel",
                                    "<<<  Saisie de des Identités du Personnel >>>", "MATRICULE");
    d.columns = {
        searchable("MATRICULE", "Matricule"),
        searchable("NOMPRENOM", "Nom Prénom", FieldKind::Text, 35),
        searchable("ADRESSE", "Adresse", FieldKind::Text, 40),
        searchable("IDENTIFIANT", "Identifiant", FieldKind::Text, 13),
        col("ENFANT", "Nb Enf", FieldKind::Integer),
        col("ETATCIVIL", "Etat Civil"),
        searchable("EMPLOIOCCUPE", "Emploi Occupé", FieldKind::Text, 30),
    };
    d.editObjectName = QStringLiteral("TFrmpersonnelmaj");
    d.editCaption = QStringLiteral("Mise à Jour du Personnel");
    d.form = {
        field("MATRICULE", "Matricule"),
        field("NOMPRENOM", "Nom Prénom", FieldKind::Text, 40),
        choice("TYPEIDENTIFIANT", "Type Identifiant", {"2: N° CIN", "3: N° C.Séjour"}),
        field("IDENTIFIANT", "Identifiant"),
        field("EMPLOIOCCUPE", "Emploi Occupé", FieldKind::Text, 40),
        field("ADRESSE", "Dernière Adresse du Bénéficiaire", FieldKind::Text, 120),
        field("ENFANT", "Nombre d'Enfant à Charge", FieldKind::Integer),
        choice("ETATCIVIL", "Situation Familiale",
               {"1: Célibataire", "2: Marié", "3:Divorcé", "4:Veuf"}),
        field("DATEDEBUT", "Date début de la Période de Travail", FieldKind::Date),
        field("DATEFIN", "Date fin de la Période de Travail", FieldKind::Date),
    };
    return d;
}

data::TableDescriptor personnelList()
{
    // The personnel pick-list keeps MATRICULE as its search column and order, and all three
    // columns are searchable.
    data::TableDescriptor d = table("TFrmPERSONNELselect", "PERSONNEL", "Selection Personnel",
                                    "<<<  Personnel>>>", "MATRICULE");
    d.columns = {
        searchable("MATRICULE", "Matricule"),
        searchable("NOMPRENOM", "Nom Prénom", FieldKind::Text, 35),
        searchable("IDENTIFIANT", "Identifiant", FieldKind::Text, 13),
    };
    return d;
}

data::TableDescriptor countriesRegister()
{
    // No edit form is set. The search matches anywhere in the value (searchContains) on code or
    // name.
    data::TableDescriptor d = table("Tfrmpays", "PAYS", "Pays", "", "CODE");
    d.columns = {searchable("CODE", "Code"), searchable("PAYS", "Pays", FieldKind::Text, 40)};
    d.searchContains = true;
    return d;
}

data::TableDescriptor countriesList()
{
    data::TableDescriptor d = table("TFrmpaysSELECT", "PAYS", "Pays", "", "CODE");
    d.columns = {col("CODE", "Code Pays"), searchable("PAYS", "Nom Pays", FieldKind::Text, 40)};
    d.searchColumn = QStringLiteral("PAYS");  // the filter always looks at the name
    // With searchFollowsSort off, sorting on another column does not move the filter away from the
    // name column.
    d.searchFollowsSort = false;
    d.searchContains = true;
    return d;
}

data::TableDescriptor currenciesRegister()
{
    // Currencies mirror countries: keyed and ordered by DEVISE, searched anywhere on code or
    // label, with no edit form.
    data::TableDescriptor d = table("TFrmdevise", "DEVISE", "Devises", "", "DEVISE");
    d.columns = {searchable("DEVISE", "Devise"),
                 searchable("LIBELLE", "Libellé Devise", FieldKind::Text, 45)};
    d.searchContains = true;
    return d;
}

data::TableDescriptor currenciesList()
{
    data::TableDescriptor d = table("TfrmDEVISESELECT", "DEVISE", "Devises", "", "DEVISE");
    d.columns = {col("DEVISE", "Devise"), searchable("LIBELLE", "Libellé", FieldKind::Text, 45)};
    // The currency list filters on the label, whatever column the grid is sorted on.
    d.searchColumn = QStringLiteral("LIBELLE");
    d.searchFollowsSort = false;
    d.searchContains = true;
    return d;
}

data::TableDescriptor operationCodesRegister()
{
    // Operation codes are keyed by the text column CODETYPE and get a four-field edit form; the
    // grid search matches anywhere in the value.
    data::TableDescriptor d = table("TFrmtyperetenuers", "TYPERETENUERS", "Types des Retenue RS",
                                    "<<<  Types des Retenues RS >>>", "CODETYPE");
    d.columns = {
        searchable("CODETYPE", "Code Type", FieldKind::Text, 12),
        col("TAUX", "Taux %", FieldKind::Rate),
        searchable("CATEGORIE", "Catégorie", FieldKind::Text, 30),
        searchable("LIBELLE", "Libellé", FieldKind::Text, 70),
    };
    d.searchContains = true;
    d.editObjectName = QStringLiteral("TFrmtyperetenuersmaj");
    d.editCaption = QStringLiteral("Mise à Jour des Types de Retenues RS");
    d.form = {
        field("CODETYPE", "N°Type"),
        field("CATEGORIE", "Catégorie"),
        field("LIBELLE", "Libellé"),
        field("TAUX", "Taux", FieldKind::Rate),
    };
    return d;
}

data::TableDescriptor operationCodesList()
{
    data::TableDescriptor d = table("TfrmtyperetenuersSELECT", "TYPERETENUERS",
                                    "Selection Type Retenue ", "<<<  Types de Retenues >>>",
                                    "CODETYPE");
    d.columns = {col("CODETYPE", "Code Type", FieldKind::Text, 12),
                 col("LIBELLE", "Désignation de la Retenue", FieldKind::Text, 80)};
    // Like the withholding type list, this list offers no filter, and its picker hides the search
    // box.
    d.searchColumn.clear();
    return d;
}

data::TableDescriptor additionalTaxesRegister()
{
    // Additional taxes have the same shape as operation codes, with a three-field form of code,
    // label and rate.
    data::TableDescriptor d =
        table("Tfrmautrestaxes", "AUTRESTAXES", "Autres TAxes Additionnelles",
              "<<<  Autres Taxes Additionnelles>>>", "CODETYPE");
    d.columns = {
        searchable("CODETYPE", "Code Type", FieldKind::Text, 12),
        searchable("LIBELLE", "Libellé", FieldKind::Text, 70),
        col("TAUX", "Taux %", FieldKind::Rate),
    };
    d.searchContains = true;
    d.editObjectName = QStringLiteral("TFrmautrestaxesmaj");
    d.editCaption = QStringLiteral("Autres Taxes");
    d.form = {
        field("CODETYPE", "N°Type"),
        field("LIBELLE", "Libellé"),
        field("TAUX", "Taux", FieldKind::Rate),
    };
    return d;
}

data::TableDescriptor additionalTaxesList()
{
    data::TableDescriptor d = table("TFrmautrestaxesELECT", "AUTRESTAXES",
                                    "Selection Autres Taxes", "<<<  Types de Retenues >>>",
                                    "CODETYPE");
    d.columns = {col("CODETYPE", "N°", FieldKind::Text, 12),
                 col("LIBELLE", "Désignation de la Retenue", FieldKind::Text, 70),
                 col("TAUX", "Taux", FieldKind::Rate)};
    // No search column here either; pickAdditionalTax opens this list without its search box.
    d.searchColumn.clear();
    return d;
}

} // namespace vk::reference
