#pragma once

// The declaration generated the naive way, as a yardstick: each annex row put in edit,
// normalised, posted and committed one at a time, and a recap that reads every annex row
// into the program and sums there. The files are then built and written as the program
// builds them, so that the comparison measures the verification and the recap.

#include "database.h"
#include "result.h"

#include <QString>

namespace vk::bench {

// Every row of the seven annexes through a dataset: edit, verification rules, post (each
// post committed).
Status verifyRowByRow(const db::Database& db, const QString& company, const QString& exercise);

// TABLEAURECAPITULATIF computed in the program from every annex row read one by one, then
// stored a row at a time (each committed).
Status recapInTheClient(const db::Database& db, const QString& company, const QString& exercise);

// The two above, then the checks and the files written into the directory.
Status generateRowByRow(const db::Database& db, const QString& company, const QString& exercise,
                        const QString& directory);

} // namespace vk::bench
