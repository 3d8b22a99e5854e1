// Certificates and period listings of the daily journals, for the demonstration company.

#include "cli_runner.h"
#include "documents.h"
#include "report_support.h"
#include "test_database.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk::reports;
using vk::Error;
using vk::Result;
using vk::test::lineWith;

namespace {

// The company name every listing and certificate of the demonstration company must show in its
// heading.
const QString kName = QStringLiteral("STE MEDITERRANEENNE DE NEGOCE");

// Options for the demonstration company's 2025 exercise limited to an inclusive date range;
// callers then add filters such as thirdParty, withholdingType or number.
PrintOptions period(const QDate& from, const QDate& to)
{
    PrintOptions o;
    o.company = QStringLiteral("1234567AM000");
    o.exercise = QStringLiteral("2025");
    o.from = from;
    o.to = to;
    return o;
}

PrintOptions year()
{
    return period(QDate(2025, 1, 1), QDate(2025, 12, 31));
}

// Runs one document the way printing does: the kind is found by name, prepared from the database,
// written to PDF and read back as text. An unknown kind, a failed prepare and empty extracted text
// each become an Error, the last carrying the writer's or pdftotext's message.
Result<QString> printed(const vk::db::Database& db, const QString& kind, const PrintOptions& o)
{
    const DocumentKind* k = findDocumentKind(kind);
    if (!k)
        return Error::of(QStringLiteral("document inconnu ") + kind);
    auto docs = k->prepare(db, o);
    if (!docs)
        return docs.error();
    QString error;
    const QString text = vk::test::pdfText(*docs, &error);
    if (text.isEmpty())
        return Error::of(error);
    return text;
}

// For cases that must succeed: a failure is recorded without stopping the test, and the empty text
// it returns makes the following checks fail too, with the kind named in the message.
QString print(const vk::db::Database& db, const QString& kind, const PrintOptions& o)
{
    auto text = printed(db, kind, o);
    EXPECT_TRUE(text.ok()) << kind.toStdString() << ": "
                           << (text.ok() ? "" : text.error().message.toStdString());
    return text.valueOr(QString());
}

void exec(const vk::db::Database& db, const QString& sql)
{
    VK_ASSERT_OK(db.execute(sql));
}

// Every check reads the PDF back as text, so each test is skipped where pdftotext is not on the
// path.
class JournalDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vk::test::havePdfTools())
            GTEST_SKIP() << "pdftotext absent";
    }
    // Members are built before SetUp runs, so each test starts from a fresh database of its own.
    vk::test::TestDatabase t{true};
};

} // namespace

