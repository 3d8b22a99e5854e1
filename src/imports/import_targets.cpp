/*
 * Defines the fixed list of tables the import window can load, built once on first use, and the
 * work done on a chosen table. That work covers reading its declared column types, counting its
 * rows and companies, phrasing the deletion question and deleting every row. Annex targets begin
 * with a shared set of eight columns built by common and annexColumns. targetColumns sorts each
 * offered column into a ValueKind that decides how its cells are read. tableContents feeds
 * clearQuestion, and clearTable writes its history record in the same atomic unit as the DELETE.
 */
#include "import_targets.h"

#include "annex_catalogue.h"
#include "history.h"

namespace vk::imports {

namespace {

QStringList common(const QString& companyColumn, const QString& nameColumn,
                   const QString& occupationColumn)
{
    return {companyColumn,  QStringLiteral("EXERCICE"),
            QStringLiteral("NUMEROORDRE"),   QStringLiteral("TYPEIDENTIFIANT"),
            QStringLiteral("IDENTIFIANTBENEFICIAIRE"), nameColumn,
            occupationColumn, QStringLiteral("ADRESSE")};
}

// Annexes II to VII share IDENTIFIANT, RAISONSOCIALE and ACTIVITE for those three places, then
// append their own columns. For example, Annex VII ends up with 8 + 5 = 13 columns.
QStringList annexColumns(const QStringList& own)
{
    return common(QStringLiteral("IDENTIFIANT"), QStringLiteral("RAISONSOCIALE"),
                  QStringLiteral("ACTIVITE"))
           + own;
}

// "l'Annexe IV", as messages name the target.
QString annexLabel(int annex)
{
    return QStringLiteral("l'") + domain::annexName(annex);
}

using domain::annexCompanyColumn;
using domain::annexTable;

// The push_back order is the order the window lists the targets. Each columns list sets both the
// mapping order and the SELECT order in targetColumns.
std::vector<ImportTarget> buildTargets()
{
    std::vector<ImportTarget> t;
    t.push_back({"AnnexeI", annexTable(1), annexLabel(1), annexCompanyColumn(1),
                 common("CODESOCIETE", "NOMPRENOM", "EMPLOIOCCUPE")
                     + QStringList{"ETATCIVIL", "ENFANT", "DATEFIN", "DATEDEBUT",
                                   "REVENUIMPOSABLE", "AVANTAGENATURE", "TOTALREVENU",
                                   "REVENUREINVESTI", "RETENUEOPERES", "MONTANTNET", "NBJOURS",
                                   "RETENUES20", "REDEVANCECOMPENSATION",
                                   "RETENUECONJONCTURELLE"}});
    t.push_back({"AnnexeII", annexTable(2), annexLabel(2), annexCompanyColumn(2),
                 annexColumns({"TYPEMONTANTSERVIS", "MONTANTBRUT", "HONORAIRESERVIS",
                               "JETONSPRESENCES", "REMUNIRATIONS", "PLUSVALUE", "LOYERSHOTELS",
                               "RETENUESOPERES", "NETSERVIS", "RISTOURNES", "PHYSIQUEMORALE",
                               "REMUNERATIONARTISTES", "HONORAIREBUREAU",
                               "TYPEMONTSERVISEXPORTATION", "MONTANTBRUTACTEXPORT",
                               "REDEVANCE_C_G_C", "OPERATEURTELEPHONIQUE", "ACTIONJETON",
                               "MONTANTPERFORMANCE", "MONTANTPRIMESCONSEIL"})});
    t.push_back({"AnnexeIII", annexTable(3), annexLabel(3), annexCompanyColumn(3),
                 annexColumns({"INTERETDESCOMPTES", "INTERETCAPITAUX", "INTERETPRETS",
                               "MONTANTRETENUES", "NETSERVIS", "PHYSIQUEMORALE",
                               "RETENUESC_G_C"})});
    t.push_back({"AnnexeIV", annexTable(4), annexLabel(4), annexCompanyColumn(4),
                 annexColumns({"TYPEMONTANTSERVIS", "TAUXMONTANT", "MONTANTBRUTS",
                               "TAUXREMUNIRATIONS", "REMUNIRATIONS", "TAUXPLUSVALUE",
                               "TAUXVALEURMOBILIERE", "REVENUSVELEURMOBILIER", "RETENUS",
                               "NETSERVIS", "RISTOURNES", "PLUSVALUE", "PHYSIQUEMORALE",
                               "TYPEJETONVALMOBILIERE", "TAUXPLUSVALUECESSION",
                               "MONTANTPLUSVALUE", "TYPEMONTACTCOM", "MONTACTNONCOMM",
                               "MONTANPARADIS", "BIENFONCIER", "ACTIONPART", "JETONPRESENCE"})});
    t.push_back({"AnnexeV", annexTable(5), annexLabel(5), annexCompanyColumn(5),
                 annexColumns({"MARCHES", "RETENUESMARCHES", "ASSIETETVA", "RETENUESURTVA",
                               "MARCHEETRANGER", "RETENUEMARCHEETRANGER", "NETSERVIS",
                               "RISTOURNES", "PHYSIQUEMORALE", "RETENUETVANONDOMICILIE",
                               "MONTANTC_G_C", "EXPORT10", "RETENUEEXPORT10"})});
    t.push_back({"AnnexeVI", annexTable(6), annexLabel(6), annexCompanyColumn(6),
                 annexColumns({"MONTANTRISTOURNES", "PHYSIQUEMORALE", "MONTANTPPFORFAITAIRE",
                               "AVANCEPPFORFAITAIRE", "MONTESPECEMARCHANDISE", "MONTANTJEUX",
                               "RETENUEJEUX", "MONTANTINF20000", "RETENUEINF20000"})});
    t.push_back({"AnnexeVII", annexTable(7), annexLabel(7), annexCompanyColumn(7),
                 annexColumns({"MONTANTPAYES", "RETENUALASOURCE", "MONTANTNETSERVIS",
                               "PHYSIQUEMORALE", "TYPEMONTANT"})});
    // An empty companyColumn marks a table shared by all companies. tableContents and
    // clearQuestion branch on it.
    t.push_back({"Tiers", "TIERS", "la table des tiers", QString(),
                 {"CODE", "TYPEIDENTIFIANT", "PHYSIQUEMORALE", "IDENTIFIANT", "NOMBENEFICIAIRE",
                  "ACTIVITE", "ADRESSE"}});
    t.push_back({"Personnel", "PERSONNEL", "la table du personnel", QString(),
                 {"MATRICULE", "TYPEIDENTIFIANT", "IDENTIFIANT", "NOMPRENOM", "EMPLOIOCCUPE",
                  "ADRESSE", "ETATCIVIL", "ENFANT", "DATEDEBUT", "DATEFIN"}});
    // SOCIETE also has no company column, because each of its rows is a company. tableContents
    // therefore reports its row count as its company count.
    t.push_back({"Sociétés", "SOCIETE", "la table des sociétés", QString(),
                 {"IDENTIFIANT", "CLE", "CATEGORIE", "ETABSECONDAIRE", "RAISON_SOCIALE",
                  "ACTIVITE", "VILLE", "RUE", "NUMERO", "CODEPOSTAL", "LIENPAIE", "EXERCICE",
                  "ACTIVEON"}});
    return t;
}

// One-character "O"/"N" columns: "True"/"False", "Oui"/"Non" and 1/0 become "O"/"N".
bool isFlagColumn(const QString& column)
{
    // Built once on first call. Matching ignores case, so "activeon" counts as a flag too.
    static const QStringList flags = {"OPERATEURTELEPHONIQUE", "ACTIONJETON", "BIENFONCIER",
                                      "ACTIONPART", "JETONPRESENCE", "ACTIVEON"};
    return flags.contains(column, Qt::CaseInsensitive);
}

// The order of the tests matters. The flag list wins over the declared type, so a listed numeric
// column is still read as O/N. A numeric column is an Amount when it is floating or its scale is
// below zero, otherwise an Integer; anything else is Text.
ValueKind kindOf(const QString& column, const db::ColumnInfo& info)
{
    if (isFlagColumn(column))
        return ValueKind::Flag;
    if (info.isDate())
        return ValueKind::Date;
    if (info.isNumeric())
        return info.isFloating() || info.scale < 0 ? ValueKind::Amount : ValueKind::Integer;
    return ValueKind::Text;
}

} // namespace

const std::vector<ImportTarget>& importTargets()
{
    // Built on the first call only. Pointers and references handed out by findImportTarget point
    // into this vector and stay valid for the program's life.
    static const std::vector<ImportTarget> targets = buildTargets();
    return targets;
}

const ImportTarget* findImportTarget(const QString& nameOrChoice)
{
    const QString wanted = nameOrChoice.trimmed();
    for (const ImportTarget& t : importTargets())
        if (t.table.compare(wanted, Qt::CaseInsensitive) == 0
            || t.choice.compare(wanted, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

Result<std::vector<TargetColumn>> targetColumns(const db::Database& db,
                                                const ImportTarget& target)
{
    // The table name comes from the fixed list above, never from the user.
    auto st = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                             .arg(target.columns.join(QStringLiteral(", ")), target.table));
    // WHERE 1 = 0 fetches no rows; only the statement's column descriptions are used. A listed
    // column that the table lacks makes prepare fail, and the error is tagged with the table name.
    if (!st)
        return st.error().withContext(
            QStringLiteral("Colonnes de la table %1").arg(target.table));
    std::vector<TargetColumn> out;
    // Columns come back in SELECT order, which is the target's columns order.
    for (const db::ColumnInfo& info : st->columns())
        out.push_back({info.name, kindOf(info.name, info), info});
    return out;
}

Result<TableContents> tableContents(const db::Database& db, const ImportTarget& target)
{
    TableContents c;
    // Shared tables need only one COUNT(*). Their company count is 0, except for SOCIETE.
    if (target.companyColumn.isEmpty()) {
        auto rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(target.table));
        if (!rows)
            return rows.error();
        c.rows = rows->toInt();
        c.companies = target.table == u"SOCIETE" ? c.rows : 0;
        return c;
    }
    // Both counts come from one query. COUNT(DISTINCT) skips null company codes. An aggregate
    // query without GROUP BY always yields one row, which the front() calls below rely on.
    auto counts = db.query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT %1) FROM %2")
                               .arg(target.companyColumn, target.table));
    if (!counts)
        return counts.error();
    c.rows = counts->rows.front()[0].toInt();
    c.companies = counts->rows.front()[1].toInt();
    return c;
}

