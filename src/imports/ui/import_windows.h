#pragma once

namespace vk::imports {

// Registers the payroll import window, the import window and the company list's import
// with the command handlers.
void registerImportWindows();

} // namespace vk::imports
