// The filing format follows the exercise: earlier exercises keep their files byte for byte.

#include "filing_fixture.h"
#include "generation.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// One declaration with rows in every annex, each consistent with the verification rules so
// that the generation files them as given.
void fillDeclaration(const db::Database& db, int exercise)
{
    // The exercise is passed as text to every annex row and as a number to the company, so all
    // rows belong to the declaration being generated.
    const QString year = QString::number(exercise);
    // The accented name goes into the identity fields of the files, so the byte-for-byte
    // comparison also covers how it is encoded.
    addCompany(db, exercise, QString::fromUtf8("SOCIÉTÉ ÉTOILE"));
    // Consistent figures: 306 days from 1 March to 31 December, total 1000 + 50 = 1050, net 1050 -
    // 20 - 100 - 5 = 925.
    addAnnexRow(db, 1, 1,
                {{"DATEDEBUT", QDate(exercise, 3, 1)}, {"DATEFIN", QDate(exercise, 12, 31)},
                 {"NBJOURS", 306}, {"ENFANT", 2}, {"ETATCIVIL", "2"},
                 {"REVENUIMPOSABLE", 1000}, {"AVANTAGENATURE", 50}, {"TOTALREVENU", 1050},
                 {"REVENUREINVESTI", 20}, {"RETENUEOPERES", 100}, {"RETENUECONJONCTURELLE", 5},
                 {"MONTANTNET", 925}},
                year);
    // The net is 2000 - 110 = 1890; the withholding on VAT, 75 on a base of 300, is not taken from
    // it.
    addAnnexRow(db, 2, 1,
                {{"TYPEMONTANTSERVIS", "1"}, {"PHYSIQUEMORALE", "1"}, {"HONORAIRESERVIS", 2000},
                 {"RETENUESOPERES", 110}, {"BASERETENUETVA", 300}, {"RETENUESURTVA", 75},
                 {"NETSERVIS", 1890}},
                year);
    // Net 100 + 200 - 60 = 240.
    addAnnexRow(db, 3, 1,
                {{"PHYSIQUEMORALE", "1"}, {"INTERETDESCOMPTES", 100}, {"INTERETCAPITAUX", 200},
                 {"MONTANTRETENUES", 60}, {"NETSERVIS", 240}},
                year);
    // A rate of 15 on 1000 gives the 150 withheld and the net 850.
    addAnnexRow(db, 4, 1,
                {{"TYPEIDENTIFIANT", "4"}, {"TYPEMONTANTSERVIS", "2"}, {"TAUXMONTANT", 15},
                 {"MONTANTBRUTS", 1000}, {"RETENUS", 150}, {"NETSERVIS", 850}},
                year);
    // Net 10000 - 150 = 9850, before any delivery withholding; the 2025 test adds 300 of it
    // afterwards.
    addAnnexRow(db, 5, 1, {{"MARCHES", 10000}, {"RETENUESMARCHES", 150}, {"NETSERVIS", 9850}},
                year);
    // Net 3000 - 15 = 2985.
    addAnnexRow(db, 5, 2,
                {{"TYPEIDENTIFIANT", "2"}, {"IDENTIFIANTBENEFICIAIRE", "08456123"},
                 {"MONTANT2_3_10", 3000}, {"RETENUESMARCHES", 15}, {"NETSERVIS", 2985}},
                year);
    addAnnexRow(db, 6, 1,
                {{"TYPERISTOURNE", "0"}, {"MONTANTJEUX", 1000}, {"RETENUEJEUX", 250},
                 {"VENTESVIN", 100}, {"RETENUESVIN", 5}},
                year);
    addAnnexRow(db, 7, 1,
                {{"TYPEMONTANT", " 2"}, {"MONTANTPAYES", 1000}, {"RETENUALASOURCE", 30},
                 {"MONTANTNETSERVIS", 970}, {"NUMERORECAP", 9}},
                year);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A reference file that fails to open fails the test instead of comparing as an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

filing::GenerationRequest requestFor(const QString& exercise, const QString& dir)
{
    // A spontaneous declaration with no hand corrections.
    return filing::GenerationRequest{kCompany, exercise, filing::kSpontaneous, dir, {}};
}

} // namespace

