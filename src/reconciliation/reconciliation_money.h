#pragma once

#include <QString>
#include <QtGlobal>

namespace vk::reconciliation {

using Millimes = qint64;

// A stored amount (a DOUBLE PRECISION in dinars) in whole millimes: the same rounding as the
// filing files, so that an amount compares here as it is filed. Null or not finite is 0.
Millimes storedMillimes(double dinars);

// "1234.500", "-0.250": a point and three decimals, no grouping (the command line's output).
QString plainAmount(Millimes millimes);

} // namespace vk::reconciliation
