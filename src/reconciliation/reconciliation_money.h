#pragma once

#include "money.h"

#include <QString>

namespace vk::reconciliation {

using Millimes = vk::domain::Millimes;

// A stored amount (a DOUBLE PRECISION in dinars) in whole millimes: the program's one
// rounding, so that an amount compares here as it is filed and declared. Not finite is 0.
Millimes storedMillimes(double dinars);

// "1234.500", "-0.250": a point and three decimals, no grouping (the command line's output).
QString plainAmount(Millimes millimes);

} // namespace vk::reconciliation
