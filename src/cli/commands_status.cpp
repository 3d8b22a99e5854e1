// status: where every company (or one) stands for its exercise.

#include "cli_commands.h"
#include "cli_context.h"
#include "company_key.h"
#include "dashboard.h"

namespace vk::cli {

int runStatus(Context& ctx, Args& args)
{
    const std::optional<QString> company = args.option(QStringLiteral("--company"));
    const std::optional<QString> exercise = args.option(QStringLiteral("--exercise"));
    if (args.missingValue() || !args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    // A non-numeric year gives 0 from toInt(), so "20x4" is rejected like "1850". A four-character
    // year must also be 1900 or later.
    if (exercise && (exercise->size() != 4 || exercise->toInt() < 1900))
        return ctx.fail(QStringLiteral("Exercice invalide : %1 (année sur quatre chiffres)")
                            .arg(*exercise));
    dashboard::StatusRequest request;
    if (company) {
        // The company code is validated before the database is opened.
        if (Status valid = data::checkCompanyCode(*company); !valid)
            return ctx.fail(valid.error());
        request.company = *company;
    }
    if (exercise)
        request.exercise = *exercise;
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;
    auto statuses = dashboard::readStatus(*db, request);
    if (!statuses)
        return ctx.fail(statuses.error());
    // With a named company, an empty result means the company is unknown. Without one, an empty
    // result prints only the header.
    if (company && statuses->empty())
        return ctx.fail(QStringLiteral("Société inconnue : %1").arg(*company));
    ctx.out() << dashboard::statusHeader() << '\n';
    for (const dashboard::CompanyStatus& status : *statuses)
        ctx.out() << dashboard::statusLine(status) << '\n';
    ctx.out().flush();
    return kOk;
}

} // namespace vk::cli
