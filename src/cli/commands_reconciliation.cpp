// reconcile: the journal, the monthly declarations and the annexes compared per beneficiary.

#include "cli_context.h"
#include "cli_commands.h"
#include "reconciliation_output.h"

namespace vk::cli {

namespace {

// Exit status when the listing shows differences.
constexpr int kDifferences = 3;

} // namespace

int runReconcile(Context& ctx, Args& args)
{
    // --all is passed on to listedBeneficiaries to choose which beneficiaries are listed.
    const bool all = args.flag(QStringLiteral("--all"));
    const std::optional<QString> out = args.option(QStringLiteral("--out"));
    const std::optional<QString> company = args.option(QStringLiteral("--company"));
    const std::optional<QString> exercise = args.option(QStringLiteral("--exercise"));
    // Wrong usage is told before the database is opened.
    if (args.missingValue() || !company || !args.unknownOption().isEmpty()
        || !args.positional().isEmpty())
        return kUsage;
    // The extension check ignores case, so "R.PDF" gives a PDF, "r.xlsx" a workbook, and "r.csv" a
    // usage error.
    const bool pdf = out && out->endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    if (out && !pdf && !out->endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        ctx.err() << QStringLiteral("Fichier de sortie « %1 » : .xlsx ou .pdf attendu.")
                         .arg(*out)
                  << Qt::endl;
        return kUsage;
    }
    // The company options are rebuilt into their own Args for chooseCompany.
    QStringList companyArgs{QStringLiteral("--company"), *company};
    if (exercise)
        companyArgs << QStringLiteral("--exercise") << *exercise;
    Args chosen(companyArgs);
    auto choice = chooseCompany(ctx, chosen);
    if (!choice)
        return kFailed;
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;
    reconciliation::ReconcileOptions options;
    options.ownAttachment = true;  // nothing of this process is left uncommitted
    auto result = reconciliation::reconcile(*db, choice->code, choice->exercise, options);
    if (!result)
        return ctx.fail(result.error());
    // The same beneficiaries feed the file, the listing lines and the totals line.
    const auto listed = reconciliation::listedBeneficiaries(*result, all);
    // The file, when asked for, is written before the listing is printed. If writing fails,
    // nothing is printed.
    if (out) {
        const Status written = pdf ? reconciliation::writeStatementPdf(*db, *out, *result, listed)
                                   : reconciliation::writeWorkbook(*out, *result, listed);
        if (!written)
            return ctx.fail(written.error());
    }
    ctx.out() << reconciliation::listingHeader() << '\n';
    for (const reconciliation::Beneficiary* b : listed)
        ctx.out() << reconciliation::listingLine(*result, *b) << '\n';
    ctx.out() << reconciliation::totalsLine(reconciliation::totalsOf(*result, listed)) << '\n';
    ctx.out().flush();
    // Exit status 3 signals differences even after the report was written. Callers must treat 3 as
    // a finished run, not as a failure.
    return result->differenceCount() == 0 ? kOk : kDifferences;
}

} // namespace vk::cli
