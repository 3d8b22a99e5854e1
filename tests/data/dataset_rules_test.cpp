/*
 * Checks the rules a Dataset applies to these registers. It covers how inserts number rows: per
 * company and exercise, over a whole table, or under a master row. It also covers which defaults
 * an insert proposes, which nulls are replaced before a save, when a post or delete commits, and
 * how column names are looked up. Each test opens a TestDatabase, builds datasets through the
 * helpers below, drives them through insert, setValue, post, remove and cancel, and reads results
 * back through the dataset or straight from the database. The helpers use EXPECT rather than
 * ASSERT, so a failed open or post is reported and the caller still gets its dataset.
 */
#include "dataset.h"
#include "test_database.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace vk;
using data::Dataset;

namespace {

// kCompany is the company every expectation reads back; kOther only supplies rows that per-company
// numbering must ignore.
const QString kCompany = QStringLiteral("1234567AM000");
const QString kOther = QStringLiteral("7654321BP000");

// A dataset over the rows of one company and exercise, as the registers open it.
std::unique_ptr<Dataset> companyRows(db::Database& db, const QString& table,
                                     const QString& companyColumn,
                                     const QString& company = kCompany,
                                     const QString& exercise = QStringLiteral("2025"))
{
    auto ds = std::make_unique<Dataset>(db, table);
    ds->setSql(QStringLiteral("SELECT * FROM %1 WHERE %2 = :code AND EXERCICE = :exercice")
                   .arg(table, companyColumn));
    // Both parameters are bound by name, and an insert stores the company column and EXERCICE from
    // them; the Numbering test reads them back after adding rows.
    ds->setParam("code", company);
    ds->setParam("exercice", exercise);
    EXPECT_TRUE(ds->open().ok());
    return ds;
}

std::unique_ptr<Dataset> wholeTable(db::Database& db, const QString& table)
{
    auto ds = std::make_unique<Dataset>(db, table);
    ds->setSql(QStringLiteral("SELECT * FROM %1").arg(table));
    // The statement has no placeholders, yet code and exercice are still set because inserted rows
    // take their company and exercise from them. NullsAreReplacedBeforeEverySave finds its saved
    // row by kCompany for that reason, and a changed code turns the next insert into another
    // company's row.
    ds->setParam("code", kCompany);
    ds->setParam("exercice", "2025");
    EXPECT_TRUE(ds->open().ok());
    return ds;
}

// Sets the columns the dataset has; others are ignored (one list for many tables).
void fill(Dataset& ds, std::initializer_list<std::pair<const char*, QVariant>> values)
{
    // Columns missing from the opened statement are skipped, so one list such as CODE, MOIS and
    // CODEACTE serves tables having only some of them. A present column whose setValue fails is
    // reported without stopping the loop.
    for (const auto& [column, value] : values)
        if (ds.columnIndex(column) >= 0) {
            EXPECT_TRUE(ds.setValue(column, value).ok());
        }
}

int addRow(Dataset& ds)
{
    EXPECT_TRUE(ds.insert().ok());
    // The number is read between insert and post, so it is the one proposed at insert. If post
    // gives another number, as when another attachment took it, the returned value does not show
    // it.
    int n = ds.value(ds.rules().numberColumn).toInt();
    Status s = ds.post();
    // The message is streamed only when the Status converts to false, so error() is read only on
    // failure.
    EXPECT_TRUE(s.ok()) << (s ? "" : s.error().message.toStdString());
    return n;
}

// Pairs an annex table with the column holding its company key: CODESOCIETE for ANNEXEI,
// IDENTIFIANT for the others.
struct AnnexCase {
    const char* table;
    const char* companyColumn;
};

const AnnexCase kAnnexes[] = {
    {"ANNEXEI", "CODESOCIETE"}, {"ANNEXEII", "IDENTIFIANT"}, {"ANNEXEIII", "IDENTIFIANT"},
    {"ANNEXEIV", "IDENTIFIANT"}, {"ANNEXEV", "IDENTIFIANT"},  {"ANNEXEVI", "IDENTIFIANT"},
    {"ANNEXEVII", "IDENTIFIANT"},
};

} // namespace

