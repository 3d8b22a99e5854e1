#pragma once

#include <QString>
#include <QStringList>

namespace vk::db {

// Statement text with ":name" placeholders turned into "?" and the names in order.
// Quoted strings, quoted identifiers and comments are left untouched.
struct ParsedSql {
    QString text;
    QStringList names;  // lower case; "" for a plain "?"
};

ParsedSql parseNamedParameters(const QString& sql);

// Splits a script into statements. Honours "SET TERM x ;" so that procedure bodies
// keep their inner semicolons; drops comments-only pieces.
QStringList splitScript(const QString& script);

} // namespace vk::db
