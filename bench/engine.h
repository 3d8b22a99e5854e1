#pragma once

// The engine reached directly through the Firebird API, without the data layer: what the
// benchmarks compare the program with, and database settings the data layer never changes.

#include "result.h"

#include <QString>
#include <QStringList>

namespace vk::bench {

// Turns the database's forced (synchronous) writes on or off. The generator writes with
// them off and turns them back on, so that every benchmark runs as a user's database does.
Status setForcedWrites(const QString& path, bool on);

// The floor: the engine reading rows and handing them over, nothing else. Each select
// takes the two parameters given (bound, as text) and every row is fetched into the
// engine's message buffer without being decoded. Returns the rows read.
Result<qint64> readRowsBare(const QString& path, const QStringList& selects,
                            const QString& first, const QString& second);

} // namespace vk::bench
