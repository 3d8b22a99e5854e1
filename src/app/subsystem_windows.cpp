#include "subsystem_windows.h"

#include "reference_windows.h"

namespace vk::app {

void registerSubsystemWindows()
{
    // Each subsystem's window library adds its registration call here.
    vk::reference::registerReferenceWindows();
}

} // namespace vk::app
