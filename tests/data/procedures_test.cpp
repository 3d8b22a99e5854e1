/*
 * Checks the stored procedures, triggers and delivered catalogues of the test database through
 * db::Database's execute, query and scalar calls. Each test builds its own test::TestDatabase, so
 * no test depends on another test's rows. The tests built with `true` rely on rows already
 * present, such as certificates numbered 1 and 2 and declaration 1. A test without the argument
 * still finds the catalogue tables filled.
 */
#include "test_database.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

// Reads a single value. A failed query records a non-fatal failure with the engine's message and
// returns -1, which no expected count equals, so the calling comparison also fails instead of
// passing silently.
int count(db::Database& db, const QString& sql)
{
    auto v = db.scalar(sql);
    EXPECT_TRUE(v.ok()) << (v ? "" : v.error().message.toStdString());
    return v ? v->toInt() : -1;
}

} // namespace

TEST(Procedures, EffacerRecapEmptiesTheRecapTable)
{
    test::TestDatabase t;
    // One row is inserted first; without it the count would be zero whether or not EFFACERRECAP
    // ran.
    VK_ASSERT_OK(t.db().execute("INSERT INTO TABLEAURECAPITULATIF (ORDRE, ZONE1) VALUES (1, '010')"));
    VK_ASSERT_OK(t.db().execute("EXECUTE PROCEDURE EFFACERRECAP"));
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM TABLEAURECAPITULATIF"), 0);
}

TEST(Procedures, ApurementRemovesTheOtherExercisesOfTheSupplierJournalOnly)
{
    test::TestDatabase t(true);
    db::Database& db = t.db();
    VK_ASSERT_OK(db.execute("INSERT INTO RTENUEALASOURCERECAP (CODESOCIETE, EXERCICE, NUMERO, CODE) "
                            "VALUES ('1234567AM000', '2024', 1, 1)"));
    VK_ASSERT_OK(db.execute("INSERT INTO RTENUEALASOURCE (CODESOCIETE, EXERCICE, NUMERO, "
                            "TYPERETENUE, CODE) VALUES ('1234567AM000', '2024', 1, 4, 1)"));
    VK_ASSERT_OK(db.execute("INSERT INTO RETENUEPERSONNEL (CODESOCIETE, EXERCICE, MATRICULE, MOIS) "
                            "VALUES ('1234567AM000', '2024', '000101', 1)"));
    // APUREMENT is read as a selectable procedure, with the exercise passed as a named parameter.
    auto result = db.query("SELECT * FROM APUREMENT(:exercice)", {{"exercice", "2025"}});
    VK_ASSERT_OK(result);
    // One 2024 certificate header was inserted above, and the first result row must report 1 in
    // NBCERTIFICATS.
    EXPECT_EQ(result->value(0, "NBCERTIFICATS").toInt(), 1);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM RTENUEALASOURCERECAP WHERE EXERCICE = '2024'"), 0);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM RTENUEALASOURCE WHERE EXERCICE = '2024'"), 0);
    // The 2025 certificates already in the database must survive, two headers and two lines.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM RTENUEALASOURCERECAP WHERE EXERCICE = '2025'"), 2);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM RTENUEALASOURCE WHERE EXERCICE = '2025'"), 2);
    // The personnel withholding of 2024 stays, because only the supplier journal is purged.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM RETENUEPERSONNEL WHERE EXERCICE = '2024'"), 1);
}

TEST(Procedures, InitialisationWipesEnteredDataAndKeepsTheCatalogues)
{
    test::TestDatabase t(true);
    // The count is taken before the insert, so the check after INITIALISATION is relative and does
    // not depend on how many countries are delivered.
    const int countries = count(t.db(), "SELECT COUNT(*) FROM PAYS");
    VK_ASSERT_OK(t.db().execute("INSERT INTO PAYS (CODE, PAYS) VALUES ('TN', 'TUNISIE')"));
    // The country added above must still be there afterwards, which shows that catalogues survive
    // while entered data is wiped.
    VK_ASSERT_OK(t.db().execute("EXECUTE PROCEDURE INITIALISATION"));
    for (const char* table : {"SOCIETE", "ANNEXEI", "ANNEXEVII", "RTENUEALASOURCERECAP",
                              "RTENUEALASOURCE", "RETENUEPERSONNEL", "RISTOURNE", "RETENUECLIENT",
                              "TIERS", "PERSONNEL", "DECLARATIONMOIS", "LIGNEDECLARATON",
                              "DETAILLIGNE"})
        EXPECT_EQ(count(t.db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    // Both withholding catalogues keep their delivered sizes, 49 and 22 rows.
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM TYPERETENUE"), 49);
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM TYPERETENUEANNEXEVII"), 22);
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM PAYS"), countries + 1);
}

TEST(Procedures, CertificateLinesFollowTheirHeaderOnDeleteAndYearChange)
{
    test::TestDatabase t(true);
    db::Database& db = t.db();
    // Moving header 1 to another exercise must carry its line along; exactly one line ends up in
    // 2026.
    VK_ASSERT_OK(db.execute("UPDATE RTENUEALASOURCERECAP SET EXERCICE = '2026' WHERE NUMERO = 1"));
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM RTENUEALASOURCE WHERE EXERCICE = '2026'"), 1);
    // Deleting header 2 must cascade to its lines.
    VK_ASSERT_OK(db.execute("DELETE FROM RTENUEALASOURCERECAP WHERE NUMERO = 2"));
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM RTENUEALASOURCE WHERE NUMERO = 2"), 0);

    // Both tables must end up empty, so every declaration line and detail present must belong to
    // declaration 1 and be removed through it.
    VK_ASSERT_OK(db.execute("DELETE FROM DECLARATIONMOIS WHERE NUMERO = 1"));
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM LIGNEDECLARATON"), 0);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM DETAILLIGNE"), 0);
}

TEST(Catalogues, WithholdingTypesAreDeliveredFilled)
{
    test::TestDatabase t;
    auto rows = t.db().query("SELECT NUMEROTYPE, CODEFISCAL, ZONERESERVEE, ANNEXE, TAUX, "
                             "ZONERESERVEESPACE, TOTALBASE FROM TYPERETENUE ORDER BY NUMEROTYPE");
    VK_ASSERT_OK(rows);
    // ASSERT rather than EXPECT, so the indexes up to 48 used below are known to exist. Indexes
    // are zero-based positions after ORDER BY NUMEROTYPE.
    ASSERT_EQ(rows->rows.size(), 49u);
    EXPECT_EQ(rows->value(0, "CODEFISCAL").toString(), "010");
    EXPECT_EQ(rows->value(2, "ZONERESERVEESPACE").toString(), "O");
    EXPECT_EQ(rows->value(25, "ZONERESERVEE").toString(), "00250");
    EXPECT_DOUBLE_EQ(rows->value(25, "TAUX").toDouble(), 2.5);
    EXPECT_EQ(rows->value(47, "CODEFISCAL").toString(), "290");
    EXPECT_EQ(rows->value(47, "ANNEXE").toInt(), 6);
    EXPECT_EQ(rows->value(47, "TOTALBASE").toDouble(), 0.0);
    // Delivery services, filed from exercise 2025 on.
    EXPECT_EQ(rows->value(48, "CODEFISCAL").toString(), "600");
    EXPECT_EQ(rows->value(48, "ZONERESERVEE").toString(), "00300");
    EXPECT_EQ(rows->value(48, "ANNEXE").toInt(), 5);
    EXPECT_DOUBLE_EQ(rows->value(48, "TAUX").toDouble(), 3.0);
}
