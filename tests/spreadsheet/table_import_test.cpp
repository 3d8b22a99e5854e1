/*
 * Exercises the import of spreadsheet rows into database tables: convertCell turns one cell into a
 * value of a ValueKind, and importSheet, importFile and importFedSheet map columns of a Sheet by
 * letter or header title onto table columns, add fixed values and write the rows through a
 * TestDatabase. The tests pin the contract of a TableImport job: rows are numbered and checked
 * against the table's rules, the whole import is kept or nothing is, the first bad row ends it
 * with a message naming file, row, column and value, and the progress callback can report or
 * cancel. A second connection from attachAgain confirms what was committed.
 */
#include "dataset.h"
#include "sheet_fixtures.h"
#include "table_import.h"
#include "test_database.h"
#include "xlsx_writer.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::imports;

namespace {

const QString kCompany = QStringLiteral("1234567AM000");
const QVariant kNull;

// Row 0 plays the title row, so data start at spreadsheet row 2.
Sheet sheetOf(std::vector<std::vector<QVariant>> rows)
{
    Sheet s;
    s.name = "Feuil1";
    s.rows = std::move(rows);
    return s;
}

// Returns the scalar as int, or -1 after recording a non-fatal failure when the query fails.
int rowCount(test::TestDatabase& t, const QString& sql, const QVariantMap& params = {})
{
    auto n = t.db().scalar(sql, params);
    EXPECT_TRUE(n.ok());
    return n ? n->toInt() : -1;
}

int annexRows(test::TestDatabase& t)
{
    return rowCount(t, "SELECT COUNT(*) FROM ANNEXEI");
}

// Annex I columns as the register's import lays them out (C to N), the company and
// exercise given by the caller instead of columns A and B.
TableImport annexImport(bool withOrderNumber)
{
    // Without withOrderNumber no column feeds NUMEROORDRE and the import numbers rows itself, from
    // 1 after the rows already stored for the same company and exercise.
    TableImport job;
    job.table = "ANNEXEI";
    if (withOrderNumber)
        job.columns.push_back(ImportColumn::at("C", "NUMEROORDRE", ValueKind::Integer));
    job.columns.insert(job.columns.end(),
                        {ImportColumn::at("D", "TYPEIDENTIFIANT"),
                         ImportColumn::at("E", "IDENTIFIANTBENEFICIAIRE"),
                         ImportColumn::at("F", "NOMPRENOM", ValueKind::Text, true),
                         ImportColumn::at("J", "ENFANT", ValueKind::Integer),
                         ImportColumn::at("K", "DATEFIN", ValueKind::Date),
                         ImportColumn::at("L", "DATEDEBUT", ValueKind::Date),
                         ImportColumn::at("N", "REVENUIMPOSABLE", ValueKind::Amount)});
    // The fixed company and exercise go into every row in place of columns A and B.
    job.fixedValues = {{"CODESOCIETE", kCompany}, {"EXERCICE", "2026"}};
    return job;
}

// One Annex I source row: columns A to N.
std::vector<QVariant> annexRow(QVariant order, QVariant name, QVariant revenue,
                               QVariant start = QDate(2026, 1, 1), QVariant children = 0.0)
{
    std::vector<QVariant> r(14);
    r[2] = std::move(order);
    r[3] = "2";
    r[4] = "08456123";
    r[5] = std::move(name);
    r[9] = std::move(children);
    r[10] = QDate(2026, 12, 31);
    r[11] = std::move(start);
    r[13] = std::move(revenue);
    return r;
}

} // namespace

