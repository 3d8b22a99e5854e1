#include "annex_verification.h"

namespace vk::annexes {

Status verifyAnnex(const db::Database& db, int annex, const QString& company,
                   const QString& exercise)
{
    Q_UNUSED(db);
    Q_UNUSED(annex);
    Q_UNUSED(company);
    Q_UNUSED(exercise);
    return {};
}

Status verifyAllAnnexes(const db::Database& db, const QString& company, const QString& exercise)
{
    for (int annex = 1; annex <= 7; ++annex)
        VK_TRY(verifyAnnex(db, annex, company, exercise));
    return {};
}

} // namespace vk::annexes
