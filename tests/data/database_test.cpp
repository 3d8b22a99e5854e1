/*
 * Tests of the database layer on a test database. They cover dates in binary, engine errors
 * returned as values with French messages, bound parameters, commits seen by a second attachment,
 * nested atomic units and dialect 1. They also cover statement buffers reused from row to row, and
 * the connect timeout against a socket that never answers. Most tests check what another
 * attachment from attachAgain sees, since it sees only committed work.
 */
#include "dataset.h"
#include "firebird_internal.h"
#include "test_database.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <ibase.h>

#include <cerrno>
#include <iterator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vk;

TEST(Database, DatesGoThroughInBinaryBothWays)
{
    test::TestDatabase t;
    // The day zero of the engine's day count, a century year without 29 February, a leap day, a
    // late date and the earliest QDate.
    const QDate dates[] = {QDate(1858, 11, 17), QDate(1900, 2, 28), QDate(2024, 2, 29),
                           QDate(2099, 12, 31), QDate(1, 1, 1)};
    for (const QDate& d : dates) {
        // The QDate is bound as a parameter and cast to DATE, so it travels in binary both ways.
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
    // The same key a second time must come back as a unique violation naming PK_PAYS, not as an
    // exception.
    s = t.db().execute(QStringLiteral("INSERT INTO PAYS (CODE, PAYS) VALUES (:c, :p)"),
                       {{"c", "TN"}, {"p", "TUNISIE"}});
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().isUniqueViolation());
    EXPECT_TRUE(s.error().message.contains("PK_PAYS")) << s.error().message.toStdString();

    // "TOO LONG" is longer than CODE accepts, so the engine reports a string truncation.
    s = t.db().execute(QStringLiteral("INSERT INTO PAYS (CODE) VALUES (:c)"), {{"c", "TOO LONG"}});
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().message.contains("truncation")) << s.error().message.toStdString();
}

TEST(Database, TypedTextIsNeverPartOfTheStatement)
{
    test::TestDatabase t;
    // The text is bound, not spliced; spliced into the SQL, it would close the literal and run a
    // DELETE.
    const QString hostile = QStringLiteral("X'); DELETE FROM TYPERETENUE; --");
    VK_ASSERT_OK(t.db().execute(QStringLiteral("INSERT INTO DEVISE (DEVISE, LIBELLE) VALUES "
                                              "('ZZZ', :l)"),
                               {{"l", hostile}}));
    EXPECT_EQ(t.db().scalar("SELECT LIBELLE FROM DEVISE WHERE DEVISE = 'ZZZ'")->toString(),
              hostile);
    // TYPERETENUE keeps the 49 rows the schema loads.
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

    // The second attachment sees only committed rows, so finding TUNISIE shows that post
    // committed.
    db::Database other = t.attachAgain();
    EXPECT_EQ(other.scalar("SELECT PAYS FROM PAYS WHERE CODE = 'TN'")->toString(), "TUNISIE");
}

TEST(Database, RunAtomicallyUndoesOnlyItsOwnWork)
{
    test::TestDatabase t;
    // AAA stays uncommitted in the open transaction before the unit starts.
    VK_ASSERT_OK(t.db().execute("INSERT INTO DEVISE (DEVISE) VALUES ('AAA')"));  // pending
    Status s = t.db().runAtomically([&]() -> Status {
        VK_TRY(t.db().execute("INSERT INTO DEVISE (DEVISE) VALUES ('BBB')"));
        // The second BBB fails on the key, and the unit undoes the first BBB but not AAA, which
        // was written before it began.
        return t.db().execute("INSERT INTO DEVISE (DEVISE) VALUES ('BBB')");  // duplicate
    });
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM DEVISE WHERE DEVISE = 'BBB'")->toInt(), 0);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM DEVISE WHERE DEVISE = 'AAA'")->toInt(), 1);
}