TEST(FilingFormats, AnExerciseUpTo2024GivesTheFilesOfTheEarlierLayoutByteForByte)
{
    TestDatabase t;
    fillDeclaration(t.db(), 2024);
    QTemporaryDir out;
    auto report = filing::generateDeclaration(t.db(), requestFor("2024", out.path()));
    VK_ASSERT_OK(report);
    // VK_FILING_EXPECTED is a build-time path to the reference files of the earlier layout.
    const QStringList expected = QDir(QStringLiteral(VK_FILING_EXPECTED))
                                     .entryList(QDir::Files, QDir::Name);
    // Eight files: the declaration and one file per annex, since every annex has rows.
    ASSERT_EQ(expected.size(), 8);
    // dirEntries lists hidden entries too, so any temporary file left behind by the generation
    // would fail this check.
    EXPECT_EQ(dirEntries(out.path()), expected);
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readFile(QDir(out.path()).filePath(name)),
                  readFile(QDir(QStringLiteral(VK_FILING_EXPECTED)).filePath(name)));
    }
}

TEST(FilingFormats, From2025TheRecapEndsWithDeliveryServicesAndAnnexVCarriesItsWithholding)
{
    TestDatabase t;
    fillDeclaration(t.db(), 2025);
    // Typed before the net was brought up to date: the verification deducts it.
    VK_ASSERT_OK(t.db().execute("UPDATE ANNEXEV SET RETENUELIVRAISON = 300 "
                                "WHERE NUMEROORDRE = 1"));
    QTemporaryDir out;
    auto report = filing::generateDeclaration(t.db(), requestFor("2025", out.path()));
    VK_ASSERT_OK(report);
    // The 2025 exercise selects the 2025 layout.
    EXPECT_EQ(report->formatVersion, 2025);
    const QDir dir(out.path());
    const QDir expected(QStringLiteral(VK_FILING_EXPECTED));

    // The 48 rows of before, then code 600 (base as zeros), then the total with it.
    const QByteArrayList recap = fileLines(dir.filePath("DECEMP_25"));
    // The 2024 reference recap supplies the rows that must not change.
    const QByteArrayList before = fileLines(expected.filePath("DECEMP_24"));
    // Header, 48 unchanged rows, the new code 600 row and the total: 51 lines.
    ASSERT_EQ(recap.size(), 51);
    // The header differs from the earlier layout only by its year.
    EXPECT_EQ(recap[0], QByteArray(before[0]).replace("2024", "2025"));
    for (int row = 1; row <= 48; ++row)
        EXPECT_EQ(recap[row], before[row]) << "row " << row;
    // 300 dinars withheld on delivery are written in millimes, 300000, over 15 digits.
    EXPECT_EQ(recap[49], "600" "000000000000000" "00300" "000000000300000");
    EXPECT_EQ(recap[50].left(23), QByteArray("999").leftJustified(23));
    // The total withheld is the earlier total plus that 300000.
    EXPECT_EQ(recap[50].mid(23).toLongLong(), before[49].mid(23).toLongLong() + 300000);

    // Annex V: the new amount at 314, the withholding at 329, the net at 344, 41 spaces.
    const QByteArrayList annexV = fileLines(dir.filePath("ANXEMP_5_25_1"));
    ASSERT_EQ(annexV.size(), 4);
    // The 295 bytes from offset 18 come from the 2024 reference line and must stay identical.
    const QByteArray purchases = fileLines(expected.filePath("ANXEMP_5_24_1"))[1].mid(18, 295);
    EXPECT_EQ(annexV[1].mid(18, 295), purchases);
    // The net of row 1 is 10000 - 150 - 300 = 9550 once the verification takes the delivery
    // withholding off.
    EXPECT_EQ(annexV[1].mid(313),
              "000000000300000" "000000000150000" "000000009550000" + QByteArray(41, ' '));
    // Row 2 has no delivery withholding: zeros, then 15 and 2985.
    EXPECT_EQ(annexV[2].mid(313, 45),
              "000000000000000" "000000000015000" "000000002985000");
    // Totals: 300 delivery, 150 + 15 = 165 withheld, 9550 + 2985 = 12535 net.
    EXPECT_EQ(annexV[3].mid(313),
              "000000000300000" "000000000165000" "000000012535000" + QByteArray(41, ' '));
    // The header, both lines and the total all keep the 399-byte length.
    for (const QByteArray& line : annexV)
        EXPECT_EQ(line.size(), 399);

    // Every other record stands as before.
    for (int annex : {1, 2, 3, 4, 6, 7}) {
        SCOPED_TRACE(annex);
        // The other annex files differ from the 2024 references only where the year is written.
        EXPECT_EQ(readFile(dir.filePath(QStringLiteral("ANXEMP_%1_25_1").arg(annex))),
                  readFile(expected.filePath(QStringLiteral("ANXEMP_%1_24_1").arg(annex)))
                      .replace("2024", "2025"));
    }
}

