/*
 * Builds monthly declarations in a test database with the fixture helpers, exports them through
 * monthly::writeTejFile or the tej-xml command, and checks the written XML against the schema and
 * by exact text fragments. writeTejFile reads the declaration from the database and refuses
 * invalid data before touching the output directory. Otherwise it writes one file named from
 * company, year, month and act, and returns its path. The rounding to millimes, the command-line
 * exit codes and the in-memory render-and-validate path (loadTejDeclaration, renderTejXml,
 * tejSchemaProblems) are each checked on their own. Expected strings keep CR LF line ends, since
 * the export writes them.
 */
#include "monthly_fixture.h"
#include "tej_declaration.h"
#include "tej_schema.h"

#include "cli_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vk;
using namespace vk::test;

namespace {

// Opens the file without the text flag, so CR LF pairs reach the caller untouched for the
// line-ending checks. Decodes as UTF-8 so accented names compare equal to the literals below.
QString readText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// One declaration with every kind of beneficiary, a modified certificate, operations with and
// without currency and additional tax, texts that XML must escape, and two cancellations.
void buildFullDeclaration(const db::Database& db)
{
    // Declaration 10 for month 3 with act 1; the trailing 1 of the file name checked later comes
    // from this act.
    addDeclaration(db, 10, 2024, 3, 1);
    // Name and address carry the characters XML must escape and the whitespace the export cleans.
    // The test expects & < > and double quotes as entities and the apostrophe left as is. CR and
    // LF each become one space, giving two spaces before SFAX, and the outer spaces are trimmed.
    // The 13-character identifier comes out as its first 8 characters.
    addLine(db, 10, 1, {{"NOMRAISON", "SOCIÉTÉ FRÈRES & FILS <SARL>"},
                        {"ADRESSE", "  RUE DE L'ÉGLISE \"12\"\r\nSFAX  "},
                        {"IDENTIFIANT", "0654321BAM000"}});
    // Operation 1 with the helper's default amounts; together with operation 2 it makes the line
    // total checked below.
    addOperation(db, 10, 1, 1);
    // 0.1234 dinar becomes 123 millimes. Currency TND counts as dinars, so this operation gets no
    // currency block, like operation 1 without a code.
    addOperation(db, 10, 1, 2, {{"MONTANTHT", 0.1234}, {"TAUXRS", 10.0}, {"TAUXTVA", 0.0},
                                {"MONTANTTVA", 0.0}, {"MONTANTTTC", 0.1234},
                                {"MONTANTRS", 0.01234}, {"MONTANTNETSERVI", 0.11106},
                                {"CODEDEVISE", "TND"}});
    // Type 2 beneficiary with an eight-digit identifier and a null activity; the whole document
    // must still pass the schema.
    addLine(db, 10, 2, {{"TYPEIDBENEFICIAIRE", 2}, {"IDENTIFIANT", "06543210"},
                        {"CATEGORIE", "PP"}, {"DATENAISSANCE", QDate(1968, 5, 14)},
                        {"ACTIVITE", QVariant()}});
    addOperation(db, 10, 2, 1, {{"TYPERS", "RS1_000002"}, {"TAUXRS", 10.0}});
    // Type 3 beneficiary abroad and not resident; its birth date is written as day/month/year in
    // DateNaissance.
    addLine(db, 10, 3, {{"TYPEIDBENEFICIAIRE", 3}, {"IDENTIFIANT", "P1234567"},
                        {"CATEGORIE", "PP"}, {"DATENAISSANCE", QDate(1980, 2, 29)},
                        {"CODEPAYS", "FR"}, {"RESIDENT", 0}});
    // Euro operation with an additional tax. The foreign withheld 5.295 is written with two
    // decimals as 5.30 and the tax 12.5 with three as 12.500. The rate 25 has no decimals, and the
    // exchange rate 3.3712 keeps four.
    addOperation(db, 10, 3, 1, {{"CODEDEVISE", "EUR"}, {"TAUXDECHANGE", 3.3712},
                                {"MONTANTTTCDEVISE", 353.0}, {"MONTANTRSDEVISE", 5.295},
                                {"MONTANTNETDEVISE", 347.705}, {"CODETAXEADD", "RSTVA25"},
                                {"TAUXTAXEADD", 25.0}, {"MONTANTTAXE", 12.5}});
    // Second euro operation, feeding the per-currency totals: withheld 5.295 + 1.5 = 6.795 is
    // written 6.80, TTC 353 + 100 = 453.00, and additional tax 12.5 + 2.25 = 14.750.
    addOperation(db, 10, 3, 2, {{"CODEDEVISE", "EUR"}, {"TAUXDECHANGE", 3.3712},
                                {"MONTANTTTCDEVISE", 100.0}, {"MONTANTRSDEVISE", 1.5},
                                {"MONTANTNETDEVISE", 98.5}, {"CODETAXEADD", "RSTVA25"},
                                {"TAUXTAXEADD", 25.0}, {"MONTANTTAXE", 2.25}});
    addLine(db, 10, 4, {{"TYPEDECLARATION", 0}, {"TYPEIDBENEFICIAIRE", 4},
                        {"IDENTIFIANT", "CS-889"}, {"CATEGORIE", "PP"},
                        {"DATENAISSANCE", QDate(1975, 12, 31)}, {"CODEPAYS", "DZ"}});
    addOperation(db, 10, 4, 1);
    // Type 5 legal person abroad: the export keeps category PM right after Pays, as checked below.
    addLine(db, 10, 5, {{"TYPEDECLARATION", 0}, {"TYPEIDBENEFICIAIRE", 5},
                        {"IDENTIFIANT", "FR12345678901"}, {"CATEGORIE", "PM"},
                        {"CODEPAYS", "FR"}, {"RESIDENT", 0}});
    addOperation(db, 10, 5, 1, {{"TYPERS", "RS9_000002"}, {"TAUXRS", 15.0}});
    insertRow(db, "CERTIFICATSUPPRIME", {{"NUMERODECLARATIONSUPPRESSION", 10},
                                         {"NUMLIGNE", 2}, {"REFERENCECERTIFICAT", "ANC-2 & co"},
                                         {"NUMERODECLARATION", 1}});
    insertRow(db, "CERTIFICATSUPPRIME", {{"NUMERODECLARATIONSUPPRESSION", 10},
                                         {"NUMLIGNE", 1}, {"REFERENCECERTIFICAT", "ANC-1"},
                                         {"NUMERODECLARATION", 1}});
}

} // namespace

