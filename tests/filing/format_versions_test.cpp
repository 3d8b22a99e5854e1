// The filing format follows the exercise: earlier exercises keep their files byte for byte.

#include "filing_fixture.h"
#include "generation.h"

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
    const QString year = QString::number(exercise);
    addCompany(db, exercise, QString::fromUtf8("SOCIÉTÉ ÉTOILE"));
    addAnnexRow(db, 1, 1,
                {{"DATEDEBUT", QDate(exercise, 3, 1)}, {"DATEFIN", QDate(exercise, 12, 31)},
                 {"NBJOURS", 306}, {"ENFANT", 2}, {"ETATCIVIL", "2"},
                 {"REVENUIMPOSABLE", 1000}, {"AVANTAGENATURE", 50}, {"TOTALREVENU", 1050},
                 {"REVENUREINVESTI", 20}, {"RETENUEOPERES", 100}, {"RETENUECONJONCTURELLE", 5},
                 {"MONTANTNET", 925}},
                year);
    addAnnexRow(db, 2, 1,
                {{"TYPEMONTANTSERVIS", "1"}, {"PHYSIQUEMORALE", "1"}, {"HONORAIRESERVIS", 2000},
                 {"RETENUESOPERES", 110}, {"BASERETENUETVA", 300}, {"RETENUESURTVA", 75},
                 {"NETSERVIS", 1890}},
                year);
    addAnnexRow(db, 3, 1,
                {{"PHYSIQUEMORALE", "1"}, {"INTERETDESCOMPTES", 100}, {"INTERETCAPITAUX", 200},
                 {"MONTANTRETENUES", 60}, {"NETSERVIS", 240}},
                year);
    addAnnexRow(db, 4, 1,
                {{"TYPEIDENTIFIANT", "4"}, {"TYPEMONTANTSERVIS", "2"}, {"TAUXMONTANT", 15},
                 {"MONTANTBRUTS", 1000}, {"RETENUS", 150}, {"NETSERVIS", 850}},
                year);
    addAnnexRow(db, 5, 1, {{"MARCHES", 10000}, {"RETENUESMARCHES", 150}, {"NETSERVIS", 9850}},
                year);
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
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

filing::GenerationRequest requestFor(const QString& exercise, const QString& dir)
{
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
    const QStringList expected = QDir(QStringLiteral(VK_FILING_EXPECTED))
                                     .entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(expected.size(), 8);
    EXPECT_EQ(dirEntries(out.path()), expected);
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readFile(QDir(out.path()).filePath(name)),
                  readFile(QDir(QStringLiteral(VK_FILING_EXPECTED)).filePath(name)));
    }
}
