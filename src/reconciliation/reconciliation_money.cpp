#include "reconciliation_money.h"

#include "money.h"

namespace vk::reconciliation {

Millimes storedMillimes(double dinars)
{
    return domain::millimesOf(dinars).value_or(0);
}

QString plainAmount(Millimes millimes)
{
    return domain::decimalText(millimes, domain::kAmountDecimals, true);
}

} // namespace vk::reconciliation