TEST(Numbering, AnnexRowsAreNumberedPerCompanyAndExerciseAndTheHighestIsReused)
{
    test::TestDatabase t;
    for (const AnnexCase& a : kAnnexes) {
        SCOPED_TRACE(a.table);
        // Rows of another company and another exercise do not count.
        auto other = companyRows(t.db(), a.table, a.companyColumn, kOther);
        // Two kOther rows in 2025 and one kCompany row in 2024 are posted first; if either
        // counted, the first kCompany 2025 row would not get 1.
        addRow(*other);
        addRow(*other);
        auto lastYear = companyRows(t.db(), a.table, a.companyColumn, kCompany, "2024");
        addRow(*lastYear);

        auto ds = companyRows(t.db(), a.table, a.companyColumn);
        EXPECT_EQ(ds->value(a.companyColumn), QVariant());  // nothing current yet
        // Each insert takes one more than the highest NUMEROORDRE of this company and exercise, so
        // five inserts give 1 to 5.
        for (int expected = 1; expected <= 5; ++expected)
            EXPECT_EQ(addRow(*ds), expected);
        EXPECT_EQ(ds->value(a.companyColumn).toString(), kCompany);
        EXPECT_EQ(ds->value("EXERCICE").toString(), "2025");

        // Trace: with rows 1 to 5, deleting 3 leaves 5 as highest, so the next row is 6, not 3.
        // Deleting 6 leaves 5 highest again, so 6 is given once more.
        ASSERT_TRUE(ds->locate("NUMEROORDRE", 3));
        VK_ASSERT_OK(ds->remove());
        EXPECT_EQ(addRow(*ds), 6);  // gaps are never filled
        ASSERT_TRUE(ds->locate("NUMEROORDRE", 6));
        VK_ASSERT_OK(ds->remove());
        EXPECT_EQ(addRow(*ds), 6);  // the deleted highest number is given again
    }
}

TEST(Numbering, JournalAndDeclarationScopes)
{
    test::TestDatabase t;
    // Certificates: per company and exercise.
    auto otherCerts = companyRows(t.db(), "RTENUEALASOURCERECAP", "CODESOCIETE", kOther);
    VK_ASSERT_OK(otherCerts->insert());
    VK_ASSERT_OK(otherCerts->setValue("CODE", 1));
    VK_ASSERT_OK(otherCerts->post());
    auto certs = companyRows(t.db(), "RTENUEALASOURCERECAP", "CODESOCIETE");
    VK_ASSERT_OK(certs->insert());
    EXPECT_EQ(certs->value("NUMERO").toInt(), 1);
    EXPECT_EQ(certs->value("DATERETENUE").toDate(), QDate::currentDate());
    // cancel drops the unsaved certificate, so nothing of it reaches the table.
    certs->cancel();

    // Rebates, client withholdings, declarations: over the whole table.
    for (const char* table : {"RISTOURNE", "RETENUECLIENT", "DECLARATIONMOIS"}) {
        SCOPED_TRACE(table);
        auto ds = wholeTable(t.db(), table);
        VK_ASSERT_OK(ds->insert());
        EXPECT_EQ(ds->value("NUMERO").toInt(), 1);
        // Filling only the columns each table has is enough for the post of all three tables to
        // succeed.
        fill(*ds, {{"CODE", 1}, {"MOIS", 1}, {"CODEACTE", 0}});
        VK_ASSERT_OK(ds->post());
        ds->setParam("code", kOther);  // a second company continues the same sequence
        VK_ASSERT_OK(ds->insert());
        EXPECT_EQ(ds->value("NUMERO").toInt(), 2);
        // The second insert is only read and cancelled, so each table keeps one posted row, NUMERO
        // 1, which the declaration-line part below locates.
        ds->cancel();
    }

    // Declaration lines per declaration, operations per line.
    auto decl = wholeTable(t.db(), "DECLARATIONMOIS");
    ASSERT_TRUE(decl->locate("NUMERO", 1));
    Dataset lines(t.db(), "LIGNEDECLARATON");
    lines.setSql("SELECT * FROM LIGNEDECLARATON WHERE NUMERO = :num ORDER BY NUMLIGNE");
    lines.setParam("num", 1);
    // Both the master and :num point at declaration 1, so the NUMERO 1 expected below does not
    // tell which of them supplies it.
    lines.setMaster(decl.get());
    VK_ASSERT_OK(lines.open());
    VK_ASSERT_OK(lines.insert());
    EXPECT_EQ(lines.value("NUMERO").toInt(), 1);
    // Under a declaration with no lines yet, NUMLIGNE starts at 1 and the line total at 0 rather
    // than null.
    EXPECT_EQ(lines.value("NUMLIGNE").toInt(), 1);
    EXPECT_EQ(lines.value("TOTALMONTANTRS").toDouble(), 0.0);
    // DEVISE is saved on the line because the operation inserted under it takes that value as its
    // CODEDEVISE.
    VK_ASSERT_OK(lines.setValue("DEVISE", "EUR"));
    VK_ASSERT_OK(lines.post());

    Dataset ops(t.db(), "DETAILLIGNE");
    ops.setSql("SELECT * FROM DETAILLIGNE WHERE NUMERO = :n AND NUMLIGNE = :l ORDER BY LG");
    ops.setParam("n", 1);
    ops.setParam("l", 1);
    ops.setMaster(&lines);
    VK_ASSERT_OK(ops.open());
    VK_ASSERT_OK(ops.insert());
    // LG is numbered within the current line and starts at 1 here.
    EXPECT_EQ(ops.value("LG").toInt(), 1);
    EXPECT_EQ(ops.value("CODEDEVISE").toString(), "EUR");
}

