#pragma once

#include "database.h"
#include "table_import.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vk::imports {

// A table the import window can load, with the columns it offers to the mapping.
struct ImportTarget {
    QString choice;         // as the window lists it: "AnnexeI", "Tiers", "Sociétés"
    QString table;          // "ANNEXEI"
    QString label;          // in messages: "l'Annexe I", "la table des tiers"
    QString companyColumn;  // column holding the company code; empty for shared tables
    QStringList columns;    // offered, in the order the mapping shows them
};

// ANNEXEI to ANNEXEVII, TIERS, PERSONNEL, SOCIETE, in the window's order.
const std::vector<ImportTarget>& importTargets();
// By table name or by choice (case ignored); nullptr when not a target.
const ImportTarget* findImportTarget(const QString& nameOrChoice);

// One offered column as the database declares it, with the kind its cells are read as.
struct TargetColumn {
    QString name;
    ValueKind kind = ValueKind::Text;
    db::ColumnInfo info;
};
Result<std::vector<TargetColumn>> targetColumns(const db::Database& db,
                                                const ImportTarget& target);

// What "Effacer les Données de l'Annexe" would delete: every row of the table, of every
// company and exercise.
struct TableContents {
    int rows = 0;
    int companies = 0;  // distinct company codes (SOCIETE: the companies themselves)
};
Result<TableContents> tableContents(const db::Database& db, const ImportTarget& target);
// The question asked before deleting them, in French; empty when there is nothing.
QString clearQuestion(const ImportTarget& target, const TableContents& contents);
// Deletes every row of the table as one unit and commits; returns the rows deleted.
Result<int> clearTable(const db::Database& db, const ImportTarget& target);

} // namespace vk::imports
