#pragma once

#include "app_context.h"
#include "journal_descriptors.h"
#include "spreadsheet_seam.h"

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

// File names asked of the user (tests answer through the hook).
using FileChooser = std::function<QString(bool save, const QString& suggested)>;
void setFileChooserHook(FileChooser hook);
QString chooseFile(QWidget* parent, bool save, const QString& suggested);

// "Export Excel": writes the listing through the spreadsheet writer, with a gauge; the grid
// is hidden and the window disabled meanwhile. Disabled while no writer is plugged in.
void addExportCommand(vk::ui::RegisterWindow& window, const ExportListing& listing);

// An import command: reads a spreadsheet through the reader plugged in and appends its rows
// to the register (all or none), then reopens the list.
void addImportCommand(vk::ui::RegisterWindow& window, const QString& caption,
                      const QString& hint, std::function<data::Dataset&()> target,
                      std::vector<data::ImportColumn> columns,
                      std::function<Status(const db::Row&)> beforeInsert = {});

// The printed statements of a register are made elsewhere: `printer` receives the register
// and the entry chosen in its "Imprimer" menu.
using StatementPrinter = std::function<void(vk::ui::RegisterWindow& list, const QString& entry)>;
void setStatementPrinter(StatementPrinter printer);
// "Imprimer": the pop-up menu of the entries, or nothing while no printer is plugged in.
std::function<void()> printMenuAction(vk::ui::RegisterWindow& window, const QStringList& entries);

// Lookups of the code boxes. `pick` forces the pick-list (double click, button); otherwise
// the code typed is looked up first and the pick-list opens when it is empty or unknown.
// Nothing chosen leaves the row as it was.
void lookUpThirdParty(vk::ui::EditWindow& editor, bool pick);
void lookUpEmployee(vk::ui::EditWindow& editor, bool pick);
// Client withholdings: the type typed (any annex), with its label and rate.
void lookUpClientWithholdingType(vk::ui::EditWindow& editor, bool pick);

// A double click on the field runs `action` (its lookup or its pick-list).
void onDoubleClick(vk::ui::EditWindow& editor, const QString& column,
                   std::function<void()> action);
// A double click on the field opens its pick-list, as its button does.
void pickOnDoubleClick(vk::ui::EditWindow& editor, vk::ui::RegisterRules& rules,
                       const QString& column);

// Refuses a new row while no company is chosen.
Status requireCompany(vk::ui::RegisterWindow& window);

} // namespace vk::withholdings::ui
