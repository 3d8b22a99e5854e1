#pragma once

#include "database.h"
#include "result.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vk::filing {

class RecapSums;

// Which of the seven annexes have rows for the company and exercise (index 0 = Annex I).
using AnnexPresence = std::array<bool, 7>;

// One row of TABLEAURECAPITULATIF.
struct RecapLine {
    int ordre = 0;
    QString zone1, zone2, zone3, zone4;
};

struct RecapComputation {
    AnnexPresence present{};
    std::vector<RecapLine> lines;  // as written, in ORDRE order, the total row last
};

// Recomputes TABLEAURECAPITULATIF for the company and exercise from the seven annexes:
// empties it (EFFACERRECAP), writes one row per withholding type and the total row, and
// stores each type's totals in TYPERETENUE, all in one unit of work. A sum that cannot be
// filed (negative, or above 15 digits in millimes) stops the computation before anything is
// changed, with a message naming the annex row at fault.
Result<RecapComputation> computeRecap(const db::Database& db, const QString& company,
                                      const QString& exercise);
// The same from sums accumulated while the annexes were read (their checks included).
Result<RecapComputation> computeRecap(const db::Database& db, const QString& company,
                                      const QString& exercise, const RecapSums& sums);

// One row of the recap as stored, with the values the recap window shows.
struct RecapRow {
    int ordre = 0;
    QString zone1, zone2, zone3, zone4;   // exactly as stored
    QString label;                        // DESIGNATION of the type numbered ORDRE, if any
    std::optional<double> montantsbrut;   // ZONE2 / 1000 when not blank
    std::optional<double> taux;           // ZONE3 / 100 when not blank
    std::optional<double> retenues;       // ZONE4 / 1000 when not blank
};

// The stored recap rows in ORDRE order.
Result<std::vector<RecapRow>> readRecapRows(const db::Database& db);

// A correction typed in the recap window ("Changement Montant") for one type row.
struct RecapCorrection {
    int ordre = 0;
    std::optional<double> base;  // empty: the base stays blank (15 spaces)
    double withheld = 0;
};

// Sets the base and amount withheld of one type row and brings the total row (the last one)
// in line, so that the filed total stays the sum of the rows. The total row itself cannot
// be corrected.
Status applyCorrection(std::vector<RecapLine>& lines, const RecapCorrection& correction);

// The same on the stored recap, which also brings the type's totals in TYPERETENUE in line.
Status correctRecapLine(const db::Database& db, const RecapCorrection& correction);

// computeRecap (from the sums when given), then the hand corrections applied to the lines
// and to the stored recap.
Result<RecapComputation> computeCorrectedRecap(const db::Database& db, const QString& company,
                                               const QString& exercise,
                                               const std::vector<RecapCorrection>& corrections,
                                               const RecapSums* sums = nullptr);

} // namespace vk::filing
