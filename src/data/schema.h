#pragma once

#include "database.h"
#include "result.h"

#include <QString>
#include <QStringList>

namespace vk::schema {

// Version written into PARAMETRESBASE; upgrade() brings older databases to it.
int currentVersion();

// Creates the database file with every table, procedure and the delivered catalogues.
Result<db::Database> createDatabase(const QString& path, int dialect = 3);

// Runs the DDL scripts and loads the catalogues into an empty, attached database.
Status install(const db::Database& db);
// Adds the demonstration company with rows in every annex and journal.
Status addDemoData(const db::Database& db);
// Applies the upgrade steps an older database lacks (idempotent).
Status upgrade(const db::Database& db);
Result<int> version(const db::Database& db);

// Loads a ';'-separated catalogue (header line = column names) into a table.
Status loadCatalogue(const db::Database& db, const QString& table, const QString& csvText);

// Text of a script or catalogue delivered with the program (":/sql/...", ":/catalogues/...").
QString resourceText(const QString& path);

} // namespace vk::schema