// The parameter is the SQL dialect handed to TestDatabase, so the same declaration is exported
// from a database of each dialect.
class TejXmlInDialect : public testing::TestWithParam<int> {};

// Databases of the original system are in SQL dialect 1, new ones in dialect 3.
TEST_P(TejXmlInDialect, FullDeclarationIsValidAgainstTheOfficialSchema)
{
    TestDatabase t(true, GetParam());
    buildFullDeclaration(t.db());
    QTemporaryDir out;
    // Returns the written file's path or an error; it is checked by VK_ASSERT_OK before *path is
    // used.
    auto path = monthly::writeTejFile(t.db(), 10, out.path());
    VK_ASSERT_OK(path);
    // Pattern: 8-character company tax identifier, year, two-digit month, act.
    EXPECT_EQ(QFileInfo(*path).fileName(), "1234567A-2024-03-1.xml");
    // An empty string from schemaErrors means the file passed the schema.
    EXPECT_EQ(schemaErrors(*path), "");

    const QString xml = readText(*path);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Equal counts mean there is no bare LF anywhere.
    EXPECT_EQ(xml.count("\r\n"), xml.count('\n')) << "every line ends with CR LF";
    EXPECT_TRUE(xml.contains("<DeclarationsRS VersionSchema=\"1.0\">"));
    EXPECT_TRUE(xml.contains("<NometprenonOuRaisonsociale>SOCIÉTÉ FRÈRES &amp; FILS &lt;SARL&gt;"
                             "</NometprenonOuRaisonsociale>"));
    // One name element per certificate line, for the five lines built above.
    EXPECT_EQ(xml.count("<NometprenonOuRaisonsociale>"), 5);
    EXPECT_TRUE(xml.contains("<Adresse>RUE DE L'ÉGLISE &quot;12&quot;  SFAX</Adresse>"));
    // The 13-character company form of a tax identifier goes in as its 8 characters.
    EXPECT_TRUE(xml.contains("<Identifiant>0654321B</Identifiant>"));
    // Millimes: 0.1234 dinar is 123; the total is the sum of the operations written.
    EXPECT_TRUE(xml.contains("<MontantHT>123</MontantHT>"));
    EXPECT_TRUE(xml.contains("<TotalMontantHT>1000123</TotalMontantHT>"));
    EXPECT_TRUE(xml.contains("<TauxRS>1.5</TauxRS>"));
    EXPECT_TRUE(xml.contains("<DatePayement>10/03/2024</DatePayement>"));
    EXPECT_TRUE(xml.contains("<DateNaissance>29/02/1980</DateNaissance>"));
    // Paid in dinars (no code or TND): no currency block; in euros: one, and its totals.
    EXPECT_EQ(xml.count("<Devise>"), 2);
    EXPECT_TRUE(xml.contains("<TauxChange>3.3712</TauxChange>"));
    EXPECT_TRUE(xml.contains("<MontantRSDevise>5.30</MontantRSDevise>"));
    EXPECT_TRUE(xml.contains("<TotalMontantDevise Code=\"EUR\">\r\n<TotalMontantRS>6.80"
                             "</TotalMontantRS>\r\n<TotalMontantTTC>453.00</TotalMontantTTC>"));
    EXPECT_TRUE(xml.contains("<TaxeAdditionnelle Code=\"RSTVA25\" Taux=\"25\">12.500"
                             "</TaxeAdditionnelle>"));
    EXPECT_TRUE(xml.contains("<TotalTaxeAdditionnelle Code=\"RSTVA25\" Montant=\"14.750\"/>"));
    // The totals element has another name, so only the two euro operations' elements match.
    EXPECT_EQ(xml.count("<TaxeAdditionnelle "), 2);
    // A legal person abroad keeps its category; identity papers are a natural person's.
    EXPECT_TRUE(xml.contains("<Pays>FR</Pays>\r\n<CategorieContribuable>PM"));
    // Modified certificates follow the added ones, and CarteSejour appears only inside the
    // modified part.
    const qsizetype modify = xml.indexOf("<ModifierCertificats>");
    EXPECT_GT(modify, xml.indexOf("</AjouterCertificats>"));
    EXPECT_GT(xml.indexOf("<CarteSejour>"), modify);
    // Cancelled certificates come out by line number, ANC-1 first, whatever the insertion order.
    EXPECT_LT(xml.indexOf("<Ref_certif_chez_declarant>ANC-1<"),
              xml.indexOf("<Ref_certif_chez_declarant>ANC-2 &amp; co<"));
    // The last line ends with CR LF as well.
    EXPECT_TRUE(xml.endsWith("</DeclarationsRS>\r\n"));
}