// Units nest: a unit run inside another keeps or undoes only its own work, a dataset posting
// inside commits nothing, and only the outermost unit commits (or undoes everything).
TEST(Database, NestedUnitsUndoTheInnerThenTheOuterAndOnlyTheOutermostCommits)
{
    test::TestDatabase t;
    db::Database other = t.attachAgain();
    auto seenElsewhere = [&](const char* code) {
        return other.scalar("SELECT COUNT(*) FROM PAYS WHERE CODE = :c", {{"c", code}})->toInt();
    };
    data::Dataset pays(t.db(), "PAYS");
    pays.setSql("SELECT * FROM PAYS ORDER BY CODE");
    VK_ASSERT_OK(pays.open());
    auto postCountry = [&](const char* code) -> Status {
        VK_TRY(pays.insert());
        VK_TRY(pays.setValue("CODE", code));
        return pays.post();
    };
    // Two distinct errors let the test tell which one comes out of which unit.
    const Error innerFailure = Error::of("intérieure");
    const Error outerFailure = Error::of("extérieure");

    Status outer = t.db().runAtomically([&]() -> Status {
        VK_TRY(postCountry("X1"));
        // The inner unit posts X2 and then fails: X2 is undone, while X1 and the outer unit
        // remain.
        Status inner = t.db().runAtomically([&]() -> Status {
            VK_TRY(postCountry("X2"));
            return innerFailure;
        });
        EXPECT_EQ(inner.ok() ? QString() : inner.error().message, innerFailure.message);
        EXPECT_TRUE(t.db().inAtomicUnit());
        EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM PAYS WHERE CODE = 'X2'")->toInt(), 0);
        EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM PAYS WHERE CODE = 'X1'")->toInt(), 1);
        // A successful inner unit keeps X3 in the outer unit's work, but commits nothing.
        VK_TRY(t.db().runAtomically([&] { return postCountry("X3"); }));
        EXPECT_EQ(seenElsewhere("X1") + seenElsewhere("X3"), 0);  // nothing committed yet
        // The outer failure undoes X1 and X3 together, and its own message comes out unchanged.
        return outerFailure;
    });
    ASSERT_FALSE(outer.ok());
    EXPECT_EQ(outer.error().message, outerFailure.message);  // no savepoint error on top
    EXPECT_FALSE(t.db().inAtomicUnit());
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM PAYS WHERE CODE IN ('X1', 'X3')")->toInt(),
              0);

    // Here both units succeed: X4 stays invisible to the other attachment until the outer unit
    // ends, and then X4 and X5 both show.
    VK_ASSERT_OK(t.db().runAtomically([&]() -> Status {
        VK_TRY(t.db().runAtomically([&] { return postCountry("X4"); }));
        EXPECT_EQ(seenElsewhere("X4"), 0);
        return postCountry("X5");
    }));
    EXPECT_EQ(seenElsewhere("X4") + seenElsewhere("X5"), 2);
}

