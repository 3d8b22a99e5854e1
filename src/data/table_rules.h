#pragma once

#include "result.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace vk::data {

struct ColumnValue {
    QString column;
    QVariant value;
};

// Column filled from another place: a dataset parameter (":code") or the master
// dataset's current row.
struct ColumnSource {
    QString column;
    QString source;
};

// What the data layer does for one table whenever a row is added or saved, from any
// window, import or command: keys, numbering, defaults, pre-save rules and commits.
struct TableRules {
    QString table;
    QStringList key;               // identifies a row for update and delete
    bool commitAfterDelete = false;  // every post is committed; some deletes wait

    // New rows: max(numberColumn) + 1 among the rows sharing numberScope's values,
    // or over the whole table when numberScope is empty.
    QString numberColumn;
    QStringList numberScope;

    std::vector<ColumnSource> fromParamsOnInsert;  // column <- dataset parameter
    std::vector<ColumnSource> fromMasterOnInsert;  // column <- master's current row
    QStringList todayOnInsert;
    std::vector<ColumnValue> insertAlways;
    std::vector<ColumnValue> insertIfNull;

    std::vector<ColumnSource> fromMasterBeforePost;
    std::vector<ColumnValue> postIfNull;  // null (or blank text) becomes the value
    QStringList requiredBeforePost;         // refused when null or blank
    // Refuses a row about to be written, whichever window, import or command writes it.
    using RowValue = std::function<QVariant(const QString& column)>;
    std::function<Status(const RowValue& value)> checkBeforePost;

    bool isNumbered() const { return !numberColumn.isEmpty(); }
};

// What postIfNull and requiredBeforePost take for absent: null, or a text of blanks only.
bool isBlank(const QVariant& value);

// The rules of a table by name (case-insensitive); a table without rules gets a
// read-only default (empty key).
const TableRules& rulesFor(const QString& table);
const std::vector<TableRules>& allTableRules();

} // namespace vk::data