// Dialect 3 runs first, then dialect 1.
INSTANTIATE_TEST_SUITE_P(Dialects, TejXmlInDialect, testing::Values(3, 1));

TEST(TejXml, DeclarationWithoutLinesIsValidAndNamedByCompanyPeriodAndAct)
{
    TestDatabase t(true);
    // Act 0 with no lines: the file still validates, contains no certificate section at all, and
    // its name ends with -0.
    addDeclaration(t.db(), 7, 2024, 3, 0);
    QTemporaryDir out;
    auto path = monthly::writeTejFile(t.db(), 7, out.path());
    VK_ASSERT_OK(path);
    EXPECT_EQ(*path, QDir(out.path()).filePath("1234567A-2024-03-0.xml"));
    EXPECT_EQ(schemaErrors(*path), "");
    const QString xml = readText(*path);
    // The month is written with two digits.
    EXPECT_TRUE(xml.contains("<MoisDepot>03</MoisDepot>"));
    EXPECT_TRUE(xml.contains("<CategorieContribuable>PM</CategorieContribuable>"));
    EXPECT_FALSE(xml.contains("Certificats"));
}

TEST(TejXml, MillimesRoundHalfAwayFromZeroWithoutFloatingNoise)
{
    // 0.0005 rounds to 1 and -0.0005 to -1, half away from zero. 2.0005 and 1234.5675 still round
    // up, whatever binary value stores them. 1e9 + 0.001 needs 64 bits as 1000000000001 millimes.
    const std::pair<double, qint64> cases[] = {
        {0.1234, 123}, {0.25, 250}, {0.0005, 1}, {2.0005, 2001}, {1234.5675, 1234568},
        {-1.5, -1500}, {-0.0005, -1}, {0, 0}, {17.85, 17850}, {1e9 + 0.001, 1000000000001},
    };
    for (auto [dinars, millimes] : cases)
        EXPECT_EQ(monthly::toMillimes(dinars), millimes) << dinars;
}

