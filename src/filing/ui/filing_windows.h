#pragma once

namespace vk::filing::ui {

// Registers the recap window ("TFrmTableaurecap") and the file generation window
// ("TFrmgenerationdeclaration") with the command map.
void registerFilingWindows();

} // namespace vk::filing::ui
