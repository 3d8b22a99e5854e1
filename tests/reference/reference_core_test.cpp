/*
 * Exercises three reference-data operations on real databases: loading third parties from the
 * staging table TIERSCOPI into TIERS, importing withholding types from another database file, and
 * counting the rows that still use a key. Each test prepares rows, runs one operation, then reads
 * the outcome through attachAgain(), a second connection, so only committed work is seen. The
 * failure tests check that a rejected load or import leaves the target as it was. The two helpers
 * turn a failed query into -1 or "<erreur>", values that no expectation here accepts.
 */
#include "key_uses.h"
#include "test_database.h"
#include "third_party_load.h"
#include "type_import.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;

namespace {

int count(const db::Database& db, const QString& sql)
{
    auto n = db.scalar(sql);
    return n ? n->toInt() : -1;
}

QString text(const db::Database& db, const QString& sql)
{
    auto v = db.scalar(sql);
    return v ? v->toString() : QStringLiteral("<erreur>");
}

} // namespace

TEST(StagingLoad, CopiesStagedThirdPartiesAndMapsThePersonKind)
{
    test::TestDatabase t(true);
    const db::Database& db = t.db();
    // Code 1 exists (updated), 7 to 10 are new; person kinds PP, PM, blank, other, lower case.
    VK_ASSERT_OK(db.execute(
        "INSERT INTO TIERSCOPI (CODE, TYPEIDENTIFIANT, PHYSIQUEMORALE, IDENTIFIANT, "
        "NOMBENEFICIAIRE, RESIDENT, CODEPAYS, DEVISE, DATENAISSANCE) VALUES "
        "(1, '1', 'PM', '0654321B', 'HAMDI CONSEIL SARL', 1, 'TN', 'TND', NULL)"));
    // Each pair is a code and an SQL literal inserted unquoted through %2, so "NULL" stores a real
    // NULL person kind.
    const char* kinds[][2] = {{"7", "'PP'"}, {"8", "NULL"}, {"9", "'XX'"}, {"10", "'pp'"}};
    for (auto [code, kind] : kinds)
        VK_ASSERT_OK(db.execute(QStringLiteral("INSERT INTO TIERSCOPI (CODE, TYPEIDENTIFIANT, "
                                               "PHYSIQUEMORALE, NOMBENEFICIAIRE, RESIDENT, "
                                               "DATENAISSANCE) VALUES (%1, '2', %2, 'T%1', 0, "
                                               "'1970-02-03')")
                                    .arg(code, kind)));
    auto counts = reference::loadThirdPartiesFromStaging(db);
    VK_ASSERT_OK(counts);
    // Codes 7 to 10 are added; the existing code 1 is updated.
    EXPECT_EQ(counts->added, 4);
    EXPECT_EQ(counts->updated, 1);

    db::Database other = t.attachAgain();  // committed
    // Eight rows after adding four means TIERS already held four rows, code 1 among them.
    EXPECT_EQ(count(other, "SELECT COUNT(*) FROM TIERS"), 8);
    EXPECT_EQ(text(other, "SELECT NOMBENEFICIAIRE FROM TIERS WHERE CODE = 1"),
              "HAMDI CONSEIL SARL");
    // With the expected kinds below, the mapping is: PP in any case becomes "1", and PM, NULL or
    // any other value becomes "2".
    EXPECT_EQ(text(other, "SELECT PHYSIQUEMORALE FROM TIERS WHERE CODE = 1"), "2");
    const std::pair<int, const char*> expected[] = {{7, "1"}, {8, "2"}, {9, "2"}, {10, "1"}};
    for (auto [code, kind] : expected)
        EXPECT_EQ(text(other, QStringLiteral("SELECT PHYSIQUEMORALE FROM TIERS WHERE CODE = %1")
                                  .arg(code)),
                  kind)
            << code;
    EXPECT_EQ(other.scalar("SELECT DATENAISSANCE FROM TIERS WHERE CODE = 7")->toDate(),
              QDate(1970, 2, 3));
}