TEST_F(JournalDocuments, ListingsKeepTheirRowsAndSumGrossWithheldAndNet)
{
    PrintOptions byThirdParty = year();
    // Third party 3 is the beneficiary of the rent withholding alone, so CABINET HAMDI, another
    // party, must not appear.
    byThirdParty.thirdParty = 3;
    PrintOptions byType = year();
    byType.withholdingType = 32;
    // The declared listing is filtered by declaration date, so March catches the February
    // certificate declared on 15 March.
    PrintOptions march = period(QDate(2025, 3, 1), QDate(2025, 3, 31));
    PrintOptions rebateParty = year();
    rebateParty.thirdParty = 2;
    // Each case: the document kind, its options, a title, detail pieces that must share one
    // printed line, totals pieces on one line, and a text that must appear nowhere (nullptr skips
    // that check).
    const struct {
        const char* kind;
        PrintOptions options;
        const char* title;
        QStringList detail;
        // For the periodic listing, 2 380.000 at 1.50% withholds 35.700 and leaves 2 344.300, and
        // the totals add the 1 200.000 rent at 10.00%: 3 580.000 gross, 155.700 withheld and 3
        // 424.300 net.
        QStringList totals;
        const char* absent;
    } cases[] = {
        {"retenues-periodique",
         year(),
         "Etat Périodique des Retenues à la Source",
         {"10/02/2025", "0654321B", "CABINET HAMDI CONSEIL", "2 380.000", "1.50", "35.700",
          "2 344.300"},
         {"Totaux", "3 580.000", "155.700", "3 424.300"},
         nullptr},
        {"retenues-tiers",
         byThirdParty,
         "Bénéficiaire:",
         {"05/03/2025", "Loyer du local", "1 200.000", "10.00", "120.000", "1 080.000"},
         {"Totaux", "1 200.000", "120.000", "1 080.000"},
         "CABINET HAMDI"},
        // Certificate 1 (February) was declared on 15 March: listed in March.
        {"retenues-declarees",
         march,
         "déclarées",
         {"15/03/2025", "10/02/2025", "CABINET HAMDI CONSEIL"},
         {"Totaux", "2 380.000", "35.700"},
         "GHARBI"},
        {"retenues-instance",
         year(),
         "non déclarées",
         {"GHARBI KAMEL", "1 200.000"},
         {"Totaux", "1 200.000", "120.000"},
         "CABINET HAMDI"},
        {"retenues-type",
         byType,
         "par Type",
         {"CABINET HAMDI CONSEIL", "2 380.000"},
         {"Totaux:", "2 380.000", "35.700"},
         "GHARBI"},
        {"clients-periodique",
         year(),
         "Etat Périodique des Retenues à la Source",
         {"15/04/2025", "SOTUPRINT SARL", "5 950.000", "1.50", "89.250", "5 860.750"},
         {"Totaux", "5 950.000", "89.250", "5 860.750"},
         nullptr},
        {"clients-instance",
         year(),
         "non déclarées",
         {"SOTUPRINT SARL", "89.250"},
         {"Totaux", "89.250"},
         nullptr},
        {"ristournes-periodique",
         year(),
         "Etat Périodique des Ristournes",
         {"30/06/2025", "0789012C", "SOTUPRINT SARL", "3 200.000"},
         {"Totaux", "3 200.000"},
         nullptr},
        {"ristournes-tiers",
         rebateParty,
         "Bénéficiaire:",
         {"1", "30/06/2025", "3 200.000"},
         {"Totaux", "3 200.000"},
         nullptr},
    };
    for (const auto& c : cases) {
        // Labels every failure inside the loop with the document kind.
        SCOPED_TRACE(c.kind);
        const QString text = print(t.db(), QString::fromLatin1(c.kind), c.options);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.title))) << text.toStdString();
        EXPECT_TRUE(text.contains(kName));
        // The period heading must show both dates, formatted as the report formats them, on a
        // single line.
        EXPECT_FALSE(lineWith(text, {"Du: " + vk::reports::dateText(c.options.from),
                                     "Au: " + vk::reports::dateText(c.options.to)})
                         .isEmpty());
        // pdftotext -layout keeps a row's columns on one line, so requiring every piece on the
        // same line checks that they belong to one row.
        EXPECT_FALSE(lineWith(text, c.detail).isEmpty()) << text.toStdString();
        EXPECT_FALSE(lineWith(text, c.totals).isEmpty()) << text.toStdString();
        if (c.absent) {
            EXPECT_FALSE(text.contains(QString::fromUtf8(c.absent)));
        }
    }
}

