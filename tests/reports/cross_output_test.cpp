// One set of awkward amounts followed through every output: the annex files, the recap and
// its DECEMP records, the printed statements and the declaration pages must all carry the
// same millimes (each stored amount rounded once, the totals summed from those millimes).

#include "documents.h"
#include "filing_fixture.h"
#include "filing_format.h"
#include "generation.h"
#include "money.h"
#include "report_support.h"
#include "tej_declaration.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;
using domain::Millimes;

namespace {

// The generated files carry the exercise's last two digits, ANXEMP_1_23_1 and DECEMP_23, and the
// record layouts come from filingFormatFor(2023).
const QString kExercise = QStringLiteral("2023");

void addAwkwardRows(const db::Database& db)
{
    addCompany(db);
    // Annex I: a row the verification has already seen (other withholdings moved out of
    // CONTRIBUTIONE2020) and one it has not.
    addAnnexRow(db, 1, 1,
                {{"REVENUIMPOSABLE", 1000.0005}, {"AVANTAGENATURE", 0},
                 {"TOTALREVENU", 1000.0005}, {"RETENUEOPERES", 100.0005},
                 {"CONTRIBUTIONE2020", 0}, {"AUTRESRETENUESDEDUITES", 10.0005},
                 {"RETENUECONJONCTURELLE", 5.0005}, {"MONTANTNET", 884.9990}});
    // The stored TOTALREVENU and MONTANTNET are 0 although the components are not. filedSum reads
    // the stored columns, so every output is expected to carry those zeros.
    addAnnexRow(db, 1, 2,
                {{"REVENUIMPOSABLE", 2000.0015}, {"AVANTAGENATURE", 0.0005},
                 {"TOTALREVENU", 0}, {"RETENUEOPERES", 200.0005},
                 {"CONTRIBUTIONE2020", 20.0005}, {"RETENUECONJONCTURELLE", 0.0005},
                 {"MONTANTNET", 0}});
    // Annex II: an amount near the 15 digits of the files, and a half millime.
    addAnnexRow(db, 2, 1,
                {{"PHYSIQUEMORALE", "1"}, {"TYPEMONTANTSERVIS", "1"},
                 {"MONTANTBRUT", 123456789012.3455}, {"RETENUESOPERES", 12345678901.2345},
                 {"NETSERVIS", 111111110111.111}});
    addAnnexRow(db, 2, 2,
                {{"PHYSIQUEMORALE", "1"}, {"TYPEMONTANTSERVIS", "1"}, {"MONTANTBRUT", 0.0005},
                 {"RETENUESOPERES", 0.0005}, {"NETSERVIS", 0}});
    // Annex III: 16777.1985 is stored as 16777.19849999…, and halves that add up.
    const double interests[] = {16777.1985, 0.0005, 1.0005};
    const double withheld[] = {3355.4397, 0.0005, 0.2005};
    // Nets are differences taken in double, so they carry fractions of their own and are rounded
    // like any other stored amount.
    for (int i = 0; i < 3; ++i)
        addAnnexRow(db, 3, i + 1,
                    {{"PHYSIQUEMORALE", "1"}, {"INTERETCAPITAUX", interests[i]},
                     {"MONTANTRETENUES", withheld[i]},
                     {"NETSERVIS", interests[i] - withheld[i]}});
}

// The sum of a column as every output must show it: each stored amount rounded once.
Millimes filedSum(const db::Database& db, int annex, const QString& column)
{
    auto rows = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :c AND EXERCICE = :e")
                             .arg(column, filing::annexTable(annex),
                                  filing::annexCompanyColumn(annex)),
                         {{"c", kCompany}, {"e", kExercise}});
    EXPECT_TRUE(rows.ok());
    Millimes sum = 0;
    if (rows)
        for (const db::Row& r : rows->rows)
            sum += domain::millimesOf(r[0].toDouble()).value_or(-1);
    return sum;
}

