/*
 * A character scanner shared by both functions measures quoted strings and comments as whole runs,
 * so a colon, question mark or terminator inside them is never taken as syntax.
 * parseNamedParameters() rewrites placeholders to "?" and records their names in order.
 * splitScript() cuts a script at the current terminator, which SET TERM statements change as the
 * scan goes.
 */
#include "sql_params.h"

namespace vk::db {

namespace {

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Length of a quoted run starting at i (quote char repeated twice escapes it).
qsizetype quotedLength(const QString& s, qsizetype i)
{
    // The opening character also closes the run. If it is never closed, the run extends to the end
    // of the text.
    const QChar q = s[i];
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s[j] == q) {
            if (j + 1 < s.size() && s[j + 1] == q) {
                j += 2;
                continue;
            }
            return j - i + 1;
        }
        ++j;
    }
    return s.size() - i;
}

qsizetype commentLength(const QString& s, qsizetype i)
{
    if (s[i] == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
        qsizetype j = s.indexOf(u'\n', i);
        return (j < 0 ? s.size() : j) - i;
    }
    if (s[i] == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
        qsizetype j = s.indexOf(QStringLiteral("*/"), i + 2);
        return (j < 0 ? s.size() : j + 2) - i;
    }
    // Zero means no comment starts here, and callers use it as false.
    return 0;
}

} // namespace

ParsedSql parseNamedParameters(const QString& sql)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            qsizetype n = quotedLength(sql, i);
            out.text += sql.mid(i, n);
            i += n;
        } else if (qsizetype n = commentLength(sql, i)) {
            out.text += sql.mid(i, n);
            i += n;
        } else if (c == u'?') {
            out.names << QString();
            out.text += c;
            ++i;
        } else if (c == u':' && i + 1 < sql.size() && isIdentChar(sql[i + 1])
                   && (i == 0 || sql[i - 1] != u':')) {
            qsizetype j = i + 1;
            while (j < sql.size() && isIdentChar(sql[j]))
                ++j;
            // For example, "WHERE ID = :Id" gives the text "WHERE ID = ?" and the names ["id"].
            // Lower-casing matches bind(), which lowers its key. A colon after another colon is no
            // placeholder, so "::x" stays as written.
            out.names << sql.mid(i + 1, j - i - 1).toLower();
            out.text += u'?';
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

QStringList splitScript(const QString& script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    qsizetype i = 0;

    auto flush = [&] {
        QString s = current.trimmed();
        current.clear();
        if (s.isEmpty())
            return;
        if (s.startsWith(QStringLiteral("SET TERM"), Qt::CaseInsensitive)) {
            // For example, "SET TERM ^ ;" arrives here as "SET TERM ^", so the new terminator is
            // "^" and the statement itself is not kept.
            QString rest = s.mid(8).trimmed();
            terminator = rest.section(u' ', 0, 0).trimmed();
            return;
        }
        statements << s;
    };

    while (i < script.size()) {
        const QChar c = script[i];
        if (c == u'\'' || c == u'"') {
            qsizetype n = quotedLength(script, i);
            current += script.mid(i, n);
            i += n;
        } else if (qsizetype n = commentLength(script, i)) {
            i += n;  // comments are dropped
            // A space stands in for the comment so the words on either side stay apart.
            current += u' ';
        } else if (script.mid(i, terminator.size()) == terminator) {
            i += terminator.size();
            flush();
        } else if (current.trimmed().isEmpty()
                   && script.mid(i, 8).compare(QStringLiteral("SET TERM"), Qt::CaseInsensitive)
                          == 0) {
            // "SET TERM ^ ;" ends with the old terminator; read up to it.
            qsizetype end = script.indexOf(terminator, i + 8);
            // If no old terminator follows, the rest of the script is taken and i passes the end,
            // which ends the loop.
            if (end < 0)
                end = script.size();
            current = script.mid(i, end - i);
            i = end + terminator.size();
            flush();
        } else {
            current += c;
            ++i;
        }
    }
    flush();
    return statements;
}

} // namespace vk::db
