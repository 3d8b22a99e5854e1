// The annex statements and the declaration pages, printed for the demonstration company.

#include "cli_runner.h"
#include "documents.h"
#include "formats.h"
#include "report_support.h"
#include "test_database.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk::reports;
using vk::test::lineWith;

namespace {

// The company code as stored; the statements print it split as 1234567A/A/M/000, which the first
// test checks.
const QString kCompany = QStringLiteral("1234567AM000");
const QString kName = QStringLiteral("STE MEDITERRANEENNE DE NEGOCE");

// Defaults to 2025, the exercise the expected figures below come from; the test that needs an
// exercise without rows passes 2024.
PrintOptions options(const QString& exercise = QStringLiteral("2025"))
{
    PrintOptions o;
    o.company = kCompany;
    o.exercise = exercise;
    return o;
}

// Looks the document kind up by name, prepares it against the database and extracts the text of
// the rendered PDF. Each failure is recorded as a non-fatal expectation and yields an empty
// string. The caller's contains and lineWith checks then fail, and the test goes on to report them
// rather than stopping.
QString printed(const vk::db::Database& db, const QString& kind, const PrintOptions& o)
{
    const DocumentKind* k = findDocumentKind(kind);
    EXPECT_NE(k, nullptr) << kind.toStdString();
    if (!k)
        return {};
    auto docs = k->prepare(db, o);
    EXPECT_TRUE(docs.ok()) << (docs.ok() ? "" : docs.error().message.toStdString());
    if (!docs)
        return {};
    QString error;
    const QString text = vk::test::pdfText(*docs, &error);
    // An empty text means extraction produced nothing, and the error filled in by pdfText is
    // printed with the failure.
    EXPECT_FALSE(text.isEmpty()) << error.toStdString();
    return text;
}

// Runs one ordinary statement through db.execute, so named parameters in the SQL are bound as
// usual.
void exec(const vk::db::Database& db, const QString& sql)
{
    VK_ASSERT_OK(db.execute(sql));
}

void execBlock(const vk::db::Database& db, const QString& sql)
{
    VK_ASSERT_OK(db.executeRaw(sql));  // its ":I" are variables, not parameters
}

// SetUp skips every test when the PDF tools are absent, since each check reads text extracted from
// a rendered PDF. t is built with true, and the expected names and amounts are those of kCompany's
// rows in that database.
class AnnexDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vk::test::havePdfTools())
            GTEST_SKIP() << "pdftotext absent";
    }
    vk::test::TestDatabase t{true};
};

} // namespace

// One case per annex. A non-empty result from lineWith means a single printed line holds every
// piece, so each detail or totals row is checked as a whole line, not as scattered numbers.
TEST_F(AnnexDocuments, EachStatementPrintsTitleCompanyRowsAndTotals)
{
    const struct {
        int annex;
        const char* title;
        QStringList detail;  // pieces of one detail line
        QStringList totals;  // pieces of the totals line
    } cases[] = {
        {1,
         "Traitements, salaires, pensions",
         {"BEN SALAH MOHAMED", "24 000.000", "25 200.000"},
         {"82 000.000", "85 700.000", "6 560.700", "432.000", "70 207.300"}},
        {2,
         "honoraires, commissions",
         {"GHARBI KAMEL", "14 400.000", "1 440.000"},
         {"14 400.000", "1 620.000"}},
        {3,
         "Intérêts des Comptes, Capitaux et des Prets",
         {"SOTUPRINT SARL", "2 500.000", "500.000"},
         {"Totaux", "2 500.000", "500.000", "2 000.000"}},
        {4,
         "non résidentes",
         {"ALPHA SOFTWARE SAS", "20 000.000", "3 000.000"},
         {"20 000.000", "3 000.000"}},
        {5,
         "Autres montants payés",
         {"SOTUPRINT SARL", "11 900.000", "11 721.500"},
         {"14 280.000", "14 065.800"}},
        {6, "Ristournes commerciales", {"SOTUPRINT SARL", "3 200.000"}, {"Totaux", "3 200.000"}},
        {7,
         "Compte",
         {"CABINET HAMDI CONSEIL", "1 500.000", "45.000", "1 455.000"},
         {"Totaux", "1 500.000", "45.000", "1 455.000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.annex);
        PrintOptions o = options();
        o.annex = c.annex;
        const QString text = printed(t.db(), QStringLiteral("annexe"), o);
        // The roman numeral is picked by annex number minus one, e.g. annex 3 reads index 2,
        // "III".
        EXPECT_TRUE(
            text.contains(QStringLiteral("Annexe ")
                          + QStringList{"I", "II", "III", "IV", "V", "VI", "VII"}[c.annex - 1]));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.title))) << text.toStdString();
        EXPECT_TRUE(text.contains(kName));
        EXPECT_TRUE(text.contains(QStringLiteral("1234567A/A/M/000")));
        EXPECT_TRUE(text.contains(QStringLiteral("Exercice: 2025")));
        EXPECT_FALSE(lineWith(text, c.detail).isEmpty()) << text.toStdString();
        EXPECT_FALSE(lineWith(text, c.totals).isEmpty()) << text.toStdString();
        // Each statement of the demonstration data fits on one page.
        EXPECT_TRUE(text.contains(QStringLiteral("Page: 1 / 1")));
    }
}

