#pragma once

#include "database.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace vk::reference {

// A column of another table that holds the key of a catalogue row.
struct KeyUse {
    QString table;
    QString column;
};

// Where the rows of a catalogue (TIERS, PERSONNEL, TYPERETENUE, PAYS, DEVISE,
// TYPERETENUERS, AUTRESTAXES) are referred to by key; empty for other tables.
std::vector<KeyUse> usesOf(const QString& catalogue);

// How many rows of other tables refer to the key, all uses together.
Result<int> countUses(const db::Database& db, const QString& catalogue, const QVariant& key);

// The question asked before deleting a catalogue row that `uses` rows refer to: the
// usual confirmation, preceded by the number of rows when there are any.
QString deleteQuestion(int uses, bool line = false);

} // namespace vk::reference