TEST(TejXml, RefusesBeforeWritingWhatThePlatformWouldRejectAndKeepsThePreviousFile)
{
    // SQL that breaks one field after a first good export, with the start of the expected French
    // error; contains() is used, so the message may go on.
    struct Case {
        const char* sql;
        const char* expected;
    };
    // Each message names the line and its certificate reference in parentheses, then the operation
    // when the field belongs to one, then the column. A blank reference, as in the last case,
    // drops the parenthesis.
    const Case cases[] = {
        {"UPDATE DETAILLIGNE SET TYPERS = 'RS7_999' WHERE NUMLIGNE = 1",
         "Ligne 1 (réf. C-1), opération 1 : le code d'opération (TYPERS) « RS7_999 »"},
        {"UPDATE LIGNEDECLARATON SET EMAIL = 'contact@hamdi' WHERE NUMLIGNE = 1",
         "Ligne 1 (réf. C-1) : l'adresse e-mail (EMAIL) « contact@hamdi »"},
        {"UPDATE LIGNEDECLARATON SET EMAIL = NULL WHERE NUMLIGNE = 2",
         "Ligne 2 (réf. C-2) : l'adresse e-mail (EMAIL) est vide"},
        {"UPDATE LIGNEDECLARATON SET DATEPAYEMENT = NULL WHERE NUMLIGNE = 1",
         "Ligne 1 (réf. C-1) : la date de paiement (DATEPAYEMENT) est vide"},
        {"UPDATE DETAILLIGNE SET TAUXRS = 250 WHERE NUMLIGNE = 2",
         "Ligne 2 (réf. C-2), opération 1 : le taux RS (TAUXRS) 250"},
        {"UPDATE LIGNEDECLARATON SET TYPEIDBENEFICIAIRE = 2, IDENTIFIANT = '0654321' "
         "WHERE NUMLIGNE = 2",
         "Ligne 2 (réf. C-2) : l'identifiant (IDENTIFIANT) « 0654321 » n'est pas un numéro de "
         "CIN"},
        {"UPDATE LIGNEDECLARATON SET TYPEIDBENEFICIAIRE = 3, DATENAISSANCE = '1970-01-01', "
         "CODEPAYS = 'TN' WHERE NUMLIGNE = 2",
         "Ligne 2 (réf. C-2) : le code pays (CODEPAYS) « TN »"},
        {"UPDATE DETAILLIGNE SET CODEDEVISE = 'XYZ' WHERE NUMLIGNE = 1",
         "Ligne 1 (réf. C-1), opération 1 : le code devise (CODEDEVISE) « XYZ »"},
        {"UPDATE DETAILLIGNE SET CODETAXEADD = NULL, TAUXTAXEADD = 10, MONTANTTAXE = 10 "
         "WHERE NUMLIGNE = 1",
         "Ligne 1 (réf. C-1), opération 1 : la taxe additionnelle (montant 10.000, taux 10.00) "
         "n'a pas de code (CODETAXEADD)"},
        {"UPDATE DETAILLIGNE SET CODETAXEADD = '', TAUXTAXEADD = 0, MONTANTTAXE = 0.0005 "
         "WHERE NUMLIGNE = 1",
         "Ligne 1 (réf. C-1), opération 1 : la taxe additionnelle (montant 0.001"},
        {"UPDATE DETAILLIGNE SET ANNEEFACTURE = 1999 WHERE NUMLIGNE = 1",
         "Ligne 1 (réf. C-1), opération 1 : l'année de facture (ANNEEFACTURE) 1999"},
        {"DELETE FROM DETAILLIGNE WHERE NUMLIGNE = 2",
         "Ligne 2 (réf. C-2) : le certificat n'a aucune opération"},
        {"UPDATE LIGNEDECLARATON SET TYPEDECLARATION = NULL WHERE NUMLIGNE = 2",
         "Ligne 2 (réf. C-2) : le type de certificat (TYPEDECLARATION)"},
        {"UPDATE LIGNEDECLARATON SET REFERENCECERTIFICAT = '  ' WHERE NUMLIGNE = 2",
         "Ligne 2 : la référence du certificat (REFERENCECERTIFICAT) est vide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // A fresh database per case, so each SQL change is judged alone.
        TestDatabase t(true);
        addDeclaration(t.db(), 7, 2024, 3, 0);
        addLine(t.db(), 7, 1);
        addOperation(t.db(), 7, 1, 1);
        addLine(t.db(), 7, 2);
        addOperation(t.db(), 7, 2, 1);
        QTemporaryDir out;
        // Good export first: the refused run must leave this file exactly as it is.
        auto first = monthly::writeTejFile(t.db(), 7, out.path());
        VK_ASSERT_OK(first);
        const QString before = readText(*first);

        VK_ASSERT_OK(t.db().execute(QString::fromUtf8(c.sql)));
        auto refused = monthly::writeTejFile(t.db(), 7, out.path());
        // ASSERT, so error() is only read on a failed result.
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.error().message.contains(QString::fromUtf8(c.expected)))
            << refused.error().message.toStdString();
        EXPECT_EQ(readText(*first), before);
        // Only the first file is in the directory: the refusal leaves no partial or temporary file
        // beside it.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files),
                  QStringList{QFileInfo(*first).fileName()});
    }
}