TEST(ConvertCell, KindsAndOptions)
{
    const ValueOptions on;
    // off turns both options off: the word Null is then kept as text and True is no longer read as
    // an integer.
    const ValueOptions off{false, false};
    struct Case {
        QVariant cell;
        ValueKind kind;
        ValueOptions options;
        QVariant expected;      // when valid
        const char* error;      // when not null
    };
    // Amounts take spaces or dots as thousands separators with a comma decimal, or commas with a
    // dot decimal; three decimals pass (1 234,500 is 1234.5), four (12,3456) are refused, and an
    // uneven grouping such as 1.23.4 is an error.
    const Case cases[] = {
        {"  ", ValueKind::Amount, on, kNull, nullptr},
        {"NULL", ValueKind::Text, on, kNull, nullptr},
        {"Null", ValueKind::Text, off, "Null", nullptr},
        {1234567.0, ValueKind::Text, on, "1234567", nullptr},
        {QDate(2025, 3, 15), ValueKind::Text, on, "15/03/2025", nullptr},
        {"12", ValueKind::Integer, on, qlonglong(12), nullptr},
        {3.0, ValueKind::Integer, on, qlonglong(3), nullptr},
        {"True", ValueKind::Integer, on, qlonglong(1), nullptr},
        {"false", ValueKind::Integer, on, qlonglong(0), nullptr},
        {"True", ValueKind::Integer, off, kNull, "nombre entier"},
        {2.5, ValueKind::Integer, on, kNull, "nombre entier"},
        {"1 234,500", ValueKind::Amount, on, 1234.5, nullptr},
        {"12.5", ValueKind::Amount, on, 12.5, nullptr},
        // The thousands grouping of Tunisian spreadsheets, and what cannot be read as one.
        {"1.234,5", ValueKind::Amount, on, 1234.5, nullptr},
        {"1,234.5", ValueKind::Amount, on, 1234.5, nullptr},
        {"1.234.567", ValueKind::Amount, on, 1234567.0, nullptr},
        {"1.23.4", ValueKind::Amount, on, kNull, "« 1.23.4 » n'est pas un montant"},
        {"12,3456", ValueKind::Amount, on, kNull, "décimales"},
        {"1.234,5", ValueKind::Integer, on, kNull, "nombre entier"},
        {"douze", ValueKind::Amount, on, kNull, "montant"},
        {QDate(2025, 1, 2), ValueKind::Amount, on, kNull, "montant"},
        {"5/3/2025", ValueKind::Date, on, QDate(2025, 3, 5), nullptr},
        {QDateTime(QDate(2025, 3, 5), QTime(8, 0)), ValueKind::Date, on, QDate(2025, 3, 5),
         nullptr},
        {"31/02/2025", ValueKind::Date, on, kNull, "date"},
        {45731.0, ValueKind::Date, on, kNull, "date"},
        {"oui", ValueKind::Flag, on, "O", nullptr},
        {"N", ValueKind::Flag, on, "N", nullptr},
        {true, ValueKind::Flag, on, "O", nullptr},
        {"False", ValueKind::Flag, on, "N", nullptr},
        {"X", ValueKind::Flag, on, kNull, "O ou N"},
        {"TRUE", ValueKind::Boolean, on, true, nullptr},
        {"Faux", ValueKind::Boolean, on, false, nullptr},
        {0.0, ValueKind::Boolean, on, false, nullptr},
        {"peut-être", ValueKind::Boolean, on, kNull, "Vrai ou Faux"},
    };
    // Dates are read day first, so 5/3/2025 is 5 March; a date-time keeps its date and a bare
    // serial such as 45731 is refused, while flags map yes/no words and booleans to O and N and
    // booleans accept French words and 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(cellText(c.cell).toStdString() + " kind " + std::to_string(int(c.kind)));
        auto v = convertCell(c.cell, c.kind, c.options);
        if (c.error) {
            ASSERT_FALSE(v.ok());
            EXPECT_TRUE(v.error().message.contains(c.error)) << v.error().message.toStdString();
        } else {
            ASSERT_TRUE(v.ok()) << v.error().message.toStdString();
            EXPECT_EQ(*v, c.expected);
            // isNull is compared as well, so a blank cell must come out null and not just equal
            // the expected value.
            EXPECT_EQ(v->isNull(), c.expected.isNull());
        }
    }
}

