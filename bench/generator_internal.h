#pragma once

// Pieces of the data generator shared by its source files.

#include "database.h"
#include "random_data.h"
#include "result.h"
#include "statement.h"

#include <QHash>
#include <QVariantMap>

#include <map>
#include <optional>
#include <vector>

namespace vk::bench {

// One prepared INSERT over every column of a table, run once per row.
class TableWriter {
public:
    static Result<TableWriter> open(const db::Database& db, const QString& table);
    // Values by column name (upper case); a column left out is null.
    Status write(const QVariantMap& values);
    qint64 written() const { return m_written; }

private:
    QStringList m_columns;
    std::optional<db::Statement> m_insert;
    qint64 m_written = 0;
};

// Withholding types of each annex from TYPERETENUE: number and rate.
struct TypeChoice {
    int number = 0;
    double rate = 0;
};
using TypesByAnnex = std::map<int, std::vector<TypeChoice>>;
Result<TypesByAnnex> readTypes(const db::Database& db);

// One verified row of annex 1 to 7, as its edit window would save it.
Result<QVariantMap> annexRow(int annex, Random& random, const QString& company,
                             const QString& exercise, int number, const TypesByAnnex& types);

} // namespace vk::bench
