#pragma once

#include "result.h"

#include <QString>

#include <functional>

class QWidget;

namespace vk::data {
class Dataset;
}

namespace vk::ui {

// Message boxes of the program. Tests replace them with a hook that answers at once.
enum class MessageKind { Information, Warning, Error, Question };

using MessageHook = std::function<bool(MessageKind, const QString& title, const QString& text)>;
void setMessageHook(MessageHook hook);  // empty hook: real message boxes

void inform(QWidget* parent, const QString& text, const QString& title = QString());
void warn(QWidget* parent, const QString& text, const QString& title = QString());
void showError(QWidget* parent, const Error& error);
// Yes/No question; true for Yes.
bool ask(QWidget* parent, const QString& text,
         const QString& title = QStringLiteral("Confirmation"));

// Closes a window shown inside the main window together with its frame (or the widget
// itself when it stands alone); false when the window refused to close.
bool closeWindow(QWidget* window);
// Shows a window that is already open in front of the others, with the focus (its frame
// inside the main window, or the window itself when it stands alone).
void bringToFront(QWidget* window);

// The confirmation every register asks before deleting its current row.
bool confirmDelete(QWidget* parent, bool line = false);

// Saves the row in edit. When another workstation changed or deleted it meanwhile, says so
// with the stored values and lets the user replace them with the typed ones or reload the
// row. True when the edit is over (saved, or reloaded); false when it goes on with the typing.
bool saveRow(QWidget* parent, data::Dataset& dataset);
// Deletes the current row; one changed elsewhere meanwhile is deleted only once the user has
// seen its new values and confirmed. True when it was deleted.
bool removeRow(QWidget* parent, data::Dataset& dataset);

// Qt's own texts (Oui/Non, file dialogs, the window menu, the print preview) in French, and
// French formats for what Qt shows itself. Call once the application exists; false when
// Qt's French translations are not installed (the texts then stay English).
bool useFrench();

} // namespace vk::ui
