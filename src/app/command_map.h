#pragma once

#include <QString>

#include <vector>

namespace vk::app {

// One button of the ribbon or item of the main menu. `command` names the window it opens
// (or the action); empty for an item with no action; a caption "-" is a separator.
struct CommandEntry {
    QString caption;
    QString command;
};

struct CommandGroup {
    QString title;
    std::vector<CommandEntry> entries;
};

// The ribbon's six pages, in order; the program opens on kStartPage.
const std::vector<CommandGroup>& ribbonPages();
inline const char* kStartPage = "Retenues Quotidiènnes";
const std::vector<CommandGroup>& mainMenus();

} // namespace vk::app