// June holds no withholding for third party 1, yet the heading must still print the beneficiary's
// name, address and identifier, with totals of zero.
TEST_F(JournalDocuments, HeadingsOfThirdPartyAndTypeListingsSurviveAnEmptyPeriod)
{
    PrintOptions o = period(QDate(2025, 6, 1), QDate(2025, 6, 30));
    o.thirdParty = 1;
    QString text = print(t.db(), QStringLiteral("retenues-tiers"), o);
    EXPECT_FALSE(
        lineWith(text, {"Bénéficiaire:", "CABINET HAMDI CONSEIL", "10 RUE DE PALESTINE"}).isEmpty())
        << text.toStdString();
    EXPECT_FALSE(lineWith(text, {"Identifiant", "0654321B"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"Totaux", "0.000", "0.000", "0.000"}).isEmpty());

    // The third-party filter is cleared so that the type listing is filtered by type 32 alone.
    o.thirdParty.reset();
    o.withholdingType = 32;
    text = print(t.db(), QStringLiteral("clients-type"), o);
    EXPECT_FALSE(lineWith(text, {"Type:", "Acquisitions d'au moins 1 000 D"}).isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Montants Bruts")));
    EXPECT_FALSE(lineWith(text, {"Totaux:", "0.000"}).isEmpty());
}

TEST_F(JournalDocuments, PeriodsIncludeTheirLastDayWhateverTheTimeAndAReversedPeriodIsEmpty)
{
    // With a time of day stored, a row at 14:30 on 28 February still has to fall inside a period
    // that ends on 28 February.
    vk::test::TestDatabase old(true, 1);  // dialect 1: DATE columns carry a time of day
    exec(old.db(), QStringLiteral("UPDATE RTENUEALASOURCERECAP SET DATERETENUE = "
                                  "'2025-02-28 14:30:00' WHERE NUMERO = 1"));
    const QString february = print(old.db(), QStringLiteral("retenues-periodique"),
                                   period(QDate(2025, 2, 1), QDate(2025, 2, 28)));
    EXPECT_FALSE(lineWith(february, {"28/02/2025", "CABINET HAMDI CONSEIL", "2 380.000"}).isEmpty())
        << february.toStdString();

    // A start after the end selects no rows, yet the listing still prints its totals line at zero.
    const QString reversed = print(t.db(), QStringLiteral("retenues-periodique"),
                                   period(QDate(2025, 12, 31), QDate(2025, 1, 1)));
    EXPECT_FALSE(reversed.contains(QStringLiteral("CABINET")));
    EXPECT_FALSE(lineWith(reversed, {"Totaux", "0.000"}).isEmpty());
}

TEST_F(JournalDocuments, SupplierCertificatePrintsItsLinesAndTheHeaderTotals)
{
    // The header's totals are set to 5 000 and 75 while its lines add up to 2 380 + 1 000 gross,
    // so the Totaux line shows where the printed totals come from.
    exec(t.db(), QStringLiteral("UPDATE RTENUEALASOURCERECAP SET MONTANTBRUT = 5000, "
                                "MONTANTRETENUE = 75 WHERE NUMERO = 1"));
    // A second line of type 40 at 3%: 1 000 gross gives 30 withheld and 970 net, as checked below.
    exec(t.db(), QStringLiteral("INSERT INTO RTENUEALASOURCE (CODESOCIETE, EXERCICE, NUMERO, "
                                "TYPERETENUE, MONTANTBRUT, TAUX, MONTANTRETENUE, CODE, "
                                "LIBELLERETENUE, LISTEFACTURE) VALUES ('1234567AM000', '2025', 1, "
                                "40, 1000, 3, 30, 1, 'Honoraires de mission', 'FA 2025/020')"));
    PrintOptions o = year();
    // With no dates the certificate is chosen by its number alone.
    o.from = o.to = QDate();
    o.number = 1;
    const QString text = print(t.db(), QStringLiteral("certificat"), o);
    // pdftotext ends each page with a form feed, so a count of one means a single page.
    EXPECT_EQ(text.count(u'\f'), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("CERTIFICAT DE RETENUE A LA SOURCE")));
    EXPECT_FALSE(lineWith(text, {"Nom ou Raison Sociale", kName}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"Adresse", "RUE DU LAC BIWA", "TUNIS"}).isEmpty());
    // The stored code 1234567AM000 is printed split into its parts.
    EXPECT_FALSE(lineWith(text, {"Identification Fiscale", "1234567A/A/M/000"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"2 380.000", "1.50", "35.700", "2 344.300"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"Honoraires de mission", "1 000.000", "3.00", "30.000", "970.000"})
                     .isEmpty());
    // The header's own totals, not the sum of the lines.
    EXPECT_FALSE(lineWith(text, {"Totaux", "5 000.000", "75.000", "4 925.000"}).isEmpty())
        << text.toStdString();
    // The invoices of the last line printed (lines come in type order: 32, then 40).
    EXPECT_FALSE(lineWith(text, {"Retenues/Fres:", "FA 2025/020"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"Raison Sociale", "CABINET HAMDI CONSEIL"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"Identification Fiscale", "0654321B"}).isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Fait à TUNIS, le 10/02/2025")));
    EXPECT_TRUE(text.contains(QStringLiteral("par la loi pour toute inexactitude")));

    // printed is used here because this call must fail, which print would record as a test
    // failure.
    o.number = 77;
    auto missing = printed(t.db(), QStringLiteral("certificat"), o);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().message.contains(QStringLiteral("introuvable")));
}

// The inserted company is marked active with ACTIVEON 'O' but owns no withholding row.
TEST_F(JournalDocuments, ClientCertificateNamesTheCompanyOfTheRow)
{
    // Another company marked active must not take the place of the row's own company.
    exec(t.db(), QStringLiteral("INSERT INTO SOCIETE (IDENTIFIANT, CLE, CATEGORIE, "
                                "ETABSECONDAIRE, RAISON_SOCIALE, VILLE, RUE, EXERCICE, ACTIVEON, "
                                "TVA) VALUES ('7654321', 'B', 'M', '000', 'AUTRE SOCIETE ACTIVE', "
                                "'SFAX', 'RUE DE SFAX', 2025, 'O', 'A')"));
    // With no invoice list, the invoices line must print its label and nothing after it.
    exec(t.db(), QStringLiteral("UPDATE RETENUECLIENT SET LISTEFACTURE = NULL"));
    PrintOptions o = year();
    o.from = o.to = QDate();
    o.number = 1;
    const QString text = print(t.db(), QStringLiteral("certificat-client"), o);
    EXPECT_TRUE(text.contains(QStringLiteral("Certificat de Retenue à la Source")));
    EXPECT_FALSE(lineWith(text, {"Nom ou Raison Sociale", kName}).isEmpty());
    // Unlike the supplier certificate, this one prints the fiscal code as stored.
    EXPECT_FALSE(lineWith(text, {"Identification Fiscale", "1234567AM000"}).isEmpty());
    EXPECT_FALSE(text.contains(QStringLiteral("AUTRE SOCIETE ACTIVE")));
    EXPECT_FALSE(lineWith(text, {"5 950.000", "1.50", "89.250", "5 860.750"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"Totaux", "5 950.000", "89.250", "5 860.750"}).isEmpty());
    EXPECT_EQ(lineWith(text, {"Retenues/Fres:"}).trimmed(), QStringLiteral("Retenues/Fres:"));
    EXPECT_TRUE(text.contains(QStringLiteral("le 15/04/2025")));
    EXPECT_TRUE(text.contains(QStringLiteral("certifie axacts")));
}

