/*
 * Checks the two text passes made on SQL before it reaches the engine. parseNamedParameters turns
 * each :name outside quotes and comments into ? and lists the names in order, lowercased.
 * splitScript cuts a script into statements at the current terminator, which SET TERM can change.
 * It drops comments, terminators and the SET TERM lines themselves.
 */
#include "sql_params.h"

#include <gtest/gtest.h>

using vk::db::parseNamedParameters;
using vk::db::splitScript;

TEST(NamedParameters, PlaceholdersBecomeQuestionMarksOutsideQuotesAndComments)
{
    struct Case {
        const char* sql;
        const char* text;
        QStringList names;
    };
    // A ? already in the text is listed with an empty name. A doubled colon, as in x::int, is not
    // a parameter.
    const Case cases[] = {
        {"select * from T where a = :code and b = :Exercice", "select * from T where a = ? and b = ?",
         {"code", "exercice"}},
        {"select ':not' from T where x = :x", "select ':not' from T where x = ?", {"x"}},
        {"select \"A:B\" from T -- :c\n where y = ?", "select \"A:B\" from T -- :c\n where y = ?",
         {""}},
        {"select 'it''s :q' , :p from T /* :r */", "select 'it''s :q' , ? from T /* :r */",
         {"p"}},
        {"select * from apurement(:exercice)", "select * from apurement(?)", {"exercice"}},
        {"select x::int from t", "select x::int from t", {}},
    };
    for (const Case& c : cases) {
        auto parsed = parseNamedParameters(QString::fromUtf8(c.sql));
        EXPECT_EQ(parsed.text, QString::fromUtf8(c.text)) << c.sql;
        EXPECT_EQ(parsed.names, c.names) << c.sql;
    }
}

TEST(ScriptSplitting, HonoursSetTermAndDropsComments)
{
    const QString script = QStringLiteral(
        "-- header ; comment\nCREATE TABLE A (X INTEGER);\n"
        "INSERT INTO A VALUES (1); /* ; */\n"
        "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN DELETE FROM A; END^\nSET TERM ; ^\n"
        "INSERT INTO A VALUES (';');\n");
    // The semicolon inside the procedure body does not split it, because the terminator is ^ until
    // SET TERM switches it back. The semicolons in comments and in the quoted literal do not split
    // either.
    const QStringList parts = splitScript(script);
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], "CREATE TABLE A (X INTEGER)");
    EXPECT_EQ(parts[1], "INSERT INTO A VALUES (1)");
    EXPECT_EQ(parts[2], "CREATE PROCEDURE P AS BEGIN DELETE FROM A; END");
    EXPECT_EQ(parts[3], "INSERT INTO A VALUES (';')");
}
