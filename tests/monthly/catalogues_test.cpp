/*
 * Checks the monthly declaration's code tables against the platform's XSD schemas. One helper
 * reads the enumeration codes and documentation labels of one simple type from a schema file;
 * another reads code/label pairs from a table. Both fill ordered maps that are compared as a
 * whole. The first test requires a new database to hold exactly the schema's codes and labels,
 * with no withholding rate. The second builds a version-1 database from the schema scripts, adds
 * one user-entered operation code and runs the upgrade twice.
 */
#include "monthly_fixture.h"
#include "schema.h"
#include "sql_params.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>

using namespace vk;
using namespace vk::test;

namespace {

using CodeList = std::map<QString, QString>;  // code -> label

// The enumerations of a simple type of one of the platform's schemas, with their labels.
CodeList schemaEnumeration(const QString& file, const QString& typeName)
{
    QFile f(tejSchemaDir() + u'/' + file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    QXmlStreamReader xml(&f);
    CodeList codes;
    QString type, code;
    // Streaming pass: each simpleType start records the type's name, so later enumeration and
    // documentation elements are credited to the type they sit in.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"simpleType")
            type = xml.attributes().value("name").toString();
        else if (xml.name() == u"enumeration" && type == typeName)
            codes[code = xml.attributes().value("value").toString()] = QString();
        else if (xml.name() == u"documentation" && type == typeName && !code.isEmpty())
            codes[code] = xml.readElementText().simplified();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return codes;
}

CodeList tableCodes(const db::Database& db, const QString& sql)
{
    auto rows = db.query(sql);
    EXPECT_TRUE(rows.ok());
    CodeList codes;
    if (rows)
        for (const db::Row& r : rows->rows)
            codes[r[0].toString().trimmed()] = r[1].toString();
    return codes;
}

} // namespace

TEST(MonthlyCatalogues, CodeTablesHoldExactlyTheSchemasEnumerationsAndLabels)
{
    TestDatabase t;
    const CodeList operations =
        schemaEnumeration("TEJRSCodesOperations_v1.0.xsd", "TypeCodesOperations");
    const CodeList countries = schemaEnumeration("TEJISOPaysDevises.xsd", "TypeCodesPays");
    const CodeList currencies = schemaEnumeration("TEJISOPaysDevises.xsd", "TypeCodeDevise");
    // The lower bounds catch a schema that was not found or not parsed; without them, an empty map
    // and an empty table would compare equal.
    ASSERT_GT(operations.size(), 30u);
    ASSERT_GT(countries.size(), 200u);
    ASSERT_GT(currencies.size(), 150u);
    EXPECT_EQ(tableCodes(t.db(), "SELECT CODETYPE, LIBELLE FROM TYPERETENUERS"), operations);
    EXPECT_EQ(tableCodes(t.db(), "SELECT CODE, PAYS FROM PAYS"), countries);
    EXPECT_EQ(tableCodes(t.db(), "SELECT DEVISE, LIBELLE FROM DEVISE"), currencies);
    // The label gives no withholding rate: none is invented.
    auto rated = t.db().scalar("SELECT COUNT(*) FROM TYPERETENUERS WHERE TAUX IS NOT NULL");
    VK_ASSERT_OK(rated);
    EXPECT_EQ(rated->toInt(), 0);
}

TEST(MonthlyCatalogues, UpgradeFillsTheEmptyCodeTablesOfAnOlderDatabaseOnly)
{
    QTemporaryDir dir;
    auto created = db::Database::create(dir.filePath("OLD.gdb"));
    VK_ASSERT_OK(created);
    db::Database& db = *created;
    // A database as the first version left it: the tables, no monthly code lists.
    for (const char* script : {":/sql/01_company.sql", ":/sql/02_annexes.sql",
                               ":/sql/03_journals.sql", ":/sql/04_monthly.sql",
                               ":/sql/05_procedures.sql"})
        for (const QString& statement : db::splitScript(schema::resourceText(script)))
            VK_ASSERT_OK(db.executeRaw(statement));
    // Commits the created tables before any rows are written into them.
    VK_ASSERT_OK(db.commit());
    VK_ASSERT_OK(db.execute("INSERT INTO PARAMETRESBASE (CLE, VALEUR) VALUES ('VERSION', '1')"));
    // A non-empty operation code table with a rate, which the upgrade must leave untouched; the
    // doubled quote stores a single apostrophe.
    VK_ASSERT_OK(db.execute("INSERT INTO TYPERETENUERS (CODETYPE, LIBELLE, TAUX) "
                            "VALUES ('RS7_000001', 'Saisi par l''utilisateur', 1.5)"));
    VK_ASSERT_OK(db.commit());

    // The second run checks that the upgrade can be repeated on an up-to-date database without
    // changing anything.
    for (int run = 0; run < 2; ++run) {
        VK_ASSERT_OK(schema::upgrade(db));
        auto version = schema::version(db);
        VK_ASSERT_OK(version);
        EXPECT_EQ(*version, schema::currentVersion());
        auto typed = db.query("SELECT CODETYPE, LIBELLE, TAUX FROM TYPERETENUERS");
        VK_ASSERT_OK(typed);
        // Still one row: the table already had content, so none of the schema's codes were added
        // to it.
        ASSERT_EQ(typed->rows.size(), 1u);
        EXPECT_EQ(typed->rows[0][1].toString(), "Saisi par l'utilisateur");
        EXPECT_EQ(tableCodes(db, "SELECT CODE, PAYS FROM PAYS"),
                  schemaEnumeration("TEJISOPaysDevises.xsd", "TypeCodesPays"));
        EXPECT_EQ(tableCodes(db, "SELECT DEVISE, LIBELLE FROM DEVISE"),
                  schemaEnumeration("TEJISOPaysDevises.xsd", "TypeCodeDevise"));
    }
    VK_EXPECT_OK(db.close());
}
