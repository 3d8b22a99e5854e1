/*
 * Calls the import library directly against a test database: readSource turns a csv, xlsx, xls or
 * another database's table into a sheet, a plan says which source column feeds which target
 * column, and runPlan writes the rows. Plans come from titles via planByHeaders, from letters via
 * byLetters, or from templates saved in the database. These templates are kept per table and name
 * and must survive a save/load round trip. Other tests cover clearing a table with its
 * confirmation text, previewing rows without writing, and a row filter supplied through PlanRun.
 */
#include "import_fixtures.h"
#include "import_plan.h"
#include "schema.h"
#include "sheet_fixtures.h"
#include "test_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::imports;

namespace {

const QString kCompany = QStringLiteral("1234567AM000");

// Returns -1 when the query fails, so a failed count cannot pass for a real count of 0.
int count(test::TestDatabase& t, const QString& sql)
{
    auto n = t.db().scalar(sql);
    EXPECT_TRUE(n.ok());
    return n ? n->toInt() : -1;
}

// Dereferences findImportTarget without a check, so the table must be one the library knows; an
// empty column list is returned on failure.
std::vector<TargetColumn> columnsOf(test::TestDatabase& t, const QString& table)
{
    auto columns = targetColumns(t.db(), *findImportTarget(table));
    EXPECT_TRUE(columns.ok());
    return columns ? *columns : std::vector<TargetColumn>{};
}

// Reads the source as the plan says, then imports it.
Result<int> importWith(test::TestDatabase& t, const QString& path, const ImportPlan& plan,
                       const PlanRun& run = {})
{
    // A source that cannot be read returns its error before anything is written.
    auto sheet = readSource(path, plan);
    if (!sheet)
        return sheet.error();
    return runPlan(t.db(), *sheet, path, plan, run);
}

// Letter-mapped entries come first in the given order, then fixed values. A QVariantMap iterates
// its keys sorted, so fixed entries follow key order, each value stored as text.
ImportPlan byLetters(const QString& table, const std::vector<std::pair<QString, QString>>& map,
                     const QVariantMap& fixed = {})
{
    ImportPlan plan;
    plan.table = table;
    for (const auto& [letter, column] : map)
        plan.columns.push_back({column, letter, QString(), QString()});
    for (auto it = fixed.begin(); it != fixed.end(); ++it)
        plan.columns.push_back({it.key(), QString(), QString(), it.value().toString()});
    return plan;
}

} // namespace

