// verify: the annex verifications of a company and exercise.

#include "annex_rules.h"
#include "annex_verification.h"
#include "cli_context.h"
#include "cli_commands.h"

namespace vk::cli {

int runVerify(Context& ctx, Args& args)
{
    // --annex is read before the leftovers are checked, so it is not taken for an unknown option.
    const std::optional<QString> annexText = args.option(QStringLiteral("--annex"));
    auto choice = chooseCompany(ctx, args);
    // Usage problems are checked before the company result, so a bad option gives kUsage even when
    // the lookup also failed.
    if (args.missingValue() || !args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    if (!choice)
        return kFailed;

    // Without --annex, annexes 1 through 7 are verified in turn.
    int first = 1;
    int last = 7;
    if (annexText) {
        bool ok = false;
        const int annex = annexText->toInt(&ok);
        // annexRules yields nothing for an annex number it does not know, which rejects the value.
        if (!ok || !annexes::annexRules(annex))
            return ctx.fail(QStringLiteral("Annexe invalide : %1 (un numéro de 1 à 7).")
                                .arg(*annexText));
        first = last = annex;
    }
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;
    // The first failing annex ends the run; the annexes before it have already printed their
    // counts.
    for (int annex = first; annex <= last; ++annex) {
        auto summary = annexes::runVerification(*db, annex, choice->code, choice->exercise);
        if (!summary)
            return ctx.fail(summary.error());
        ctx.out() << QStringLiteral("%1 : %2 ligne(s) vérifiée(s), %3 modifiée(s)")
                         .arg(annexes::annexRules(annex)->name())
                         .arg(summary->rows)
                         .arg(summary->changedRows)
                  << Qt::endl;
    }
    return kOk;
}

} // namespace vk::cli
