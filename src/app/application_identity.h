#pragma once

namespace vk::app {

// The name, desktop entry and icon the desktop shows for the program's windows (the icon of
// the installed theme, else the one carried inside the program).
void setApplicationIdentity();

} // namespace vk::app