QString clearQuestion(const ImportTarget& target, const TableContents& contents)
{
    // An empty question is how the window learns there is nothing to delete.
    if (contents.rows == 0)
        return {};
    // The singular is used only for exactly 1; zero takes the plural, as in "0 sociétés".
    auto count = [](int n, const QString& one, const QString& many) {
        return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
    };
    const QString rows = count(contents.rows, QStringLiteral("ligne"), QStringLiteral("lignes"));
    const QString companies =
        count(contents.companies, QStringLiteral("société"), QStringLiteral("sociétés"));
    if (target.table == u"SOCIETE")
        return QStringLiteral("Voulez-vous supprimer %1 de %2 (%3) ? Leurs annexes et leurs "
                              "journaux ne sont pas supprimés.")
            .arg(rows, target.label, companies);
    if (target.companyColumn.isEmpty())
        return QStringLiteral("Voulez-vous supprimer %1 de %2 ? Cette table est commune à "
                              "toutes les sociétés.")
            .arg(rows, target.label);
    // For example, 25 rows over 3 companies read "Voulez-vous supprimer 25 lignes de <label> de 3
    // sociétés, tous exercices confondus ?".
    return QStringLiteral("Voulez-vous supprimer %1 de %2 de %3, tous exercices confondus ?")
        .arg(rows, target.label, companies);
}

// The count, the DELETE and the history record run inside one runAtomically call. If recording
// fails, the deletion is part of the same failed unit. The count is taken inside that unit just
// before the DELETE, so it matches what was removed. It is returned only on success.
Result<int> clearTable(const db::Database& db, const ImportTarget& target)
{
    int deleted = 0;
    history::BatchMark batch(db);
    Status s = db.runAtomically([&]() -> Status {
        auto rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(target.table));
        if (!rows)
            return rows.error();
        deleted = rows->toInt();
        VK_TRY(db.execute(QStringLiteral("DELETE FROM %1").arg(target.table)));
        return history::recordBatch(db, {target.table, {}, {},
                                         QStringLiteral("Effacement de %1 : %2")
                                             .arg(target.label, history::rowCount(deleted))});
    });
    if (!s)
        return s.error().withContext(
            QStringLiteral("Suppression des données de %1").arg(target.label));
    return deleted;
}

} // namespace vk::imports
