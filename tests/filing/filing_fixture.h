#pragma once

#include "database.h"
#include "test_database.h"

#include <QByteArrayList>
#include <QDate>
#include <QString>
#include <QVariantMap>

namespace vk::test {

inline const QString kCompany = QStringLiteral("1234567AM000");

// Inserts one row; the column names are the test's own, the values are bound.
void insertRow(const db::Database& db, const QString& table, const QVariantMap& values);

// A company whose identity columns are short (never padded by the company window).
void addCompany(const db::Database& db, int exercise = 2023,
                const QString& name = QStringLiteral("STE TEST"));

// A complete row of the annex (1 to 7) for kCompany, with `overrides` on top.
QVariantMap annexRow(int annex, int order, const QVariantMap& overrides = {},
                     const QString& exercise = QStringLiteral("2023"));
void addAnnexRow(const db::Database& db, int annex, int order,
                 const QVariantMap& overrides = {},
                 const QString& exercise = QStringLiteral("2023"));

// The lines of a file without their CR LF; fails the test when a line lacks it.
QByteArrayList fileLines(const QString& path);
// Names of the entries of a directory, hidden ones included.
QStringList dirEntries(const QString& path);

} // namespace vk::test
