#include "filing_windows.h"

#include "commands.h"
#include "generation_window.h"
#include "recap_window.h"

namespace vk::filing::ui {

void registerFilingWindows()
{
    vk::ui::CommandHandlers& handlers = vk::ui::CommandHandlers::instance();
    // No window when the recap cannot be computed. The recap, a grid of fifty lines, takes
    // the whole frame as the registers do.
    handlers.registerWindow(
        QStringLiteral("TFrmTableaurecap"),
        [](vk::ui::AppContext& context) -> QWidget* { return RecapWindow::open(context); });
    handlers.registerWindow(
        QStringLiteral("TFrmgenerationdeclaration"),
        [](vk::ui::AppContext& context) -> QWidget* { return GenerationWindow::open(context); },
        false);
}

} // namespace vk::filing::ui
