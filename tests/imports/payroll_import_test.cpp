#include "import_fixtures.h"
#include "payroll_import.h"
#include "test_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::imports;

namespace {

// Company whose 2025 rows every import here replaces; the neighbour rows use either another
// exercise or another company code.
const QString kCompany = QStringLiteral("1234567AM000");

// Every Annex I row of the database, to compare before and after.
std::vector<db::Row> allAnnexRows(test::TestDatabase& t)
{
    // Ordered by the whole key, so two snapshots compare equal element by element only when their
    // contents match.
    auto rows = t.db().query("SELECT * FROM ANNEXEI ORDER BY CODESOCIETE, EXERCICE, NUMEROORDRE");
    EXPECT_TRUE(rows.ok());
    // A failed query has already been reported by the check above; the empty list only lets the
    // caller carry on.
    return rows ? rows->rows : std::vector<db::Row>{};
}

// Rows of other exercises and companies that an import must leave alone.
void addNeighbours(test::TestDatabase& t)
{
    // One row shares the company but not the exercise, the other shares the exercise but not the
    // company; the final count of five needs both to survive.
    for (const char* sql : {"INSERT INTO ANNEXEI (CODESOCIETE, EXERCICE, NUMEROORDRE, NOMPRENOM) "
                            "VALUES ('1234567AM000', '2024', 1, 'ANCIEN')",
                            "INSERT INTO ANNEXEI (CODESOCIETE, EXERCICE, NUMEROORDRE, NOMPRENOM) "
                            "VALUES ('7654321BP000', '2025', 1, 'AUTRE SOCIETE')"})
        ASSERT_TRUE(t.db().execute(sql).ok());
    // Committed with the transaction kept open, so both the snapshots and the separate connection
    // opened later include these rows.
    ASSERT_TRUE(t.db().commitRetaining().ok());
}

} // namespace