// 2024 has no annex rows, yet the statement still prints its column headings, a totals line of
// zeros and the closing note. pdftotext ends each page with a form feed, so a count of one means a
// single page.
TEST_F(AnnexDocuments, AnExerciseWithoutRowsPrintsHeadingsZeroTotalsAndNotes)
{
    PrintOptions o = options(QStringLiteral("2024"));
    o.annex = 7;
    const QString text = printed(t.db(), QStringLiteral("annexe"), o);
    EXPECT_TRUE(text.contains(QStringLiteral("Montants Nets")));
    EXPECT_FALSE(lineWith(text, {"Totaux", "0.000", "0.000", "0.000"}).isEmpty())
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(*) Voir la ge des types")));
    EXPECT_EQ(text.count(u'\f'), 1);  // one page
}

// Only row 1's stored net is changed to 1. The detail line prints that 1.000, but the totals keep
// 85 700.000 and 70 207.300, the same figures as in the first test. So the net total is summed
// from the component columns, not from MONTANTNET.
TEST_F(AnnexDocuments, AnnexOneNetTotalAddsTheComponentsNotTheStoredNet)
{
    exec(t.db(), QStringLiteral("UPDATE ANNEXEI SET MONTANTNET = 1 WHERE NUMEROORDRE = 1"));
    PrintOptions o = options();
    o.annex = 1;
    const QString text = printed(t.db(), QStringLiteral("annexe"), o);
    EXPECT_FALSE(lineWith(text, {"BEN SALAH MOHAMED", "1.000"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"85 700.000", "70 207.300"}).isEmpty()) << text.toStdString();
}

TEST_F(AnnexDocuments, AnnexOneOtherWithholdingsMovedByTheVerificationStayPrinted)
{
    // The verification keeps the other withholdings in AUTRESRETENUESDEDUITES and has taken
    // them off the stored net: the statement shows them and its net total is the stored one.
    exec(t.db(), QStringLiteral("UPDATE ANNEXEI SET CONTRIBUTIONE2020 = 0, "
                                "AUTRESRETENUESDEDUITES = 100, MONTANTNET = MONTANTNET - 100 "
                                "WHERE NUMEROORDRE = 1 AND EXERCICE = '2025'"));
    // The stored net after the update: 70 207.300 − 100 = 70 107.300, which the totals line must
    // then show.
    auto stored = t.db().scalar(QStringLiteral("SELECT SUM(MONTANTNET) FROM ANNEXEI WHERE "
                                               "CODESOCIETE = :c AND EXERCICE = '2025'"),
                                {{"c", kCompany}});
    ASSERT_TRUE(stored.ok());
    PrintOptions o = options();
    o.annex = 1;
    const QString text = printed(t.db(), QStringLiteral("annexe"), o);
    EXPECT_EQ(vk::formatAmount(stored->toDouble()), QStringLiteral("70 107.300"));
    // Row 1's line shows 0.000 in the emptied CONTRIBUTIONE2020 column and the 100.000 moved into
    // AUTRESRETENUESDEDUITES.
    EXPECT_FALSE(lineWith(text, {"31/12/2025", "1 200.000", "0.000", "100.000"}).isEmpty())
        << text.toStdString();
    EXPECT_FALSE(lineWith(text, {"Totaux", "85 700.000", "70 107.300"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"3 700.000", "8 500.000", "100.000"}).isEmpty());
}

