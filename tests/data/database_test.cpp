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
