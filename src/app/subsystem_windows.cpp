#include "subsystem_windows.h"

#include "withholding_windows.h"

namespace vk::app {

void registerSubsystemWindows()
{
    // Each subsystem's window library adds its registration call here.
    withholdings::ui::registerWithholdingWindows();
}

} // namespace vk::app
