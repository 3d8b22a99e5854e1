#pragma once

#include "app_context.h"
#include "journal_descriptors.h"
#include "register_transfer.h"

#include <QString>

#include <functional>

class QWidget;

namespace vk::ui {
class EditWindow;
class RegisterRules;
class RegisterWindow;
} // namespace vk::ui

namespace vk::withholdings::ui {

// Commands and lookups the journal windows share.

// "Export Excel": the register's export layout written to an .xlsx file, with a progress
// dialog; the register stays usable whatever happens.
void addExportCommand(vk::ui::RegisterWindow& window);

// An import command: the rows of a spreadsheet into the register's table (or the table
// `import` names), as one unit, for the register's company and exercise only; then the
// list is reopened and `afterwards` runs. Refused while no company is chosen.
void addImportCommand(vk::ui::RegisterWindow& window, const QString& caption,
                      const QString& hint, vk::ui::RegisterImport import = {},
                      std::function<void()> afterwards = {});

// Lookups of the code boxes. `pick` forces the pick-list (double click, button); otherwise
// the code typed is looked up first and the pick-list opens when it is empty or unknown.
// Nothing chosen leaves the row as it was.
void lookUpThirdParty(vk::ui::EditWindow& editor, bool pick);
void lookUpEmployee(vk::ui::EditWindow& editor, bool pick);
// Client withholdings: the type typed (any annex), with its label and rate.
void lookUpClientWithholdingType(vk::ui::EditWindow& editor, bool pick);

// Refuses a new row while no company is chosen.
Status requireCompany(vk::ui::RegisterWindow& window);

} // namespace vk::withholdings::ui