TEST(StagingLoad, ABadRowLoadsNothingAndNamesItsLineAndColumn)
{
    // A staging table filled outside the program may hold text where numbers belong.
    QTemporaryDir dir;
    auto created = db::Database::create(dir.filePath("staging.fdb"));
    VK_ASSERT_OK(created);
    const db::Database& db = *created;
    // Only the two tables the load uses are created; every staging column is text so that bad
    // values can be stored at all.
    VK_ASSERT_OK(db.executeRaw(
        "CREATE TABLE TIERS (CODE INTEGER NOT NULL PRIMARY KEY, TYPEIDENTIFIANT CHAR(1), "
        "PHYSIQUEMORALE CHAR(1), IDENTIFIANT VARCHAR(20), NOMBENEFICIAIRE VARCHAR(250), "
        "RESIDENT INTEGER, DATENAISSANCE DATE)"));
    VK_ASSERT_OK(db.executeRaw(
        "CREATE TABLE TIERSCOPI (CODE VARCHAR(10), TYPEIDENTIFIANT VARCHAR(2), "
        "PHYSIQUEMORALE VARCHAR(2), IDENTIFIANT VARCHAR(40), NOMBENEFICIAIRE VARCHAR(250), "
        "RESIDENT VARCHAR(3), DATENAISSANCE VARCHAR(12))"));
    VK_ASSERT_OK(db.commitRetaining());
    // Code 20 is committed as ORIGINAL; the good staged row reuses 20 with the name BON, so a
    // partial load would show up as a changed name.
    VK_ASSERT_OK(db.execute("INSERT INTO TIERS (CODE, NOMBENEFICIAIRE) VALUES (20, 'ORIGINAL')"));
    VK_ASSERT_OK(db.commitRetaining());
    struct Case {
        const char* badRow;  // staged after a good row with code 20
        const char* column;
        const char* reason;
    };
    // Each case breaks one rule: an unknown identifier type, RESIDENT other than 1 or 0, a
    // non-numeric or empty code, a code already staged on another line, an impossible 31 February,
    // and a 21-character identifier where TIERS allows 20.
    const Case cases[] = {
        {"('21', '9', 'PP', 'X', 'A', '1', NULL)", "TYPEIDENTIFIANT", "type d'identifiant"},
        {"('21', '1', 'PP', 'X', 'A', '7', NULL)", "RESIDENT", "1 (résident) ou 0"},
        {"('2X', '1', 'PP', 'X', 'A', '1', NULL)", "CODE", "n'est pas un nombre entier"},
        {"(NULL, '1', 'PP', 'X', 'A', '1', NULL)", "CODE", "est vide"},
        {"('20', '1', 'PP', 'X', 'A', '1', NULL)", "CODE", "figure déjà à la ligne"},
        {"('21', '1', 'PP', 'X', 'A', '1', '31/02/1970')", "DATENAISSANCE", "date valide"},
        {"('21', '1', 'PP', '123456789012345678901', 'A', '1', NULL)", "IDENTIFIANT",
         "trop long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badRow);
        // Staging is emptied and refilled for every case, so only one bad row is present at a
        // time.
        VK_ASSERT_OK(db.execute("DELETE FROM TIERSCOPI"));
        VK_ASSERT_OK(db.execute("INSERT INTO TIERSCOPI VALUES "
                                "('20', '1', 'PP', 'OK', 'BON', '1', NULL)"));
        VK_ASSERT_OK(db.execute(QStringLiteral("INSERT INTO TIERSCOPI VALUES %1").arg(c.badRow)));
        auto loaded = reference::loadThirdPartiesFromStaging(db);
        ASSERT_FALSE(loaded.ok());
        const QString message = loaded.error().message;
        // Rows are numbered in code order: NULL codes come first.
        const QString line = QString(c.badRow).startsWith("(NULL") ? "Ligne 1" : "Ligne 2";
        EXPECT_TRUE(message.contains(line)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString("colonne %1").arg(c.column))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
        // One row still named ORIGINAL shows that neither the good row nor the bad one was
        // written.
        EXPECT_EQ(count(db, "SELECT COUNT(*) FROM TIERS"), 1);
        EXPECT_EQ(text(db, "SELECT NOMBENEFICIAIRE FROM TIERS"), "ORIGINAL");
    }
}

TEST(TypeImport, ReplacesCommonTypesAddsMissingOnesAndKeepsLocalOnes)
{
    test::TestDatabase source;
    test::TestDatabase target;
    // In the source, type 4 gets a new rate and labels and type 60 is new; the target gets a local
    // type 99.
    VK_ASSERT_OK(source.db().execute("UPDATE TYPERETENUE SET TAUX = 1.5, DESIGNATION = 'NOUVEAU', "
                                     "LIBELLERETENUE = 'LIBELLE LONG' WHERE NUMEROTYPE = 4"));
    VK_ASSERT_OK(source.db().execute(
        "INSERT INTO TYPERETENUE (NUMEROTYPE, TAUX, DESIGNATION, ANNEXE) "
        "VALUES (60, 3, 'T60', 2)"));
    // Source changes are committed before the import, which opens that database by its path.
    VK_ASSERT_OK(source.db().commitRetaining());
    VK_ASSERT_OK(target.db().execute(
        "INSERT INTO TYPERETENUE (NUMEROTYPE, TAUX, DESIGNATION) VALUES (99, 7, 'LOCAL')"));
    VK_ASSERT_OK(target.db().commitRetaining());

    auto counts = reference::importWithholdingTypes(target.db(), source.path());
    VK_ASSERT_OK(counts);
    EXPECT_EQ(counts->added, 1);
    // The counts show that every shared type is counted as updated, not only the changed type 4:
    // the source holds 49 shared types plus 60, and the target ends with 49 + 1 added + its own 99
    // = 51.
    EXPECT_EQ(counts->updated, 49);
    db::Database other = target.attachAgain();
    EXPECT_EQ(count(other, "SELECT COUNT(*) FROM TYPERETENUE"), 51);
    EXPECT_EQ(text(other, "SELECT DESIGNATION FROM TYPERETENUE WHERE NUMEROTYPE = 4"), "NOUVEAU");
    EXPECT_EQ(text(other, "SELECT LIBELLERETENUE FROM TYPERETENUE WHERE NUMEROTYPE = 4"),
              "LIBELLE LONG");
    EXPECT_EQ(other.scalar("SELECT TAUX FROM TYPERETENUE WHERE NUMEROTYPE = 4")->toDouble(), 1.5);
    EXPECT_EQ(text(other, "SELECT DESIGNATION FROM TYPERETENUE WHERE NUMEROTYPE = 99"), "LOCAL");
}

TEST(TypeImport, AFailureChangesNothing)
{
    test::TestDatabase source;
    test::TestDatabase target;
    // Unreadable source file.
    auto missing = reference::importWithholdingTypes(target.db(), target.dir() + "/absent.gdb");
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().message.contains("absent.gdb"))
        << missing.error().message.toStdString();

    // A value the target refuses in the middle of the import keeps none of the types.
    VK_ASSERT_OK(source.db().execute("UPDATE TYPERETENUE SET DESIGNATION = 'CHANGE'"));
    // Every source type gets a new designation and type 30 a rate of 95, which the CHECK added to
    // the target refuses; since no CHANGE row survives, the types the target would accept are not
    // kept either.
    VK_ASSERT_OK(source.db().execute("UPDATE TYPERETENUE SET TAUX = 95 WHERE NUMEROTYPE = 30"));
    VK_ASSERT_OK(source.db().commitRetaining());
    VK_ASSERT_OK(target.db().executeRaw(
        "ALTER TABLE TYPERETENUE ADD CONSTRAINT CK_TAUX CHECK (TAUX < 90)"));
    VK_ASSERT_OK(target.db().commitRetaining());
    auto refused = reference::importWithholdingTypes(target.db(), source.path());
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains("Type 30"))
        << refused.error().message.toStdString();
    EXPECT_EQ(count(target.attachAgain(),
                    "SELECT COUNT(*) FROM TYPERETENUE WHERE DESIGNATION = 'CHANGE'"),
              0);
}

