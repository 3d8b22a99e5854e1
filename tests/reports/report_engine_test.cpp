/*
 * Exercises the report engine with reports built by hand rather than taken from the database:
 * money formatting, groups with subtotals and page breaks, page numbering, table headings repeated
 * on each page, and bands that grow for wrapped text. Rows are Records with GROUPE, NOM and
 * MONTANT fields made by row, and prepared pairs a report with its rows. Most tests print to PDF
 * and read it back through pdftotext, skipping without it; the last inspects the laid-out Document
 * directly.
 */
#include "report_layout.h"
#include "report_support.h"
#include "table.h"

#include <QBuffer>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace vk::reports;
using vk::test::lineWith;
using vk::test::pdfText;

namespace {

Record row(const QString& group, const QString& name, double amount)
{
    Record r;
    r.set(QStringLiteral("GROUPE"), group);
    r.set(QStringLiteral("NOM"), name);
    r.set(QStringLiteral("MONTANT"), amount);
    return r;
}

// Pairs a report with its data rows, ready for pdfText.
Prepared prepared(std::shared_ptr<Report> report, std::vector<Record> rows)
{
    Prepared p;
    p.report = std::move(report);
    p.data.rows = std::move(rows);
    return p;
}

} // namespace

// Halves round away from zero at the third decimal, so 1.0625 prints 1.063 and -1.0625 prints
// -1.063, while a tiny negative prints 0.000 without a sign.
TEST(ReportValues, AmountsRoundToTheMillimeHalfAwayFromZero)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{1.0625, "1.063"},
                 {-1.0625, "-1.063"},
                 {0.0004, "0.000"},
                 {-0.0004, "0.000"},
                 {2.675, "2.675"},
                 {0.1 + 0.2, "0.300"},
                 {1234567.891, "1 234 567.891"},
                 // Stored as 16777.19849999…: printed as the filing files hold it.
                 {16777.1985, "16 777.199"},
                 {2.0005, "2.001"},
                 {0, "0.000"}};
    for (const auto& c : cases)
        EXPECT_EQ(money(c.value), QString::fromUtf8(c.text)) << c.value;
    // Rates print with two decimals: 1.5 gives 1.50.
    EXPECT_EQ(rateText(1.5), QStringLiteral("1.50"));
}

TEST(ReportEngine, GroupsSumsPageBreaksAndPageNumbers)
{
    if (!vk::test::havePdfTools())
        GTEST_SKIP() << "pdftotext absent";
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("Essai");
    // A running sum named M over MONTANT, read by the group footer and the summary through c.sum.
    r->addSum(QStringLiteral("M"),
              [](const Record& x) { return x.number(QStringLiteral("MONTANT")); });
    Group g;
    g.key = [](const Record& x) { return x.text(QStringLiteral("GROUPE")); };
    // Each new group key starts a page, which puts group B on page 2 by itself.
    g.newPage = true;
    g.header.push_back(Band(6).text(QRectF(0, 0, 100, 6), [](const Context& c) {
        return QStringLiteral("Groupe %1 n°%2")
            .arg(c.row().text(QStringLiteral("GROUPE")))
            .arg(c.groupNumber());
    }));
    g.footer.push_back(Band(6).text(QRectF(0, 0, 100, 6), [](const Context& c) {
        return QStringLiteral("Sous-total %1 : %2 (%3 lignes)")
            .arg(c.row().text(QStringLiteral("GROUPE")), money(c.sum(QStringLiteral("M"))))
            .arg(c.count());
    }));
    r->groups.push_back(std::move(g));
    r->detail.push_back(
        Band(5)
            .text(QRectF(0, 0, 60, 5), field(QStringLiteral("NOM")))
            .text(QRectF(60, 0, 40, 5), amount(QStringLiteral("MONTANT")), Style().right()));
    r->summary.push_back(Band(6).text(QRectF(0, 0, 100, 6), [](const Context& c) {
        return QStringLiteral("Total général : ") + money(c.sum(QStringLiteral("M")));
    }));
    // The page footer shows the NOM of the last row on its page and the page number out of the
    // total.
    r->pageFooter.push_back(Band(6)
                                .text(QRectF(0, 0, 60, 6),
                                      [](const Context& c) {
                                          return QStringLiteral("Dernière : ")
                                                 + c.row().text(QStringLiteral("NOM"));
                                      })
                                .pageNumber(QRectF(100, 0, 50, 6), QStringLiteral("Page %1 / %2")));

    // Group A adds 10.25 + 20.5 = 30.750 over 2 rows; group B is 1.0625, printed 1.063; the grand
    // total is 31.8125.
    const QString text = pdfText(
        {prepared(r, {row("A", "a1", 10.25), row("A", "a2", 20.5), row("B", "b1", 1.0625)})});
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    EXPECT_TRUE(pages[0].contains("Groupe A n°1"));
    EXPECT_TRUE(pages[0].contains("Sous-total A : 30.750 (2 lignes)")) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains("Dernière : a2"));
    EXPECT_TRUE(pages[0].contains("Page 1 / 2"));
    EXPECT_FALSE(pages[0].contains("b1"));
    EXPECT_TRUE(pages[1].contains("Groupe B n°2"));
    EXPECT_TRUE(pages[1].contains("Sous-total B : 1.063 (1 lignes)"));
    // 31.8125 rounds up, as the millimes of the filing files do.
    EXPECT_TRUE(pages[1].contains("Total général : 31.813"));
    EXPECT_TRUE(pages[1].contains("Dernière : b1"));
    EXPECT_TRUE(pages[1].contains("Page 2 / 2"));
}

