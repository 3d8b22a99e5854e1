#include "withholding_windows.h"

#include "annex_creation_window.h"
#include "commands.h"
#include "edit_window.h"
#include "supplier_journal_window.h"

namespace vk::withholdings::ui {

void registerWithholdingWindows()
{
    auto& handlers = vk::ui::CommandHandlers::instance();
    handlers.registerWindow(QStringLiteral("TFrmsaisie"), createSupplierJournal);
    handlers.registerWindow(QStringLiteral("TFrmretenuespersonnel"), createSalaryWithholdings);
    handlers.registerWindow(QStringLiteral("Tfrmristourne"), createRebates);
    handlers.registerWindow(QStringLiteral("TFrmsaisieclient"), createClientWithholdings);
    // The annex creation window is built by a lambda and registered with a trailing false, which
    // the other windows do not pass.
    handlers.registerWindow(
        QStringLiteral("TFrmcreationannexes"),
        [](vk::ui::AppContext& context) -> QWidget* { return new AnnexCreationWindow(context); },
        false);
    handlers.registerAction(QStringLiteral("CreationAnnexeISalaires"),
                            createAnnexIFromSalariesCommand);
}

} // namespace vk::withholdings::ui