TEST(TejXml, CommandLineWritesTheFileOfTheCompanysDeclarationOnly)
{
    TestDatabase t(true);
    addDeclaration(t.db(), 7, 2024, 3, 0);
    addLine(t.db(), 7, 1);
    addOperation(t.db(), 7, 1, 1);
    VK_ASSERT_OK(t.db().close());  // the embedded engine serves one process at a time
    const QString ini = t.writeIni();
    QTemporaryDir out;

    // The company is given in its 12-character form; the file name uses its first 8.
    auto run = runCli({"--ini", ini, "tej-xml", "--company", "1234567AM000", "--declaration",
                       "7", "--out", out.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString path = QDir(out.path()).filePath("1234567A-2024-03-0.xml");
    // The command prints the written path on stdout.
    EXPECT_EQ(run.out.trimmed(), path);
    EXPECT_EQ(schemaErrors(path), "");

    {
        // Reattaches after the command has ended, changes the owning company and closes again
        // before the next run.
        db::Database db = t.attachAgain();
        VK_ASSERT_OK(db.execute("UPDATE DECLARATIONMOIS SET CODESOCIETE = '7654321BM000' "
                                "WHERE NUMERO = 7"));
        VK_ASSERT_OK(db.close());
    }
    auto other = runCli({"--ini", ini, "tej-xml", "--company", "1234567AM000", "--declaration",
                         "7", "--out", out.path()});
    // Exit 1 when the declaration belongs to another company.
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(other.err.contains("n'est pas une déclaration de la société"))
        << other.err.toStdString();

    // Without --declaration the command stops with usage exit 2.
    auto usage = runCli({"--ini", ini, "tej-xml", "--company", "1234567AM000"});
    EXPECT_EQ(usage.exitCode, 2);
}

// The program checks what it writes against the schema it ships (the source tree's here): the
// file it renders passes, a document the platform would refuse is named line by line.
TEST(TejXml, TheShippedSchemaJudgesTheDocumentBeforeItIsWritten)
{
    // The path the program uses resolves to the same file as the test's schema.
    EXPECT_EQ(QFileInfo(monthly::tejSchemaPath()).canonicalFilePath(),
              QFileInfo(tejSchemaPath()).canonicalFilePath());
    TestDatabase t(true);
    buildFullDeclaration(t.db());
    auto declaration = monthly::loadTejDeclaration(t.db(), 10);
    VK_ASSERT_OK(declaration);
    // Rendered in memory with nothing written; an empty problem list means valid.
    const QByteArray xml = monthly::renderTejXml(*declaration);
    EXPECT_EQ(monthly::tejSchemaProblems(xml), QStringList());

    QByteArray tampered = xml;
    // An unknown element is inserted before Declarant.
    tampered.replace("<Declarant>", "<Inconnu/><Declarant>");
    const QStringList problems = monthly::tejSchemaProblems(tampered);
    ASSERT_FALSE(problems.isEmpty());
    // Problems are reported by line, in French.
    EXPECT_TRUE(problems.front().startsWith("Ligne ")) << problems.front().toStdString();
    // Input that is not XML yields one fixed message instead of per-line problems.
    EXPECT_EQ(monthly::tejSchemaProblems("<pas du XML"),
              QStringList{"Le document XML est mal formé."});
}
