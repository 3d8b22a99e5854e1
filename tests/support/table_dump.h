#pragma once

#include "database.h"

#include <QString>
#include <QStringList>

namespace vk::test {

// Every row of the table as text, sorted: equal dumps, equal contents.
QStringList dumpTable(const db::Database& db, const QString& table);

// Every row of every table of the database, each prefixed by its table's name.
QStringList dumpDatabase(const db::Database& db);

} // namespace vk::test