// The flag decides which column gets HONORAIRESERVIS: 'O' puts 500 into HFORFAIT and leaves HREEL
// at 0, while an unknown 'X' fills neither.
TEST_F(AnnexDocuments, AnnexTwoSplitsFeesByTheRealSchemeFlag)
{
    exec(t.db(), QStringLiteral("UPDATE ANNEXEII SET NONSOUMISEREGIMEREEL = 'O', "
                                "HONORAIRESERVIS = 500 WHERE NUMEROORDRE = 1"));
    exec(t.db(), QStringLiteral("UPDATE ANNEXEII SET NONSOUMISEREGIMEREEL = 'X', "
                                "HONORAIRESERVIS = 700 WHERE NUMEROORDRE = 2"));
    // Prepared directly from the annex II statement definition, so the test can read the computed
    // row values instead of the PDF text.
    auto p = prepare(annexStatement(2), t.db(), options().params());
    VK_ASSERT_OK(p);
    ASSERT_EQ(p->data.rows.size(), 2u);
    EXPECT_EQ(p->data.rows[0].number("HFORFAIT"), 500.0);
    EXPECT_EQ(p->data.rows[0].number("HREEL"), 0.0);
    EXPECT_EQ(p->data.rows[1].number("HFORFAIT"), 0.0);  // neither "O" nor "N"
    EXPECT_EQ(p->data.rows[1].number("HREEL"), 0.0);
}

// The cover pages come out as one page per annex, in annex order. Emptying ANNEXEIII must give its
// page a count of 0, not drop the page, so there are still seven.
TEST_F(AnnexDocuments, FirstPagesCountTheBeneficiariesOfEachAnnex)
{
    exec(t.db(), QStringLiteral("DELETE FROM ANNEXEIII"));
    const QString text = printed(t.db(), QStringLiteral("premiere-page"), options());
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 7);
    const char* counts[] = {"3", "2", "0", "1", "2", "1", "1"};
    for (int a = 0; a < 7; ++a) {
        SCOPED_TRACE(a + 1);
        EXPECT_TRUE(pages[a].contains(kName));
        EXPECT_FALSE(lineWith(pages[a], {"Matricule Fiscal", "1234567A"}).isEmpty());
        EXPECT_FALSE(lineWith(pages[a], {"Nombre de Bénéficiaire", counts[a]}).isEmpty())
            << pages[a].toStdString();
    }
    // A following newline or space keeps "ANNEXE I" from matching the start of "ANNEXE II" or
    // "ANNEXE III".
    EXPECT_TRUE(pages[0].contains(QStringLiteral("ANNEXE I\n")) || pages[0].contains("ANNEXE I "));
    EXPECT_TRUE(pages[6].contains(QStringLiteral("ANNEXE VII")));
    EXPECT_TRUE(pages[5].contains(QStringLiteral("(3) Ventes des entreprises")));
}

// Recap rows as the recap computation leaves them: type n has a base of n × 1 000 dinars
// and n × 1.5 dinars withheld; row 3 has no base; row 49 is the total.
void fillRecap(const vk::db::Database& db)
{
    execBlock(
        db, QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                "WHILE (I <= 48) DO BEGIN "
                "INSERT INTO TABLEAURECAPITULATIF (ORDRE, ZONE1, ZONE2, ZONE3, ZONE4) VALUES "
                "(:I, 'C' || :I, LPAD(:I * 1000000, 15, '0'), '01000', LPAD(:I * 1500, 15, '0')); "
                "I = I + 1; END "
                "UPDATE TABLEAURECAPITULATIF SET ZONE2 = '               ' WHERE ORDRE = 3; "
                "INSERT INTO TABLEAURECAPITULATIF VALUES (49, '999', '               ', "
                "'     ', '000000000001764'); END"));
}