TEST(ImportPlan, SpreadsheetsOfEachFormatIntoTiersAndAnAnnex)
{
    // Both formats run the same steps, each against a fresh database and directory.
    for (const char* format : {"csv", "xlsx"}) {
        SCOPED_TRACE(format);
        test::TestDatabase t;
        QTemporaryDir dir;
        // Third parties without a template: the titles name the columns.
        const QString tiers = dir.filePath(QStringLiteral("tiers.%1").arg(format));
        // Titles differ from the column names in case and surrounding spaces yet still match;
        // "Remarque" matches nothing and must come back in the ignored list.
        test::writeSource(tiers, {"code", " NomBeneficiaire ", "ADRESSE", "Remarque"},
                          {{11.0, "Alpha", "Tunis", "x"}, {12.0, "Beta", "Sfax", QVariant()}});
        auto sheet = readSource(tiers, {});
        VK_ASSERT_OK(sheet);
        QStringList ignored;
        // Header row 1; the ignored titles are returned through the last argument.
        const ImportPlan byTitles = planByHeaders(*sheet, *findImportTarget("Tiers"),
                                                  columnsOf(t, "TIERS"), 1, &ignored);
        EXPECT_EQ(ignored, QStringList{"Remarque"});
        auto imported = runPlan(t.db(), *sheet, "tiers", byTitles);
        VK_ASSERT_OK(imported);
        EXPECT_EQ(*imported, 2);
        EXPECT_EQ(t.db().scalar("SELECT NOMBENEFICIAIRE FROM TIERS WHERE CODE = 12")->toString(),
                  "Beta");

        // Annex II through a saved template: letters, a fixed value, "Null" read as empty,
        // order numbers given by the table's numbering.
        const QString annex = dir.filePath(QStringLiteral("annexe2.%1").arg(format));
        // The text "Null" in the withholding cell is read as empty, which later reads back as 0
        // for the first row.
        test::writeSource(annex, {"Société", "Exercice", "Bénéficiaire", "Brut", "Retenue"},
                          {{kCompany, "2026", "ALPHA SARL", 1234.5, "Null"},
                           {kCompany, "2026", "BETA", 2000.0, 150.0}});
        // TYPEIDENTIFIANT has no source column: it is given the fixed value "1" for every row.
        VK_ASSERT_OK(saveTemplate(t.db(), "Honoraires",
                                  byLetters("ANNEXEII",
                                            {{"A", "IDENTIFIANT"}, {"B", "EXERCICE"},
                                             {"C", "RAISONSOCIALE"}, {"D", "MONTANTBRUT"},
                                             {"E", "RETENUESOPERES"}},
                                            {{"TYPEIDENTIFIANT", "1"}})));
        // The table name in lower case and the template name with spaces around it still find the
        // saved template.
        auto plan = loadTemplate(t.db(), "annexeii", " Honoraires ");
        VK_ASSERT_OK(plan);
        VK_ASSERT_OK(importWith(t, annex, *plan));
        auto rows = t.db().query("SELECT NUMEROORDRE, RAISONSOCIALE, MONTANTBRUT, RETENUESOPERES, "
                                 "TYPEIDENTIFIANT FROM ANNEXEII WHERE EXERCICE = '2026' "
                                 "ORDER BY NUMEROORDRE");
        VK_ASSERT_OK(rows);
        ASSERT_EQ(rows->rows.size(), 2u);
        // NUMEROORDRE has no source column, yet the rows come back numbered 1 and 2.
        EXPECT_EQ(rows->rows[0][0].toInt(), 1);
        EXPECT_DOUBLE_EQ(rows->rows[0][2].toDouble(), 1234.5);
        EXPECT_DOUBLE_EQ(rows->rows[0][3].toDouble(), 0.0);
        EXPECT_EQ(rows->rows[1][0].toInt(), 2);
        EXPECT_EQ(rows->rows[1][1].toString(), "BETA");
        EXPECT_EQ(rows->rows[1][4].toString(), "1");
    }
}

TEST(ImportPlan, AnXlsWorkbookIntoTiersAndAnAnnex)
{
    test::TestDatabase t;
    const QString xls = test::fixturePath("sample.xls");  // sheet "Tiers": Code, Nom, Montant
    auto sheet = readSource(xls, {});
    VK_ASSERT_OK(sheet);
    // Without a template only "Code" names a column of TIERS.
    VK_ASSERT_OK(runPlan(t.db(), *sheet, "sample.xls",
                         planByHeaders(*sheet, *findImportTarget("TIERS"), columnsOf(t, "TIERS"))));
    EXPECT_EQ(count(t, "SELECT COUNT(*) FROM TIERS WHERE NOMBENEFICIAIRE IS NULL"), 2);

    // The rows from the title-based pass are removed before the same codes are imported again.
    VK_ASSERT_OK(t.db().execute("DELETE FROM TIERS"));
    VK_ASSERT_OK(saveTemplate(t.db(), "Classeur",
                              byLetters("TIERS", {{"A", "CODE"}, {"B", "NOMBENEFICIAIRE"}})));
    VK_ASSERT_OK(importWith(t, xls, *loadTemplate(t.db(), "TIERS", "Classeur")));
    // The accented name read from the xls file comes back intact.
    EXPECT_EQ(t.db().scalar("SELECT NOMBENEFICIAIRE FROM TIERS WHERE CODE = 1")->toString(),
              QStringLiteral("Société Générale à Tunis"));

    // The company identifier and exercise are fixed values, while order number, name and amount
    // come from columns A to C; the amounts keep their decimals and sign, 1234.567 and -0.5.
    const ImportPlan annex = byLetters(
        "ANNEXEVII", {{"A", "NUMEROORDRE"}, {"B", "RAISONSOCIALE"}, {"C", "MONTANTPAYES"}},
        {{"IDENTIFIANT", kCompany}, {"EXERCICE", "2026"}});
    VK_ASSERT_OK(importWith(t, xls, annex));
    auto paid = t.db().query("SELECT MONTANTPAYES FROM ANNEXEVII ORDER BY NUMEROORDRE");
    VK_ASSERT_OK(paid);
    ASSERT_EQ(paid->rows.size(), 2u);
    EXPECT_DOUBLE_EQ(paid->rows[0][0].toDouble(), 1234.567);
    EXPECT_DOUBLE_EQ(paid->rows[1][0].toDouble(), -0.5);
}

