#include "reconciliation_money.h"

#include "record_layout.h"

namespace vk::reconciliation {

Millimes storedMillimes(double dinars)
{
    return vk::filing::toMillimes(dinars).value_or(0);
}

QString plainAmount(Millimes millimes)
{
    const qint64 magnitude = millimes < 0 ? -millimes : millimes;
    return QStringLiteral("%1%2.%3")
        .arg(millimes < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 1000)
        .arg(magnitude % 1000, 3, 10, QChar(u'0'));
}

} // namespace vk::reconciliation