TEST(PayrollImport, GivesOneAnnexIRowPerDeclaredEmployeeAndReplacesEarlierRows)
{
    // Both databases in the dialect of the older installations, then of the new ones.
    for (int dialect : {1, 3}) {
        SCOPED_TRACE(dialect);
        test::TestDatabase t(true, dialect);
        addNeighbours(t);
        QTemporaryDir dir;
        const QString payroll = dir.filePath("PAIE.GDB");
        // The sample's third employee is not declared, so the sample gives two rows and the
        // employee added here gives the third.
        auto employees = test::samplePayroll();
        // Left after the exercise: the period ends with the exercise.
        employees.push_back({"000004", "05555555", "ZAHRA LEILA", "GABES", "OOOO", "V",
                             "CHAUFFEUR", QDate(2024, 11, 1), QDate(2026, 2, 28),
                             {{12, 1, 800.0, 50.0, 0.0, 8.0, 0.0}}});
        test::writePayrollDatabase(payroll, employees, dialect);

        // The second run must replace exactly the three rows the first run wrote and rebuild
        // identical ones, so the checks below hold after either run.
        for (int run = 0; run < 2; ++run) {  // a second run gives the same rows
            std::vector<qint64> progress;
            // The path is padded with spaces, which the import is expected to ignore.
            auto summary = importPayroll(t.db(), {kCompany, "2025", " " + payroll + " ",
                                                  [&](qint64 done, qint64 total) {
                                                      progress.push_back(done);
                                                      // The total counts the three declared employees, not
                                                      // the undeclared one.
                                                      EXPECT_EQ(total, 3);
                                                      return true;
                                                  }});
            VK_ASSERT_OK(summary);
            EXPECT_EQ(summary->employees, 3);
            EXPECT_EQ(summary->replacedRows, 3);  // the demo's rows, then the first run's
            // One call before the first employee and one after each employee: 0, 1, 2, 3.
            EXPECT_EQ(progress, (std::vector<qint64>{0, 1, 2, 3}));
        }
        auto rows = t.db().query("SELECT * FROM ANNEXEI WHERE CODESOCIETE = :c "
                                 "AND EXERCICE = '2025' ORDER BY NUMEROORDRE",
                                 {{"c", kCompany}});
        VK_ASSERT_OK(rows);
        ASSERT_EQ(rows->rows.size(), 3u);
        auto at = [&](size_t row, const char* column) { return rows->value(row, column); };
        // In dialect 1 the date columns can come back as date-times; taking the date part lets one
        // comparison serve both dialects.
        auto date = [&](size_t row, const char* column) {
            const QVariant v = at(row, column);
            return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        };

        // Hired in an earlier year, left on 30 June: 181 days; two children of four.
        EXPECT_EQ(at(0, "NUMEROORDRE").toInt(), 1);
        EXPECT_EQ(at(0, "TYPEIDENTIFIANT").toString(), "2");
        // The identifier is padded to 13 characters and the name to 40, so the stored values keep
        // their trailing spaces.
        EXPECT_EQ(at(0, "IDENTIFIANTBENEFICIAIRE").toString(), "08456123     ");
        EXPECT_EQ(at(0, "NOMPRENOM").toString(), QString("BEN SALAH MOHAMED").leftJustified(40));
        EXPECT_EQ(at(0, "EMPLOIOCCUPE").toString(), "COMPTABLE");
        // The address is padded to 120 characters whatever its content.
        EXPECT_EQ(at(0, "ADRESSE").toString().size(), 120);
        EXPECT_EQ(at(0, "ETATCIVIL").toString(), "2");
        EXPECT_EQ(at(0, "ENFANT").toInt(), 2);
        EXPECT_EQ(date(0, "DATEDEBUT"), QDate(2025, 1, 1));
        EXPECT_EQ(date(0, "DATEFIN"), QDate(2025, 6, 30));
        // Hiring came before the exercise, so the period starts with the exercise:
        // 31+28+31+30+31+30 = 181 days, both ends counted.
        EXPECT_DOUBLE_EQ(at(0, "NBJOURS").toDouble(), 181.0);
        EXPECT_DOUBLE_EQ(at(0, "REVENUIMPOSABLE").toDouble(), 9000.0);
        EXPECT_DOUBLE_EQ(at(0, "TOTALREVENU").toDouble(), 9000.0);
        EXPECT_DOUBLE_EQ(at(0, "RETENUEOPERES").toDouble(), 900.0);
        EXPECT_DOUBLE_EQ(at(0, "REDEVANCECOMPENSATION").toDouble(), 30.0);
        EXPECT_DOUBLE_EQ(at(0, "RETENUECONJONCTURELLE").toDouble(), 90.0);
        EXPECT_DOUBLE_EQ(at(0, "CONTRIBUTIONE2020").toDouble(), 20.0);
        // The net deducts RETENUEOPERES, RETENUECONJONCTURELLE and CONTRIBUTIONE2020, so 9000 −
        // 900 − 90 − 20 = 7990; REDEVANCECOMPENSATION (30) is not deducted.
        EXPECT_DOUBLE_EQ(at(0, "MONTANTNET").toDouble(), 9000.0 - 900.0 - 90.0 - 20.0);
        EXPECT_DOUBLE_EQ(at(0, "AVANTAGENATURE").toDouble(), 0.0);

        // Hired on 1 March, still employed: 306 days; no contribution items; job unknown.
        EXPECT_EQ(at(1, "NUMEROORDRE").toInt(), 2);
        // An unknown job is stored as eleven x characters rather than left empty.
        EXPECT_EQ(at(1, "EMPLOIOCCUPE").toString(), "xxxxxxxxxxx");
        EXPECT_EQ(at(1, "ETATCIVIL").toString(), "1");
        EXPECT_EQ(at(1, "ENFANT").toInt(), 0);
        EXPECT_EQ(date(1, "DATEDEBUT"), QDate(2025, 3, 1));
        EXPECT_EQ(date(1, "DATEFIN"), QDate(2025, 12, 31));
        // From the first of March to the end of the year, both ends counted: 365 − 59 = 306 days.
        EXPECT_DOUBLE_EQ(at(1, "NBJOURS").toDouble(), 306.0);
        EXPECT_DOUBLE_EQ(at(1, "RETENUECONJONCTURELLE").toDouble(), 0.0);
        EXPECT_DOUBLE_EQ(at(1, "CONTRIBUTIONE2020").toDouble(), 0.0);
        EXPECT_DOUBLE_EQ(at(1, "MONTANTNET").toDouble(), 12000.0 - 1000.0);

        // The undeclared employee is left out; the one who left in 2026 ends on 31 December.
        EXPECT_EQ(at(2, "NOMPRENOM").toString().trimmed(), "ZAHRA LEILA");
        EXPECT_EQ(at(2, "ETATCIVIL").toString(), "4");
        EXPECT_EQ(at(2, "ENFANT").toInt(), 4);
        EXPECT_EQ(date(2, "DATEDEBUT"), QDate(2025, 1, 1));
        EXPECT_EQ(date(2, "DATEFIN"), QDate(2025, 12, 31));
        // Both ends of the employment fall outside 2025, so the whole year counts: 365 days.
        EXPECT_DOUBLE_EQ(at(2, "NBJOURS").toDouble(), 365.0);

        // Other exercises and companies are untouched; the import is committed.
        db::Database other = t.attachAgain();
        EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM ANNEXEI")->toInt(), 5);
        EXPECT_EQ(other.scalar("SELECT NOMPRENOM FROM ANNEXEI WHERE EXERCICE = '2024'")
                      ->toString(),
                  "ANCIEN");
    }
}

