#include "subsystem_windows.h"

namespace vk::app {

void registerSubsystemWindows()
{
    // Each subsystem's window library adds its registration call here.
}

} // namespace vk::app
