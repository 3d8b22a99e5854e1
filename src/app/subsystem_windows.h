#pragma once

namespace vk::app {

// Registers the windows of every subsystem with the command handlers.
void registerSubsystemWindows();
// Plugs the printed documents into the windows that print them.
void wirePrinting();

} // namespace vk::app
