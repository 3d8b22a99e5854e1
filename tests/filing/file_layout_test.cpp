// Every position of the DECEMP_ and ANXEMP_ records, read back from the written files. The
// rows are filed as given (no verification), so that every column keeps its own value.

#include "filing_fixture.h"
#include "generation.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace vk;
using namespace vk::test;

namespace {

struct Case {
    const char* file;
    int line;  // 0 = first record
    // Positions count from 1, as the loop below subtracts one before slicing. Position 4 with
    // width 12 therefore covers bytes 3 to 14 of the record.
    int position;
    int width;
    // Because of the padding, an empty expected string asserts that the whole field is spaces.
    const char* expected;  // right-filled with spaces to the width before comparing
};

// One row per annex, each column with its own value so that a shifted field shows.
void fillEveryAnnex(const db::Database& db)
{
    // addCompany runs with its defaults, and the E records below expect its name, activity, city,
    // street, number and postal code at their positions.
    addCompany(db);
    addAnnexRow(db, 1, 7,
                {{"IDENTIFIANTBENEFICIAIRE", "08456123"}, {"EMPLOIOCCUPE", "  COMPTABLE  "},
                 {"ADRESSE", "   5 RUE IBN KHALDOUN"}, {"ETATCIVIL", "2"}, {"ENFANT", 3},
                 {"DATEDEBUT", QDate(2023, 2, 1)}, {"DATEFIN", QDate(2023, 12, 31)},
                 {"NBJOURS", 333.5}, {"REVENUIMPOSABLE", 1000.001}, {"AVANTAGENATURE", 2},
                 {"TOTALREVENU", 3}, {"REVENUREINVESTI", 4}, {"RETENUEOPERES", 5},
                 {"RETENUES20", 6}, {"RETENUECONJONCTURELLE", 7}, {"MONTANTNET", 8}});
    // The ten amounts are 1 to 10 in column order, so each 15-digit field from position 240 reads
    // its own index times 1000, and a field written one slot off shows at once.
    addAnnexRow(db, 2, 1,
                {{"TYPEMONTANTSERVIS", "1"}, {"MONTANTBRUT", 1}, {"HONORAIRESERVIS", 2},
                 {"MONTANTPRIMESCONSEIL", 3}, {"REMUNIRATIONS", 4}, {"PLUSVALUE", 5},
                 {"LOYERSHOTELS", 6}, {"REMUNERATIONARTISTES", 7}, {"RETENUESURTVA", 8},
                 {"RETENUESOPERES", 9}, {"NETSERVIS", 10}});
    addAnnexRow(db, 3, 1,
                {{"INTERETDESCOMPTES", 1}, {"INTERETCAPITAUX", 2}, {"INTERETPRETS", 3},
                 {"MONTANTRETENUES", 4}, {"NETSERVIS", 5}});
    // Rates are expected with two decimals over five digits: 15 becomes 01500, 2.5 becomes 00250,
    // 10 becomes 01000. The amounts 1 to 9 interleave with them, and the T4 record must show the
    // rates as zeros.
    addAnnexRow(db, 4, 1,
                {{"TYPEMONTANTSERVIS", "2"}, {"TAUXMONTANT", 15}, {"MONTANTBRUTS", 1},
                 {"TAUXREMUNIRATIONS", 2.5}, {"REMUNIRATIONS", 2}, {"TAUXPLUSVALUE", 10},
                 {"PLUSVALUE", 3}, {"TAUXPLUSVALUECESSION", 20}, {"MONTANTPLUSVALUE", 4},
                 {"TAUXVALEURMOBILIERE", 25}, {"REVENUSVELEURMOBILIER", 5},
                 {"MONTANPARADIS", 6}, {"RETENUESURTVA", 7}, {"RETENUS", 8}, {"NETSERVIS", 9}});
    addAnnexRow(db, 5, 1,
                {{"EXPORT10", 1}, {"MONTANT15", 2}, {"MONTANT2_3_10", 3}, {"MARCHES", 4},
                 {"ASSIETETVA", 5}, {"RETENUESMARCHES", 6}, {"NETSERVIS", 7}});
    addAnnexRow(db, 6, 1,
                {{"TYPERISTOURNE", "2"}, {"MONTANTRISTOURNES", 1}, {"MONTANTPPFORFAITAIRE", 2},
                 {"AVANCEPPFORFAITAIRE", 3}, {"MONTANTJEUX", 4}, {"RETENUEJEUX", 5},
                 {"MONTANTINF20000", 6}, {"RETENUEINF20000", 7}, {"MONTESPECEMARCHANDISE", 8},
                 {"VENTESVIN", 9}, {"RETENUESVIN", 10}});
    // The type " 2" is expected as 02 in the two-character field at position 239 of L7.
    addAnnexRow(db, 7, 1,
                {{"TYPEMONTANT", " 2"}, {"MONTANTPAYES", 1}, {"RETENUALASOURCE", 2},
                 {"MONTANTNETSERVIS", 3}, {"NUMERORECAP", 9}});
}

// The identity fields carry this code. The files take it from the company row that addCompany
// builds, so these cases hold only while it matches the fixture's kCompany.
const char* const kCode = "1234567AM000";

const Case kCases[] = {
    // DECEMP_: header record.
    {"DECEMP_23", 0, 1, 3, "000"},
    {"DECEMP_23", 0, 4, 12, kCode},
    {"DECEMP_23", 0, 16, 4, "2023"},
    {"DECEMP_23", 0, 20, 7, "0000000"},
    {"DECEMP_23", 0, 27, 12, ""},
    // Recap records: row 1, row 2, row 3 (blank base), row 34, the total.
    {"DECEMP_23", 1, 1, 3, "010"},
    {"DECEMP_23", 1, 4, 15, "000000000003000"},
    {"DECEMP_23", 1, 19, 5, "00000"},
    {"DECEMP_23", 1, 24, 15, "000000000005000"},
    {"DECEMP_23", 2, 1, 38, "170" "000000000003000" "02000" "000000000006000"},
    {"DECEMP_23", 3, 1, 3, "300"},
    {"DECEMP_23", 3, 4, 15, ""},
    {"DECEMP_23", 3, 19, 5, ""},
    {"DECEMP_23", 3, 24, 15, "000000000007000"},
    {"DECEMP_23", 34, 1, 38, "150" "000000000001000" "10000" "000000000007000"},
    {"DECEMP_23", 49, 1, 3, "999"},
    {"DECEMP_23", 49, 4, 20, ""},
    {"DECEMP_23", 49, 24, 15, "000000000199000"},
    // E record (declaration type 1, short company identity right-filled).
    {"ANXEMP_1_23_1", 0, 1, 2, "E1"},
    {"ANXEMP_1_23_1", 0, 3, 12, kCode},
    {"ANXEMP_1_23_1", 0, 15, 4, "2023"},
    {"ANXEMP_1_23_1", 0, 19, 3, "An1"},
    {"ANXEMP_1_23_1", 0, 22, 1, "1"},
    {"ANXEMP_1_23_1", 0, 23, 6, "000001"},
    {"ANXEMP_1_23_1", 0, 29, 40, "STE TEST"},
    {"ANXEMP_1_23_1", 0, 69, 40, "COMMERCE"},
    {"ANXEMP_1_23_1", 0, 109, 40, "TUNIS"},
    {"ANXEMP_1_23_1", 0, 149, 72, "RUE X"},
    {"ANXEMP_1_23_1", 0, 221, 4, "12"},
    {"ANXEMP_1_23_1", 0, 225, 4, "1000"},
    {"ANXEMP_1_23_1", 0, 229, 171, ""},
    {"ANXEMP_7_23_1", 0, 1, 2, "E7"},
    {"ANXEMP_7_23_1", 0, 19, 3, "An7"},
    // L1.
    {"ANXEMP_1_23_1", 1, 1, 2, "L1"},
    {"ANXEMP_1_23_1", 1, 3, 12, kCode},
    {"ANXEMP_1_23_1", 1, 15, 4, "2023"},
    {"ANXEMP_1_23_1", 1, 19, 6, "000007"},
    {"ANXEMP_1_23_1", 1, 25, 1, "2"},
    {"ANXEMP_1_23_1", 1, 26, 13, "08456123"},
    {"ANXEMP_1_23_1", 1, 39, 40, "BEN SALAH"},
    {"ANXEMP_1_23_1", 1, 79, 40, "COMPTABLE"},
    {"ANXEMP_1_23_1", 1, 119, 120, "5 RUE IBN KHALDOUN"},
    {"ANXEMP_1_23_1", 1, 239, 1, "2"},
    {"ANXEMP_1_23_1", 1, 240, 2, "03"},
    {"ANXEMP_1_23_1", 1, 242, 8, "01022023"},
    {"ANXEMP_1_23_1", 1, 250, 8, "31122023"},
    {"ANXEMP_1_23_1", 1, 258, 3, "334"},
    {"ANXEMP_1_23_1", 1, 261, 15, "000000001000001"},
    {"ANXEMP_1_23_1", 1, 276, 15, "000000000002000"},
    {"ANXEMP_1_23_1", 1, 291, 15, "000000000003000"},
    {"ANXEMP_1_23_1", 1, 306, 15, "000000000004000"},
    {"ANXEMP_1_23_1", 1, 321, 15, "000000000005000"},
    {"ANXEMP_1_23_1", 1, 336, 15, "000000000006000"},
    {"ANXEMP_1_23_1", 1, 351, 15, "000000000007000"},
    {"ANXEMP_1_23_1", 1, 366, 15, "000000000008000"},
    {"ANXEMP_1_23_1", 1, 381, 19, ""},
    // T1.
    {"ANXEMP_1_23_1", 2, 1, 18, "T11234567AM0002023"},
    {"ANXEMP_1_23_1", 2, 19, 242, ""},
    {"ANXEMP_1_23_1", 2, 261, 15, "000000001000001"},
    {"ANXEMP_1_23_1", 2, 366, 15, "000000000008000"},
    {"ANXEMP_1_23_1", 2, 381, 19, ""},
    // L2 and T2.
    {"ANXEMP_2_23_1", 1, 1, 24, "L2" "1234567AM000" "2023" "000001"},
    {"ANXEMP_2_23_1", 1, 25, 1, "1"},
    {"ANXEMP_2_23_1", 1, 26, 13, "0654321B"},
    {"ANXEMP_2_23_1", 1, 39, 40, "CABINET"},
    {"ANXEMP_2_23_1", 1, 79, 40, "CONSEIL"},
    {"ANXEMP_2_23_1", 1, 119, 120, "RUE DE ROME"},
    {"ANXEMP_2_23_1", 1, 239, 1, "1"},
    {"ANXEMP_2_23_1", 1, 240, 15, "000000000001000"},
    {"ANXEMP_2_23_1", 1, 255, 15, "000000000002000"},
    {"ANXEMP_2_23_1", 1, 270, 15, "000000000003000"},
    {"ANXEMP_2_23_1", 1, 285, 15, "000000000004000"},
    {"ANXEMP_2_23_1", 1, 300, 15, "000000000005000"},
    {"ANXEMP_2_23_1", 1, 315, 15, "000000000006000"},
    {"ANXEMP_2_23_1", 1, 330, 15, "000000000007000"},
    {"ANXEMP_2_23_1", 1, 345, 15, "000000000008000"},
    {"ANXEMP_2_23_1", 1, 360, 15, "000000000009000"},
    {"ANXEMP_2_23_1", 1, 375, 15, "000000000010000"},
    {"ANXEMP_2_23_1", 1, 390, 10, ""},
    {"ANXEMP_2_23_1", 2, 1, 18, "T21234567AM0002023"},
    {"ANXEMP_2_23_1", 2, 19, 221, ""},
    {"ANXEMP_2_23_1", 2, 240, 15, "000000000001000"},
    {"ANXEMP_2_23_1", 2, 375, 15, "000000000010000"},
    {"ANXEMP_2_23_1", 2, 390, 10, ""},
    // L3 and T3.
    {"ANXEMP_3_23_1", 1, 1, 2, "L3"},
    {"ANXEMP_3_23_1", 1, 239, 15, "000000000001000"},
    {"ANXEMP_3_23_1", 1, 254, 15, "000000000002000"},
    {"ANXEMP_3_23_1", 1, 269, 15, "000000000003000"},
    {"ANXEMP_3_23_1", 1, 284, 15, "000000000004000"},
    {"ANXEMP_3_23_1", 1, 299, 15, "000000000005000"},
    {"ANXEMP_3_23_1", 1, 314, 86, ""},
    {"ANXEMP_3_23_1", 2, 19, 220, ""},
    {"ANXEMP_3_23_1", 2, 239, 15, "000000000001000"},
    {"ANXEMP_3_23_1", 2, 299, 15, "000000000005000"},
    {"ANXEMP_3_23_1", 2, 314, 86, ""},
    // L4 and T4 (rates of T4 as zeros).
    {"ANXEMP_4_23_1", 1, 1, 2, "L4"},
    {"ANXEMP_4_23_1", 1, 239, 1, "2"},
    {"ANXEMP_4_23_1", 1, 240, 5, "01500"},
    {"ANXEMP_4_23_1", 1, 245, 15, "000000000001000"},
    {"ANXEMP_4_23_1", 1, 260, 5, "00250"},
    {"ANXEMP_4_23_1", 1, 265, 15, "000000000002000"},
    {"ANXEMP_4_23_1", 1, 280, 5, "01000"},
    {"ANXEMP_4_23_1", 1, 285, 15, "000000000003000"},
    {"ANXEMP_4_23_1", 1, 300, 5, "02000"},
    {"ANXEMP_4_23_1", 1, 305, 15, "000000000004000"},
    {"ANXEMP_4_23_1", 1, 320, 5, "02500"},
    {"ANXEMP_4_23_1", 1, 325, 15, "000000000005000"},
    {"ANXEMP_4_23_1", 1, 340, 15, "000000000006000"},
    {"ANXEMP_4_23_1", 1, 355, 15, "000000000007000"},
    {"ANXEMP_4_23_1", 1, 370, 15, "000000000008000"},
    {"ANXEMP_4_23_1", 1, 385, 15, "000000000009000"},
    {"ANXEMP_4_23_1", 2, 19, 221, ""},
    {"ANXEMP_4_23_1", 2, 240, 25, "00000" "000000000001000" "00000"},
    {"ANXEMP_4_23_1", 2, 265, 15, "000000000002000"},
    {"ANXEMP_4_23_1", 2, 280, 5, "00000"},
    {"ANXEMP_4_23_1", 2, 300, 5, "00000"},
    {"ANXEMP_4_23_1", 2, 320, 5, "00000"},
    {"ANXEMP_4_23_1", 2, 325, 15, "000000000005000"},
    {"ANXEMP_4_23_1", 2, 385, 15, "000000000009000"},
    // L5 and T5.
    {"ANXEMP_5_23_1", 1, 1, 2, "L5"},
    {"ANXEMP_5_23_1", 1, 239, 15, "000000000001000"},
    {"ANXEMP_5_23_1", 1, 254, 15, "000000000002000"},
    {"ANXEMP_5_23_1", 1, 269, 15, "000000000003000"},
    {"ANXEMP_5_23_1", 1, 284, 15, "000000000004000"},
    {"ANXEMP_5_23_1", 1, 299, 15, "000000000005000"},
    {"ANXEMP_5_23_1", 1, 314, 15, "000000000006000"},
    {"ANXEMP_5_23_1", 1, 329, 15, "000000000007000"},
    {"ANXEMP_5_23_1", 1, 344, 56, ""},
    {"ANXEMP_5_23_1", 2, 19, 220, ""},
    {"ANXEMP_5_23_1", 2, 329, 15, "000000000007000"},
    {"ANXEMP_5_23_1", 2, 344, 56, ""},
    // L6 and T6.
    {"ANXEMP_6_23_1", 1, 1, 2, "L6"},
    {"ANXEMP_6_23_1", 1, 239, 1, "2"},
    {"ANXEMP_6_23_1", 1, 240, 15, "000000000001000"},
    {"ANXEMP_6_23_1", 1, 255, 15, "000000000002000"},
    {"ANXEMP_6_23_1", 1, 270, 15, "000000000003000"},
    {"ANXEMP_6_23_1", 1, 285, 15, "000000000004000"},
    {"ANXEMP_6_23_1", 1, 300, 15, "000000000005000"},
    {"ANXEMP_6_23_1", 1, 315, 15, "000000000006000"},
    {"ANXEMP_6_23_1", 1, 330, 15, "000000000007000"},
    {"ANXEMP_6_23_1", 1, 345, 15, "000000000008000"},
    {"ANXEMP_6_23_1", 1, 360, 15, "000000000009000"},
    {"ANXEMP_6_23_1", 1, 375, 15, "000000000010000"},
    {"ANXEMP_6_23_1", 1, 390, 10, ""},
    {"ANXEMP_6_23_1", 2, 19, 221, ""},
    {"ANXEMP_6_23_1", 2, 240, 15, "000000000001000"},
    {"ANXEMP_6_23_1", 2, 375, 15, "000000000010000"},
    // L7 and T7.
    {"ANXEMP_7_23_1", 1, 1, 2, "L7"},
    {"ANXEMP_7_23_1", 1, 239, 2, "02"},
    {"ANXEMP_7_23_1", 1, 241, 15, "000000000001000"},
    {"ANXEMP_7_23_1", 1, 256, 15, "000000000002000"},
    {"ANXEMP_7_23_1", 1, 271, 15, "000000000003000"},
    {"ANXEMP_7_23_1", 1, 286, 114, ""},
    {"ANXEMP_7_23_1", 2, 1, 2, "T7"},
    {"ANXEMP_7_23_1", 2, 19, 222, ""},
    {"ANXEMP_7_23_1", 2, 241, 15, "000000000001000"},
    {"ANXEMP_7_23_1", 2, 271, 15, "000000000003000"},
    {"ANXEMP_7_23_1", 2, 286, 114, ""},
};

} // namespace