// The same schema in SQL dialect 1 (DATE is a timestamp, 1/2 is 0.5) is read and written.
TEST(Database, DialectOneDatabaseIsReadAndWritten)
{
    test::TestDatabase t(false, 1);
    ASSERT_EQ(t.db().dialect(), 1);
    // In dialect 1, integer division gives a fraction.
    EXPECT_DOUBLE_EQ(t.db().scalar("SELECT 1/2 FROM RDB$DATABASE")->toDouble(), 0.5);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM TYPERETENUE")->toInt(), 49);

    data::Dataset annex(t.db(), "ANNEXEI");
    annex.setSql("SELECT * FROM ANNEXEI WHERE CODESOCIETE = :code AND EXERCICE = :exercice");
    annex.setParam("code", "1234567AM000");
    annex.setParam("exercice", "2024");
    VK_ASSERT_OK(annex.open());
    // Neither NUMEROORDRE nor TYPEIDENTIFIANT is set here, yet they read back as 2 and "2".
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
    // In dialect 1, a DATE column comes back as a QDateTime.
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
    // The new table is committed before a statement on it is prepared.
    VK_ASSERT_OK(t.db().commitRetaining());
    auto st = t.db().prepare(QStringLiteral("INSERT INTO MIXED VALUES (:n, :a, :b, :t)"));
    ASSERT_TRUE(st.ok()) << st.error().message.toStdString();
    // 2^53 + 1 = 9007199254740993 has no exact double, so a value sent through a double would come
    // back as 9007199254740992.
    const qint64 beyondDouble = (qint64(1) << 53) + 1;
    // Each column gets an integer, a fractional number, a null or a text, varying from row to row
    // under the same prepared statement.
    const QVariant rows[][4] = {
        {1, 1500.125, 3.0, QStringLiteral("abc")},
        {2, 1500, beyondDouble, QVariant()},
        {3, QVariant(), 7, 5},
        {4, qint64(-2), 4.5, QStringLiteral("xyz")},
        {5, 0.5, QVariant(), QVariant()},
    };
    for (const auto& row : rows) {
        // Bindings are cleared so that no value of the previous row carries over.
        st->clearBindings();
        for (int i = 0; i < 4; ++i)
            st->bindAt(i, row[i]);
        auto done = st->execute();
        ASSERT_TRUE(done.ok()) << done.error().message.toStdString();
    }
    auto read = t.db().query(QStringLiteral(
        "SELECT CAST(A AS VARCHAR(30)), B, T FROM MIXED ORDER BY N"));
    ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
    // A is NUMERIC(15,3), so 1500 reads "1500.000" and -2 reads "-2.000"; B is BIGINT, so 4.5
    // reads 5; the number 5 bound to T reads "5".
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

// Texts are encoded into a buffer the statement keeps from row to row, and a cursor shares the
// text it decoded last when the same bytes come again: neither may leak from one row into
// the next (a shorter text after a longer one, the same bytes again, then other ones).
TEST(Database, TextsGoThroughWholeFromRowToRowBothWays)
{
    test::TestDatabase t;
    VK_ASSERT_OK(t.db().execute(
        QStringLiteral("CREATE TABLE TEXTS (N INTEGER, V VARCHAR(10), C CHAR(4))")));
    VK_ASSERT_OK(t.db().commitRetaining());
    auto st = t.db().prepare(QStringLiteral("INSERT INTO TEXTS VALUES (:n, :v, :c)"));
    ASSERT_TRUE(st.ok()) << st.error().message.toStdString();
    // Texts of two-, three- and four-byte UTF-8 characters: a text, the same bytes again, a
    // shorter one, an empty one, then abc and abd, which differ only in the last byte.
    const QString texts[] = {QStringLiteral("abc"), QString::fromUtf8("é€𝄞"),
                             QString::fromUtf8("é€𝄞"), QString::fromUtf8("é€"), QStringLiteral(""),
                             QStringLiteral("abc"), QStringLiteral("abd")};
    for (int n = 0; n < int(std::size(texts)); ++n) {
        // bindAt returns the statement, so the three bindings chain, and each one replaces the
        // previous row's value.
        st->bindAt(0, n).bindAt(1, texts[n]).bindAt(2, texts[n]);
        auto done = st->execute();
        ASSERT_TRUE(done.ok()) << done.error().message.toStdString();
    }
    auto read = t.db().query(QStringLiteral("SELECT V, C FROM TEXTS ORDER BY N"));
    ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
    ASSERT_EQ(read->rows.size(), std::size(texts));
    for (size_t n = 0; n < std::size(texts); ++n) {
        EXPECT_EQ(read->rows[n][0].toString(), texts[n]) << n;
        QString filled = read->rows[n][1].toString();  // CHAR: filled with blanks
        while (filled.endsWith(u' '))
            filled.chop(1);
        EXPECT_EQ(filled, texts[n]) << n;
    }
}

// A server that takes the connection and never answers: the attachment gives up after the
// connect wait with a French message, instead of leaving the program hanging.
TEST(Database, AServerThatNeverAnswersIsGivenUpWithAFrenchMessage)
{
    // The address is zeroed apart from family and host, so its port 0 lets the kernel choose one;
    // getsockname then reads that port back.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 4), 0);  // the kernel accepts; nobody ever replies
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    db::AttachOptions options;
    // Two seconds bound the test's duration.
    options.connectTimeoutSeconds = 2;
    // The path is never reached, because the attachment stops at the connection.
    auto db = db::Database::attach(
        QStringLiteral("127.0.0.1/%1:/nulle/part/VESKARO.gdb").arg(ntohs(address.sin_port)),
        options);
    ::close(listener);
    ASSERT_FALSE(db.ok());
    EXPECT_TRUE(db.error().message.contains("Le serveur de base de données ne répond pas"))
        << db.error().message.toStdString();
}

// The common engine conditions reach the user in French, with the engine's text after it.
TEST(Database, CommonEngineConditionsAreToldInFrench)
{
    // Status vectors carry string arguments as pointers stored in intptr_t.
    const auto text = [](const char* s) { return intptr_t(s); };
    const struct {
        std::vector<intptr_t> status;
        const char* french;
    } conditions[] = {
        {{isc_arg_gds, isc_deadlock, isc_arg_end}, "interblocage"},
        {{isc_arg_gds, isc_update_conflict, isc_arg_gds, isc_deadlock, isc_arg_end},
         "conflit de verrouillage"},
        {{isc_arg_gds, isc_lock_conflict, isc_arg_end}, "conflit de verrouillage"},
        {{isc_arg_gds, isc_unique_key_violation, isc_arg_end}, "doit être unique"},
        {{isc_arg_gds, isc_foreign_key, isc_arg_end}, "liée à des lignes d'une autre table"},
        {{isc_arg_gds, isc_network_error, isc_arg_string, text("h"), isc_arg_gds,
          isc_net_write_err, isc_arg_end},
         "connexion à la base de données a été perdue"},
        {{isc_arg_gds, isc_att_shutdown, isc_arg_end}, "a été perdue"},
        {{isc_arg_gds, isc_io_error, isc_arg_string, text("write"), isc_arg_gds,
          isc_io_write_err, isc_arg_unix, ENOSPC, isc_arg_end},
         "Le disque est plein"},
        {{isc_arg_gds, isc_obj_in_use, isc_arg_end}, "utilisé par un autre poste"},
        {{isc_arg_gds, isc_login, isc_arg_end}, "mot de passe refusé"},
        {{isc_arg_gds, isc_network_error, isc_arg_string, text("h"), isc_arg_gds,
          isc_net_connect_err, isc_arg_end},
         "ne répond pas"},
    };
    for (const auto& c : conditions)
        EXPECT_TRUE(db::plainCondition(c.status.data(), "engine").contains(c.french))
            << c.french;
    const intptr_t truncation[] = {isc_arg_gds, isc_arith_except, isc_arg_end};
    // An arithmetic exception is not among the translated conditions, so plainCondition returns an
    // empty string.
    EXPECT_EQ(db::plainCondition(truncation, "arithmetic exception"), QString());

    // Real ones: a duplicate key, and an attachment another one shut down.
    test::TestDatabase t;
    VK_ASSERT_OK(t.db().execute("INSERT INTO DEVISE (DEVISE) VALUES ('AAA')"));
    Status duplicate = t.db().execute("INSERT INTO DEVISE (DEVISE) VALUES ('AAA')");
    ASSERT_FALSE(duplicate.ok());
    EXPECT_TRUE(duplicate.error().message.startsWith("Une ligne porte déjà cette clé"));
    // The French sentence comes first, then the engine's own text after "Détail : ".
    EXPECT_TRUE(duplicate.error().message.contains("Détail : violation of PRIMARY or UNIQUE"))
        << duplicate.error().message.toStdString();
    db::Database victim = t.attachAgain();
    auto id = victim.scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    ASSERT_TRUE(id.ok());
    // Deleting a row of MON$ATTACHMENTS shuts that attachment down; the commit that follows makes
    // it take effect.
    VK_ASSERT_OK(t.db().execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :id",
                                {{"id", *id}}));
    VK_ASSERT_OK(t.db().commitRetaining());
    // The shut-down attachment's next query must fail with the lost-connection message.
    auto lost = victim.scalar("SELECT COUNT(*) FROM DEVISE");
    ASSERT_FALSE(lost.ok());
    EXPECT_TRUE(lost.error().message.startsWith("La connexion à la base de données a été perdue"))
        << lost.error().message.toStdString();
}

