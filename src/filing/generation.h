#pragma once

#include "database.h"
#include "filing_checks.h"
#include "recap.h"
#include "result.h"
#include "task_control.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vk::filing {

// Declaration types of the E records: "Spontané", "Régularisation", "Redressement".
enum DeclarationType { kSpontaneous = 0, kRegularisation = 1, kRedress = 2 };

// A check of another subsystem run with the pre-filing checks, on the verified rows (the
// reconciliation of the monthly declarations with the annexes): its warnings follow the others.
using FilingCheck = std::function<Result<std::vector<FilingWarning>>(
    const db::Database& db, const QString& company, const QString& exercise)>;

struct GenerationRequest {
    QString company;        // 12 characters
    QString exercise;       // 4 digits
    int declarationType = kSpontaneous;
    QString directory;      // where the files go
    // Lines corrected by hand in the recap window since it was opened: applied again to the
    // recap recomputed by the generation.
    std::vector<RecapCorrection> corrections;
    // Shown the pre-filing warnings, when there are any, before a file is written: true files
    // all the same, false stops the generation with nothing written. Unset: files.
    std::function<bool(const std::vector<FilingWarning>&)> confirmWarnings;
    FilingCheck extraChecks;  // unset: the checks of the filing alone
    // The files written are kept in the filing history; only the benchmark's yardstick
    // turns this off.
    bool keepInHistory = true;
};

struct GenerationReport {
    QStringList files;              // names written, DECEMP_ first
    std::vector<int> correctedLines;  // recap lines filed with a hand correction
    AnnexPresence present{};
    int formatVersion = 0;          // the filing format the files follow (2023, 2025)
    int filingNumber = 0;           // the set's number in the filing history (DEPOT)
    std::vector<FilingWarning> warnings;  // filed through
};

// The "OK" of the file generation: verifies the seven annexes, recomputes the recap from
// the verified rows (so that the filed recap agrees with the annex files), applies the
// hand corrections, runs the pre-filing checks (checkBeforeFiling) and asks
// confirmWarnings about them, builds the DECEMP_ file and one ANXEMP_ file per annex with
// rows in the format of the exercise (filingFormatFor), and writes them all together. Any
// value that cannot be filed stops it before a file is written, with a message naming the
// annex, the order number and the column. It is one unit: a failure, or the control's
// cancel before the files are written, leaves every row and file as they were. The control
// is told the steps (done out of count, and what is being done).
Result<GenerationReport> generateDeclaration(const db::Database& db,
                                             const GenerationRequest& request,
                                             const TaskControl& control = {});

// The same without the verification: the recap and the files are made from the annex rows
// exactly as they are stored. The generation runs it once the annexes are verified.
Result<GenerationReport> writeDeclarationFiles(const db::Database& db,
                                               const GenerationRequest& request,
                                               const TaskControl& control = {});

} // namespace vk::filing
