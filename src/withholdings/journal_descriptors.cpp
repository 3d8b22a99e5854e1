/*
 * Describes the screens and file layouts of the withholding journal: certificate headers in
 * RTENUEALASOURCERECAP, certificate lines in RTENUEALASOURCE, and a view of those lines by type.
 * Each is a TableDescriptor holding a select, a scope bound to :code and :exercice (plus :numero
 * for lines), a grid, an edit form, and import or export columns. Choice lists and help texts for
 * identifier kinds, person kinds, kinds of amount and annex categories are built here as well,
 * from texts that begin with their code.
 */
#include "journal_descriptors.h"

namespace vk::withholdings {

using data::FieldKind;

namespace {

// Uses unqualified column names, so it fits selects that read a single unaliased table; the line
// descriptor writes its own L.-qualified scope instead.
const QString kCompanyScope = QStringLiteral("CODESOCIETE = :code AND EXERCICE = :exercice");
// Section names shared by form fields, so that every field of one section passes the same text.
const QString kDeclarant = QStringLiteral("Identité Déclarant");
const QString kCertificateAmounts = QStringLiteral("Montants du certificat");
const QString kCurrency = QStringLiteral("Devise");
const QString kAdditionalTax = QStringLiteral("Taxe Additionnelle");

// Uses each value as both the stored value and the text shown, as for the annex numbers 1 to 6 and
// the 1/0 choices.
std::vector<data::Choice> plainChoices(const QStringList& values)
{
    std::vector<data::Choice> out;
    for (const QString& v : values)
        out.push_back({v, v});
    return out;
}

// The line form's list of kinds of amount; its last entry is written on two lines.
std::vector<data::Choice> lineKindsOfAmount()
{
    // Offers kinds 1 to 6, then 0, whereas the help texts also describe 7 and 8. The annex writer
    // turns a blank kind into 6.
    return data::firstCharacterChoices(
        {"1: Honoraires", "2: Commissions", "3: Courtages", "4: Loyers",
         "5: Pour les rémunérations au titre des activités non commerciales",
         "6: Pour les rémunérations en contre partie de la performance dans la prestation",
         "0: lorsqu'il s'agit d'une charge comptablisée et non encore payée (dans ce cas "
         "le montant brut est égal au montant net servis)"});
}

} // namespace

std::vector<data::GridColumn>
exportColumns(const std::vector<std::pair<QString, data::FieldKind>>& columns)
{
    // Each name fills the first two fields, so an export heading is the column name itself, in the
    // order given, which follows the export select's column order.
    std::vector<data::GridColumn> out;
    for (const auto& [name, kind] : columns)
        out.push_back({name, name, kind});
    return out;
}

std::vector<data::Choice> identifierKindsWithPassport()
{
    // The five identifier kinds of a third party, passport included, as the certificate form
    // records them.
    return data::firstCharacterChoices({"1: Matricule Fiscal", "2: N° CIN", "3: N°Passeport",
                                        "4: N° C.Séjour",
                                        "5: Ident des Person. Non Domic. Ni Etablies En Tunisie"});
}

std::vector<data::Choice> identifierKinds()
{
    // The four kinds the annexes use. annexIdentifierKind maps third-party kinds onto them: 4
    // (C.Séjour) becomes 3, and both 3 and 5 become 4.
    return data::firstCharacterChoices({"1: Matricule Fiscal", "2: N° CIN", "3: N° C.Séjour",
                                        "4: Ident des Person. Non Domic. Ni Etablies En Tunisie"});
}

std::vector<data::Choice> personKinds()
{
    return data::firstCharacterChoices({"1: Personne Physique", "2: Personne Morale"});
}

QStringList annexCategoryTexts()
{
    // One text per annex category, 1 to 6. These are the same numbers the line form offers for
    // CATEGORIERETENUE and the same annexes annexDestination returns; entry 4 breaks on an
    // embedded newline.
    return {
        "1: Traitements, Salaires, pensions et Rentes viagères",
        "2: Commissions, loyers, rémunérations  occasionnelles, loyers Hotels  etc pour les "
        "résidents",
        "3: Revenus des capitaux mobiliers, intérêts des comptes spéciaux d'épargne et intérêts "
        "des prêts",
        "4:Montants servis à des personnes non résidentes  loyers, redevances jetons de présence,"
        "\nrémunération servis à des personnes établies dans des paradis fiscaux ",
        "5: Autres Montants payés et soumis à la Retenue à la Source",
        "6: Ristournes Commerciales, Ventes aux personnes physiques, Montants recouvrés en espèce",
    };
}

QString kindOfAmountHelpTitle()
{
    // Title of the kind-of-amount help list; the embedded newline splits it over two lines.
    return QStringLiteral("Type des Montants Servis au titre de Hon., comm., court., loyers et "
                          "rémunérations\ndes activités non commerciales");
}

QStringList kindOfAmountHelpTexts()
{
    // Nine entries, 0 to 8, one more than... rather, two more than the line form offers, since 7
    // and 8 are described here only; entry 7 holds an embedded newline.
    return {
        "0: Montant Brut Nul",
        "1: Honoraires",
        "2: Commissions",
        "3: Courtage",
        "4: Loyers",
        "5: Rémunérations au titre des activités non commerciales",
        "6: Pour les rémunérations en contre partie de la performance dan la prestation/Autres "
        "Revenus",
        "7: Pour les montants servis aux non résidents établis en Tunisie et qui ne procèdent pas "
        "\nau dépôt de la déclaration",
        "8: Rémunérations payées en contre partie de la performance dans la prestation",
    };
}

data::TableDescriptor certificateListDescriptor()
{
    data::TableDescriptor d;
    // The header list is scoped to company and exercise and sorted by certificate number, then
    // date.
    d.objectName = QStringLiteral("TFrmsaisie");
    d.table = QStringLiteral("RTENUEALASOURCERECAP");
    d.caption = QStringLiteral("Retenues Quotidiènnes");
    d.banner = QStringLiteral("<<<  Saisie Quotidienne des Retenues à la Source>>>");
    d.select = QStringLiteral("SELECT * FROM RTENUEALASOURCERECAP");
    d.scope = kCompanyScope;
    d.defaultOrder = QStringLiteral("NUMERO, DATERETENUE");
    // The grid shows the identity fields and the two amounts; the net appears only in the export.
    d.columns = {
        {"NUMERO", "N°Ordre", FieldKind::Integer, {}, false, 0, false, true},
        {"DATERETENUE", "Date Retenue", FieldKind::Date, {}, false, 0, false, true},
        {"CODE", "Code", FieldKind::Integer, {}, false, 0, false, true},
        {"IDENTIFIANT", "Id.Bénéficiaire", FieldKind::Text, {}, false, 14, false, true},
        {"NOMBENEFICIARE", "Nom Prénom Ou Raison Sociale", FieldKind::Text, {}, false, 40, false,
         true},
        {"PHYSIQUEMORALE", "Phys/Mor."},
        {"TYPEIDENTIFIANT", "Type Id."},
        {"MONTANTBRUT", "Montant Brut", FieldKind::Amount},
        {"MONTANTRETENUE", "Montant Ret.", FieldKind::Amount},
        {"DATEDECLARATION", "Date Dec.", FieldKind::Date, {}, false, 0, false, true},
    };
    // The form edits one header row. Its two amounts share the certificate amounts section, and
    // company and exercise close the form in the declarant section.
    d.editObjectName = QStringLiteral("TFrmsaisiemaj");
    d.editCaption = QStringLiteral("Saisie Quotidienne");
    d.form = {
        {"NUMERO", "N°Ordre", FieldKind::Integer, {}, false, 0, {}, {}, false},
        {"DATERETENUE", "Date de la Retenue", FieldKind::Date},
        {"DATEDECLARATION", "Date déclaration", FieldKind::Date},
        {"CODE", "Code Tiers", FieldKind::Integer, {}, false, 0, "tiers"},
        {"TYPEIDENTIFIANT", "Type Identifiant", FieldKind::Choice, identifierKindsWithPassport()},
        {"IDENTIFIANT", "Identifiant Tiers"},
        {"NOMBENEFICIARE", "Nom et Prénom\nOu Raison Sociale"},
        {"PHYSIQUEMORALE", "Physique\nMorale", FieldKind::Choice, personKinds()},
        {"ACTIVITE", "Activité"},
        {"ADRESSE", "Dernière Adresse du Bénéficiaire"},
        {"REFERENCECERTIFICAT", "Référence"},
        {"DATENAISSANCE", "Date Naissance", FieldKind::Date},
        {"EMAIL", "e-mail"},
        {"TELEPHONE", "Téléphone"},
        {"RESIDENT", "Résident", FieldKind::Choice,
         {{"1", "1: Résident en Tunisie"}, {"0", "0: Non Résident en Tunisie"}}},
        {"CODEPAYS", "Code Pays", FieldKind::Text, {}, false, 0, "pays"},
        {"DEVISE", "Devise", FieldKind::Text, {}, false, 0, "devise"},
        {"MONTANTBRUT", "Montant Brut", FieldKind::Amount, {}, false, 0, {}, kCertificateAmounts},
        {"MONTANTRETENUE", "Montant Retenue", FieldKind::Amount, {}, false, 0, {},
         kCertificateAmounts},
        {"CODESOCIETE", "Société", FieldKind::Text, {}, true, 0, {}, kDeclarant, false},
        {"EXERCICE", "Exercice", FieldKind::Text, {}, true, 0, {}, kDeclarant, false},
    };
    // Import of headers: the columns in the order of the export.
    d.importColumns = {
        {"A", "CODESOCIETE"},
        {"B", "EXERCICE"},
        {"C", "DATERETENUE", FieldKind::Date},
        {"D", "NUMERO", FieldKind::Integer},
        {"E", "TYPEIDENTIFIANT"},
        {"F", "IDENTIFIANT"},
        {"G", "CODE", FieldKind::Integer},
        {"H", "NOMBENEFICIARE"},
        {"I", "ADRESSE"},
        {"J", "ACTIVITE"},
        {"K", "MONTANTBRUT", FieldKind::Amount},
        {"L", "MONTANTRETENUE", FieldKind::Amount},
        {"N", "DATEDECLARATION", FieldKind::Date},
    };
    // Export: the same columns, and the net in M.
    d.exportSelect = QStringLiteral(
        "SELECT CODESOCIETE, EXERCICE, DATERETENUE, NUMERO, TYPEIDENTIFIANT, IDENTIFIANT, CODE, "
        "NOMBENEFICIARE, ADRESSE, ACTIVITE, MONTANTBRUT, MONTANTRETENUE, "
        "COALESCE(MONTANTBRUT, 0) - COALESCE(MONTANTRETENUE, 0) AS NETSERVI, DATEDECLARATION "
        "FROM RTENUEALASOURCERECAP WHERE CODESOCIETE = :code AND EXERCICE = :exercice "
        "ORDER BY NUMERO");
    // Fourteen exported columns in the select's order. NETSERVI is computed with COALESCE, so a
    // missing amount counts as 0; e.g. a gross of 1000 with no withheld amount exports 1000. The
    // import maps no letter M, as that column is computed by the select.
    d.exportColumns = exportColumns({{"CODESOCIETE", FieldKind::Text},
                                     {"EXERCICE", FieldKind::Text},
                                     {"DATERETENUE", FieldKind::Date},
                                     {"NUMERO", FieldKind::Integer},
                                     {"TYPEIDENTIFIANT", FieldKind::Text},
                                     {"IDENTIFIANT", FieldKind::Text},
                                     {"CODE", FieldKind::Integer},
                                     {"NOMBENEFICIARE", FieldKind::Text},
                                     {"ADRESSE", FieldKind::Text},
                                     {"ACTIVITE", FieldKind::Text},
                                     {"MONTANTBRUT", FieldKind::Amount},
                                     {"MONTANTRETENUE", FieldKind::Amount},
                                     {"NETSERVI", FieldKind::Amount},
                                     {"DATEDECLARATION", FieldKind::Date}});
    return d;
}

data::TableDescriptor certificateLineDescriptor()
{
    data::TableDescriptor d;
    d.objectName = QStringLiteral("lignes");
    d.table = QStringLiteral("RTENUEALASOURCE");
    // LIBELLERS and LIBELLETAXE come from correlated lookups on TYPERETENUERS and AUTRESTAXES by
    // the line's TYPERS and CODETAXADD; an unmatched or empty code gives NULL.
    d.select = QStringLiteral(
        "SELECT L.*, (SELECT R.LIBELLE FROM TYPERETENUERS R WHERE R.CODETYPE = L.TYPERS) "
        "AS LIBELLERS, (SELECT A.LIBELLE FROM AUTRESTAXES A WHERE A.CODETYPE = L.CODETAXADD) "
        "AS LIBELLETAXE FROM RTENUEALASOURCE L");
    // Adds NUMERO to company and exercise, so the grid holds the lines of one certificate; the L.
    // prefix matches the alias in the select.
    d.scope = QStringLiteral(
        "L.CODESOCIETE = :code AND L.EXERCICE = :exercice AND L.NUMERO = :numero");
    d.defaultOrder = QStringLiteral("L.TYPERETENUE");
    // The grid lists lines in TYPERETENUE order and shows only the amount chain gross, rate,
    // withheld and net; the HT, VAT, currency and tax fields live in the form.
    d.columns = {
        {"CATEGORIERETENUE", "Annexe", FieldKind::Text, {}, false, 7},
        {"TYPERETENUE", "Type R.S", FieldKind::Integer, {}, false, 8},
        {"TYPERS", "Code RS", FieldKind::Text, {}, false, 12},
        {"LIBELLERETENUE", "Libéllé Retenue", FieldKind::Text, {}, false, 28},
        {"TYPEMONTANTS", "Type Mt Act. Comm.", FieldKind::Text, {}, false, 17},
        {"LISTEFACTURE", "Fres/Objet", FieldKind::Text, {}, false, 14},
        {"MONTANTBRUT", "Montant Brut", FieldKind::Amount, {}, false, 13},
        {"TAUX", "Taux %", FieldKind::Rate, {}, false, 7},
        {"MONTANTRETENUE", "Montant Ret.", FieldKind::Amount, {}, false, 13},
        {"MONTANTNETSERVI", "Montant net Servi", FieldKind::Amount, {}, false, 16},
    };
    d.editObjectName = QStringLiteral("TFRMSAISIEMAJDETAIL");
    d.editCaption = QStringLiteral("Détail Ligne Certificat");
    // CATEGORIERETENUE offers the six annex numbers, and TYPEMONTANTS uses lineKindsOfAmount. The
    // currency fields and the additional-tax fields are each grouped under their shared section
    // name.
    d.form = {
        {"CATEGORIERETENUE", "Annexe", FieldKind::Choice,
         plainChoices({"1", "2", "3", "4", "5", "6"})},
        {"TYPERETENUE", "Type Retenue\nRS", FieldKind::Integer, {}, false, 0, "typeretenue"},
        {"LIBELLERETENUE", "Libellé Retenue", FieldKind::Text, {}, true, 0, {}, {}, false},
        {"TYPERS", "N°R.S", FieldKind::Text, {}, false, 0, "coders"},
        {"LIBELLERS", "Libellé R.S", FieldKind::Text, {}, true, 0, {}, {}, false},
        {"TYPEMONTANTS", "Type Montant Action \nNon Commerciale", FieldKind::Choice,
         lineKindsOfAmount()},
        {"LISTEFACTURE", "Fres/Objet"},
        {"MONTANTHT", "Montant HT", FieldKind::Amount},
        {"TAUXTVA", "Taux TVA %", FieldKind::Rate},
        {"MONTANTTVA", "Montant TVA", FieldKind::Amount},
        {"MONTANTBRUT", "Montant TTC", FieldKind::Amount},
        {"TAUX", "Taux RS %", FieldKind::Rate},
        {"MONTANTRETENUE", "Montant RS", FieldKind::Amount},
        {"MONTANTNETSERVI", "Montant Net Servi", FieldKind::Amount},
        {"ANNEEFACTURE", "Année de Facture", FieldKind::Integer},
        {"PRISENECHARGE", "Prise en Charge\n1: La retenue a été prise en charge\n"
                          "0: La retenue n'a pas été prise en charge ",
         FieldKind::Choice, plainChoices({"1", "0"})},
        {"TYPECNCP", "CNPC\n(Convention de non double imposition\n  1:Oui 0:Non)",
         FieldKind::Choice, plainChoices({"1", "0"})},
        {"CODEDEVISE", "Code Devise", FieldKind::Text, {}, false, 0, "devise", kCurrency},
        // Text: an exchange rate keeps all its decimals (read in the line's rules).
        {"TAUXCHANGE", "Taux de Change", FieldKind::Text, {}, false, 0, {}, kCurrency},
        {"MONTANTDEVISE", "Montant Devise", FieldKind::Amount, {}, false, 0, {}, kCurrency},
        {"MONTANTRSDEVISE", "Montant RS Devise", FieldKind::Amount, {}, false, 0, {}, kCurrency},
        {"MONTANTNETSERVIDEVISE", "Montant Net Devise", FieldKind::Amount, {}, false, 0, {},
         kCurrency},
        {"CODETAXADD", "Code Taxe Additionnelle", FieldKind::Text, {}, false, 0, "taxe",
         kAdditionalTax},
        {"LIBELLETAXE", "Libellé", FieldKind::Text, {}, true, 0, {}, kAdditionalTax, false},
        {"TAUXTAXEADD", "Taux Taxe Add.", FieldKind::Rate, {}, false, 0, {}, kAdditionalTax},
        {"MONTANTTAXE", "Montant Taxe", FieldKind::Amount, {}, false, 0, {}, kAdditionalTax},
    };
    return d;
}

// Seventeen columns, A to Q, for importing lines. CODESOCIETE, EXERCICE and NUMERO in A to C tie
// each line to its certificate header, and the looked-up labels are not imported.
std::vector<data::ImportColumn> certificateLineImportColumns()
{
    return {
        {"A", "CODESOCIETE"},
        {"B", "EXERCICE"},
        {"C", "NUMERO", FieldKind::Integer},
        {"D", "TYPERETENUE", FieldKind::Integer},
        {"E", "CATEGORIERETENUE"},
        {"F", "LIBELLERETENUE"},
        {"G", "TYPEMONTANTS"},
        {"H", "LISTEFACTURE"},
        {"I", "MONTANTHT", FieldKind::Amount},
        {"J", "TAUXTVA", FieldKind::Rate},
        {"K", "MONTANTTVA", FieldKind::Amount},
        {"L", "MONTANTBRUT", FieldKind::Amount},
        {"M", "TAUX", FieldKind::Rate},
        {"N", "MONTANTRETENUE", FieldKind::Amount},
        {"O", "MONTANTNETSERVI", FieldKind::Amount},
        {"P", "TYPERS"},
        {"Q", "ANNEEFACTURE", FieldKind::Integer},
    };
}

// Shows every line of the company and exercise across all certificates, since kCompanyScope
// carries no NUMERO and the plain select matches its unqualified names; only number, annex, type
// and rate are shown.
data::TableDescriptor linesByTypeDescriptor()
{
    data::TableDescriptor d;
    d.objectName = QStringLiteral("AnnexeTypeRetenue");
    d.table = QStringLiteral("RTENUEALASOURCE");
    d.select = QStringLiteral("SELECT * FROM RTENUEALASOURCE");
    d.scope = kCompanyScope;
    d.defaultOrder = QStringLiteral("NUMERO");
    d.columns = {
        {"NUMERO", "N°Ordre", FieldKind::Integer, {}, false, 8},
        {"CATEGORIERETENUE", "Annexe", FieldKind::Text, {}, false, 7},
        {"TYPERETENUE", "Type", FieldKind::Integer, {}, false, 6},
        {"TAUX", "Taux", FieldKind::Rate, {}, false, 7},
    };
    return d;
}

} // namespace vk::withholdings
