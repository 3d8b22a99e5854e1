/*
 * Turns a pending cancel request into the error a long task returns, with the error's cancelled
 * flag set.
 */
#include "task_control.h"

namespace vk {

Status TaskControl::checkCancelled() const
{
    if (cancelled())
        return cancellation();
    return {};
}

Error TaskControl::cancellation()
{
    Error e = Error::of(QStringLiteral("Opération annulée : rien n'a été modifié."));
    e.cancelled = true;
    return e;
}

} // namespace vk
