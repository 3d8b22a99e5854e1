#include "subsystem_windows.h"

#include "monthly_windows.h"

namespace vk::app {

void registerSubsystemWindows()
{
    // Each subsystem's window library adds its registration call here.
    monthly::registerMonthlyWindows();
}

} // namespace vk::app
