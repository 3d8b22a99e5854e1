#pragma once

#include "database.h"
#include "result.h"

#include <QString>

namespace vk::withholdings {

// Batches of the supplier journal. Each runs as one unit: it completes, or it leaves the
// database as it was and says in French which certificate stopped it.

// Moves every certificate of the company and exercise whose withholding date falls in
// another year to that year (its lines follow it). Certificates without a date stay.
// Returns the number of certificates moved.
Result<int> correctCertificateExercise(const db::Database& db, const QString& code,
                                       const QString& exercise);

// Runs the database's clean-up (APUREMENT), which removes the journal records of every
// exercise other than the one given. Returns the number of certificates removed.
Result<int> purgeOtherExercises(const db::Database& db, const QString& exercise);

// Gives every line of the company and exercise of withholding type `oldType` the type
// `newType` and its designation; annex and rate stay. Returns the number of lines changed.
Result<int> changeLinesType(const db::Database& db, const QString& code, const QString& exercise,
                            int oldType, int newType);

} // namespace vk::withholdings