TEST(PayrollImport, AnnexIStaysAsItWasWhenTheImportCannotFinish)
{
    QTemporaryDir dir;
    auto employees = test::samplePayroll();
    const QString good = dir.filePath("paie.gdb");
    test::writePayrollDatabase(good, employees);
    const QString empty = dir.filePath("vide.gdb");
    test::writePayrollDatabase(empty, {employees[2]});
    // Changed only after the good and empty databases are written, so only the refused database
    // carries the job that is too long.
    employees[1].job = QString(45, u'J');  // too long for EMPLOIOCCUPE
    const QString refused = dir.filePath("refus.gdb");
    test::writePayrollDatabase(refused, employees);

    struct Case {
        const char* name;
        QString path;
        Progress progress;
        const char* expected;
        bool cancelled = false;
    };
    // Each case fails for a different reason: a missing file, a blank path, no declared employee,
    // a row the database refuses, and a progress callback that returns false once one employee is
    // done.
    const Case cases[] = {
        {"unreachable payroll", dir.filePath("absente.gdb"), {}, "inaccessible"},
        {"no path", "  ", {}, "Indiquez la base"},
        {"no declared employee", empty, {}, "aucun salarié"},
        {"a row refused", refused, {}, "Salarié 000002 (TRABELSI SONIA)"},
        {"cancelled", good, [](qint64 done, qint64) { return done < 1; }, "interrompue", true},
    };
    // One database serves every case, so each failing import must leave it unchanged for the
    // comparison with the single snapshot to hold.
    test::TestDatabase t(true);
    addNeighbours(t);
    const auto before = allAnnexRows(t);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto summary = importPayroll(t.db(), {kCompany, "2025", c.path, c.progress});
        ASSERT_FALSE(summary.ok());
        EXPECT_TRUE(summary.error().message.contains(c.expected))
            << summary.error().message.toStdString();
        // Only the cancelled case must be reported as a cancellation; the other failures are
        // ordinary errors.
        EXPECT_EQ(isCancelled(summary.error()), c.cancelled);
        EXPECT_EQ(allAnnexRows(t), before);
        // Recounting over a new connection shows that nothing was committed either.
        EXPECT_EQ(t.attachAgain().scalar("SELECT COUNT(*) FROM ANNEXEI")->toInt(),
                  int(before.size()));
    }
}
