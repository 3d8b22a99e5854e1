#include "subsystem_windows.h"

#include "import_windows.h"

namespace vk::app {

void registerSubsystemWindows()
{
    // Each subsystem's window library adds its registration call here.
    imports::registerImportWindows();
}

} // namespace vk::app