// Generates the regularisation declaration for 2023 into a temporary folder. Then it checks the
// list of files, the width and count of their records, and every case of kCases against the bytes
// read back.
TEST(FilingLayout, EveryFieldStandsAtItsPositionInEveryRecord)
{
    TestDatabase t;
    fillEveryAnnex(t.db());
    QTemporaryDir out;
    // kRegularisation is the declaration type that the E records carry as 1 at position 22. The
    // last member is left empty.
    filing::GenerationRequest request{kCompany, "2023", filing::kRegularisation, out.path(), {}};
    auto report = filing::writeDeclarationFiles(t.db(), request);
    VK_ASSERT_OK(report);
    // All seven annexes got a row, so all seven annex files are expected, after DECEMP_23 and in
    // annex order.
    EXPECT_EQ(report->files,
              QStringList({"DECEMP_23", "ANXEMP_1_23_1", "ANXEMP_2_23_1", "ANXEMP_3_23_1",
                           "ANXEMP_4_23_1", "ANXEMP_5_23_1", "ANXEMP_6_23_1", "ANXEMP_7_23_1"}));

    std::map<QString, QByteArrayList> files;
    for (const QString& name : report->files) {
        files[name] = fileLines(QDir(out.path()).filePath(name));
        // Widths exclude the CR LF that fileLines strips: 38 bytes for DECEMP_ records, 399 for
        // annex records. A short record would also make the slices below come up short.
        const int width = name.startsWith("DECEMP") ? 38 : 399;
        for (const QByteArray& line : files[name])
            EXPECT_EQ(line.size(), width) << name.toStdString() << ": " << line.toStdString();
    }
    // Fifty DECEMP_ lines are the header, 48 recap rows and the total at index 49. Each annex file
    // holds exactly its E, L and T records because each annex got one row.
    EXPECT_EQ(files["DECEMP_23"].size(), 50);
    for (int annex = 1; annex <= 7; ++annex)
        EXPECT_EQ(files[QStringLiteral("ANXEMP_%1_23_1").arg(annex)].size(), 3);

    for (const Case& c : kCases) {
        // The trace names the file, line and position, so a failing comparison identifies its
        // case.
        SCOPED_TRACE(testing::Message() << c.file << " line " << c.line << " position "
                                        << c.position);
        // operator[] of std::map inserts an empty list for a file that was not read, which the
        // next assertion rejects instead of indexing out of range.
        const QByteArrayList& lines = files[QLatin1String(c.file)];
        ASSERT_LT(c.line, lines.size());
        // For the T1 case at position 1 with width 18, mid(0, 18) takes bytes 0 to 17 and compares
        // them with T11234567AM0002023.
        EXPECT_EQ(lines[c.line].mid(c.position - 1, c.width).toStdString(),
                  QString::fromLatin1(c.expected).leftJustified(c.width).toStdString());
    }
}