// Returns the extracted statement text, or an empty string when preparation fails. annex stays
// empty for documents that take no annex.
QString printed(const db::Database& db, const QString& kind, std::optional<int> annex = {})
{
    reports::PrintOptions o;
    o.company = kCompany;
    o.exercise = kExercise;
    o.annex = annex;
    auto docs = reports::findDocumentKind(kind)->prepare(db, o);
    EXPECT_TRUE(docs.ok()) << (docs.ok() ? "" : docs.error().message.toStdString());
    return docs ? pdfText(*docs) : QString();
}

// Layout positions count from 1, hence the −1. An unknown field name records a failure and returns
// an empty field, so the comparison after it fails too.
QByteArray fieldOf(const QByteArray& record, const filing::RecordLayout& layout,
                   const QString& name)
{
    for (const filing::LayoutField& f : layout.fields)
        if (f.name == name)
            return record.mid(f.position - 1, f.width);
    ADD_FAILURE() << "no field " << name.toStdString();
    return {};
}

} // namespace

TEST(CrossOutputs, EveryTotalAgreesToTheMillime)
{
    if (!havePdfTools())
        GTEST_SKIP() << "pdftotext absent";
    TestDatabase t;
    addAwkwardRows(t.db());
    QTemporaryDir out;
    // Writes the annex files and DECEMP_23 into the temporary directory; the checks below read
    // them back.
    auto generated = filing::generateDeclaration(
        t.db(), filing::GenerationRequest{kCompany, kExercise, filing::kSpontaneous, out.path(),
                                          {}, {}, {}});
    ASSERT_TRUE(generated.ok()) << generated.error().message.toStdString();
    const filing::FilingFormat& format = filing::filingFormatFor(kExercise.toInt());

    // Annex files and printed statements, column by column.
    const struct {
        int annex;
        const char* column;
    } columns[] = {{1, "TOTALREVENU"},     {1, "RETENUEOPERES"},   {1, "MONTANTNET"},
                   {1, "RETENUECONJONCTURELLE"},                  {2, "MONTANTBRUT"},
                   {2, "RETENUESOPERES"},  {2, "NETSERVIS"},       {3, "INTERETCAPITAUX"},
                   {3, "MONTANTRETENUES"}, {3, "NETSERVIS"}};
    std::map<int, QString> statements;
    for (const auto& c : columns) {
        SCOPED_TRACE(QStringLiteral("Annexe %1, %2").arg(c.annex).arg(c.column).toStdString());
        const Millimes expected = filedSum(t.db(), c.annex, QString::fromLatin1(c.column));
        const QByteArrayList lines = fileLines(
            QDir(out.path()).filePath(QStringLiteral("ANXEMP_%1_23_1").arg(c.annex)));
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(fieldOf(lines.back(), format.annex(c.annex).total, QString::fromLatin1(c.column)),
                  domain::fixedDigits(expected, 15).toLatin1());
        if (!statements.count(c.annex))
            statements[c.annex] = printed(t.db(), QStringLiteral("annexe"), c.annex);
        EXPECT_TRUE(statements[c.annex].contains(domain::formatMillimes(expected)))
            << domain::formatMillimes(expected).toStdString() << "\n"
            << statements[c.annex].toStdString();
    }

    // The recap, its DECEMP records and the declaration's header pages.
    const struct {
        int row;
        int annex;
        const char* base;
        const char* withheld;
    } recapRows[] = {{1, 1, "TOTALREVENU", "RETENUEOPERES"},
                     {3, 1, nullptr, "RETENUECONJONCTURELLE"},
                     {4, 2, "MONTANTBRUT", "RETENUESOPERES"},
                     {14, 3, "INTERETCAPITAUX", "MONTANTRETENUES"}};
    auto recap = t.db().query(QStringLiteral("SELECT ORDRE, ZONE2, ZONE4 FROM "
                                             "TABLEAURECAPITULATIF ORDER BY ORDRE"));
    ASSERT_TRUE(recap.ok());
    const QByteArrayList decemp = fileLines(QDir(out.path()).filePath("DECEMP_23"));
    const QString pages = printed(t.db(), QStringLiteral("entete-declaration"));
    Millimes allWithheld = 0;
    for (const auto& r : recapRows) {
        SCOPED_TRACE(r.row);
        const db::Row& stored = recap->rows.at(size_t(r.row - 1));
        ASSERT_EQ(stored[0].toInt(), r.row);
        const Millimes withheld = filedSum(t.db(), r.annex, QString::fromLatin1(r.withheld));
        allWithheld += withheld;
        EXPECT_EQ(stored[2].toString(), domain::fixedDigits(withheld, 15));
        EXPECT_TRUE(decemp.at(r.row).contains(domain::fixedDigits(withheld, 15).toLatin1()));
        EXPECT_TRUE(pages.contains(domain::formatMillimes(withheld)))
            << domain::formatMillimes(withheld).toStdString() << "\n" << pages.toStdString();
        if (r.base) {
            const Millimes base = filedSum(t.db(), r.annex, QString::fromLatin1(r.base));
            EXPECT_EQ(stored[1].toString(), domain::fixedDigits(base, 15));
            EXPECT_TRUE(decemp.at(r.row).contains(domain::fixedDigits(base, 15).toLatin1()));
            EXPECT_TRUE(pages.contains(domain::formatMillimes(base)));
        }
    }
    // The last recap row and the last DECEMP line must carry the sum of the four withheld sums,
    // each already rounded per stored amount.
    const db::Row& total = recap->rows.back();
    EXPECT_EQ(total[2].toString(), domain::fixedDigits(allWithheld, 15));
    EXPECT_TRUE(decemp.back().contains(domain::fixedDigits(allWithheld, 15).toLatin1()));
    EXPECT_TRUE(pages.contains(domain::formatMillimes(allWithheld)));
}

