#pragma once

namespace vk::app {

// Registers the windows of every subsystem with the command handlers.
void registerSubsystemWindows();

} // namespace vk::app
