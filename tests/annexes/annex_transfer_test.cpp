// Spreadsheet import, Excel export, copy of the previous exercise, deletion and clearing,
// driven through the annex registers.

#include "annex_window_fixture.h"

#include "annex_descriptors.h"
#include "annex_maintenance.h"
#include "spreadsheet.h"
#include "xlsx_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vk;
using test::AnnexShell;
using test::kCompany;

namespace {

// Builds a path inside the fixtures directory whose location is given at compile time by
// VK_ANNEX_FIXTURES.
QString fixture(const QString& name)
{
    return QStringLiteral(VK_ANNEX_FIXTURES) + u'/' + name;
}

// ---- The spreadsheet rows every annex imports ----
// Row r (0 or 1) of an annex's template: the first row names the company and the
// exercise, the second leaves them empty (they are the register's). Every other column
// gets a value of its kind that tells it apart: amounts 100 x (column + 1) + r + 0.25.

QVariant sheetCell(const data::ImportColumn& c, int index, int r)
{
    const QString& column = c.column;
    // Index 0 is treated as the company column whatever its name, so every annex's template must
    // list the company first; row 0 writes the company, row 1 a null cell.
    if (index == 0)
        return r == 0 ? QVariant(kCompany) : QVariant();
    if (column == "EXERCICE")
        return r == 0 ? QVariant("2026") : QVariant();
    // Order numbers 11 and 12 follow r, so expectImported's ORDER BY NUMEROORDRE returns template
    // row 0 first and row 1 second.
    if (column == "NUMEROORDRE")
        return 11.0 + r;
    if (column == "TYPEMONTANT")
        return 2.0;  // stored right-aligned: " 2"
    // Worked example: an Amount column at index 3 in row 1 gives 100 × 4 + 1 + 0.25 = 401.25, a
    // value that differs between columns and between the two rows, and whose fraction forces two
    // decimals in the text form.
    switch (c.kind) {
    case data::FieldKind::Integer: return 2.0;
    case data::FieldKind::Date: return QDate(2026, 1, 1 + r);
    case data::FieldKind::Amount: return 100.0 * (index + 1) + r + 0.25;
    default: break;
    }
    // One-character codes, then texts.
    static const QStringList codes = {"TYPEIDENTIFIANT", "ETATCIVIL", "PHYSIQUEMORALE",
                                      "TYPEMONTANTSERVIS", "TYPERISTOURNE"};
    // Columns named in codes get the single character "2"; any other column falls through to a
    // text such as "T5 1" for index 5, row 1.
    if (codes.contains(column))
        return QStringLiteral("2");
    return QStringLiteral("T%1 %2").arg(index).arg(r);
}

// Gives what the table must hold after the import. Both rows carry the register's company and
// exercise, because row 1's empty cells are filled from the register. TYPEMONTANT is held as the
// padded " 2". Every other column is kept exactly as it was written in the sheet.
QVariant storedValue(const data::ImportColumn& c, int index, int r)
{
    if (index == 0)
        return kCompany;
    if (c.column == "EXERCICE")
        return QStringLiteral("2026");
    if (c.column == "TYPEMONTANT")
        return QStringLiteral(" 2");
    return sheetCell(c, index, r);
}

// Builds the two data rows of the template. With asText, as for CSV, dates become dd/MM/yyyy and
// doubles become text: whole ones with no decimals (11 → "11") and the rest with two decimals
// (401.25 → "401.25"). Without asText the typed QVariants go to the xlsx writer unchanged.
std::vector<QVariantList> templateRows(const data::TableDescriptor& d, bool asText)
{
    std::vector<QVariantList> rows;
    for (int r = 0; r < 2; ++r) {
        QVariantList row;
        for (size_t i = 0; i < d.importColumns.size(); ++i) {
            QVariant v = sheetCell(d.importColumns[i], int(i), r);
            if (asText && v.typeId() == QMetaType::QDate)
                v = v.toDate().toString("dd/MM/yyyy");
            else if (asText && v.typeId() == QMetaType::Double)
                v = QString::number(v.toDouble(), 'f', v.toDouble() == int(v.toDouble()) ? 0 : 2);
            row << v;
        }
        rows.push_back(row);
    }
    return rows;
}

// The format is chosen by extension: ".csv" gives a heading line with one "titre" per column, then
// the text rows, separated by ';' and joined with CRLF. Any other extension gets xlsx content,
// with the column names as titles.
void writeTemplate(const data::TableDescriptor& d, const QString& path)
{
    std::vector<imports::ExportColumn> titles;
    for (const data::ImportColumn& c : d.importColumns)
        titles.push_back({c.column});
    if (path.endsWith(".csv")) {
        QStringList lines = {QStringList(d.importColumns.size(), "titre").join(';')};
        for (const QVariantList& row : templateRows(d, true)) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            lines << cells.join(';');
        }
        QFile f(path);
        // An ASSERT inside this void helper returns from the helper only, so the calling loop goes
        // on and its import then fails on its own checks.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join("\r\n").toUtf8());
        return;
    }
    VK_ASSERT_OK(imports::writeXlsx(path, titles, templateRows(d, false)));
}

