#include "subsystem_windows.h"

#include "reference_windows.h"
#include "annex_register.h"

namespace vk::app {

void registerSubsystemWindows()
{
    // Each subsystem's window library adds its registration call here.
    vk::reference::registerReferenceWindows();
    annexes::ui::registerAnnexWindows();
}

} // namespace vk::app
