/*
 * Converts stored dinar amounts to whole millimes, 0 when the conversion yields none, and prints
 * millimes as plain text.
 */
#include "reconciliation_money.h"

namespace vk::reconciliation {

Millimes storedMillimes(double dinars)
{
    return vk::domain::millimesOf(dinars).value_or(0);
}

QString plainAmount(Millimes millimes)
{
    return vk::domain::decimalText(millimes, vk::domain::kAmountDecimals, true);
}

} // namespace vk::reconciliation
