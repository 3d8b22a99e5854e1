#include "dataset.h"
#include "test_database.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

using namespace vk;

TEST(Database, DatesGoThroughInBinaryBothWays)
{
    test::TestDatabase t;
    const QDate dates[] = {QDate(1858, 11, 17), QDate(1900, 2, 28), QDate(2024, 2, 29),
                           QDate(2099, 12, 31), QDate(1, 1, 1)};
    for (const QDate& d : dates) {
        auto v = t.db().scalar(QStringLiteral("SELECT CAST(:d AS DATE) FROM RDB$DATABASE"),
                               {{"d", d}});
        ASSERT_TRUE(v.ok()) << v.error().message.toStdString();
        EXPECT_EQ(v->toDate(), d);
    }
}

TEST(Database, EngineErrorsComeBackAsValuesWithTheEngineText)
{
    test::TestDatabase t;
    Status s = t.db().execute(QStringLiteral("INSERT INTO PAYS (CODE, PAYS) VALUES (:c, :p)"),
                              {{"c", "TN"}, {"p", "TUNISIE"}});
    ASSERT_TRUE(s.ok());
    s = t.db().execute(QStringLiteral("INSERT INTO PAYS (CODE, PAYS) VALUES (:c, :p)"),
                       {{"c", "TN"}, {"p", "TUNISIE"}});
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().isUniqueViolation());
    EXPECT_TRUE(s.error().message.contains("PK_PAYS")) << s.error().message.toStdString();

    s = t.db().execute(QStringLiteral("INSERT INTO PAYS (CODE) VALUES (:c)"), {{"c", "TOO LONG"}});
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().message.contains("truncation")) << s.error().message.toStdString();
}

TEST(Database, TypedTextIsNeverPartOfTheStatement)
{
    test::TestDatabase t;
    const QString hostile = QStringLiteral("X'); DELETE FROM TYPERETENUE; --");
    VK_ASSERT_OK(t.db().execute(QStringLiteral("INSERT INTO DEVISE (DEVISE, LIBELLE) VALUES "
                                              "('ZZZ', :l)"),
                               {{"l", hostile}}));
    EXPECT_EQ(t.db().scalar("SELECT LIBELLE FROM DEVISE WHERE DEVISE = 'ZZZ'")->toString(),
              hostile);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM TYPERETENUE")->toInt(), 49);
}

TEST(Database, PostIsCommittedAndSeenByASecondAttachment)
{
    test::TestDatabase t;
    data::Dataset pays(t.db(), "PAYS");
    pays.setSql("SELECT * FROM PAYS ORDER BY CODE");
    VK_ASSERT_OK(pays.open());
    VK_ASSERT_OK(pays.insert());
    VK_ASSERT_OK(pays.setValue("CODE", "TN"));
    VK_ASSERT_OK(pays.setValue("PAYS", "TUNISIE"));
    VK_ASSERT_OK(pays.post());

    db::Database other = t.attachAgain();
    EXPECT_EQ(other.scalar("SELECT PAYS FROM PAYS WHERE CODE = 'TN'")->toString(), "TUNISIE");
}

TEST(Database, RunAtomicallyUndoesOnlyItsOwnWork)
{
    test::TestDatabase t;
    VK_ASSERT_OK(t.db().execute("INSERT INTO DEVISE (DEVISE) VALUES ('AAA')"));  // pending
    Status s = t.db().runAtomically([&]() -> Status {
        VK_TRY(t.db().execute("INSERT INTO DEVISE (DEVISE) VALUES ('BBB')"));
        return t.db().execute("INSERT INTO DEVISE (DEVISE) VALUES ('BBB')");  // duplicate
    });
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM DEVISE WHERE DEVISE = 'BBB'")->toInt(), 0);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM DEVISE WHERE DEVISE = 'AAA'")->toInt(), 1);
}