TEST(ImportPlan, TemplatesAreKeptPerTableAndReplacedByName)
{
    // A database of the previous version gets the templates' table from its upgrade.
    test::TestDatabase t(false, 1);
    // With the templates' table dropped and VERSION rewritten, schema::upgrade has to recreate
    // MODELEIMPORT for the saves below to succeed.
    VK_ASSERT_OK(t.db().executeRaw("DROP TABLE MODELEIMPORT"));
    VK_ASSERT_OK(t.db().execute("UPDATE PARAMETRESBASE SET VALEUR = '5' WHERE CLE = 'VERSION'"));
    VK_ASSERT_OK(t.db().commit());
    VK_ASSERT_OK(schema::upgrade(t.db()));

    // Every field is set away from its default, so comparing the JSON of the loaded plan checks
    // that each one is stored.
    ImportPlan plan = byLetters("TIERS", {{"A", "CODE"}}, {{"TYPEIDENTIFIANT", "1"}});
    plan.sheet = "Feuil2";
    plan.headerRow = 3;
    plan.firstRow = 5;
    plan.options = {false, false};
    plan.columns.push_back({"NOMBENEFICIAIRE", QString(), "Raison sociale", QString()});
    VK_ASSERT_OK(saveTemplate(t.db(), "Banque", plan));
    // The same name on another table is a separate template and leaves the TIERS one alone.
    VK_ASSERT_OK(saveTemplate(t.db(), "Banque", byLetters("ANNEXEII", {{"C", "RAISONSOCIALE"}})));
    VK_ASSERT_OK(saveTemplate(t.db(), "Autre", byLetters("TIERS", {{"B", "CODE"}})));
    // The names come back sorted.
    EXPECT_EQ(*templateNames(t.db(), "TIERS"), (QStringList{"Autre", "Banque"}));

    auto loaded = loadTemplate(t.db(), "TIERS", "Banque");
    VK_ASSERT_OK(loaded);
    EXPECT_EQ(planToJson(*loaded), planToJson(plan));

    // Saving under a taken name replaces that template.
    VK_ASSERT_OK(saveTemplate(t.db(), "Banque", byLetters("TIERS", {{"D", "CODE"}})));
    EXPECT_EQ(loadTemplate(t.db(), "TIERS", "Banque")->columns.front().letter, "D");
    VK_ASSERT_OK(deleteTemplate(t.db(), "TIERS", "Banque"));
    EXPECT_EQ(*templateNames(t.db(), "TIERS"), QStringList{"Autre"});
    // Deleting the TIERS template named "Banque" leaves the ANNEXEII template of the same name in
    // place.
    EXPECT_EQ(*templateNames(t.db(), "ANNEXEII"), QStringList{"Banque"});

    auto missing = loadTemplate(t.db(), "TIERS", "Banque");
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().message.contains("n'existe pas"));
    // Names are checked on save: a blank name and a 61-character one are both refused.
    EXPECT_FALSE(saveTemplate(t.db(), "   ", plan).ok());
    EXPECT_FALSE(saveTemplate(t.db(), QString(61, u'x'), plan).ok());
}