TEST(KeyUses, CountsTheRowsThatStillUseAKey)
{
    test::TestDatabase t(true);
    const db::Database& db = t.db();
    // Keys the demonstration rows use; every listed use must be a real column.
    struct Case {
        const char* table;
        QVariant key;
        bool used;
    };
    // The demonstration rows use the first five keys; RS1, TX1 and third party 999 are unused, so
    // their count must not be positive.
    const Case cases[] = {{"TIERS", 1, true},          {"PERSONNEL", "000101", true},
                          {"TYPERETENUE", 1, true},    {"DEVISE", "TND", true},
                          {"PAYS", "TN", true},        {"TYPERETENUERS", "RS1", false},
                          {"AUTRESTAXES", "TX1", false}, {"TIERS", 999, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        auto n = reference::countUses(db, c.table, c.key);
        VK_ASSERT_OK(n);
        EXPECT_EQ(*n > 0, c.used) << *n;
    }
    // Uses in several tables add up.
    VK_ASSERT_OK(db.execute("INSERT INTO RETENUECLIENT (NUMERO, CODE) VALUES (900, 50)"));
    VK_ASSERT_OK(db.execute("INSERT INTO RETENUECLIENT (NUMERO, CODE) VALUES (901, 50)"));
    VK_ASSERT_OK(db.execute(
        "INSERT INTO LIGNEDECLARATON (NUMERO, NUMLIGNE, CODETIERS) VALUES (900, 1, 50)"));
    EXPECT_EQ(*reference::countUses(db, "TIERS", 50), 3);
    // deleteQuestion names the count when rows use the key; with 0 and true it asks the plain
    // question.
    EXPECT_TRUE(reference::deleteQuestion(3).startsWith("Attention : 3 lignes"));
    EXPECT_EQ(reference::deleteQuestion(0, true), "Voulez-vous supprimer la ligne en cours ?");
}
