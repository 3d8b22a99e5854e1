/*
 * Tests writeXlsx by writing fixed rows, or every row of a dataset, to an .xlsx file and reading
 * it back with readSpreadsheet. The checks cover cell values, the cleaned sheet name, the progress
 * callback and the number format of each column kind. The formats are read straight from the sheet
 * and style XML parts inside the zip. The second test checks that cancelling, a refused cell or a
 * missing directory leaves the existing file untouched and no stray file in the directory.
 */
#include "dataset.h"
#include "sheet_fixtures.h"
#include "spreadsheet.h"
#include "test_database.h"
#include "xlsx_writer.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::imports;

namespace {

// One column per kind. Their order fixes the letters A to E that the formatCodeOf checks use:
// Amount is C, Integer is B, Rate is D and Date is E.
const std::vector<ExportColumn> kColumns = {{"Nom", ColumnKind::Text},
                                            {"N°", ColumnKind::Integer},
                                            {"Montant", ColumnKind::Amount},
                                            {"Taux", ColumnKind::Rate},
                                            {"Date", ColumnKind::Date}};

// The inputs are deliberately mixed types: qlonglong, a QDateTime at midnight, an amount given as
// text with a space thousands separator and a decimal comma, a date given as text, and null cells.
// The expected rows in the first test show how each one reads back.
const std::vector<QVariantList> kRows = {
    {"Société à Sfax", 1, 1234567.5, 1.5, QDate(2025, 3, 15)},
    {"0012", qlonglong(2), -0.125, 15, QDateTime(QDate(2025, 12, 31), QTime(0, 0))},
    {QVariant(), 3, "1 000,250", QVariant(), "01/02/2025"},
};

// The number format code of a cell ("C2"), read from the file's own XML.
QString formatCodeOf(const QString& path, const QString& cellRef)
{
    // Stays -1 when no <c> has that reference. If several match, the last one read wins.
    int style = -1;
    QXmlStreamReader sheet(test::zipPart(path, "xl/worksheets/sheet1.xml"));
    while (!sheet.atEnd())
        if (sheet.readNext() == QXmlStreamReader::StartElement && sheet.name() == u"c"
            && sheet.attributes().value(QLatin1String("r")) == cellRef)
            style = sheet.attributes().value(QLatin1String("s")).toInt();
    // Maps each custom numFmtId declared in a <numFmt> element to its format code.
    QMap<int, QString> codes;
    // Holds the numFmtId of each <xf> under <cellXfs>, in order, so a cell's s attribute indexes
    // into it directly.
    std::vector<int> xfs;
    bool inCellXfs = false;
    QXmlStreamReader styles(test::zipPart(path, "xl/styles.xml"));
    while (!styles.atEnd()) {
        styles.readNext();
        const auto a = styles.attributes();
        if (styles.isStartElement() && styles.name() == u"numFmt")
            codes[a.value(QLatin1String("numFmtId")).toInt()] =
                a.value(QLatin1String("formatCode")).toString();
        // Runs for both the start token and the end token, so the flag turns false at </cellXfs>.
        // This keeps the <xf> entries of other style lists out of xfs.
        if (styles.name() == u"cellXfs")
            inCellXfs = styles.isStartElement();
        if (styles.isStartElement() && styles.name() == u"xf" && inCellXfs)
            xfs.push_back(a.value(QLatin1String("numFmtId")).toInt());
    }
    // An empty string means the cell is missing or its style index falls outside cellXfs.
    if (style < 0 || size_t(style) >= xfs.size())
        return {};
    // A format id with no <numFmt> declaration comes back as the id written in decimal.
    return codes.value(xfs[size_t(style)], QString::number(xfs[size_t(style)]));
}

QStringList filesIn(const QString& dir)
{
    // Hidden files are listed too, so a dot-named temporary file left behind would still fail the
    // check.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(WriteXlsx, ReadBackWithNumbersDatesAndFormats)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("export annexe.xlsx");
    std::vector<std::pair<qint64, qint64>> calls;
    ExportOptions options;
    // Holds ':' '[' and ']', which the test expects to read back as '_'. Traced through, "Annexe
    // I: [2025]" becomes "Annexe I_ _2025_".
    options.sheetName = "Annexe I: [2025]";
    options.progress = [&](qint64 done, qint64 total) {
        calls.emplace_back(done, total);
        return true;
    };
    VK_ASSERT_OK(writeXlsx(path, kColumns, kRows, options));
    // The total is 3, the data rows only. The header row is not counted. The count goes from 0
    // before any row to 3 after the last.
    EXPECT_EQ(calls.front(), std::make_pair(qint64(0), qint64(3)));
    EXPECT_EQ(calls.back(), std::make_pair(qint64(3), qint64(3)));
    EXPECT_EQ(filesIn(dir.path()), QStringList{"export annexe.xlsx"});  // no temporary left

    auto book = readSpreadsheet(path);
    VK_ASSERT_OK(book);
    const Sheet& s = book->sheets.at(0);
    EXPECT_EQ(s.name, "Annexe I_ _2025_");
    // Integers read back as doubles and the midnight QDateTime reads back as a plain QDate. "0012"
    // stays text with its leading zeros. The text amount "1 000,250" becomes 1000.25 and
    // "01/02/2025" is read day first.
    const std::vector<std::vector<QVariant>> expected = {
        {"Nom", "N°", "Montant", "Taux", "Date"},
        {"Société à Sfax", 1.0, 1234567.5, 1.5, QDate(2025, 3, 15)},
        {"0012", 2.0, -0.125, 15.0, QDate(2025, 12, 31)},
        {QVariant(), 3.0, 1000.25, QVariant(), QDate(2025, 2, 1)},
    };
    EXPECT_EQ(s.rows, expected);
    // Amounts are numbers shown with three decimals; the other kinds have their format.
    EXPECT_EQ(formatCodeOf(path, "C2"), "#,##0.000");
    // Row 4 holds the amount that was given as text, so it must still get the amount format once
    // converted to a number.
    EXPECT_EQ(formatCodeOf(path, "C4"), "#,##0.000");
    EXPECT_EQ(formatCodeOf(path, "B2"), "0");
    EXPECT_EQ(formatCodeOf(path, "D2"), "0.00");
    EXPECT_EQ(formatCodeOf(path, "E2"), "dd/mm/yyyy");
}

TEST(WriteXlsx, CancelOrFailureLeavesNoPartialFileAndKeepsTheOldOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("export.xlsx");
    test::writeBytes(path, "ancien contenu");

    ExportOptions stopAtSecond;
    // Answers false once two rows are done, which cancels the write partway through.
    stopAtSecond.progress = [](qint64 done, qint64) { return done < 2; };
    Status cancelled = writeXlsx(path, kColumns, kRows, stopAtSecond);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_TRUE(isCancelled(cancelled.error()));
    EXPECT_TRUE(cancelled.error().message.contains("export.xlsx"));

    // A text longer than a cell can hold is refused by the writer.
    std::vector<QVariantList> tooLong = {{QString(40000, u'x'), 1, 1.0, 1.0, QDate()}};
    // Called without options, so no progress callback is involved in this failure.
    Status failed = writeXlsx(path, kColumns, tooLong);
    ASSERT_FALSE(failed.ok());
    EXPECT_FALSE(isCancelled(failed.error()));
    EXPECT_TRUE(failed.error().message.contains("export.xlsx"));
    // Row 2 in the message is the sheet row: the header is row 1 and the single data row comes
    // after it.
    EXPECT_TRUE(failed.error().message.contains("ligne 2"));

    EXPECT_EQ(filesIn(dir.path()), QStringList{"export.xlsx"});
    // The old file is plain bytes rather than a zip, so reading a part from it gives nothing. This
    // shows no new workbook replaced it.
    EXPECT_EQ(test::zipPart(path, "xl/workbook.xml"), QByteArray());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "ancien contenu");

