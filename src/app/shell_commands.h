#pragma once

namespace vk::app {

// Registers the commands of the application shell: the company list, the
// initialisation, the script box, "Quitter" and the payroll-file picker.
void registerShellCommands();

} // namespace vk::app
