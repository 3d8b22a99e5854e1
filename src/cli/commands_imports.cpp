// import-payroll: Annex I from the company's payroll database.
// import: a spreadsheet (or another database's table) into an annex or a reference table.

#include "cli_context.h"
#include "cli_commands.h"
#include "import_plan.h"
#include "payroll_import.h"

#include <QDir>
#include <QFileInfo>

namespace vk::cli {

int runImportPayroll(Context& ctx, Args& args)
{
    // --payroll is read before the company is chosen, so a --payroll with no value stops with
    // kUsage before any company lookup.
    const std::optional<QString> payroll = args.option(QStringLiteral("--payroll"));
    if (args.missingValue())
        return kUsage;
    const std::optional<CompanyChoice> company = chooseCompany(ctx, args);
    if (!company)
        return kFailed;
    // Leftover options and positional words are checked only after chooseCompany has read its
    // options.
    if (args.missingValue() || !args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;

    // An explicit --payroll takes priority, after trimming. Only when the option is absent is the
    // path stored for the company looked up.
    QString path = payroll.value_or(QString()).trimmed();
    if (!payroll) {
        auto link = imports::payrollLink(*db, company->code);
        if (!link)
            return ctx.fail(link.error());
        path = *link;
        // An empty stored link means the company has no payroll database, so the user is asked for
        // --payroll.
        if (path.isEmpty())
            return ctx.fail(QStringLiteral("La société %1 n'a pas de base de paie (« Lien avec "
                                           "la Paie du Personnel »). Indiquez-la avec --payroll.")
                                .arg(company->code));
    }
    // The fourth member is left default-constructed.
    auto summary = imports::importPayroll(*db, {company->code, company->exercise, path, {}});
    if (!summary)
        return ctx.fail(summary.error());
    ctx.out() << QStringLiteral("Annexe I de la société %1, exercice %2 : %3 salarié(s) "
                                "importé(s) de « %4 », %5 ligne(s) remplacée(s).")
                     .arg(company->code, company->exercise)
                     .arg(summary->employees)
                     .arg(QDir::toNativeSeparators(path))
                     .arg(summary->replacedRows)
              << Qt::endl;
    return kOk;
}

int runImport(Context& ctx, Args& args)
{
    const std::optional<QString> table = args.option(QStringLiteral("--table"));
    const std::optional<QString> file = args.option(QStringLiteral("--file"));
    const std::optional<QString> templateName = args.option(QStringLiteral("--template"));
    // --table and --file are required; --template is optional.
    if (!table || !file || args.missingValue() || !args.unknownOption().isEmpty()
        || !args.positional().isEmpty())
        return kUsage;
    const imports::ImportTarget* target = imports::findImportTarget(*table);
    // findImportTarget returns null for a name it does not know; the message lists the accepted
    // tables.
    if (!target)
        return ctx.fail(QStringLiteral("Table non importable : %1 (ANNEXEI à ANNEXEVII, TIERS, "
                                       "PERSONNEL ou SOCIETE).")
                            .arg(*table));
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;

    imports::ImportPlan plan;
    plan.table = target->table;
    // A loaded template replaces the whole plan, including the table set just above.
    if (templateName) {
        auto loaded = imports::loadTemplate(*db, target->table, *templateName);
        if (!loaded)
            return ctx.fail(loaded.error());
        plan = std::move(*loaded);
    } else if (imports::isDatabaseSource(*file)) {
        return ctx.fail(QStringLiteral("Pour lire une autre base de données, indiquez avec "
                                       "--template un modèle qui nomme la table à lire."));
    }
    // In the no-template case the plan passed here has only its table set. The columns are planned
    // afterwards from the sheet that was read.
    auto sheet = imports::readSource(*file, plan);
    if (!sheet)
        return ctx.fail(sheet.error());
    if (!templateName) {
        // Without a template, the titles of row 1 name the table's columns.
        auto columns = imports::targetColumns(*db, *target);
        if (!columns)
            return ctx.fail(columns.error());
        QStringList ignored;
        // Titles in row 1 are matched against the table's columns. Titles that match no column are
        // collected in ignored instead of failing the import.
        plan = imports::planByHeaders(*sheet, *target, *columns, 1, &ignored);
        // An empty plan means no title matched, so nothing would be imported.
        if (plan.columns.empty())
            return ctx.fail(QStringLiteral("Aucun titre de la ligne 1 de « %1 » ne porte le nom "
                                           "d'une colonne de la table %2.")
                                .arg(QDir::toNativeSeparators(*file), target->table));
        if (!ignored.isEmpty())
            ctx.out() << QStringLiteral("Colonnes ignorées (inconnues dans la table %1) : %2")
                             .arg(target->table, ignored.join(QStringLiteral(", ")))
                      << Qt::endl;
    }
    imports::PlanRun run;
    // The error log is named error.log and goes in the current working directory, not next to the
    // source file.
    run.errorLogPath = QDir::current().filePath(QStringLiteral("error.log"));
    // Only the file name, without its directory, is passed to runPlan.
    auto imported = imports::runPlan(*db, *sheet, QFileInfo(*file).fileName(), plan, run);
    if (!imported)
        return ctx.fail(imported.error());
    ctx.out() << QStringLiteral("%1 ligne(s) importée(s) dans la table %2.")
                     .arg(*imported)
                     .arg(target->table)
              << Qt::endl;
    return kOk;
}

} // namespace vk::cli
