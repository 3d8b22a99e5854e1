#pragma once

// Small pieces the monthly declaration windows share.

#include "app_context.h"
#include "edit_window.h"
#include "result.h"

#include <QString>
#include <QVariant>

#include <functional>

class QLabel;
class QPushButton;

namespace vk::monthly {

// The edit window's commands become "Valider" and `closeCaption` ("Fermer" or "fermer"): the
// first saves and closes, the second abandons the pending change and closes (F10 marks the
// window validated: closing it otherwise then saves).
void useValidateCommands(ui::EditWindow& window, const QString& closeCaption);

// A label beside a field with a picker showing what its code stands for (a country's name, an
// operation's label), kept up to date as the code changes. `sql` reads the text with :code.
QLabel* addLookupLabel(ui::EditWindow& window, const QString& column, const QString& sql);

// The failure of a save the window has already spoken of, or that the user left to go on
// typing (marked as stopped by the user, Error::cancelled): showFailure() keeps quiet about it.
Error alreadyTold();
// ui::showError() for any other failure.
void showFailure(QWidget* parent, const Status& status);

// A command button of a window's own.
QPushButton* commandButton(QWidget* parent, const QString& caption, std::function<void()> action);

} // namespace vk::monthly
