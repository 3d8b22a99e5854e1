// Salary withholdings, rebates and withholdings suffered from clients.

#include "journal_descriptors.h"

namespace vk::withholdings {

using data::FieldKind;

namespace {

// Shared filter of all three journals. Its :code and :exercice parameters match the names bound by
// the export statement below.
const QString kCompanyScope = QStringLiteral("CODESOCIETE = :code AND EXERCICE = :exercice");
const QString kDeclarant = QStringLiteral("Identité Déclarant");
// Example of the net salary served: taxable 2000 + benefits 100 − withheld 300 − social
// contribution 10 − 20% withholding 0 = 1790. A null term counts as 0, and REVENUREINVESTI takes
// no part.
const QString kSalaryNet = QStringLiteral(
    "COALESCE(REVENUIMPOSABLE, 0) + COALESCE(AVANTAGENATURE, 0) - COALESCE(RETENUE, 0) "
    "- COALESCE(CONTRIBUTIONSOCIALE, 0) - COALESCE(RETENUE20, 0)");

} // namespace

data::TableDescriptor salaryWithholdingDescriptor()
{
    data::TableDescriptor d;
    d.objectName = QStringLiteral("TFrmretenuespersonnel");
    d.table = QStringLiteral("RETENUEPERSONNEL");
    d.caption = QStringLiteral("Retenues  Personnel");
    d.banner = QStringLiteral("<<<  Saisie de des Retenues Personnel >>>");
    // NETSERVIS is computed by the statement from kSalaryNet, so the grid shows the same net as
    // the export.
    d.select =
        QStringLiteral("SELECT R.*, %1 AS NETSERVIS FROM RETENUEPERSONNEL R").arg(kSalaryNet);
    d.scope = kCompanyScope;
    d.defaultOrder = QStringLiteral("MATRICULE, MOIS");
    d.columns = {
        {"MATRICULE", "Matricule", FieldKind::Text, {}, false, 0, false, true},
        {"MOIS", "Mois", FieldKind::Integer, {}, false, 0, false, true},
        {"NOMPRENOM", "Nom Prénom", FieldKind::Text, {}, false, 30, false, true},
        {"REVENUIMPOSABLE", "Revenu Impos.", FieldKind::Amount},
        {"REVENUREINVESTI", "Rev. Réinv.", FieldKind::Amount},
        {"RETENUE", "Ret. Opérées", FieldKind::Amount},
        {"RETENUE20", "Retenue 20%", FieldKind::Amount},
        {"CONTRIBUTIONSOCIALE", "C.S.S", FieldKind::Amount},
        {"NETSERVIS", "Montant Net Servi", FieldKind::Amount},
    };
    d.editObjectName = QStringLiteral("TFrmretenuepersonnelmaj");
    d.editCaption = QStringLiteral("Mise à Jour des Retenues personnel");
    // The form includes AVANTAGENATURE, which the grid omits although the net formula uses it.
    d.form = {
        {"MATRICULE", "Matricule", FieldKind::Text, {}, false, 0, "personnel"},
        {"NOMPRENOM", "Nom  Prénom"},
        {"EXERCICE", "Année", FieldKind::Text, {}, true, 0, {}, {}, false},
        {"MOIS", "Mois", FieldKind::Integer},
        {"REVENUIMPOSABLE", "Revenu Imposable", FieldKind::Amount},
        {"AVANTAGENATURE", "Valeur des Avantages\nen Nature ", FieldKind::Amount},
        {"REVENUREINVESTI", "Montant Réinvesti", FieldKind::Amount},
        {"RETENUE", "Retenus Opérées\nSelon le Régime Commun", FieldKind::Amount},
        {"RETENUE20", "Retenus 20%", FieldKind::Amount},
        {"CONTRIBUTIONSOCIALE", "Contribution Sociale\nde Solidarité", FieldKind::Amount},
        {"NETSERVIS", "Montant Net Servi", FieldKind::Amount, {}, true, 0, {}, {}, false},
        {"CODESOCIETE", "Société", FieldKind::Text, {}, true, 0, {}, kDeclarant, false},
    };
    // Spreadsheet letters A to K follow the same order as the first eleven columns of
    // exportSelect, so an exported sheet can be read back. The computed net in column L is not
    // imported.
    d.importColumns = {
        {"A", "CODESOCIETE"},
        {"B", "EXERCICE"},
        {"C", "MATRICULE"},
        {"D", "MOIS", FieldKind::Integer},
        {"E", "NOMPRENOM"},
        {"F", "REVENUIMPOSABLE", FieldKind::Amount},
        {"G", "AVANTAGENATURE", FieldKind::Amount},
        {"H", "REVENUREINVESTI", FieldKind::Amount},
        {"I", "RETENUE", FieldKind::Amount},
        {"J", "RETENUE20", FieldKind::Amount},
        {"K", "CONTRIBUTIONSOCIALE", FieldKind::Amount},
    };
    d.importFileName = QStringLiteral("Retenuesalaires.xls");
    // Export: the imported columns, then the net.
    d.exportSelect = QStringLiteral(
                         "SELECT CODESOCIETE, EXERCICE, MATRICULE, MOIS, NOMPRENOM, "
                         "REVENUIMPOSABLE, AVANTAGENATURE, REVENUREINVESTI, RETENUE, RETENUE20, "
                         "CONTRIBUTIONSOCIALE, %1 AS NETSERVI FROM RETENUEPERSONNEL "
                         "WHERE CODESOCIETE = :code AND EXERCICE = :exercice "
                         "ORDER BY MATRICULE, MOIS")
                         .arg(kSalaryNet);
    // These names and kinds must follow the select's columns one for one; the export names the net
    // NETSERVI, while the grid calls it NETSERVIS.
    d.exportColumns = exportColumns({{"CODESOCIETE", FieldKind::Text},
                                     {"EXERCICE", FieldKind::Text},
                                     {"MATRICULE", FieldKind::Text},
                                     {"MOIS", FieldKind::Integer},
                                     {"NOMPRENOM", FieldKind::Text},
                                     {"REVENUIMPOSABLE", FieldKind::Amount},
                                     {"AVANTAGENATURE", FieldKind::Amount},
                                     {"REVENUREINVESTI", FieldKind::Amount},
                                     {"RETENUE", FieldKind::Amount},
                                     {"RETENUE20", FieldKind::Amount},
                                     {"CONTRIBUTIONSOCIALE", FieldKind::Amount},
                                     {"NETSERVI", FieldKind::Amount}});
    return d;
}

// This descriptor sets no import or export, and its grid reads the table unchanged.
data::TableDescriptor rebateDescriptor()
{
    data::TableDescriptor d;
    d.objectName = QStringLiteral("Tfrmristourne");
    d.table = QStringLiteral("RISTOURNE");
    d.caption = QStringLiteral("Retenues Quotidiènnes");
    d.banner = QStringLiteral("<<<  Saisie Quotidienne des Ristournes>>>");
    d.select = QStringLiteral("SELECT * FROM RISTOURNE");
    d.scope = kCompanyScope;
    d.defaultOrder = QStringLiteral("NUMERO, DATERISTOURNE");
    d.columns = {
        {"NUMERO", "N°Ordre", FieldKind::Integer, {}, false, 0, false, true},
        {"DATERISTOURNE", "Date Ristourne", FieldKind::Date, {}, false, 0, false, true},
        {"CODE", "Code", FieldKind::Integer, {}, false, 0, false, true},
        {"IDENTIFIANT", "Id.Bénéficiaire", FieldKind::Text, {}, false, 14, false, true},
        {"NOMBENEFICIARE", "Nom Prénom Ou Raison Sociale", FieldKind::Text, {}, false, 40, false,
         true},
        {"MONTANTRISTOURNE", "Montant Ristourne", FieldKind::Amount},
        {"MONTANTESPECE", "Montant Espece", FieldKind::Amount},
    };
    d.editObjectName = QStringLiteral("TFrmristournemaj");
    d.editCaption = QStringLiteral("Saisie des Ristournes Commerciales");
    // The identifier choice here uses the four-kind list. CODESOCIETE and EXERCICE are grouped
    // under the declarant title.
    d.form = {
        {"NUMERO", "N°Ordre", FieldKind::Integer, {}, false, 0, {}, {}, false},
        {"DATERISTOURNE", "Date de la Retenue", FieldKind::Date},
        {"CODE", "Code Tiers", FieldKind::Integer, {}, false, 0, "tiers"},
        {"TYPEIDENTIFIANT", "Type Identifiant", FieldKind::Choice, identifierKinds()},
        {"IDENTIFIANT", "Identifiant Tiers"},
        {"NOMBENEFICIARE", "Nom & Prénom Our Raison Sociale"},
        {"PHYSIQUEMORALE", "Personne Physique/Morale", FieldKind::Choice, personKinds()},
        {"ACTIVITE", "Activité"},
        {"ADRESSE", "Dernière Adresse du Bénéficiaire"},
        {"MONTANTRISTOURNE", "Montant Ristourne", FieldKind::Amount},
        {"VENTEPERSONNEPHYSIQUE", "Ventes aux Personnes Physiques\n(Régime Forfaitaire)",
         FieldKind::Amount},
        {"AVANCEIMPOTPP", "Avance sur ces Ventes", FieldKind::Amount},
        {"MONTANTESPECE", "Montants Recouvrés en Espèce", FieldKind::Amount},
        {"CODESOCIETE", "Société", FieldKind::Text, {}, true, 0, {}, kDeclarant, false},
        {"EXERCICE", "Exercice", FieldKind::Text, {}, true, 0, {}, kDeclarant, false},
    };
    return d;
}

// Unlike rebates, the client form takes a withholding type with its label and rate, plus a kind of
// amount.
data::TableDescriptor clientWithholdingDescriptor()
{
    data::TableDescriptor d;
    d.objectName = QStringLiteral("TFrmsaisieclient");
    d.table = QStringLiteral("RETENUECLIENT");
    d.caption = QStringLiteral("Retenues Clients");
    d.banner = QStringLiteral("<<<  Saisie des Retenues à la Source effectuées par les Clients>>>");
    d.select = QStringLiteral("SELECT * FROM RETENUECLIENT");
    d.scope = kCompanyScope;
    d.defaultOrder = QStringLiteral("NUMERO, DATERETENUE");
    d.columns = {
        {"NUMERO", "N°Ordre", FieldKind::Integer, {}, false, 0, false, true},
        {"DATERETENUE", "Date Retenue", FieldKind::Date, {}, false, 0, false, true},
        {"CODE", "Code", FieldKind::Integer, {}, false, 0, false, true},
        {"IDENTIFIANT", "Id.Bénéficiaire", FieldKind::Text, {}, false, 14, false, true},
        {"NOMBENEFICIARE", "Nom Prénom Ou Raison Sociale", FieldKind::Text, {}, false, 40, false,
         true},
        {"MONTANTBRUT", "Montant Brut", FieldKind::Amount},
        {"MONTANTRETENUE", "Montant Ret.", FieldKind::Amount},
        {"DATEDECLARATION", "Date Dec.", FieldKind::Date, {}, false, 0, false, true},
        {"TYPERETENUE", "Type Ret", FieldKind::Integer},
    };
    d.editObjectName = QStringLiteral("Tfrmsaisieclientmaj");
    d.editCaption = QStringLiteral("Saisie des Retenues Clients");
    // TYPEMONTANTS reuses the header form's help texts with line breaks removed, turned into
    // choices by data::firstCharacterChoices.
    d.form = {
        {"NUMERO", "N°Ordre", FieldKind::Integer, {}, false, 0, {}, {}, false},
        {"DATERETENUE", "Date de la Retenue", FieldKind::Date},
        {"DATEDECLARATION", "Date de déclaration", FieldKind::Date},
        {"CODE", "Code Tiers", FieldKind::Integer, {}, false, 0, "tiers"},
        {"TYPEIDENTIFIANT", "Type Identifiant", FieldKind::Choice, identifierKinds()},
        {"IDENTIFIANT", "Identifiant Tiers"},
        {"NOMBENEFICIARE", "Nom & Prénom Our Raison Sociale"},
        {"PHYSIQUEMORALE", "Personne Physique/Morale", FieldKind::Choice, personKinds()},
        {"ACTIVITE", "Activité"},
        {"ADRESSE", "Dernière Adresse du Bénéficiaire"},
        {"TYPERETENUE", "Type de la Retenue", FieldKind::Integer, {}, false, 0, "typeretenue"},
        {"LIBELLERETENUE", "Libellé de la Retenue", FieldKind::Text, {}, true, 0, {}, {}, false},
        {"TAUX", "Taux de la Retenue", FieldKind::Rate},
        {"MONTANTBRUT", "Montant Brut", FieldKind::Amount},
        {"MONTANTRETENUE", "Montant de la Retenue", FieldKind::Amount},
        {"TYPEMONTANTS", "Type Montant", FieldKind::Choice,
         data::firstCharacterChoices(kindOfAmountHelpTexts().replaceInStrings("\n", ""))},
        {"LISTEFACTURE", "Factures/Objet"},
        {"CODESOCIETE", "Société", FieldKind::Text, {}, true, 0, {}, kDeclarant, false},
        {"EXERCICE", "Exercice", FieldKind::Text, {}, true, 0, {}, kDeclarant, false},
    };
    return d;
}

} // namespace vk::withholdings
