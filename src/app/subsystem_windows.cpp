/*
 * Gathers every subsystem's window registration into one call, then connects the annex and
 * withholding print requests to the reports module. Each printer lambda copies its request into a
 * PrintOptions and prints a named document against the context's database. The annex and
 * withholding windows therefore reach printing only through the setters called in wirePrinting.
 * registerSubsystemWindows calls wirePrinting as its last step.
 */
#include "subsystem_windows.h"

#include "annex_printing.h"
#include "annex_register.h"
#include "filing_windows.h"
#include "dashboard_window.h"
#include "history_windows.h"
#include "import_windows.h"
#include "monthly_windows.h"
#include "reconciliation_window.h"
#include "reference_windows.h"
#include "report_commands.h"
#include "journal_printing.h"
#include "withholding_windows.h"

namespace vk::app {

void registerSubsystemWindows()
{
    // Each subsystem's window library adds its registration call here.
    vk::reference::registerReferenceWindows();
    annexes::ui::registerAnnexWindows();
    monthly::registerMonthlyWindows();
    withholdings::ui::registerWithholdingWindows();
    imports::registerImportWindows();
    filing::ui::registerFilingWindows();
    reconciliation::ui::registerReconciliationWindows();
    dashboard::ui::registerDashboardWindows();
    registerHistoryWindows();
    // Runs after all registrations, once the annex and withholding window libraries have been
    // registered.
    wirePrinting();
}

void wirePrinting()
{
    using reports::PrintOptions;
    annexes::ui::setAnnexStatementPrinter([](ui::AppContext& context, int annex,
                                             const QString& company, const QString& exercise,
                                             QWidget* parent) {
        // Only company, exercise and annex are set; every other option keeps its PrintOptions
        // default.
        PrintOptions options;
        options.company = company;
        options.exercise = exercise;
        options.annex = annex;
        // Always prints the "annexe" document, whatever the annex number.
        reports::ui::printDocument(context.db(), QStringLiteral("annexe"), options, parent);
    });
    annexes::ui::setAnnexICertificatePrinter([](ui::AppContext& context, const QString& company,
                                                const QString& exercise, int first, int last,
                                                QWidget* parent) {
        // Salary certificates cover the orders from first to last of the chosen company and
        // exercise.
        PrintOptions options;
        options.company = company;
        options.exercise = exercise;
        options.firstOrder = first;
        options.lastOrder = last;
        reports::ui::printDocument(context.db(), QStringLiteral("certificat-salaire"), options,
                                   parent);
    });
    withholdings::ui::setStatementPrinter([](ui::AppContext& context,
                                             const withholdings::ui::StatementRequest& request,
                                             QWidget* parent) {
        PrintOptions options;
        options.company = request.company;
        options.exercise = request.exercise;
        // Without a period, from and to keep their PrintOptions defaults.
        if (request.period) {
            options.from = request.period->from;
            options.to = request.period->to;
        }
        options.number = request.number;
        options.thirdParty = request.thirdParty;
        options.withholdingType = request.withholdingType;
        // The document name comes from the request, so this one printer serves every withholding
        // statement.
        reports::ui::printDocument(context.db(), request.document, options, parent);
    });
}

} // namespace vk::app