// Reads the import columns back in descriptor order for exercise 2026, sorted by order number, and
// compares each cell with storedValue through annexes::sameValue. The message names the annex, the
// column and both values.
void expectImported(AnnexShell& s, int annex, const data::TableDescriptor& d)
{
    QStringList columns;
    for (const data::ImportColumn& c : d.importColumns)
        columns << c.column;
    auto rows = s.t.attachAgain().query(
        QStringLiteral("SELECT %1 FROM %2 WHERE EXERCICE = '2026' ORDER BY NUMEROORDRE")
            .arg(columns.join(','), d.table));
    VK_ASSERT_OK(rows);
    // Exactly two rows are expected, so each case must start from an empty 2026 exercise.
    ASSERT_EQ(rows->rows.size(), 2u) << annex;
    for (int r = 0; r < 2; ++r)
        for (size_t i = 0; i < d.importColumns.size(); ++i) {
            const QVariant stored = rows->rows[size_t(r)][i];
            const QVariant wanted = storedValue(d.importColumns[i], int(i), r);
            EXPECT_TRUE(annexes::sameValue(stored, wanted))
                << "Annexe " << annex << " " << columns[int(i)].toStdString() << ": "
                << stored.toString().toStdString() << " / " << wanted.toString().toStdString();
        }
}

} // namespace

// Runs 15 cases: annexes 1 to 7, each as .xlsx and as .csv, plus one .xls case for annex 1. The
// whole 2026 exercise is empty at the start.
TEST(AnnexImport, EachAnnexFromEachFormatThroughTheRegister)
{
    test::MessageRecorder messages;
    AnnexShell s("2026");
    struct Format {
        int annex;
        const char* extension;
    };
    std::vector<Format> cases;
    for (int annex = 1; annex <= 7; ++annex)
        for (const char* extension : {".xlsx", ".csv"})
            cases.push_back({annex, extension});
    cases.push_back({1, ".xls"});  // annexe1.xls: the same rows, made by make_annexe1_xls.py
    for (const Format& c : cases) {
        SCOPED_TRACE(QStringLiteral("Annexe %1 %2").arg(c.annex).arg(c.extension).toStdString());
        ui::RegisterWindow* w = s.open(c.annex);
        const data::TableDescriptor& d = w->descriptor();
        // The template is looked for in the templates directory under "annexeN".
        const QString path = QDir(s.templates.path())
                                 .filePath(QStringLiteral("annexe%1%2")
                                               .arg(c.annex)
                                               .arg(c.extension));
        // writeTemplate would write xlsx content into any path not ending in .csv, so the .xls
        // case copies a prepared fixture instead.
        if (QString(c.extension) == ".xls")
            ASSERT_TRUE(QFile::copy(fixture("annexe1.xls"), path));
        else
            writeTemplate(d, path);
        QString suggested;
        // The third argument is the path the register offers; it is recorded to check that the
        // template is proposed. The returned path stands for the user's choice.
        ui::setFileChooserHook([&](ui::FileMode, const QString&, const QString& offered,
                                   const QString&) {
            suggested = offered;
            return path;
        });
        messages.clear();
        AnnexShell::click(w, "Importer");
        EXPECT_EQ(suggested, path);
        EXPECT_EQ(messages.last(), "Importation terminée : 2 lignes importées.");
        EXPECT_EQ(w->model()->rowCount(), 2);
        expectImported(s, c.annex, d);
        // Clearing is needed because the next format of the same annex imports the same order
        // numbers 11 and 12 into 2026, and expectImported counts exactly two rows.
        VK_ASSERT_OK(annexes::clearAnnex(s.context.db(), c.annex, kCompany, "2026"));
        QFile::remove(path);
        ui::closeWindow(w);
    }
}