// Each setup step leaves a trace on the pages. The stale TYPERETENUE totals of 99 must not be
// printed, type 48 without a page number drops out, page 2 loses its footer, and annex VI without
// rows leaves six of the seven annex boxes ticked.
TEST_F(AnnexDocuments, HeaderPagesPrintTheRecapFiguresByPageWithFootersAndTotal)
{
    fillRecap(t.db());
    // Totals left by an older computation must not leak onto the pages.
    exec(t.db(), QStringLiteral("UPDATE TYPERETENUE SET TOTALBASE = 99, TOTALRETENUE = 99"));
    exec(t.db(), QStringLiteral("UPDATE TYPERETENUE SET NUMEROPAGE = NULL WHERE NUMEROTYPE = 48"));
    exec(t.db(), QStringLiteral("DELETE FROM PIEDDECLARATION WHERE NUMEROPAGE = 2"));
    exec(t.db(), QStringLiteral("DELETE FROM ANNEXEVI"));
    PrintOptions o = options();
    // Declaration type 3 must show up as "Code Déclaration 3" on the first page.
    o.declarationType = 3;
    const QString text = printed(t.db(), QStringLiteral("entete-declaration"), o);
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 4) << text.toStdString();

    const QString& first = pages[0];
    EXPECT_TRUE(first.contains(QStringLiteral("DECLARATION DE L'EMPLOYEUR")));
    EXPECT_FALSE(lineWith(first, {"Code Déclaration", "3", "Année", "2025"}).isEmpty());
    EXPECT_FALSE(lineWith(first, {"Matricule Fiscal", "1234567A", "Code TVA", "A"}).isEmpty());
    EXPECT_FALSE(lineWith(first, {"Raison Sociale:", kName}).isEmpty());
    EXPECT_FALSE(lineWith(first, {"Code Postal:", "1053"}).isEmpty());
    // Six annexes present out of seven.
    EXPECT_EQ(lineWith(first, {"Annexes de cette Déclaration"}).count(u'X'), 6);
    // Type 1 from fillRecap: base 1 × 1 000 = 1 000.000 and withheld 1 × 1.5 = 1.500.
    EXPECT_FALSE(lineWith(first, {"1 000.000", "Barème", "1.500"}).isEmpty())
        << first.toStdString();
    // Type 2 withholds 2 × 1.5 = 3.000.
    EXPECT_FALSE(lineWith(first, {"20 %", "3.000"}).isEmpty());
    EXPECT_TRUE(first.contains(QStringLiteral("Les bases et les retenues sont exprimées")));
    EXPECT_FALSE(first.contains(QStringLiteral("99.000")));
    EXPECT_FALSE(first.contains(QStringLiteral("Totaux")));

    EXPECT_FALSE(pages[1].contains(QStringLiteral("Le détail des revenus")));  // no footer row
    EXPECT_TRUE(pages[2].contains(QStringLiteral("non résidentes")));
    const QString& last = pages[3];
    EXPECT_FALSE(last.contains(QStringLiteral("20 000 dinars par an")));  // type 48 unlisted
    // Sum of types 1 to 47: 1.5 × 1 128.
    EXPECT_FALSE(lineWith(last, {"Totaux", "1 692.000"}).isEmpty()) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("Page: 4 / 4")));
}

// With ANNEXEVII emptied, only six annexes carry an X. With every annex III net set to zero, that
// annex's net prints as 0.000.
TEST_F(AnnexDocuments, RecapPageShowsCountsAndNetsOfPresentAnnexesOnly)
{
    exec(t.db(), QStringLiteral("DELETE FROM ANNEXEVII"));
    exec(t.db(), QStringLiteral("UPDATE ANNEXEIII SET NETSERVIS = 0"));
    PrintOptions o = options();
    o.declarationDate = QDate(2026, 3, 7);
    const QString text = printed(t.db(), QStringLiteral("page-recap"), o);
    EXPECT_TRUE(text.contains(QStringLiteral("1234567A")));
    EXPECT_TRUE(text.contains(kName + QStringLiteral("  TUNIS"))
                || text.contains(kName + " TUNIS"));
    EXPECT_EQ(lineWith(text, {"X", "X"}).count(u'X'), 6);
    EXPECT_FALSE(lineWith(text, {"70 207.300", "18 780.000", "0.000"}).isEmpty())
        << text.toStdString();
    // The declaration date 7 March 2026 is printed as separate year, month and day pieces on one
    // line.
    EXPECT_FALSE(lineWith(text, {"2026", "3", "7"}).isEmpty());
}

// Row 1 shows its label, base 1 000.000, ZONE3 printed as 10.00, withheld 1.500 and ZONE1 "C1".
// Row 49 shows 1.764 with its ZONE1 "999".
TEST_F(AnnexDocuments, RecapTableListsTheRowsWithTheirLabels)
{
    fillRecap(t.db());
    const QString text = printed(t.db(), QStringLiteral("tableau-recap"), options());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("TABLEAU\\s+RECAPITULATIF"))));
    EXPECT_TRUE(text.contains(kName));
    EXPECT_FALSE(
        lineWith(text, {"Traitements, salaires", "1 000.000", "10.00", "1.500", "C1"}).isEmpty())
        << text.toStdString();
    EXPECT_FALSE(lineWith(text, {"49", "Total des retenues", "1.764", "999"}).isEmpty());
}

