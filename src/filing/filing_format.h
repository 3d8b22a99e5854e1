#pragma once

#include "annex_catalogue.h"
#include "record_layout.h"

#include <QString>

#include <vector>

namespace vk::filing {

// One accumulation rule of the recap: the annex rows meeting `condition` add `base` to the
// base and `withheld` to the amount withheld of recap row `row`. Annex VII is not listed:
// its rows go to the row named by their NUMERORECAP.
struct RecapRule {
    int row;
    int annex;              // 1 to 6
    const char* condition;  // SQL condition on the annex row (null amounts count as 0)
    const char* base;       // column, or nullptr when the row's base stays blank
    const char* withheld;   // column
};

// The layout of the L and T records of one annex file.
struct AnnexFileLayout {
    int annex = 0;
    RecordLayout line;   // L record
    RecordLayout total;  // T record: the L record's amounts at the same positions
};

// Everything that a version of the filing format fixes: the recap rows and their rules and
// the record layouts of the DECEMP_ and ANXEMP_ files. A new version is one more entry of
// the table in filing_format.cpp, chosen by exercise.
struct FilingFormat {
    int version = 0;                   // year of the tax administration's filing format
    int firstExercise = 0;
    int recapTypeCount = 0;            // recap rows 1..n are withholding types
    std::vector<int> blankBaseRows;    // rows whose base is written as spaces
    std::vector<RecapRule> recapRules;
    RecordLayout header;               // first record of DECEMP_
    RecordLayout recap;                // one record per recap row
    RecordLayout annexHeader;          // E record of every ANXEMP_ file
    std::vector<AnnexFileLayout> annexes;  // Annex I to Annex VII

    int totalRow() const { return recapTypeCount + 1; }
    const AnnexFileLayout& annex(int n) const { return annexes.at(size_t(n - 1)); }
};

// The format that applies to the exercise (a four-digit year): the 2023 format up to
// exercise 2024, the 2025 format from exercise 2025 on.
const FilingFormat& filingFormatFor(int exercise);
// "Format 2025": a format version as the generation shows it.
QString formatLabel(int version);

// Annex 1 to 7: its table, the column holding the company code and its French name
// ("Annexe IV"), from the annex catalogue.
using domain::annexCompanyColumn;
using domain::annexName;
using domain::annexTable;

// Names of the values that the generation supplies to the records besides the row columns.
namespace value {
inline const QString kRecordCode = QStringLiteral("TYPEENREG");        // "E1", "L1", "T1"...
inline const QString kCompany = QStringLiteral("CODESOCIETE");
inline const QString kExercise = QStringLiteral("EXERCICE");
inline const QString kAnnexCode = QStringLiteral("ANNEXE");            // "An1"...
inline const QString kDeclarationType = QStringLiteral("TYPEDECLARATION");
inline const QString kLineCount = QStringLiteral("NOMBRE");
inline QString presence(int annex) { return QStringLiteral("PRESENCE%1").arg(annex); }
} // namespace value

// Derives a T record from its L record: record code, company and exercise, then the L
// amounts at their positions, every rate as zeros and spaces elsewhere.
RecordLayout totalLayoutFor(const RecordLayout& line);

} // namespace vk::filing