TEST(Numbering, ANumberTakenByAnotherWorkstationIsTakenAgainAtPost)
{
    test::TestDatabase t;
    db::Database second = t.attachAgain();
    // Both datasets load the same kCompany 2025 ANNEXEII rows, each on its own attachment.
    auto mine = companyRows(t.db(), "ANNEXEII", "IDENTIFIANT");
    auto theirs = companyRows(second, "ANNEXEII", "IDENTIFIANT");
    VK_ASSERT_OK(mine->insert());
    VK_ASSERT_OK(theirs->insert());
    // Neither attachment sees a posted row yet, so both inserts propose 1.
    EXPECT_EQ(mine->value("NUMEROORDRE").toInt(), 1);
    EXPECT_EQ(theirs->value("NUMEROORDRE").toInt(), 1);
    VK_ASSERT_OK(theirs->post());
    // theirs posted 1 first, so mine's post takes the next free number, 2, instead of failing, and
    // both rows are stored.
    VK_ASSERT_OK(mine->post());
    EXPECT_EQ(mine->value("NUMEROORDRE").toInt(), 2);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM ANNEXEII")->toInt(), 2);
}

TEST(Defaults, InsertDefaultsPerTable)
{
    struct Case {
        const char* table;
        const char* column;
        QVariant expected;
    };
    const Case cases[] = {
        {"ANNEXEI", "TYPEIDENTIFIANT", "2"},         {"ANNEXEI", "REVENUIMPOSABLE", 0},
        {"ANNEXEI", "ENFANT", 0},                    {"ANNEXEI", "CONTRIBUTIONE2020", QVariant()},
        {"ANNEXEII", "NONSOUMISEREGIMEREEL", "N"},   {"ANNEXEII", "TAUXRETENUE", 0},
        {"ANNEXEII", "RETENUESURTVA", QVariant()},   {"ANNEXEIII", "RETENUESC_G_C", 0},
        {"ANNEXEIV", "MONTANTPLUSVALUE", 0},         {"ANNEXEIV", "MONTACTNONCOMM", QVariant()},
        {"ANNEXEV", "MONTANTC_G_C", 0},              {"ANNEXEV", "EXPORT10", QVariant()},
        {"ANNEXEVI", "RETENUESVIN", 0},              {"ANNEXEVI", "MONTANTJEUX", QVariant()},
        {"ANNEXEVII", "MONTANTNETSERVIS", 0},        {"RETENUEPERSONNEL", "RETENUE20", 0},
        {"RETENUEPERSONNEL", "REDEVANCECOMPENSATION", QVariant()},
        {"RISTOURNE", "AVANCEIMPOTPP", 0},           {"RISTOURNE", "MONTANTESPECE", QVariant()},
        {"RETENUECLIENT", "MONTANTRETENUE", 0},      {"TYPERETENUE", "TAUX", 0},
    };
    test::TestDatabase t;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        auto ds = wholeTable(t.db(), c.table);
        VK_ASSERT_OK(ds->insert());
        QVariant v = ds->value(c.column);
        // Nullness is compared first. Non-null values are then compared as text, so a numeric
        // default matches the int 0 whatever numeric type the column reads back as.
        EXPECT_EQ(v.isNull(), c.expected.isNull());
        if (!c.expected.isNull()) {
            EXPECT_EQ(v.toString(), c.expected.toString());
        }
        // Each insert is cancelled, so no row is left for a later case on the same table.
        ds->cancel();
    }
}

