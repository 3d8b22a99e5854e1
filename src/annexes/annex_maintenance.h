#pragma once

#include "annex_rules.h"
#include "database.h"
#include "result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace vk::annexes {

// A register's search: the rows whose column, in its text form, starts with the prefix
// (the search box turns the text to capitals before). An empty prefix filters nothing.
struct RegisterSearch {
    QString column;
    QString prefix;
};

// The condition a search adds to a register's statement: SQL text to append after the
// company and exercise (it begins with " AND ", or is empty) and the parameter it needs.
// The column must be one of the annex's searchable columns. The register and the
// clearing use it both, so that Clear deletes exactly the rows the register shows.
struct SearchCondition {
    QString sql;
    QVariantMap params;
};
Result<SearchCondition> searchCondition(const db::Database& db, const AnnexRules& rules,
                                        const RegisterSearch& search);

// Copies the rows of the previous exercise (the exercise read as a year, minus 1) into
// the exercise, keeping their order numbers; Annex I starts the copied rows with no other
// withholdings. One unit: when a copied row's number is already used in the exercise,
// nothing is copied and the message names that number. Returns the rows copied.
Result<int> copyPreviousExercise(const db::Database& db, int annex, const QString& company,
                                 const QString& exercise);

// Deletes the rows of the company and exercise, or only those a register's search shows,
// and commits. Returns the rows deleted. The confirmation belongs to the window.
Result<int> clearAnnex(const db::Database& db, int annex, const QString& company,
                       const QString& exercise,
                       const std::optional<RegisterSearch>& search = std::nullopt);

} // namespace vk::annexes
