#pragma once

#include "database.h"
#include "result.h"

namespace vk::monthly {

// Deletes a monthly declaration with everything that hangs on its number, as one unit: its
// certificate lines and their operations, the cancellations it recorded (the lines they
// cancelled become cancellable again), and the journal certificates it had taken go back to
// the certificates still to declare. A number given again to a later declaration then starts
// empty.
Status removeDeclaration(const db::Database& db, int declaration);

// Deletes one certificate line with its operations, as one unit; the journal certificate it
// came from goes back to the certificates still to declare. A line number given again to a
// later line then starts without operations.
Status removeCertificateLine(const db::Database& db, int declaration, int line);

} // namespace vk::monthly