TEST(Defaults, NullsAreReplacedBeforeEverySave)
{
    struct Case {
        const char* table;
        const char* column;
        QVariant typed;
        QString stored;
    };
    // typed is what is left in the column (null, an empty or a blank string) and stored is what
    // the table must hold afterwards. For ANNEXEI TYPEIDENTIFIANT, an empty string becomes "2",
    // the value an insert proposes.
    const Case cases[] = {
        {"ANNEXEI", "TYPEIDENTIFIANT", "", "2"},
        {"ANNEXEI", "CONTRIBUTIONE2020", QVariant(), "0"},
        {"ANNEXEI", "RETENUEOPERES", QVariant(), "0"},
        {"ANNEXEII", "TYPEMONTSERVISEXPORTATION", QVariant(), "0"},
        {"ANNEXEII", "BASERETENUETVA", QVariant(), "0"},
        {"ANNEXEIV", "TYPEMONTANTSERVIS", " ", "0"},
        {"ANNEXEIV", "MONTANPARADIS", QVariant(), "0"},
        {"ANNEXEV", "RETENUEMONTANT2_3_10", QVariant(), "0"},
        {"ANNEXEVI", "RETENUEINF20000", QVariant(), "0"},
        {"ANNEXEVII", "RETENUALASOURCE", QVariant(), "0"},
        {"RETENUEPERSONNEL", "CONTRIBUTIONSOCIALE", QVariant(), "0"},
    };
    test::TestDatabase t;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        auto ds = wholeTable(t.db(), c.table);
        VK_ASSERT_OK(ds->insert());
        fill(*ds, {{"MATRICULE", "000001"}, {"MOIS", 1}});
        VK_ASSERT_OK(ds->setValue(c.column, c.typed));
        VK_ASSERT_OK(ds->post());
        // The saved row is found by kCompany, which it took from the code parameter, under
        // whichever company column the table has.
        const QString company = ds->columnIndex("CODESOCIETE") >= 0 ? "CODESOCIETE" : "IDENTIFIANT";
        // ANNEXEI receives three rows over the loop and scalar reads only one of them; the check
        // holds because each went through the same replacement.
        auto stored = t.db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :c")
                                        .arg(c.column, c.table, company),
                                    {{"c", kCompany}});
        VK_ASSERT_OK(stored);
        EXPECT_EQ(stored->toString(), c.stored);
    }
}

