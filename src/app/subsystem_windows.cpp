#include "subsystem_windows.h"

#include "annex_register.h"

namespace vk::app {

void registerSubsystemWindows()
{
    // Each subsystem's window library adds its registration call here.
    annexes::ui::registerAnnexWindows();
}

} // namespace vk::app
