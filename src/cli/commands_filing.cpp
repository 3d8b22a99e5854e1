// recap and generate: the recap table and the filing files.

#include "cli_context.h"
#include "commands.h"
#include "filing_format.h"
#include "generation.h"
#include "recap.h"

namespace vk::cli {

int runRecap(Context& ctx, Args& args)
{
    auto choice = chooseCompany(ctx, args);
    if (!choice)
        return args.missingValue() ? kUsage : kFailed;
    if (!args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;
    auto computed = filing::computeRecap(*db, choice->code, choice->exercise);
    if (!computed)
        return ctx.fail(computed.error());
    auto rows = filing::readRecapRows(*db);
    if (!rows)
        return ctx.fail(rows.error());
    for (const filing::RecapRow& r : *rows)
        ctx.out() << r.ordre << ';' << r.zone1 << ';' << r.zone2 << ';' << r.zone3 << ';'
                  << r.zone4 << '\n';
    ctx.out().flush();
    return kOk;
}

int runGenerate(Context& ctx, Args& args)
{
    const std::optional<QString> type = args.option(QStringLiteral("--type"));
    const std::optional<QString> out = args.option(QStringLiteral("--out"));
    const bool strict = args.flag(QStringLiteral("--strict"));
    if (args.missingValue() || !out)
        return kUsage;
    int declarationType = filing::kSpontaneous;
    if (type) {
        if (*type != QLatin1String("0") && *type != QLatin1String("1")
            && *type != QLatin1String("2")) {
            ctx.err() << QStringLiteral("Type de déclaration invalide : %1 (0 spontané, "
                                        "1 régularisation, 2 redressement)")
                             .arg(*type)
                      << Qt::endl;
            return kUsage;
        }
        declarationType = type->toInt();
    }
    auto choice = chooseCompany(ctx, args);
    if (!choice)
        return args.missingValue() ? kUsage : kFailed;
    if (!args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;
    filing::GenerationRequest request;
    request.company = choice->code;
    request.exercise = choice->exercise;
    request.declarationType = declarationType;
    request.directory = *out;
    // The pre-filing warnings, one a line, before anything is written; --strict refuses them.
    request.confirmWarnings = [&](const std::vector<filing::FilingWarning>& warnings) {
        for (const filing::FilingWarning& w : warnings)
            ctx.err() << QStringLiteral("Avertissement : ") << w.text() << '\n';
        ctx.err().flush();
        return !strict;
    };
    auto report = filing::generateDeclaration(*db, request);
    if (!report)
        return ctx.fail(report.error());
    for (const QString& name : report->files)
        ctx.out() << name << '\n';
    ctx.out() << filing::formatLabel(report->formatVersion) << '\n';
    ctx.out().flush();
    return kOk;
}

} // namespace vk::cli