TEST(Defaults, CertificateLinesFollowTheirHeaderWhenSaved)
{
    // This database already holds rows the test locates, here certificate header NUMERO 2 of
    // kCompany 2025.
    test::TestDatabase t(true);
    auto headers = companyRows(t.db(), "RTENUEALASOURCERECAP", "CODESOCIETE");
    ASSERT_TRUE(headers->locate("NUMERO", 2));
    Dataset lines(t.db(), "RTENUEALASOURCE");
    lines.setSql("SELECT * FROM RTENUEALASOURCE WHERE CODESOCIETE = :code AND EXERCICE = "
                 ":exercice AND NUMERO = :numero");
    lines.setParam("code", kCompany);
    lines.setParam("exercice", "2025");
    lines.setParam("numero", 2);
    lines.setMaster(headers.get());
    VK_ASSERT_OK(lines.open());
    VK_ASSERT_OK(lines.insert());
    EXPECT_EQ(lines.value("NUMERO").toInt(), 2);
    // CODE 3 is the value proposed at insert, which the header change below replaces with 1.
    EXPECT_EQ(lines.value("CODE").toInt(), 3);
    EXPECT_EQ(lines.value("CODEDEVISE").toString(), "TND");
    VK_ASSERT_OK(lines.setValue("TYPERETENUE", 5));

    // The header changes while the line is being typed: the line takes the new values.
    VK_ASSERT_OK(headers->edit());
    VK_ASSERT_OK(headers->setValue("CODE", 1));
    VK_ASSERT_OK(headers->setValue("DATERETENUE", QDate(2025, 3, 9)));
    VK_ASSERT_OK(headers->post());
    // The line is posted after the header and takes CODE 1 and the new date, although it was
    // inserted while CODE was 3; MONTANTTAXE, never typed, is saved as 0.
    VK_ASSERT_OK(lines.post());
    auto row = t.db().query("SELECT CODE, DATERETENUE, MONTANTTAXE FROM RTENUEALASOURCE "
                            "WHERE NUMERO = 2 AND TYPERETENUE = 5");
    VK_ASSERT_OK(row);
    EXPECT_EQ(row->value(0, "CODE").toInt(), 1);
    EXPECT_EQ(row->value(0, "DATERETENUE").toDate(), QDate(2025, 3, 9));
    EXPECT_EQ(row->value(0, "MONTANTTAXE").toDouble(), 0.0);

    // A second line of the same type is refused by the key and stays in insert.
    VK_ASSERT_OK(lines.insert());
    VK_ASSERT_OK(lines.setValue("TYPERETENUE", 5));
    Status dup = lines.post();
    ASSERT_FALSE(dup.ok());
    EXPECT_TRUE(dup.error().isUniqueViolation());
    // The refused line keeps Insert and its values, so TYPERETENUE can be changed and the post
    // tried again.
    EXPECT_EQ(lines.state(), Dataset::State::Insert);
}

TEST(Defaults, AnOperationWithoutInvoiceYearIsRefusedAndKeptForCorrection)
{
    test::TestDatabase t(true);
    auto decl = wholeTable(t.db(), "DECLARATIONMOIS");
    Dataset lines(t.db(), "LIGNEDECLARATON");
    // lines has no master and only serves as master of ops; its first row becomes the current
    // line.
    lines.setSql("SELECT * FROM LIGNEDECLARATON WHERE NUMERO = 1");
    VK_ASSERT_OK(lines.open());
    Dataset ops(t.db(), "DETAILLIGNE");
    ops.setSql("SELECT * FROM DETAILLIGNE WHERE NUMERO = 1 AND NUMLIGNE = 1");
    ops.setMaster(&lines);
    VK_ASSERT_OK(ops.open());
    VK_ASSERT_OK(ops.insert());
    EXPECT_EQ(ops.value("LG").toInt(), 2);
    VK_ASSERT_OK(ops.setValue("MONTANTHT", 500.0));
    // Post refuses the operation while ANNEEFACTURE is empty and names that column in its message;
    // the same row posts once the year is set.
    Status s = ops.post();
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().message.contains("ANNEEFACTURE"));
    EXPECT_EQ(ops.state(), Dataset::State::Insert);
    EXPECT_EQ(ops.value("MONTANTHT").toDouble(), 500.0);  // what was typed is still there
    VK_ASSERT_OK(ops.setValue("ANNEEFACTURE", 2025));
    VK_ASSERT_OK(ops.post());
}