TEST(CrossOutputs, TheTejFileDeclaresEachStoredAmountRoundedOnceAndTotalsItsFigures)
{
    TestDatabase t(true);  // the demonstration company declares
    // Declaration 7 holds one line with three details. The line's stored totals are all 0, so the
    // totals checked below must be computed from the details.
    insertRow(t.db(), "DECLARATIONMOIS",
              {{"NUMERO", 7}, {"CODESOCIETE", kCompany}, {"EXERCICE", 2024}, {"MOIS", 3},
               {"CODEACTE", 0}});
    insertRow(t.db(), "LIGNEDECLARATON",
              {{"NUMERO", 7}, {"NUMLIGNE", 1}, {"TYPEDECLARATION", 1},
               {"TYPEIDBENEFICIAIRE", 1}, {"IDENTIFIANT", "0654321B"}, {"CATEGORIE", "PM"},
               {"RESIDENT", 1}, {"NOMRAISON", "CABINET HAMDI"}, {"ADRESSE", "RUE DE ROME"},
               {"ACTIVITE", "CONSEIL"}, {"EMAIL", "contact@hamdi.tn"},
               {"TELEPHONE", "71 123 456"}, {"DATEPAYEMENT", QDate(2024, 3, 10)},
               {"REFERENCECERTIFICAT", "C-1"}, {"TOTALMONTANTHT", 0}, {"TOTALLMONTANTTVA", 0},
               {"TOTALMONTANTTTC", 0}, {"TOTALMONTANTRS", 0}, {"TOTALTAXES", 0},
               {"TOTALNETSERVI", 0}, {"TOTALDEVISE", 0}});
    // Withheld amounts whose halves add up, the stored 16777.1985 and an additional tax.
    const double withheld[] = {16777.1985, 0.0005, 1.0005};
    // Every detail carries amounts ending in half a millime and the 10.0005 additional tax. The
    // net is computed in double from those amounts.
    for (int lg = 1; lg <= 3; ++lg)
        insertRow(t.db(), "DETAILLIGNE",
                  {{"NUMERO", 7}, {"NUMLIGNE", 1}, {"LG", lg}, {"ANNEEFACTURE", 2024},
                   {"TYPECNCP", 0}, {"PRISENECHARGE", 0}, {"MONTANTHT", 100000.0005},
                   {"TAUXRS", 1.5}, {"TAUXTVA", 19.0}, {"MONTANTTVA", 19000.0005},
                   {"MONTANTTTC", 119000.0015}, {"MONTANTRS", withheld[lg - 1]},
                   {"MONTANTNETSERVI", 119000.0015 - withheld[lg - 1] - 10.0005},
                   {"CODETAXEADD", "RSTVA25"}, {"TAUXTAXEADD", 25.0}, {"MONTANTTAXE", 10.0005},
                   {"TAUXDECHANGE", 0}, {"MONTANTRSDEVISE", 0}, {"MONTANTTTCDEVISE", 0},
                   {"MONTANTNETDEVISE", 0}, {"TYPERS", "RS7_000001"}});
    auto declaration = monthly::loadTejDeclaration(t.db(), 7);
    ASSERT_TRUE(declaration.ok()) << declaration.error().message.toStdString();
    const QString xml = QString::fromUtf8(monthly::renderTejXml(*declaration));

    // Collects the text of every bare <element>…</element> in document order. Tags that carry
    // attributes do not match.
    const auto values = [&](const QString& element) {
        QStringList found;
        const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(element));
        for (auto it = re.globalMatch(xml); it.hasNext();)
            found << it.next().captured(1);
        return found;
    };
    // Returns each detail's amount rounded to millimes, as a string, together with the sum of
    // those rounded values. −1 stands for a value that cannot be converted, as in filedSum.
    const auto storedSum = [&](const QString& column) {
        auto rows = t.db().query(QStringLiteral("SELECT %1 FROM DETAILLIGNE WHERE NUMERO = 7 "
                                                "ORDER BY LG").arg(column));
        EXPECT_TRUE(rows.ok());
        std::pair<QStringList, Millimes> each;
        for (const db::Row& r : rows->rows) {
            const Millimes m = domain::millimesOf(r[0].toDouble()).value_or(-1);
            each.first << QString::number(m);
            each.second += m;
        }
        return each;
    };
    const struct {
        const char* element;
        const char* total;
        const char* column;
    } figures[] = {{"MontantHT", "TotalMontantHT", "MONTANTHT"},
                   {"MontantTVA", "TotalMontantTVA", "MONTANTTVA"},
                   {"MontantTTC", "TotalMontantTTC", "MONTANTTTC"},
                   {"MontantRS", "TotalMontantRS", "MONTANTRS"},
                   {"MontantNetServi", "TotalMontantNetServi", "MONTANTNETSERVI"}};
    for (const auto& f : figures) {
        SCOPED_TRACE(f.element);
        const auto [each, sum] = storedSum(QString::fromLatin1(f.column));
        EXPECT_EQ(values(QString::fromLatin1(f.element)), each);
        EXPECT_EQ(values(QString::fromLatin1(f.total)), QStringList{QString::number(sum)});
    }
    // 16777.1985, stored just below the half, still gives 16777199, and the halves give 1 and
    // 1001.
    EXPECT_EQ(values(QStringLiteral("MontantRS")),
              QStringList({"16777199", "1", "1001"}));
    // Each detail prints 10.0005 as 10.001. The summed Montant is 3 × 10 001 = 30 003 millimes,
    // 30.003, not the raw sum 30.0015 rounded.
    EXPECT_EQ(xml.count(QStringLiteral(">10.001</TaxeAdditionnelle>")), 3);
    EXPECT_TRUE(xml.contains(QStringLiteral("Code=\"RSTVA25\" Montant=\"30.003\"")));
}
