// annexes-from-journal and annex1-from-salaries: annex rows built from the daily journals.

#include "annex1_from_salaries.h"
#include "annexes_from_journal.h"
#include "cli_context.h"
#include "cli_commands.h"
#include "period.h"

namespace vk::cli {

int runAnnexesFromJournal(Context& ctx, Args& args)
{
    const std::optional<QString> from = args.option(QStringLiteral("--from"));
    const std::optional<QString> to = args.option(QStringLiteral("--to"));
    // Both bounds are required and are checked before the company is chosen.
    if (!from || !to)
        return kUsage;
    std::optional<CompanyChoice> company = chooseCompany(ctx, args);
    if (!company)
        return kFailed;
    if (!args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    // The dates are checked before anything is written.
    auto period = withholdings::parsePeriod(*from, *to);
    // A bad period stops here, so createAnnexesFromJournal is never reached with unchecked dates.
    if (!period)
        return ctx.fail(period.error());
    auto summary = withholdings::createAnnexesFromJournal(*ctx.database(), company->code,
                                                          company->exercise, *period);
    if (!summary)
        return ctx.fail(summary.error());
    ctx.out() << QStringLiteral("Importation effectuée : %1.").arg(summary->describe())
              << Qt::endl;
    // Groups whose withholding type no annex accepts are counted rather than failing the run.
    // Their types are listed, for example "3, 7".
    if (summary->skippedGroups > 0) {
        QStringList types;
        for (int t : summary->skippedTypes)
            types << QString::number(t);
        ctx.out() << QStringLiteral("%1 groupe(s) non repris : aucune annexe ne reçoit le(s) "
                                    "type(s) %2.")
                         .arg(summary->skippedGroups)
                         .arg(types.join(QStringLiteral(", ")))
                  << Qt::endl;
    }
    return kOk;
}

int runAnnex1FromSalaries(Context& ctx, Args& args)
{
    std::optional<CompanyChoice> company = chooseCompany(ctx, args);
    if (!company)
        return kFailed;
    // Leftovers are checked after chooseCompany has read its options.
    if (!args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    auto written = withholdings::createAnnexIFromSalaries(*ctx.database(), company->code,
                                                          company->exercise, false);
    if (!written)
        return ctx.fail(written.error());
    // Reports how many rows were added to Annex I.
    ctx.out() << QStringLiteral("Création Terminée : %1 ligne(s) ajoutée(s) à l'annexe I.")
                     .arg(*written)
              << Qt::endl;
    return kOk;
}

} // namespace vk::cli