// A sheet fed while it is read: its rows are imported as they arrive, and the progress goes
// by the sheet's own count of rows to one end at 100 %.
TEST(TableImport, AFedSheetImportsItsRowsAsTheyArrive)
{
    test::TestDatabase t;
    QTemporaryDir dir;
    const QString path = dir.filePath("tiers.xlsx");
    std::vector<QVariantList> rows;
    for (int code = 1; code <= 1500; ++code)
        rows.push_back({code, "1", "0654321B", "2", QStringLiteral("Tiers %1").arg(code)});
    // writeXlsx stores Code as an integer column and the other four as text.
    VK_ASSERT_OK(writeXlsx(path,
                           {{"Code", ColumnKind::Integer}, {"Type"}, {"Identifiant"}, {"P/M"},
                            {"Nom"}},
                           rows));
    TableImport job;
    job.table = "TIERS";
    const char* targets[] = {"CODE", "TYPEIDENTIFIANT", "IDENTIFIANT", "PHYSIQUEMORALE",
                             "NOMBENEFICIAIRE"};
    // Columns map by letter A to E through columnLetters, Code as an integer and the rest as text.
    for (int c = 0; c < 5; ++c)
        job.columns.push_back(ImportColumn::at(columnLetters(c), targets[c],
                                               c == 0 ? ValueKind::Integer : ValueKind::Text));
    std::vector<std::pair<qint64, qint64>> progress;
    // The callback returns true to go on; returning false cancels, as CancellingKeepsNothing
    // shows.
    job.progress = [&](qint64 done, qint64 total) {
        progress.emplace_back(done, total);
        return true;
    };
    auto feed = feedSheet(path);
    ASSERT_TRUE(feed);
    Sheet sheet;
    // importFedSheet pulls parts from feed into sheet and imports their rows as they come; the
    // name given is the one its messages use.
    auto imported = importFedSheet(t.db(), *feed, sheet, job, "tiers.xlsx");
    VK_ASSERT_OK(imported);
    EXPECT_EQ(*imported, 1500);
    EXPECT_EQ(rowCount(t, "SELECT COUNT(*) FROM TIERS WHERE NOMBENEFICIAIRE LIKE 'Tiers %'"),
              1500);
    // One call before each row, done 0 to 1499, then a final call with done 1500: 1501 entries.
    ASSERT_EQ(progress.size(), 1501u);
    for (size_t i = 0; i + 1 < progress.size(); ++i) {
        EXPECT_EQ(progress[i].first, qint64(i));
        EXPECT_GT(progress[i].second, progress[i].first) << i;  // never 100 % before the end
    }
    // Only the last call reports done equal to total, 1500 of 1500.
    EXPECT_EQ(progress.back(), std::make_pair(qint64(1500), qint64(1500)));
}

TEST(TableImport, ThirdPartiesFromAnXlsxFileByLetters)
{
    test::TestDatabase t;
    QTemporaryDir dir;
    const QString path = dir.filePath("tiers.xlsx");
    std::vector<ExportColumn> columns;
    for (const char* title : {"Code", "Type", "Identifiant", "P/M", "Résident", "Pays", "Devise",
                              "Nom", "Adresse", "Activité", "Naissance", "Téléphone", "e-mail"})
        columns.push_back({title, ColumnKind::Text});
    // Code and Résident are integer columns and Naissance a date; the rest are written as text.
    columns[0].kind = columns[4].kind = ColumnKind::Integer;
    columns[10].kind = ColumnKind::Date;
    // The third row puts the text Null in the integer Résident column, read as null; the last two
    // rows hold only nulls and blanks and are not counted.
    const std::vector<QVariantList> rows = {
        {1, "1", "0654321B", "2", 1, "TN", "TND", "Hamdi Conseil", "Tunis", "Expertise",
         kNull, "71 123 456", kNull},
        {2, "2", "06543210", "1", 0, "TN", "TND", "Gharbi Kamel", "Sfax", kNull,
         QDate(1968, 5, 14), kNull, "k@gharbi.tn"},
        {3, "5", "FR123", "2", "Null", "FR", "EUR", "Société Alpha", "Paris", kNull, kNull,
         kNull, kNull},
        {kNull, kNull, "   "},  // blank trailing rows
        {kNull, kNull, kNull, kNull, kNull, kNull, kNull, " "},
    };
    VK_ASSERT_OK(writeXlsx(path, columns, rows));

    TableImport job;
    job.table = "TIERS";
    const char* targets[] = {"CODE",      "TYPEIDENTIFIANT", "IDENTIFIANT", "PHYSIQUEMORALE",
                             "RESIDENT",  "CODEPAYS",        "DEVISE",      "NOMBENEFICIAIRE",
                             "ADRESSE",   "ACTIVITE",        "DATENAISSANCE", "TELEPHONE",
                             "EMAIL"};
    for (int c = 0; c < 13; ++c) {
        const ValueKind kind = c == 0 || c == 4 ? ValueKind::Integer
                               : c == 10        ? ValueKind::Date
                                                : ValueKind::Text;
        job.columns.push_back(ImportColumn::at(columnLetters(c), targets[c], kind));
    }
    std::vector<qint64> progress;
    // The total is 3 from the first call on, so the blank rows are left out of it.
    job.progress = [&](qint64 done, qint64 total) {
        progress.push_back(done);
        EXPECT_EQ(total, 3);
        return true;
    };
    auto imported = importFile(t.db(), path, job);
    VK_ASSERT_OK(imported);
    EXPECT_EQ(*imported, 3);
    // Four calls for three rows: one before each row and one at the end.
    EXPECT_EQ(progress, (std::vector<qint64>{0, 1, 2, 3}));

    auto stored = t.db().query("SELECT CODE, NOMBENEFICIAIRE, RESIDENT, DATENAISSANCE, "
                               "TELEPHONE, EMAIL FROM TIERS ORDER BY CODE");
    VK_ASSERT_OK(stored);
    ASSERT_EQ(stored->rows.size(), 3u);
    EXPECT_EQ(stored->rows[1][1].toString(), "Gharbi Kamel");
    EXPECT_EQ(stored->rows[1][3].toDate(), QDate(1968, 5, 14));
    EXPECT_EQ(stored->rows[1][5].toString(), "k@gharbi.tn");
    EXPECT_EQ(stored->rows[0][2].toInt(), 1);
    // The telephone stays text, spaces kept.
    EXPECT_EQ(stored->rows[0][4].toString(), "71 123 456");
    EXPECT_EQ(stored->rows[2][1].toString(), "Société Alpha");
    EXPECT_TRUE(stored->rows[2][2].isNull());  // "Null"
    // Committed: a second workstation sees them.
    db::Database other = t.attachAgain();
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM TIERS")->toInt(), 3);
}

