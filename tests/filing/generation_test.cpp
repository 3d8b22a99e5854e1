// The generation sequence: which files, all or nothing, and the refusals.

#include "filing_fixture.h"
#include "generation.h"
#include "table_dump.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Every request in this file is for exercise 2023, spontaneous unless a test asks otherwise.
filing::GenerationRequest requestFor(const QString& dir, int type = filing::kSpontaneous)
{
    return filing::GenerationRequest{kCompany, QStringLiteral("2023"), type, dir, {}};
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    // ASSERT in a void helper only leaves the helper; the test goes on and later checks fail
    // instead.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing file compares unequal to any
    // expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Generation, OnlyAnnexesWithRowsGetAFileAndTheHeaderFlagsThem)
{
    TestDatabase t;
    addCompany(t.db());
    addAnnexRow(t.db(), 1, 1,
                {{"REVENUIMPOSABLE", 100}, {"TOTALREVENU", 100}, {"RETENUEOPERES", 10},
                 {"MONTANTNET", 90}});
    addAnnexRow(t.db(), 5, 1, {{"MARCHES", 2000}, {"RETENUESMARCHES", 30}, {"NETSERVIS", 1970}});
    // A row of another exercise must not bring an annex III file into being.
    addAnnexRow(t.db(), 3, 1, {{"INTERETPRETS", 5}}, "2024");  // another exercise
    QTemporaryDir out;
    // A file left by an earlier generation for an annex with no rows this time must stay
    // untouched.
    writeFile(QDir(out.path()).filePath("ANXEMP_3_23_1"), "earlier generation\r\n");

    int lastStep = -1;
    int stepCount = 0;
    // Each reported step must be higher than the previous one, and the last must equal the step
    // count.
    TaskControl control([&](int step, int count, const QString&) {
        EXPECT_GT(step, lastStep);
        lastStep = step;
        stepCount = count;
    });
    auto report = filing::generateDeclaration(t.db(), requestFor(out.path()), control);
    VK_ASSERT_OK(report);
    EXPECT_EQ(lastStep, stepCount);
    // The report lists the declaration first, then only the annexes that have rows.
    EXPECT_EQ(report->files, QStringList({"DECEMP_23", "ANXEMP_1_23_1", "ANXEMP_5_23_1"}));
    EXPECT_EQ(dirEntries(out.path()),
              QStringList({"ANXEMP_1_23_1", "ANXEMP_3_23_1", "ANXEMP_5_23_1", "DECEMP_23"}));
    EXPECT_EQ(fileLines(QDir(out.path()).filePath("DECEMP_23")).at(0).mid(19, 7), "0111011");
    // The old annex III file keeps its bytes.
    EXPECT_EQ(readFile(QDir(out.path()).filePath("ANXEMP_3_23_1")), "earlier generation\r\n");

    // One row: three lines, E counting it, T totals equal to the L amounts.
    const QByteArrayList annexV = fileLines(QDir(out.path()).filePath("ANXEMP_5_23_1"));
    ASSERT_EQ(annexV.size(), 3);
    // The header counts the one row in the six digits at offset 22.
    EXPECT_EQ(annexV[0].mid(22, 6), "000001");
    EXPECT_EQ(annexV[2].mid(238), annexV[1].mid(238));
    // The 2000 of MARCHES is written in millimes, 2000000.
    EXPECT_EQ(annexV[1].mid(283, 15), "000000002000000");
}

TEST(Generation, TheRecapAndTheFilesCarryTheVerifiedRows)
{
    TestDatabase t;
    addCompany(t.db());
    // Total and nets typed out of date, and another withholding the verification moves.
    addAnnexRow(t.db(), 1, 1,
                {{"REVENUIMPOSABLE", 1000}, {"AVANTAGENATURE", 2}, {"TOTALREVENU", 3},
                 {"REVENUREINVESTI", 4}, {"RETENUEOPERES", 5}, {"CONTRIBUTIONE2020", 1},
                 {"MONTANTNET", 8}});
    // The typed net 7 is out of date; the verification gives 100 - 1.5 = 98.5.
    addAnnexRow(t.db(), 5, 1, {{"MARCHES", 100}, {"RETENUESMARCHES", 1.5}, {"NETSERVIS", 7}});
    QTemporaryDir first;
    QTemporaryDir second;
    VK_ASSERT_OK(filing::generateDeclaration(t.db(), requestFor(first.path())));
    const QDir dir(first.path());
    const QByteArrayList recap = fileLines(dir.filePath("DECEMP_23"));
    EXPECT_EQ(recap[1].mid(3, 35), "000000001002000" "00000" "000000000005000");
    EXPECT_EQ(recap[32].mid(3, 35), "000000000100000" "00150" "000000000001500");
    const QByteArrayList annexI = fileLines(dir.filePath("ANXEMP_1_23_1"));
    EXPECT_EQ(annexI[1].mid(290, 15), "000000001002000");  // 1000 + 2
    EXPECT_EQ(annexI[1].mid(365, 15), "000000000992000");  // 1002 - 4 - 5 - 1
    // The total line of a one-row annex repeats that row's net.
    EXPECT_EQ(annexI[2].mid(365, 15), "000000000992000");
    // The corrected net 98.5 is written 98500.
    EXPECT_EQ(fileLines(dir.filePath("ANXEMP_5_23_1"))[1].mid(328, 15), "000000000098500");

    // Verified rows verify to themselves: a second generation files the same bytes.
    VK_ASSERT_OK(filing::generateDeclaration(t.db(), requestFor(second.path())));
    for (const QString& name : dirEntries(first.path()))
        EXPECT_EQ(readFile(QDir(second.path()).filePath(name)), readFile(dir.filePath(name)))
            << name.toStdString();
}

TEST(Generation, TheTotalsOfTheAnnexFileAddUpItsLines)
{
    TestDatabase t;
    addCompany(t.db());
    for (int order = 1; order <= 3; ++order)
        addAnnexRow(t.db(), 7, order,
                    {{"MONTANTPAYES", 0.0005}, {"RETENUALASOURCE", 1.0625 * order},
                     {"NUMERORECAP", 9}});
    QTemporaryDir out;
    VK_ASSERT_OK(filing::generateDeclaration(t.db(), requestFor(out.path())));
    const QByteArrayList lines = fileLines(QDir(out.path()).filePath("ANXEMP_7_23_1"));
    ASSERT_EQ(lines.size(), 5);
    // The total line gives 3 millimes, the sum of the rounded lines, where rounding the 0.0015
    // total would not give 3.
    EXPECT_EQ(lines[1].mid(240, 15), "000000000000001");
    EXPECT_EQ(lines[4].mid(240, 15), "000000000000003");
    // 1.0625, 2.125, 3.1875 dinars are written 1063, 2125, 3188 millimes.
    EXPECT_EQ(lines[4].mid(255, 15), "000000000006376");
}

TEST(Generation, HandCorrectionsAreFiledAndReported)
{
    TestDatabase t;
    addCompany(t.db());
    addAnnexRow(t.db(), 7, 1, {{"MONTANTPAYES", 100}, {"RETENUALASOURCE", 10}, {"NUMERORECAP", 9}});
    QTemporaryDir out;
    auto request = requestFor(out.path());
    request.corrections = {{4, 250.0, 25.0}};
    auto report = filing::generateDeclaration(t.db(), request);
    VK_ASSERT_OK(report);
    EXPECT_EQ(report->correctedLines, std::vector<int>{4});
    const QByteArrayList lines = fileLines(QDir(out.path()).filePath("DECEMP_23"));
    EXPECT_EQ(lines[4].mid(3, 15), "000000000250000");
    EXPECT_EQ(lines[4].mid(23, 15), "000000000025000");
    EXPECT_EQ(lines[49].mid(23, 15), "000000000035000");
    EXPECT_EQ(lines[9].mid(23, 15), "000000000010000");
}

TEST(Generation, AValueThatCannotBeFiledStopsItBeforeAnyFileIsWritten)
{
    struct Case {
        const char* label;
        int annex;
        QVariantMap row;
        const char* message;
        // Cases leave the declaration spontaneous unless they set another type.
        int declarationType = filing::kSpontaneous;
    };
    const Case cases[] = {
        {"character outside Windows-1252", 1, {{"NOMPRENOM", QString::fromUtf8("ĈAPEK")}},
         "Annexe I, N° d'ordre 2, colonne NOMPRENOM"},
        {"line break in an address", 2, {{"ADRESSE", "RUE\r\nDE ROME"}},
         "Annexe II, N° d'ordre 2, colonne ADRESSE"},
        {"negative amount", 2, {{"RETENUESURTVA", -5}},
         "Annexe II, N° d'ordre 2, colonne RETENUESURTVA"},
        {"net that the verification makes negative", 2, {{"RETENUESOPERES", 10}},
         "Annexe II, N° d'ordre 2, colonne NETSERVIS : montant négatif (-10.000)"},
        {"amount above 15 digits", 5, {{"ASSIETETVA", 1e13}},
         "Annexe V, N° d'ordre 2, colonne ASSIETETVA"},
        {"missing date", 1, {{"DATEDEBUT", QVariant(QMetaType(QMetaType::QDate))}},
         "Annexe I, N° d'ordre 2, colonne DATEDEBUT : date manquante"},
        {"days that do not fit", 1, {{"NBJOURS", 1000}},
         "Annexe I, N° d'ordre 2, colonne NBJOURS"},
        {"kind of amount that is not a number", 7, {{"TYPEMONTANT", "AB"}},
         "Annexe VII, N° d'ordre 2, colonne TYPEMONTANT"},
        {"negative withholding in the recap", 1, {{"RETENUEOPERES", -1}, {"RETENUES20", 0}},
         "Annexe I, N° d'ordre 2, colonne RETENUEOPERES"},
        {"declaration type outside 0 to 2", 1, {}, "Type de déclaration invalide", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestDatabase t;
        addCompany(t.db());
        addAnnexRow(t.db(), 1, 1);
        addAnnexRow(t.db(), c.annex, 2, c.row);
        QTemporaryDir out;
        // An earlier declaration file must survive every refused generation unchanged.
        writeFile(QDir(out.path()).filePath("DECEMP_23"), "previous\r\n");
        auto report = filing::generateDeclaration(t.db(), requestFor(out.path(),
                                                                     c.declarationType));
        ASSERT_FALSE(report.ok());
        EXPECT_TRUE(report.error().message.contains(QString::fromUtf8(c.message)))
            << report.error().message.toStdString();
        // No file is added, so the refusal comes before any output is written.
        EXPECT_EQ(dirEntries(out.path()), QStringList({"DECEMP_23"}));
        EXPECT_EQ(readFile(QDir(out.path()).filePath("DECEMP_23")), "previous\r\n");
    }
}

// 1e13 dinars is 1e16 millimes, 17 digits, more than the 15 of an amount field.
TEST(Generation, ACatalogueThatDoesNotFillTheRecapStopsIt)
{
    struct Case {
        const char* exercise;
        const char* change;
        const char* message;
    };
    const Case cases[] = {
        {"2023", "UPDATE TYPERETENUE SET CODEFISCAL = '' WHERE NUMEROTYPE = 12",
         "Tableau récapitulatif, ligne 12, colonne ZONE1 : code fiscal vide"},
        // 48 types for a recap of 49: row 49 would be a second total.
        {"2025", "DELETE FROM TYPERETENUE WHERE NUMEROTYPE = 49",
         "Tableau récapitulatif, ligne 49, colonne ZONE1 : code fiscal « 999 »"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exercise);
        TestDatabase t;
        // The company and the annex row take the case's exercise, so the 2025 case uses the
        // 49-type catalogue.
        addCompany(t.db(), QString::fromLatin1(c.exercise).toInt());
        addAnnexRow(t.db(), 1, 1, {}, c.exercise);
        VK_ASSERT_OK(t.db().execute(c.change));
        QTemporaryDir out;
        auto request = requestFor(out.path());
        // The exercise in the request also comes from the case, replacing the fixed 2023.
        request.exercise = c.exercise;
        auto report = filing::generateDeclaration(t.db(), request);
        ASSERT_FALSE(report.ok());
        EXPECT_TRUE(report.error().message.startsWith(QString::fromUtf8(c.message)))
            << report.error().message.toStdString();
        // A catalogue error stops the generation before any file is created.
        EXPECT_TRUE(dirEntries(out.path()).isEmpty());
    }
}

TEST(Generation, AnOutputFailureLeavesThePreviousFilesAsTheyWere)
{
    TestDatabase t;
    addCompany(t.db());
    addAnnexRow(t.db(), 1, 1);
    addAnnexRow(t.db(), 5, 1, {{"MARCHES", 2000}});
    QTemporaryDir out;
    const QDir dir(out.path());
    writeFile(dir.filePath("DECEMP_23"), "previous declaration\r\n");
    writeFile(dir.filePath("ANXEMP_1_23_1"), "previous annex I\r\n");
    // The last file cannot take its name: the files already renamed are put back.
    ASSERT_TRUE(dir.mkdir("ANXEMP_5_23_1"));

    auto report = filing::generateDeclaration(t.db(), requestFor(out.path()));
    ASSERT_FALSE(report.ok());
    EXPECT_TRUE(report.error().message.contains("ANXEMP_5_23_1"))
        << report.error().message.toStdString();
    // The blocking directory stays, and no temporary file is left beside it.
    EXPECT_EQ(dirEntries(out.path()),
              QStringList({"ANXEMP_1_23_1", "ANXEMP_5_23_1", "DECEMP_23"}));
    EXPECT_EQ(readFile(dir.filePath("DECEMP_23")), "previous declaration\r\n");
    EXPECT_EQ(readFile(dir.filePath("ANXEMP_1_23_1")), "previous annex I\r\n");

    // A missing output directory is refused instead of being created.
    auto missing = filing::generateDeclaration(t.db(), requestFor(dir.filePath("nowhere")));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().message.contains("n'existe pas"));
}

TEST(Generation, FileNamesTakeTheYearOfTheExerciseAndTextIsWindows1252)
{
    TestDatabase t;
    addCompany(t.db(), 2023, QString::fromUtf8("SOCIÉTÉ ÉTOILE"));
    addAnnexRow(t.db(), 1, 1);
    QTemporaryDir out;
    auto report = filing::generateDeclaration(t.db(), requestFor(out.path()));
    VK_ASSERT_OK(report);
    // Names end with the last two digits of the exercise, 23.
    EXPECT_EQ(report->files, QStringList({"DECEMP_23", "ANXEMP_1_23_1"}));
    const QByteArrayList lines = fileLines(QDir(out.path()).filePath("ANXEMP_1_23_1"));
    EXPECT_EQ(lines[0].size(), 399);
    // É is written as the single Windows-1252 byte C9, and the name is padded to 40 characters.
    EXPECT_EQ(lines[0].mid(28, 41), QByteArray("SOCI\xC9T\xC9 \xC9TOILE").leftJustified(40) + "C");
}

// "Annuler" at any step before the files are written: every row (verified or not, the recap,
// the history) and every file stay as they were; the next generation files normally.
TEST(Generation, ACancelLeavesTheDatabaseAndTheDirectoryAsTheyWere)
{
    TestDatabase t;
    addCompany(t.db());
    // Rows as a spreadsheet import leaves them: the verification would compute their nets.
    for (int order = 1; order <= 3000; ++order)
        addAnnexRow(t.db(), 1, order, {{"MONTANTNET", QVariant()}});
    addAnnexRow(t.db(), 5, 1, {{"MARCHES", 2000}, {"NETSERVIS", QVariant()}});
    QTemporaryDir out;
    const QDir dir(out.path());
    writeFile(dir.filePath("DECEMP_23"), "previous declaration\r\n");
    // The dump taken before any run is what every cancelled run must leave.
    const QStringList before = dumpDatabase(t.db());

    for (int cancelAt : {0, 1, 5, 7, 9}) {
        SCOPED_TRACE(cancelAt);
        // The callback needs the control it belongs to, so the pointer is filled in once the
        // control exists.
        TaskControl* self = nullptr;
        TaskControl control([&](int step, int, const QString&) {
            if (step == cancelAt)
                self->cancel();
        });
        self = &control;
        auto report = filing::generateDeclaration(t.db(), requestFor(out.path()), control);
        ASSERT_FALSE(report.ok());
        // A cancel is reported as an error marked cancelled, not as a failure of the data.
        EXPECT_TRUE(report.error().cancelled) << report.error().message.toStdString();
        EXPECT_EQ(dumpDatabase(t.db()), before);
        EXPECT_EQ(dirEntries(out.path()), QStringList({"DECEMP_23"}));
        EXPECT_EQ(readFile(dir.filePath("DECEMP_23")), "previous declaration\r\n");
    }
    // After the cancels a plain run files both annexes and leaves the database changed by what the
    // verification computed.
    VK_ASSERT_OK(filing::generateDeclaration(t.db(), requestFor(out.path())));
    EXPECT_EQ(dirEntries(out.path()), QStringList({"ANXEMP_1_23_1", "ANXEMP_5_23_1", "DECEMP_23"}));
    EXPECT_NE(dumpDatabase(t.db()), before);
}
