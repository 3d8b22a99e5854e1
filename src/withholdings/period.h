#pragma once

#include "result.h"

#include <QDate>
#include <QString>

namespace vk::withholdings {

// A period typed as two dates ("Du:" and "Au:"), both days included.
struct Period {
    QDate from;
    QDate to;
};

// Reads the two dates as typed (DD/MM/YYYY); a date that cannot be read or a period that
// ends before it starts gives a French message naming the box, before anything runs.
Result<Period> parsePeriod(const QString& fromText, const QString& toText);

} // namespace vk::withholdings