    // The parent directory does not exist, so the write fails before anything is written.
    Status noDir = writeXlsx(dir.filePath("absent/export.xlsx"), kColumns, kRows);
    ASSERT_FALSE(noDir.ok());
    EXPECT_TRUE(noDir.error().message.contains("export.xlsx"));
}

TEST(WriteXlsx, EveryRowOfADataset)
{
    // true loads the demo data, so the filtered query below has rows.
    test::TestDatabase t(true);
    data::Dataset ds(t.db(), "ANNEXEI");
    ds.setSql("SELECT * FROM ANNEXEI WHERE CODESOCIETE = :code ORDER BY NUMEROORDRE");
    ds.setParam("code", "1234567AM000");
    VK_ASSERT_OK(ds.open());
    VK_ASSERT_OK(ds.fetchAll());
    ASSERT_GT(ds.rowCount(), 0);

    QTemporaryDir dir;
    const QString path = dir.filePath("annexe1.xlsx");
    // The third field names the dataset column each export column reads its values from.
    const std::vector<ExportColumn> columns = {
        {"N°Or.", ColumnKind::Integer, "NUMEROORDRE"},
        {"Nom & Prénom", ColumnKind::Text, "NOMPRENOM"},
        {"Rev. Imposable", ColumnKind::Amount, "REVENUIMPOSABLE"},
        {"Début", ColumnKind::Date, "DATEDEBUT"}};
    VK_ASSERT_OK(writeXlsx(path, columns, ds));
    auto book = readSpreadsheet(path);
    VK_ASSERT_OK(book);
    const Sheet& s = book->sheets.at(0);
    // One more row than the dataset, for the header.
    ASSERT_EQ(s.rowCount(), ds.rowCount() + 1);
    for (int r = 0; r < ds.rowCount(); ++r) {
        EXPECT_EQ(s.cell(r + 1, 0).toInt(), ds.valueAt(r, "NUMEROORDRE").toInt());
        EXPECT_EQ(s.cell(r + 1, 1).toString(), ds.valueAt(r, "NOMPRENOM").toString());
        // Amounts are compared as doubles. The date column is not checked here.
        EXPECT_DOUBLE_EQ(s.cell(r + 1, 2).toDouble(), ds.valueAt(r, "REVENUIMPOSABLE").toDouble());
    }
}
