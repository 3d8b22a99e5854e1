/*
 * Registers three entries with the shared command handlers: two window factories that build a new
 * payroll import window or import window for a context, and one action that runs the company
 * import from the calling window.
 */
#include "import_windows.h"

#include "commands.h"
#include "import_window.h"
#include "payroll_window.h"

namespace vk::imports {

void registerImportWindows()
{
    ui::CommandHandlers& handlers = ui::CommandHandlers::instance();
    handlers.registerWindow(
        QStringLiteral("TFrmimportationpaie"),
        [](ui::AppContext& context) -> QWidget* { return new PayrollImportWindow(context); },
        false);
    handlers.registerWindow(QStringLiteral("TfmImpDlgIBX"),
                            [](ui::AppContext& context) -> QWidget* {
                                return new ImportWindow(context);
                            });
    // Registered as an action rather than a window, so no window is created here; the count
    // returned by importCompanies is dropped.
    handlers.registerAction(QStringLiteral("ImportationSocietes"),
                            [](ui::AppContext& context, QWidget* from) {
                                importCompanies(context, from);
                            });
}

} // namespace vk::imports