// Users' annexe5 files keep their letters: the delivery withholding comes after them.
TEST(AnnexImport, AnnexFiveLettersStayAndTheDeliveryWithholdingIsQ)
{
    const data::TableDescriptor d = annexes::ui::annexDescriptor(5);
    const std::pair<const char*, const char*> letters[] = {
        {"J", "EXPORT10"},        {"N", "ASSIETETVA"}, {"O", "RETENUESMARCHES"},
        {"P", "NETSERVIS"},       {"Q", "RETENUELIVRAISON"}};
    // Each listed column must exist in annex V's import columns and carry its letter; the final
    // count of 17 also fixes how many columns there are.
    for (const auto& [letter, column] : letters) {
        auto it = std::find_if(d.importColumns.begin(), d.importColumns.end(),
                               [&](const data::ImportColumn& c) { return c.column == column; });
        ASSERT_NE(it, d.importColumns.end()) << column;
        EXPECT_EQ(it->letter, letter) << column;
    }
    EXPECT_EQ(d.importColumns.size(), 17u);
}

TEST(AnnexImport, ABadRowImportsNothingAndIsNamed)
{
    test::MessageRecorder messages;
    AnnexShell s("2026");
    struct Case {
        const char* secondRow;
        const char* named;
    };
    // Annex III: A company, B exercise, C number, ..., J savings interest.
    const Case cases[] = {
        {"1234567AM000;2026;2;1;X;1;B;A;R;abc",
         "ligne 3, colonne J (INTERETDESCOMPTES), valeur « abc »"},
        {"7654321BM000;2026;2;1;X;1;B;A;R;10",
         "ligne 3, colonne A (IDENTIFIANT), valeur « 7654321BM000 »"},
        {"1234567AM000;2025;2;1;X;1;B;A;R;10", "ligne 3, colonne B (EXERCICE), valeur « 2025 »"},
    };
    ui::RegisterWindow* w = s.open(3);
    QString path;
    ui::setFileChooserHook([&](ui::FileMode, const QString&, const QString&, const QString&) {
        return path;
    });
    // A .csv is read whole before its rows are imported, an .xlsx while they are imported.
    for (const Case& c : cases) {
        for (const char* extension : {".csv", ".xlsx"}) {
            SCOPED_TRACE(std::string(c.secondRow) + extension);
            path = QDir(s.templates.path()).filePath(QStringLiteral("annexe3") + extension);
            const QString rows = QStringLiteral(";;1;1;X;1;A;A;R;500\r\n") + c.secondRow;
            if (QString(extension) == ".xlsx") {
                std::vector<imports::ExportColumn> titles;
                for (const char* title : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
                    titles.push_back({title});
                std::vector<QVariantList> cells;
                // In the xlsx case every non-empty cell is written as a string, for example "500"
                // and "abc", and every empty cell as null. The xlsx import is thus fed text just
                // as the CSV one is.
                for (const QString& row : rows.split("\r\n")) {
                    cells.emplace_back();
                    for (const QString& cell : row.split(';'))
                        cells.back() << (cell.isEmpty() ? QVariant() : QVariant(cell));
                }
                VK_ASSERT_OK(imports::writeXlsx(path, titles, cells));
            } else {
                QFile f(path);
                // Truncate matters because every case and format reuses the same annexe3 path.
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("a;b;c;d;e;f;g;h;i;j\r\n" + rows.toUtf8());
            }
            messages.clear();
            AnnexShell::click(w, "Importer");
            EXPECT_TRUE(messages.last().contains(c.named)) << messages.last().toStdString();
            EXPECT_TRUE(messages.last().contains("Aucune ligne n'a été importée"));
            // Both the table and the grid must be empty, which shows the valid first row was
            // thrown away as well.
            EXPECT_EQ(s.count(3, "2026"), 0);
            EXPECT_EQ(w->model()->rowCount(), 0);
        }
    }
}

TEST(AnnexExport, TheRowsShownAsTheGridShowsThem)
{
    test::MessageRecorder messages;
    AnnexShell s;
    QTemporaryDir out;
    QString target;
    // The hook checks that export asks for a Save dialog. It returns target, which each annex's
    // turn of the loop sets beforehand.
    ui::setFileChooserHook([&](ui::FileMode mode, const QString&, const QString&, const QString&) {
        EXPECT_EQ(mode, ui::FileMode::Save);
        return target;
    });
    for (int annex = 1; annex <= 7; ++annex) {
        SCOPED_TRACE(annex);
        ui::RegisterWindow* w = s.open(annex);
        if (annex == 1)
            AnnexShell::search(w, "NOMPRENOM", "tra");  // the export follows the search
        target = out.filePath(QStringLiteral("export%1").arg(annex));  // ".xlsx" is added
        AnnexShell::click(w, "Export Excel");
        auto book = imports::readSpreadsheet(target + ".xlsx");
        VK_ASSERT_OK(book);
        const imports::Sheet& sheet = book->sheets.front();
        const auto& columns = w->descriptor().columns;
        ASSERT_EQ(sheet.rowCount(), 1 + w->dataset().rowCount());
        // In the demo data the annex 1 search for "tra" hides two of the 2025 rows. The other
        // annexes export every row of the exercise.
        ASSERT_EQ(sheet.rowCount(), 1 + s.count(annex, "2025") - (annex == 1 ? 2 : 0));
        for (size_t c = 0; c < columns.size(); ++c) {
            // Row 0 holds the grid's column titles. Only Amount columns are then compared, between
            // sheet row 1 and dataset row 0, and they must be real numbers, not text.
            EXPECT_EQ(sheet.cell(0, int(c)).toString(), columns[c].title);
            if (columns[c].kind != data::FieldKind::Amount)
                continue;
            const QVariant cell = sheet.cell(1, int(c));
            const QVariant stored = w->dataset().valueAt(0, columns[c].column);
            if (stored.isNull()) {  // an amount never typed (a column added since) stays empty
                EXPECT_TRUE(cell.isNull()) << columns[c].column.toStdString();
                continue;
            }
            EXPECT_EQ(cell.typeId(), QMetaType::Double) << columns[c].column.toStdString();
            EXPECT_DOUBLE_EQ(cell.toDouble(), stored.toDouble());
        }
        ui::closeWindow(w);
    }
    // None of the seven exports may show any message.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.last().toStdString();

    // A file that cannot be written is named in a French message; the register stays.
    ui::RegisterWindow* w = s.open(2);
    // The "absent" directory does not exist, so writing fails. The grid still shows annex 2's two
    // demo rows.
    target = out.filePath("absent/export.xlsx");
    AnnexShell::click(w, "Export Excel");
    EXPECT_TRUE(messages.last().contains("L'export Excel vers")) << messages.last().toStdString();
    EXPECT_TRUE(messages.last().contains("export.xlsx"));
    EXPECT_EQ(w->model()->rowCount(), 2);
}

TEST(AnnexRegister, ClearDeletesOnlyWhatASearchShows)
{
    AnnexShell s;
    ui::RegisterWindow* w = s.open(1);
    // Before a title is clicked, typing filters nothing.
    QTest::keyClicks(w->searchBox(), "ZZ");
    // Annex 1 has three rows in the 2025 demo exercise, and the grid still shows all three.
    EXPECT_EQ(w->model()->rowCount(), 3);
    w->searchBox()->clear();
    // The typed text is a parameter: a quote is looked for as a character.
    AnnexShell::search(w, "NOMPRENOM", "'");
    EXPECT_EQ(w->model()->rowCount(), 0);
    {
        test::MessageRecorder yes;
        // With nothing shown, the default recorder answers Yes and sees one message. The count of
        // 3 that follows shows nothing was deleted.
        AnnexShell::click(w, "Effacer");
        EXPECT_EQ(yes.texts().size(), 1);
    }
    EXPECT_EQ(s.count(1, "2025"), 3);
    w->searchBox()->clear();
    AnnexShell::search(w, "NOMPRENOM", "ben");  // typed text goes to capitals
    EXPECT_EQ(w->searchBox()->text(), "BEN");
    EXPECT_EQ(w->model()->rowCount(), 1);
    {
        test::MessageRecorder no(false);  // answers No while it lives
        AnnexShell::click(w, "Effacer");
        EXPECT_EQ(no.texts(), QStringList{"Voulez-vous la suppression de toutes les données de "
                                          "l'annexe ?"});
    }
    EXPECT_EQ(s.count(1, "2025"), 3);
    test::MessageRecorder yes;
    AnnexShell::click(w, "Effacer");
    // Only the one row the "BEN" search showed is gone; the two hidden rows stay.
    EXPECT_EQ(s.count(1, "2025"), 2);  // committed: another workstation sees it
    EXPECT_EQ(w->model()->rowCount(), 0);

    // Without a search the whole exercise goes; a single deletion is kept at once too.
    ui::RegisterWindow* two = s.open(2);
    // Supprimer removes one of annex 2's two rows. Effacer without a search then removes the rest,
    // and annex 1 is left untouched.
    AnnexShell::click(two, "Supprimer");
    EXPECT_EQ(s.count(2, "2025"), 1);
    AnnexShell::click(two, "Effacer");
    EXPECT_EQ(s.count(2, "2025"), 0);
    EXPECT_EQ(s.count(1, "2025"), 2);
}

TEST(AnnexRegister, CopyOfThePreviousExercise)
{
    test::MessageRecorder messages;
    AnnexShell s("2026");
    for (int annex = 1; annex <= 7; ++annex) {
        SCOPED_TRACE(annex);
        ui::RegisterWindow* w = s.open(annex);
        // Totals are checked as text: the row count as "0" and the amount total with three
        // decimals.
        EXPECT_EQ(w->totalText(0), "0");  // an empty exercise: zero totals
        EXPECT_EQ(w->totalText(1), "0.000");
        messages.clear();
        AnnexShell::click(w, "Année N-1");
        EXPECT_EQ(w->totalText(0), QString::number(s.count(annex, "2025")));
        EXPECT_EQ(s.count(annex, "2026"), s.count(annex, "2025"));
        EXPECT_EQ(w->model()->rowCount(), s.count(annex, "2025"));
        // Only annex 1's copy reports a message.
        EXPECT_EQ(messages.texts(),
                  annex == 1 ? QStringList{"Importation Terminée"} : QStringList{});
        // Twice would duplicate the order numbers: nothing is copied, the user is told.
        AnnexShell::click(w, "Année N-1");
        EXPECT_EQ(s.count(annex, "2026"), s.count(annex, "2025"));
        EXPECT_TRUE(messages.last().contains("rien n'a été copié"))
            << messages.last().toStdString();
        ui::closeWindow(w);
    }
    // Reads a copied annex VII row once every annex has been copied.
    auto recap = s.t.attachAgain().scalar(
        "SELECT NUMERORECAP FROM ANNEXEVII WHERE EXERCICE = '2026' AND NUMEROORDRE = 1");
    EXPECT_EQ(recap->toInt(), 9);
}