TEST(FilingFormats, AnOlderDatabaseIsUpgradedToFileThe2025Format)
{
    TestDatabase t;
    const db::Database& db = t.db();
    VK_ASSERT_OK(db.executeRaw("DROP TRIGGER HIS_ANNEXEV"));  // nor had it the history
    // The database loses the 2025 column, type 49 and annex VII type 29, and is set to version 4
    // below, so the upgrade must restore them.
    VK_ASSERT_OK(db.executeRaw("ALTER TABLE ANNEXEV DROP RETENUELIVRAISON"));
    VK_ASSERT_OK(db.execute("DELETE FROM TYPERETENUE WHERE NUMEROTYPE = 49"));
    VK_ASSERT_OK(db.execute("DELETE FROM TYPERETENUEANNEXEVII WHERE NUMEROTYPE = 29"));
    // A user's own label of a delivered kind stays as typed.
    VK_ASSERT_OK(db.execute("INSERT INTO TYPERETENUEANNEXEVII (NUMEROTYPE, DESIGNATION) "
                            "VALUES (29, 'LIVRAISONS')"));
    VK_ASSERT_OK(db.execute("UPDATE PARAMETRESBASE SET VALEUR = '4' WHERE CLE = 'VERSION'"));
    VK_ASSERT_OK(db.commit());

    // The upgrade runs on the committed older schema and its result is committed before it is
    // checked.
    VK_ASSERT_OK(schema::upgrade(db));
    VK_ASSERT_OK(db.commit());
    EXPECT_EQ(*schema::version(db), schema::currentVersion());
    auto type = db.query("SELECT CODEFISCAL, ZONERESERVEE, ANNEXE, TAUX, DESIGNATION "
                         "FROM TYPERETENUE WHERE NUMEROTYPE = 49");
    VK_ASSERT_OK(type);
    ASSERT_EQ(type->rows.size(), 1u);
    // Type 49 comes back as code 600 with zone 00300 in annex V at a rate of 3.
    EXPECT_EQ(type->rows[0][0].toString(), "600");
    EXPECT_EQ(type->rows[0][1].toString(), "00300");
    EXPECT_EQ(type->rows[0][2].toInt(), 5);
    EXPECT_EQ(type->rows[0][3].toDouble(), 3.0);
    EXPECT_EQ(type->rows[0][4].toString(), "Prestataires de services de livraison");
    // ... and its line on the printed header pages.
    auto place = db.query("SELECT NUMEROPAGE, NUMEROORDRE, LIBELLEPROPORTION FROM TYPERETENUE "
                          "WHERE NUMEROTYPE = 49");
    VK_ASSERT_OK(place);
    EXPECT_EQ(place->rows[0][0].toInt(), 4);
    EXPECT_EQ(place->rows[0][1].toInt(), 9);
    EXPECT_EQ(place->rows[0][2].toString(), "3 %");
    // The user's row for annex VII type 29 was already present, and the upgrade leaves its
    // designation unchanged.
    EXPECT_EQ(db.scalar("SELECT DESIGNATION FROM TYPERETENUEANNEXEVII WHERE NUMEROTYPE = 29")
                  ->toString(),
              "LIVRAISONS");

    addCompany(db, 2025);
    // RETENUELIVRAISON can only be inserted because the upgrade added the column back; the net is
    // 2000 - 30 - 60 = 1910.
    addAnnexRow(db, 5, 1, {{"MARCHES", 2000}, {"RETENUESMARCHES", 30}, {"RETENUELIVRAISON", 60},
                           {"NETSERVIS", 1910}}, "2025");
    QTemporaryDir out;
    VK_ASSERT_OK(filing::generateDeclaration(db, requestFor("2025", out.path())));
    EXPECT_EQ(fileLines(QDir(out.path()).filePath("DECEMP_25")).at(49),
              "600" "000000000000000" "00300" "000000000060000");
}