// A row saved and edited again in the same window is not taken for one changed elsewhere,
// although the engine keeps the values sent otherwise (amounts rounded to the column's
// scale, dates as timestamps in dialect 1).
TEST(Database, ARowSavedThenEditedAgainIsNotTakenForOneChangedElsewhere)
{
    // Both dialects are run, since they return different values: timestamps for dates in dialect
    // 1.
    for (int dialect : {3, 1}) {
        test::TestDatabase t(false, dialect);
        data::Dataset annex(t.db(), "ANNEXEI");
        annex.setSql("SELECT * FROM ANNEXEI WHERE CODESOCIETE = :code AND EXERCICE = :exercice");
        annex.setParam("code", "1234567AM000");
        annex.setParam("exercice", "2024");
        VK_ASSERT_OK(annex.open());
        VK_ASSERT_OK(annex.insert());
        VK_ASSERT_OK(annex.setValue("DATEDEBUT", QDate(2024, 1, 15)));
        // 12.3456 is rounded to the column's scale when stored, so the row differs from the value
        // sent.
        VK_ASSERT_OK(annex.setValue("NBJOURS", 12.3456));
        VK_ASSERT_OK(annex.setValue("TYPEIDENTIFIANT", 1));
        VK_ASSERT_OK(annex.post());
        // Each edit after a post must find the row it saved without reporting it as changed
        // elsewhere.
        for (const char* name : {"PREMIER", "SECOND"}) {
            VK_ASSERT_OK(annex.edit());
            VK_ASSERT_OK(annex.setValue("NOMPRENOM", name));
            VK_ASSERT_OK(annex.post());
        }
        // SECOND shows that both edits reached the database.
        EXPECT_EQ(t.attachAgain().scalar("SELECT NOMPRENOM FROM ANNEXEI")->toString(), "SECOND");
        VK_ASSERT_OK(annex.remove());
    }
}