// 150 rows cannot fit on one page, so the table must span at least three pages.
TEST(ReportEngine, LongTablesRepeatTheirHeadingsAndPrintEveryRowOnce)
{
    if (!vk::test::havePdfTools())
        GTEST_SKIP() << "pdftotext absent";
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("Longue");
    addTable(*r, {textColumn(QStringLiteral("Désignation"), QStringLiteral("NOM"), 30),
                  amountColumn(QStringLiteral("Montant"), QStringLiteral("MONTANT"), 10)});
    std::vector<Record> rows;
    for (int i = 1; i <= 150; ++i)
        rows.push_back(row(QString(), QStringLiteral("ligne-%1-fin").arg(i), 0.001));
    const QString text = pdfText({prepared(r, rows)});
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3);
    for (const QString& page : pages)
        EXPECT_TRUE(page.contains("Désignation")) << page.toStdString();
    for (int i = 1; i <= 150; ++i)
        EXPECT_EQ(text.count(QStringLiteral("ligne-%1-fin").arg(i)), 1) << i;
    // The totals add 150 rows of 0.001 to 0.150 and print on the last page only.
    EXPECT_FALSE(lineWith(pages.last(), {"Totaux", "0.150"}).isEmpty());
}

// No pdftotext is needed: the test inspects the placed items directly.
TEST(ReportEngine, WrappedTextGrowsItsBandAndLongTextShrinksToFit)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter device(&buffer);
    Report r;
    const QString longText = QStringLiteral("un texte assez long pour occuper plusieurs lignes "
                                            "dans une colonne étroite de quarante millimètres");
    r.detail.push_back(
        Band(5)
            .cell(QRectF(0, 0, 40, 5), fixed(longText), Style().wrapped().top())
            .cell(QRectF(40, 0, 20, 5), fixed(QStringLiteral("123 456 789.123")), Style().right()));
    r.detail.push_back(Band(5).text(QRectF(0, 0, 40, 5), QStringLiteral("suivante")));
    Data data;
    // A single empty record is enough, since both bands print fixed texts.
    data.rows.resize(1);
    const Document doc = layout(r, data, &device);
    ASSERT_EQ(doc.pages.size(), 1u);
    const auto& items = doc.pages.front().items;
    ASSERT_EQ(items.size(), 3u);
    const Placed& wrapped = items[0];
    const Placed& number = items[1];
    const Placed& next = items[2];
    // A line of text is below the band's 5 mm, so more than 9 mm means the text took at least two
    // lines.
    EXPECT_GT(wrapped.rect.height(), 9.0);                          // at least two lines
    EXPECT_DOUBLE_EQ(number.rect.height(), wrapped.rect.height());  // the cell frames stretch
    EXPECT_LT(number.style.size, 8.0);                              // shrunk rather than cut
    EXPECT_GE(next.rect.top(), wrapped.rect.bottom() - 1e-9);       // the next band goes below
}