// The real databases are dialect 1 (DATE holds a timestamp); new ones dialect 3.
class AnnexImport : public testing::TestWithParam<int> {};

TEST_P(AnnexImport, RowsGetTheTableRulesAndTheFixedCompany)
{
    test::TestDatabase t(true, GetParam());
    // 2026 is empty; rows are numbered from 1 for the fixed company and exercise.
    const Sheet sheet = sheetOf({{"titre"},
                                 annexRow(kNull, "BEN ALI", 1000.5),
                                 annexRow(kNull, "TRABELSI", "2 000,250", "01/03/2026")});
    // Row 0 (titre) is the header row; the two data rows get NUMEROORDRE 1 and 2.
    auto imported = importSheet(t.db(), sheet, annexImport(false), "annexe1.xlsx");
    VK_ASSERT_OK(imported);
    EXPECT_EQ(*imported, 2);
    auto rows = t.db().query("SELECT NUMEROORDRE, NOMPRENOM, REVENUIMPOSABLE, DATEDEBUT, "
                             "RETENUEOPERES, CONTRIBUTIONE2020 FROM ANNEXEI "
                             "WHERE CODESOCIETE = :c AND EXERCICE = '2026' ORDER BY NUMEROORDRE",
                             {{"c", kCompany}});
    VK_ASSERT_OK(rows);
    ASSERT_EQ(rows->rows.size(), 2u);
    EXPECT_EQ(rows->rows[0][0].toInt(), 1);
    EXPECT_EQ(rows->rows[1][0].toInt(), 2);
    EXPECT_EQ(rows->rows[1][1].toString(), "TRABELSI");
    // 2 000,250 read as an amount gives 2000.25, and 01/03/2026 read day first is 1 March.
    EXPECT_DOUBLE_EQ(rows->rows[1][2].toDouble(), 2000.25);
    EXPECT_EQ(rows->rows[1][3].toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(rows->rows[0][4].toDouble(), 0.0);  // insert default
    EXPECT_EQ(rows->rows[0][5].toDouble(), 0.0);  // pre-save default

    // Company and exercise read from the file: each row numbered within its own group,
    // after the rows already there (3 demo rows in 2025).
    TableImport fromFile = annexImport(false);
    // Clearing fixedValues and mapping A and B instead makes company and exercise come from each
    // row.
    fromFile.fixedValues.clear();
    fromFile.columns.push_back(ImportColumn::at("A", "CODESOCIETE"));
    fromFile.columns.push_back(ImportColumn::at("B", "EXERCICE"));
    auto row = [](const char* company, QVariant exercise, const char* name) {
        auto r = annexRow(kNull, name, 10.0);
        r[0] = company;
        r[1] = std::move(exercise);
        return r;
    };
    // The exercise is a number for A and text for B and C; A and C still fall into one group.
    const Sheet mixed = sheetOf({{"titre"},
                                 row("1234567AM000", 2025.0, "A"),
                                 row("7654321BP000", "2025", "B"),
                                 row("1234567AM000", "2025", "C")});
    VK_ASSERT_OK(importSheet(t.db(), mixed, fromFile, "autres.csv"));
    auto numbers = t.db().query("SELECT CODESOCIETE, NUMEROORDRE FROM ANNEXEI "
                                "WHERE NOMPRENOM IN ('A', 'B', 'C') ORDER BY NOMPRENOM");
    VK_ASSERT_OK(numbers);
    // With 3 rows already in 2025 for this company, A gets 4 and C 5, while B, alone for its
    // company, starts at 1.
    EXPECT_EQ(numbers->rows[0][1].toInt(), 4);
    EXPECT_EQ(numbers->rows[1][0].toString(), "7654321BP000");
    EXPECT_EQ(numbers->rows[1][1].toInt(), 1);
    EXPECT_EQ(numbers->rows[2][1].toInt(), 5);
}

// Runs the suite once per dialect, 3 first.
INSTANTIATE_TEST_SUITE_P(Dialects, AnnexImport, testing::Values(3, 1));

TEST(TableImport, ABadRowInTheMiddleKeepsNothingAndNamesRowColumnAndValue)
{
    struct Case {
        const char* name;
        std::vector<QVariant> bad;  // goes to spreadsheet row 5 (row 4 is blank)
        const char* where;
        const char* reason;
    };
    // 41 characters, one more than the 40 NOMPRENOM admits.
    const QString longName = QString(41, u'X');
    // Messages count spreadsheet rows from 1 with the title row: titre 1, A 2, B 3, blank 4, bad
    // row 5; the duplicate order number 2 clashes with row B of the same import.
    const Case cases[] = {
        {"not an amount", annexRow(3.0, "C", "douze"),
         "ligne 5, colonne N (REVENUIMPOSABLE), valeur « douze »", "pas un montant"},
        {"not a date", annexRow(3.0, "C", 1.0, "31/02/2026"),
         "ligne 5, colonne L (DATEDEBUT), valeur « 31/02/2026 »", "pas une date"},
        {"not a whole number", annexRow("3,5", "C", 1.0),
         "ligne 5, colonne C (NUMEROORDRE), valeur « 3,5 »", "nombre entier"},
        {"too long for its column", annexRow(3.0, longName, 1.0),
         "ligne 5, colonne F (NOMPRENOM)", "41 caractères, la colonne en admet 40"},
        {"too large for an integer column", annexRow(3.0, "C", 1.0, QDate(2026, 1, 1), 1e11),
         "ligne 5, colonne J (ENFANT), valeur « 100000000000 »", "trop grand"},
        {"required value missing", annexRow(3.0, "  ", 1.0),
         "ligne 5, colonne F (NOMPRENOM)", "obligatoire"},
        {"duplicate key", annexRow(2.0, "C", 1.0),
         "ligne 5, colonne C (NUMEROORDRE), valeur « 2 »", "existe déjà"},
    };
    test::TestDatabase t(true);
    const int before = annexRows(t);
    // One database serves every case, which relies on each failed import leaving the count at
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sheet sheet = sheetOf({{"titre"},
                                     annexRow(1.0, "A", 10.0),
                                     annexRow(2.0, "B", 20.0),
                                     {},
                                     c.bad,
                                     annexRow(4.0, "D", 40.0)});
        // annexImport(true) maps column C, so the order numbers come from the file and can be
        // invalid or duplicated.
        auto imported = importSheet(t.db(), sheet, annexImport(true), "annexe1.xlsx");
        ASSERT_FALSE(imported.ok());
        const QString message = imported.error().message;
        EXPECT_TRUE(message.contains("Fichier « annexe1.xlsx »")) << message.toStdString();
        EXPECT_TRUE(message.contains(c.where)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        EXPECT_TRUE(message.contains("Aucune ligne n'a été importée")) << message.toStdString();
        EXPECT_EQ(annexRows(t), before);
        // A second connection sees no new rows either, so rows A and B were never committed.
        EXPECT_EQ(t.attachAgain().scalar("SELECT COUNT(*) FROM ANNEXEI")->toInt(), before);
    }
}

TEST(TableImport, MissingKeyErrorLogAndCallback)
{
    test::TestDatabase t;
    QTemporaryDir dir;
    const QString log = dir.filePath("error.log");
    std::vector<ImportError> reported;
    TableImport job;
    job.table = "TIERS";
    // Columns are found by title instead of letter; the header row holds them in another order and
    // spelling.
    job.columns = {ImportColumn::titled("code", "CODE", ValueKind::Integer),
                    ImportColumn::titled("Nom du tiers", "NOMBENEFICIAIRE")};
    job.errorLogPath = log;
    job.onError = [&](const ImportError& e) { reported.push_back(e); };
    // Header matching ignores case, surrounding spaces and doubled inner spaces: Nom  du  TIERS
    // matches Nom du tiers, and Code in column C matches code.
    const Sheet sheet = sheetOf({{"Nom  du  TIERS", kNull, " Code "},
                                 {"Alpha", kNull, 1.0},
                                 {"Beta"},
                                 {"Gamma", kNull, 3.0}});
    // Beta, at spreadsheet row 3, has no CODE; the import stops there and stores neither Alpha nor
    // Gamma.
    auto imported = importSheet(t.db(), sheet, job, "tiers.csv");
    ASSERT_FALSE(imported.ok());
    EXPECT_TRUE(imported.error().message.contains("ligne 3, colonne C (CODE)"))
        << imported.error().message.toStdString();
    EXPECT_TRUE(imported.error().message.contains("la clé CODE est vide"));
    EXPECT_EQ(rowCount(t, "SELECT COUNT(*) FROM TIERS"), 0);

    // onError receives the same row, letter and column that the message names.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].row, 3);
    EXPECT_EQ(reported[0].letter, "C");
    EXPECT_EQ(reported[0].column, "CODE");
    // The log file holds the message text and ends with a newline.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(logged.contains("Fichier « tiers.csv », ligne 3, colonne C (CODE)"));
    EXPECT_TRUE(logged.endsWith(u'\n'));
}

TEST(TableImport, CancellingKeepsNothing)
{
    test::TestDatabase t(true);
    const int before = annexRows(t);
    TableImport job = annexImport(false);
    // The callback returns false once done reaches 2, before the third row; the rows already
    // written are rolled back.
    job.progress = [](qint64 done, qint64) { return done < 2; };
    const Sheet sheet = sheetOf({{"titre"},
                                 annexRow(kNull, "A", 1.0),
                                 annexRow(kNull, "B", 2.0),
                                 annexRow(kNull, "C", 3.0)});
    auto imported = importSheet(t.db(), sheet, job, "annexe1.xlsx");
    ASSERT_FALSE(imported.ok());
    // isCancelled tells a cancellation apart from a data error.
    EXPECT_TRUE(isCancelled(imported.error()));
    EXPECT_EQ(annexRows(t), before);
}

TEST(TableImport, SetupErrorsNameWhatIsWrong)
{
    test::TestDatabase t;
    const Sheet sheet = sheetOf({{"Code", "Nom"}, {1.0, "A"}});
    struct Case {
        TableImport job;
        const char* expected;
    };
    // Builds a TIERS job from its columns and optional fixed values.
    auto tiers = [](std::vector<ImportColumn> columns, QVariantMap fixed = {}) {
        TableImport s;
        s.table = "TIERS";
        s.columns = std::move(columns);
        s.fixedValues = std::move(fixed);
        return s;
    };
    // The table name carries a second SQL statement and must be refused as a table name.
    TableImport badTable = tiers({ImportColumn::at("A", "CODE")});
    badTable.table = "TIERS; DROP TABLE TIERS";
    // Setup errors cover an unknown column, a letter that is not a column letter, a title missing
    // from header row 1, one target mapped twice regardless of case, and a fixed value longer than
    // its column (EURO, 4 characters, for a 3-character DEVISE).
    const Case cases[] = {
        {tiers({ImportColumn::at("A", "CODEX")}), "CODEX n'existe pas dans la table TIERS"},
        {tiers({ImportColumn::at("A1", "CODE")}), "lettre de colonne « A1 »"},
        {tiers({ImportColumn::titled("Raison", "NOMBENEFICIAIRE")}),
         "« Raison » est introuvable dans la ligne d'en-tête (ligne 1)"},
        {tiers({ImportColumn::at("A", "CODE"), ImportColumn::at("B", "code")}),
         "associée deux fois"},
        {tiers({ImportColumn::at("A", "CODE")}, {{"DEVISE", "EURO"}}),
         "4 caractères, la colonne en admet 3"},
        {badTable, "nom de table"},
    };
    for (const Case& c : cases) {
        auto imported = importSheet(t.db(), sheet, c.job, "tiers.xlsx");
        ASSERT_FALSE(imported.ok()) << c.expected;
        EXPECT_TRUE(imported.error().message.contains(c.expected))
            << imported.error().message.toStdString();
    }
    // None of the failing jobs stored a row.
    EXPECT_EQ(rowCount(t, "SELECT COUNT(*) FROM TIERS"), 0);

    // A missing file fails with introuvable even for a job with no columns.
    auto missing = importFile(t.db(), "/nulle/part/tiers.xlsx", tiers({}));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().message.contains("introuvable"));
}