// Totals are summed from the two rows: 357 + 71.4 = 428.400 withheld on delivery and 11 364.5 + 2
// 272.9 = 13 637.400 net.
TEST_F(AnnexDocuments, AnnexFiveStatementShowsTheDeliveryWithholdingAndItsTotal)
{
    exec(t.db(), QStringLiteral("UPDATE ANNEXEV SET RETENUELIVRAISON = 357, NETSERVIS = 11364.5 "
                                "WHERE NUMEROORDRE = 1"));
    exec(t.db(), QStringLiteral("UPDATE ANNEXEV SET RETENUELIVRAISON = 71.4, NETSERVIS = 2272.9 "
                                "WHERE NUMEROORDRE = 2"));
    PrintOptions o = options();
    o.annex = 5;
    const QString text = printed(t.db(), QStringLiteral("annexe"), o);
    EXPECT_FALSE(lineWith(text, {"SOTUPRINT SARL", "357.000", "11 364.500"}).isEmpty())
        << text.toStdString();
    EXPECT_FALSE(lineWith(text, {"Totaux", "428.400", "13 637.400"}).isEmpty())
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("prestataires de services de livraison")));
}

// Here ORDRE 49 is the delivery type, 000000000060000 millimes = 60.000, and ORDRE 50 is the
// total. Its line must reach the last header page with the same 60.000 as the totals line.
TEST_F(AnnexDocuments, DeliveryServicesHaveTheirLineOnTheHeaderPages)
{
    // A 2025 recap: type 49 withheld 60 dinars, then the total row.
    exec(t.db(), QStringLiteral("DELETE FROM TABLEAURECAPITULATIF"));
    exec(t.db(), QStringLiteral("INSERT INTO TABLEAURECAPITULATIF VALUES (49, '600', "
                                "'000000000000000', '00300', '000000000060000')"));
    exec(t.db(), QStringLiteral("INSERT INTO TABLEAURECAPITULATIF VALUES (50, '999', "
                                "'               ', '     ', '000000000060000')"));
    const QString text = printed(t.db(), QStringLiteral("entete-declaration"), options());
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_FALSE(pages.isEmpty());
    const QString& last = pages.back();
    EXPECT_FALSE(lineWith(last, {"prestataires de services de livraison", "60.000"})
                     .isEmpty())
        << last.toStdString();
    EXPECT_FALSE(lineWith(last, {"Totaux", "60.000"}).isEmpty()) << last.toStdString();
}

// Runs the command-line tool against its own database, located through an ini file in a temporary
// directory. The recap stored by the last computation must not be printed for another exercise.
TEST(PrintCommand, RecapDocumentsShowTheRecapOfTheCompanyAndExerciseAsked)
{
    if (!vk::test::havePdfTools())
        GTEST_SKIP() << "pdftotext absent";
    QTemporaryDir dir;
    const QString ini = dir.filePath("CheminBase.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The block ends before the tool runs, so the QFile destructor has closed the file and its
        // contents are on disk.
        f.write(QStringLiteral("[CheminBase]\nRep=%1/data\n").arg(dir.path()).toUtf8());
    }
    const auto cli = [&](QStringList args) {
        return vk::test::runCli(QStringList{"--ini", ini} + args);
    };
    ASSERT_EQ(cli({"init-db", "--demo"}).exitCode, 0);
    // The recap last computed is the 2025 one, which withholds 6 560.700 on salaries.
    ASSERT_EQ(cli({"recap", "--company", kCompany}).exitCode, 0);
    const QString pdf = dir.filePath("recap.pdf");
    // Each of the four recap-based documents printed for 2024 must leave out the 2025 salary
    // withholding.
    for (const char* document : {"entete-declaration", "declaration", "page-recap",
                                 "tableau-recap"}) {
        SCOPED_TRACE(document);
        auto run = cli({"print", document, "--company", kCompany, "--exercise", "2024", "--out",
                        pdf});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QString text = vk::test::pdfFileText(pdf);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QStringLiteral("6 560.700"))) << text.toStdString();
    }
    // And the other way round: a 2024 recap stored, the 2025 pages show 2025's figures.
    auto run = cli({"print", "tableau-recap", "--company", kCompany, "--exercise", "2025",
                    "--out", pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(vk::test::pdfFileText(pdf).contains(QStringLiteral("6 560.700")));
}
