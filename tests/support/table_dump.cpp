/*
 * Turns tables into sorted lines of text so two databases can be compared with EXPECT_EQ. A failed
 * query is recorded as a test failure and gives back an empty list, or a shorter one, instead of
 * throwing.
 */
#include "table_dump.h"

#include <gtest/gtest.h>

namespace vk::test {

QStringList dumpTable(const db::Database& db, const QString& table)
{
    QStringList rows;
    // The table name is inserted into the SQL as it stands, without quoting.
    auto all = db.query(QStringLiteral("SELECT * FROM %1").arg(table));
    EXPECT_TRUE(all.ok()) << all.error().message.toStdString();
    if (!all)
        return rows;
    for (const db::Row& r : all->rows) {
        QStringList cells;
        for (const QVariant& v : r)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        rows << cells.join(u'|');
    }
    // Sorting makes the result independent of the order the unordered SELECT returns rows in.
    rows.sort();
    return rows;
}

QStringList dumpDatabase(const db::Database& db)
{
    QStringList out;
    // Takes user tables only: system tables are excluded and views are left out by their view BLR.
    // TRIM removes the padding Firebird adds to relation names. Ordering by name gives a stable
    // table order.
    auto tables = db.query(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                          "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL "
                                          "ORDER BY 1"));
    EXPECT_TRUE(tables.ok()) << tables.error().message.toStdString();
    if (!tables)
        return out;
    for (const db::Row& t : tables->rows) {
        const QString table = t[0].toString();
        for (const QString& row : dumpTable(db, table))
            out << table + u':' + row;
    }
    return out;
}

} // namespace vk::test
