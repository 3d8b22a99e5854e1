// recap and generate: the recap table and the filing files.

#include "cli_context.h"
#include "cli_commands.h"
#include "company_key.h"
#include "filing_format.h"
#include "generation.h"
#include "recap.h"
#include "saved_file.h"
#include "reconciliation_check.h"

#include <QDir>

namespace vk::cli {

int runRecap(Context& ctx, Args& args)
{
    auto choice = chooseCompany(ctx, args);
    // chooseCompany has already printed its error; an option left without a value is reported as a
    // usage error instead.
    if (!choice)
        return args.missingValue() ? kUsage : kFailed;
    if (!args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;
    // The rows are read only after computeRecap succeeds, and readRecapRows is given only the
    // database, with no company or exercise.
    auto computed = filing::computeRecap(*db, choice->code, choice->exercise);
    if (!computed)
        return ctx.fail(computed.error());
    auto rows = filing::readRecapRows(*db);
    if (!rows)
        return ctx.fail(rows.error());
    // Each recap row prints as ordre;zone1;zone2;zone3;zone4.
    for (const filing::RecapRow& r : *rows)
        ctx.out() << r.ordre << ';' << r.zone1 << ';' << r.zone2 << ';' << r.zone3 << ';'
                  << r.zone4 << '\n';
    ctx.out().flush();
    return kOk;
}

namespace {

// One company's declaration written into dir; warnings on stderr, refused when strict.
Result<filing::GenerationReport> generateOne(Context& ctx, const db::Database& db,
                                             const QString& code, const QString& exercise,
                                             int declarationType, const QString& dir, bool strict)
{
    filing::GenerationRequest request;
    request.company = code;
    request.exercise = exercise;
    request.declarationType = declarationType;
    // The declaration files are written into this directory, which is --out itself for one company
    // and a per-company folder under --all.
    request.directory = dir;
    // The pre-filing warnings, one a line, before anything is written; --strict refuses them.
    request.confirmWarnings = [&](const std::vector<filing::FilingWarning>& warnings) {
        // Every warning is printed before the answer is given; returning false, under --strict,
        // refuses the generation.
        for (const filing::FilingWarning& w : warnings)
            ctx.err() << QStringLiteral("Avertissement : ") << w.text() << '\n';
        ctx.err().flush();
        return !strict;
    };
    // The reconciliation warnings are added as extra checks alongside the generator's own.
    request.extraChecks = reconciliation::reconciliationWarnings;
    return filing::generateDeclaration(db, request);
}

// --all: every company on its current exercise (or --exercise), each in a folder of DIR
// named by its code, in one attachment. A company that fails is reported and the others
// go on; the status is then 1.
int generateAll(Context& ctx, Args& args, int declarationType, const QString& out, bool strict)
{
    // --exercise is read here because this path never calls chooseCompany.
    const std::optional<QString> exercise = args.option(QStringLiteral("--exercise"));
    if (args.missingValue() || !args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    // A non-numeric year makes toInt return 0, which fails the 1900 test: "2024" passes, while
    // "202x" and "24" are refused.
    if (exercise && (exercise->size() != 4 || exercise->toInt() < 1900))
        return ctx.fail(QStringLiteral("Exercice invalide : %1 (année sur quatre chiffres)")
                            .arg(*exercise));
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;
    // Each company code is built in SQL from the four key columns, in the order chooseCompany
    // splits them, and companies come in key order.
    auto companies = db->query(QStringLiteral(
        "SELECT IDENTIFIANT || CLE || CATEGORIE || ETABSECONDAIRE, EXERCICE FROM SOCIETE "
        "ORDER BY IDENTIFIANT, CLE, CATEGORIE, ETABSECONDAIRE"));
    if (!companies)
        return ctx.fail(companies.error());
    int failures = 0;
    for (const db::Row& row : companies->rows) {
        const QString code = row[0].toString();
        // The default year follows the same rule as chooseCompany: the company's EXERCICE, or "0"
        // when it is NULL.
        const QString year = exercise ? *exercise
                                      : (row[1].isNull() ? QStringLiteral("0")
                                                         : QString::number(row[1].toInt()));
        // Only a valid company code names a folder, and the folder stays inside DIR.
        Status valid = data::checkCompanyCode(code);
        // A code that fails checkCompanyCode becomes an error without any folder being computed,
        // so both failures are reported the same way.
        auto inside = valid ? fileInside(out, code) : Result<QString>(valid.error());
        if (!inside) {
            ctx.err() << QStringLiteral("« %1 » : ").arg(code) << inside.error().message
                      << Qt::endl;
            ++failures;
            continue;
        }
        const QString dir = *inside;
        // mkpath creates DIR itself as well as the company folder when they are missing.
        if (!QDir().mkpath(dir)) {
            ctx.err() << QStringLiteral("%1 : impossible de créer le dossier « %2 ».")
                             .arg(code, dir)
                      << Qt::endl;
            ++failures;
            continue;
        }
        auto report = generateOne(ctx, *db, code, year, declarationType, dir, strict);
        if (!report) {
            ctx.err() << code << QStringLiteral(" : ") << report.error().message << Qt::endl;
            ++failures;
            continue;
        }
        // The success line gives code, year, file count and format label.
        ctx.out() << code << ' ' << year << QStringLiteral(" : ") << report->files.size()
                  << QStringLiteral(" fichier(s), ") << filing::formatLabel(report->formatVersion)
                  << '\n';
    }
    ctx.out().flush();
    // One failed company makes the whole run return kFailed, even when the others succeeded.
    return failures == 0 ? kOk : kFailed;
}

} // namespace

int runGenerate(Context& ctx, Args& args)
{
    // --type, --out and --strict are read before --all is checked, so both modes share them.
    const std::optional<QString> type = args.option(QStringLiteral("--type"));
    const std::optional<QString> out = args.option(QStringLiteral("--out"));
    const bool strict = args.flag(QStringLiteral("--strict"));
    // --out is required in both modes.
    if (args.missingValue() || !out)
        return kUsage;
    int declarationType = filing::kSpontaneous;
    if (type) {
        // Only the exact texts "0", "1" and "2" are accepted, so "01" or " 1" is refused.
        if (*type != QLatin1String("0") && *type != QLatin1String("1")
            && *type != QLatin1String("2")) {
            ctx.err() << QStringLiteral("Type de déclaration invalide : %1 (0 spontané, "
                                        "1 régularisation, 2 redressement)")
                             .arg(*type)
                      << Qt::endl;
            args.setExplained();  // the options not read yet are not unknown
            return kUsage;
        }
        declarationType = type->toInt();
    }
    // --all overrides any single company; generateAll reads --exercise and checks the leftovers
    // itself.
    if (args.flag(QStringLiteral("--all")))
        return generateAll(ctx, args, declarationType, *out, strict);
    auto choice = chooseCompany(ctx, args);
    if (!choice)
        return args.missingValue() ? kUsage : kFailed;
    if (!args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;
    // For one company, the files go directly into --out, with no per-company folder.
    auto report = generateOne(ctx, *db, choice->code, choice->exercise, declarationType, *out,
                              strict);
    if (!report)
        return ctx.fail(report.error());
    // Each file name prints on its own line, with the format label last.
    for (const QString& name : report->files)
        ctx.out() << name << '\n';
    ctx.out() << filing::formatLabel(report->formatVersion) << '\n';
    ctx.out().flush();
    return kOk;
}

} // namespace vk::cli