TEST(Commit, SomeDeletesWaitForTheNextCommit)
{
    test::TestDatabase t(true);
    db::Database other = t.attachAgain();
    // count asks through a second attachment, which only sees committed data.
    auto count = [&](const char* sql) { return other.scalar(sql)->toInt(); };

    // Annex datasets commit after post only: the delete is durable with the next post.
    auto annex = companyRows(t.db(), "ANNEXEI", "CODESOCIETE");
    ASSERT_TRUE(annex->locate("NUMEROORDRE", 1));
    VK_ASSERT_OK(annex->remove());
    // The annex delete is not committed yet, so the other attachment still sees row 1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ANNEXEI WHERE NUMEROORDRE = 1"), 1);
    ASSERT_TRUE(annex->locate("NUMEROORDRE", 2));
    // An unchanged edit and post of row 2 is enough to commit, and the pending delete of row 1
    // becomes durable with it.
    VK_ASSERT_OK(annex->edit());
    VK_ASSERT_OK(annex->post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ANNEXEI WHERE NUMEROORDRE = 1"), 0);

    // Third parties commit after delete too.
    auto tiers = wholeTable(t.db(), "TIERS");
    ASSERT_TRUE(tiers->locate("CODE", 2));
    VK_ASSERT_OK(tiers->remove());
    // A TIERS delete commits at once, so the other attachment no longer finds CODE 2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TIERS WHERE CODE = 2"), 0);
}

TEST(Commit, ARefusedPostLeavesTheRowInEditAndCommitsNothing)
{
    test::TestDatabase t(true);
    auto annex = companyRows(t.db(), "ANNEXEI", "CODESOCIETE");
    ASSERT_TRUE(annex->locate("NUMEROORDRE", 2));
    VK_ASSERT_OK(annex->edit());
    // A 41-character name makes post refuse the row with a message starting "Enregistrement
    // refusé".
    VK_ASSERT_OK(annex->setValue("NOMPRENOM", QString(41, u'X')));
    Status s = annex->post();
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().message.startsWith("Enregistrement refusé"));
    // The refused row stays in Edit, and cancel brings back the value stored before the edit.
    EXPECT_EQ(annex->state(), Dataset::State::Edit);
    annex->cancel();
    EXPECT_EQ(annex->value("NOMPRENOM").toString(), "TRABELSI SONIA");
}

// Columns are found by any spelling, and what a spelling found (or did not) is forgotten when
// the dataset opens on other columns; an insert binds its values at their places again.
TEST(Columns, FoundByAnySpellingUntilTheDatasetOpensOnOtherColumns)
{
    test::TestDatabase t;
    Dataset ds(t.db(), QStringLiteral("SOCIETE"));
    ds.setSql(QStringLiteral("SELECT IDENTIFIANT, CLE FROM SOCIETE"));
    ASSERT_TRUE(ds.open().ok());
    // Lookup ignores case, so "cle" finds CLE at 1, and a column absent from the statement gives
    // -1 in any spelling.
    EXPECT_EQ(ds.columnIndex("cle"), 1);
    EXPECT_EQ(ds.columnIndex("Raison_Sociale"), -1);
    EXPECT_EQ(ds.columnIndex("raison_sociale"), -1);

    // Reopening on other columns must drop earlier lookups: RAISON_SOCIALE, missing before, is now
    // at 0, and CLE moved from 1 to 2.
    ds.setSql(QStringLiteral("SELECT RAISON_SOCIALE, IDENTIFIANT, CLE FROM SOCIETE"));
    ASSERT_TRUE(ds.open().ok());
    EXPECT_EQ(ds.columnIndex("Raison_Sociale"), 0);
    EXPECT_EQ(ds.columnIndex("cle"), 2);
    // setValueAt needs insert or edit state; after the insert, index 3 is still refused since
    // three columns span 0 to 2.
    EXPECT_FALSE(ds.setValueAt(0, "X").ok());  // not being edited
    ASSERT_TRUE(ds.insert().ok());
    EXPECT_FALSE(ds.setValueAt(3, "X").ok());
    ASSERT_TRUE(ds.setValueAt(0, "STE COLONNES").ok());
    EXPECT_EQ(ds.value("raison_sociale").toString(), "STE COLONNES");

    // A name is remembered by where its text lies: the same place holding another name
    // (a buffer written over between two look-ups) must not answer with the old column.
    char16_t buffer[] = u"CLE_";
    // fromRawData wraps buffer without copying, so rewriting buffer changes the text seen at the
    // same address; only the first three characters, "CLE", are used.
    const QString overRawData = QString::fromRawData(reinterpret_cast<QChar*>(buffer), 3);
    EXPECT_EQ(ds.columnIndex(overRawData), 2);
    // Overwriting the first three characters makes the same string read "RAI"; a lookup
    // remembering by address alone would still answer 2.
    std::copy_n(u"RAISON", 3, buffer);  // "RAI": no such column
    EXPECT_EQ(ds.columnIndex(overRawData), -1);
    std::copy_n(u"CLE", 3, buffer);
    EXPECT_EQ(ds.columnIndex(overRawData), 2);
}