TEST_F(JournalDocuments, EmployeeCertificatesTwoCopiesOfEachRowInTheRange)
{
    // Order 3 now ends in December 2024, before its start date in March 2025.
    exec(t.db(), QStringLiteral("UPDATE ANNEXEI SET DATEFIN = '2024-12-01' WHERE NUMEROORDRE = 3"));
    PrintOptions o = year();
    o.from = o.to = QDate();
    // Orders 2 to 3 inclusive: two rows, each printed as two copies on its own page.
    o.firstOrder = 2;
    o.lastOrder = 3;
    const QString text = print(t.db(), QStringLiteral("certificat-salaire"), o);
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_FALSE(text.contains(QStringLiteral("BEN SALAH")));
    EXPECT_EQ(pages[0].count(QStringLiteral("TRABELSI SONIA")), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("ou du Débirenter")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("ou du Débirentier")));
    EXPECT_FALSE(lineWith(pages[0], {"IDENTIFIANT", "1234567AM000"}).isEmpty());
    EXPECT_FALSE(lineWith(pages[0], {"SITUATION FAMILIALE", "Célibataire"}).isEmpty());
    EXPECT_FALSE(lineWith(pages[0], {"PERIODE DE TRAVAIL", "12", "MOIS"}).isEmpty());
    EXPECT_FALSE(
        lineWith(pages[0], {"18 000.000", "2 710.200", "180.000", "15 109.800"}).isEmpty());
    // An end before the start gives a negative period (March 2025 back to December 2024).
    EXPECT_FALSE(lineWith(pages[1], {"PERIODE DE TRAVAIL", "-3", "MOIS"}).isEmpty())
        << pages[1].toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("RETENUES EFFECTUEES DURANT L'ANNEE 2025")));

    // No annex row has an order between 50 and 60, so preparation fails with its own message.
    o.firstOrder = 50;
    o.lastOrder = 60;
    auto none = printed(t.db(), QStringLiteral("certificat-salaire"), o);
    ASSERT_FALSE(none.ok());
    EXPECT_TRUE(none.error().message.contains(QStringLiteral("Aucune ligne de l'annexe I")));
}

// Runs the command-line program against a fresh demonstration database set up in a temporary
// directory.
TEST(PrintCommand, WritesTheCertificatesOfAPeriodAndRefusesUnreadableDates)
{
    if (!vk::test::havePdfTools())
        GTEST_SKIP() << "pdftotext absent";
    QTemporaryDir dir;
    const QString ini = dir.filePath("CheminBase.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[CheminBase]\nRep=%1/data\n").arg(dir.path()).toUtf8());
    }
    // Every command gets the same --ini, so each run uses the database created by init-db.
    const auto cli = [&](QStringList args) {
        return vk::test::runCli(QStringList{"--ini", ini} + args);
    };
    ASSERT_EQ(cli({"init-db", "--demo"}).exitCode, 0);

    auto help = cli({"print", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The help must name every registered document kind.
    for (const DocumentKind& k : documentKinds())
        EXPECT_TRUE(help.out.contains(k.name)) << k.name.toStdString();
    EXPECT_TRUE(help.out.contains("--du JJ/MM/AAAA"));

    const QString pdf = dir.filePath("certificats.pdf");
    // 31 February is not a date; the command must exit with 1 and leave no PDF behind.
    auto bad = cli({"print", "certificat", "--company", "1234567AM000", "--du", "31/02/2025",
                    "--au", "31/03/2025", "--out", pdf});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains("Date invalide pour --du : « 31/02/2025 »"))
        << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));

    auto unknown = cli({"print", "certificat", "--company", "9999999ZM000", "--du", "01/02/2025",
                        "--au", "31/03/2025", "--out", pdf});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("Société inconnue"));

    // One-digit day and month are accepted; February to March holds two certificates, one per
    // page.
    auto ok = cli({"print", "certificat", "--company", "1234567AM000", "--du", "1/2/2025", "--au",
                   "31/03/2025", "--out", pdf});
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    const QString text = vk::test::pdfFileText(pdf);
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("CABINET HAMDI CONSEIL"));
    EXPECT_TRUE(pages[1].contains("GHARBI KAMEL"));
}