TEST(ImportPlan, ClearingTheChosenTableSaysWhatGoes)
{
    test::TestDatabase t(true);
    // One row for a second company, so the counts must report 2 companies.
    VK_ASSERT_OK(t.db().execute("INSERT INTO ANNEXEII (IDENTIFIANT, EXERCICE, NUMEROORDRE) "
                                "VALUES ('7654321BP000', '2024', 1)"));
    const ImportTarget& annex = *findImportTarget("AnnexeII");
    const int rows = count(t, "SELECT COUNT(*) FROM ANNEXEII");
    auto contents = tableContents(t.db(), annex);
    VK_ASSERT_OK(contents);
    EXPECT_EQ(contents->rows, rows);
    EXPECT_EQ(contents->companies, 2);
    EXPECT_EQ(clearQuestion(annex, *contents),
              QStringLiteral("Voulez-vous supprimer %1 lignes de l'Annexe II de 2 sociétés, "
                             "tous exercices confondus ?")
                  .arg(rows));
    // TIERS is shared by every company: its question says so instead of counting companies, here 4
    // rows and 0 companies.
    EXPECT_TRUE(clearQuestion(*findImportTarget("Tiers"), {4, 0})
                    .contains("commune à toutes les sociétés"));
    // One company gives the singular form.
    EXPECT_TRUE(clearQuestion(*findImportTarget("Sociétés"), {1, 1}).contains("(1 société)"));

    auto deleted = clearTable(t.db(), annex);
    VK_ASSERT_OK(deleted);
    EXPECT_EQ(*deleted, rows);
    // Read through a newly attached connection, showing the deletion is committed.
    EXPECT_EQ(t.attachAgain().scalar("SELECT COUNT(*) FROM ANNEXEII")->toInt(), 0);
    // With the table empty there is nothing to ask, so the question is an empty string.
    EXPECT_TRUE(clearQuestion(annex, *tableContents(t.db(), annex)).isEmpty());
    EXPECT_GT(count(t, "SELECT COUNT(*) FROM ANNEXEI"), 0);
}

TEST(ImportPlan, ATableOfAnotherDatabaseIsASource)
{
    test::TestDatabase t;
    QTemporaryDir dir;
    const QString other = dir.filePath("CLIENTS.FDB");
    {
        auto db = db::Database::create(other, 1);
        VK_ASSERT_OK(db);
        VK_ASSERT_OK(db->executeRaw("CREATE TABLE CLIENTS (CODE INTEGER, NOM CHAR(30), "
                                    "PAYS VARCHAR(20))"));
        VK_ASSERT_OK(db->commit());
        VK_ASSERT_OK(db->execute("INSERT INTO CLIENTS VALUES (21, 'Client Un', 'Tunisie')"));
        VK_ASSERT_OK(db->execute("INSERT INTO CLIENTS VALUES (22, 'Client Deux', 'Argentina')"));
        VK_ASSERT_OK(db->execute("INSERT INTO CLIENTS VALUES (23, 'Client Trois', NULL)"));
        VK_ASSERT_OK(db->close());
    }
    EXPECT_TRUE(isDatabaseSource(other));
    // The source table is named "clients" in lower case in the plan and still resolves to CLIENTS.
    EXPECT_EQ(*sourceTables(other), QStringList{"CLIENTS"});
    ImportPlan plan;
    plan.table = "TIERS";
    plan.sourceTable = "clients";
    // Source fields are matched by name regardless of case ("code"), and ADRESSE takes the third
    // field by letter, here PAYS.
    plan.columns = {{"CODE", QString(), "code", QString()},
                    {"NOMBENEFICIAIRE", QString(), "NOM", QString()},
                    {"ADRESSE", "C", QString(), QString()}};

    // A look first: the rows come back converted, nothing is written.
    std::vector<int> seen;
    PlanRun preview;
    preview.preview = [&](int row, const RowValues& values) -> Status {
        seen.push_back(row);
        EXPECT_EQ(values.front().first, "CODE");
        return {};
    };
    auto shown = importWith(t, other, plan, preview);
    VK_ASSERT_OK(shown);
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(count(t, "SELECT COUNT(*) FROM TIERS"), 0);

    // The row filter of the import window leaves out the rows holding "Argentina".
    PlanRun filtered;
    // The match ignores case: "argentina" catches the row holding "Argentina", so client 22 is
    // skipped and 2 rows are imported.
    filtered.skipRow = [](const RowValues& values) { return rowHasText(values, "argentina"); };
    auto imported = importWith(t, other, plan, filtered);
    VK_ASSERT_OK(imported);
    EXPECT_EQ(*imported, 2);
    EXPECT_EQ(t.db().scalar("SELECT NOMBENEFICIAIRE FROM TIERS WHERE CODE = 21")->toString(),
              "Client Un");
    EXPECT_EQ(count(t, "SELECT COUNT(*) FROM TIERS WHERE CODE = 22"), 0);

    // A table name with extra SQL text after it matches no table, so reading fails as not found
    // and nothing runs.
    plan.sourceTable = "CLIENTS; DELETE FROM CLIENTS";
    auto refused = readSource(other, plan);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains("introuvable"));
}