// The same schema in SQL dialect 1 (DATE is a timestamp, 1/2 is 0.5) is read and written.
TEST(Database, DialectOneDatabaseIsReadAndWritten)
{
    test::TestDatabase t(false, 1);
    ASSERT_EQ(t.db().dialect(), 1);
    EXPECT_DOUBLE_EQ(t.db().scalar("SELECT 1/2 FROM RDB$DATABASE")->toDouble(), 0.5);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM TYPERETENUE")->toInt(), 49);

    data::Dataset annex(t.db(), "ANNEXEI");
    annex.setSql("SELECT * FROM ANNEXEI WHERE CODESOCIETE = :code AND EXERCICE = :exercice");
    annex.setParam("code", "1234567AM000");
    annex.setParam("exercice", "2024");
    VK_ASSERT_OK(annex.open());
    for (int i = 0; i < 2; ++i) {
        VK_ASSERT_OK(annex.insert());
        VK_ASSERT_OK(annex.setValue("NOMPRENOM", QStringLiteral("SALARIÉ %1").arg(i)));
        VK_ASSERT_OK(annex.setValue("DATEDEBUT", QDate(2024, 1, 15)));
        VK_ASSERT_OK(annex.setValue("REVENUIMPOSABLE", 1234.567));
        VK_ASSERT_OK(annex.setValue("NBJOURS", 12.5));
        VK_ASSERT_OK(annex.post());
    }
    auto rows = t.attachAgain().query(
        "SELECT NUMEROORDRE, NOMPRENOM, DATEDEBUT, REVENUIMPOSABLE, NBJOURS, TYPEIDENTIFIANT "
        "FROM ANNEXEI ORDER BY NUMEROORDRE");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->rows.size(), 2u);
    EXPECT_EQ(rows->value(1, "NUMEROORDRE").toInt(), 2);
    EXPECT_EQ(rows->value(1, "NOMPRENOM").toString(), QStringLiteral("SALARIÉ 1"));
    EXPECT_EQ(rows->value(1, "DATEDEBUT").toDate(), QDate(2024, 1, 15));
    EXPECT_EQ(rows->value(1, "DATEDEBUT").typeId(), QMetaType::QDateTime);
    EXPECT_DOUBLE_EQ(rows->value(1, "REVENUIMPOSABLE").toDouble(), 1234.567);
    EXPECT_DOUBLE_EQ(rows->value(1, "NBJOURS").toDouble(), 12.5);
    EXPECT_EQ(rows->value(1, "TYPEIDENTIFIANT").toString(), "2");
}

// One insert statement run row after row with whole and fractional numbers, nulls and texts
// in the same parameters, as an import sends them: every value lands exactly.
TEST(Database, OneStatementTakesNumbersNullsAndTextsMixedFromRowToRow)
{
    test::TestDatabase t;
    VK_ASSERT_OK(t.db().execute(QStringLiteral(
        "CREATE TABLE MIXED (N INTEGER, A NUMERIC(15,3), B BIGINT, T VARCHAR(20))")));
    VK_ASSERT_OK(t.db().commitRetaining());
    auto st = t.db().prepare(QStringLiteral("INSERT INTO MIXED VALUES (:n, :a, :b, :t)"));
    ASSERT_TRUE(st.ok()) << st.error().message.toStdString();
    const qint64 beyondDouble = (qint64(1) << 53) + 1;
    const QVariant rows[][4] = {
        {1, 1500.125, 3.0, QStringLiteral("abc")},
        {2, 1500, beyondDouble, QVariant()},
        {3, QVariant(), 7, 5},
        {4, qint64(-2), 4.5, QStringLiteral("xyz")},
        {5, 0.5, QVariant(), QVariant()},
    };
    for (const auto& row : rows) {
        st->clearBindings();
        for (int i = 0; i < 4; ++i)
            st->bindAt(i, row[i]);
        auto done = st->execute();
        ASSERT_TRUE(done.ok()) << done.error().message.toStdString();
    }
    auto read = t.db().query(QStringLiteral(
        "SELECT CAST(A AS VARCHAR(30)), B, T FROM MIXED ORDER BY N"));
    ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
    const QVariant expected[][3] = {
        {QStringLiteral("1500.125"), 3, QStringLiteral("abc")},
        {QStringLiteral("1500.000"), beyondDouble, QVariant()},
        {QVariant(), 7, QStringLiteral("5")},
        {QStringLiteral("-2.000"), 5, QStringLiteral("xyz")},
        {QStringLiteral("0.500"), QVariant(), QVariant()},
    };
    ASSERT_EQ(read->rows.size(), 5u);
    for (size_t r = 0; r < 5; ++r) {
        for (size_t c = 0; c < 3; ++c) {
            const QVariant& got = read->rows[r][c];
            EXPECT_EQ(got.isNull(), expected[r][c].isNull()) << r << ' ' << c;
            if (!expected[r][c].isNull()) {
                EXPECT_EQ(got.toString().trimmed(), expected[r][c].toString()) << r << ' ' << c;
            }
        }
    }
}
