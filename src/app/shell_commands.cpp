/*
 * Hands the shell's commands and pickers to the singleton command handlers, which later run them
 * by name. Window commands get a factory that builds the window from the application context.
 * Action commands get the context and the main window widget. Pickers get the edit window and the
 * column they fill. Nothing here runs a command: each call only stores a callback.
 */
#include "shell_commands.h"

#include "commands.h"
#include "company_windows.h"
#include "dialogs.h"
#include "edit_window.h"
#include "initialisation_window.h"
#include "main_window.h"
#include "pickers.h"

#include <QFileDialog>

namespace vk::app {

void registerShellCommands()
{
    ui::CommandHandlers& handlers = ui::CommandHandlers::instance();
    handlers.registerWindow(QStringLiteral("Tfrmsocietes"), createCompanyList);
    // Unlike the company list, the initialisation window passes false as the trailing argument
    // instead of using that argument's default.
    handlers.registerWindow(
        QStringLiteral("TFrminitialisation"),
        [](ui::AppContext& c) { return new InitialisationWindow(c); }, false);
    // The script box belongs to MainWindow, so when the widget passed in is not one, qobject_cast
    // yields null and the command does nothing.
    handlers.registerAction(QStringLiteral("ExecuterScript"), [](ui::AppContext&, QWidget* main) {
        if (auto* window = qobject_cast<MainWindow*>(main))
            window->showScriptBox();
    });
    handlers.registerAction(QStringLiteral("Quitter"),
                            [](ui::AppContext&, QWidget* main) { main->close(); });

    // The company list of the annex edit windows: writes the chosen company's code.
    ui::registerPicker(QStringLiteral("societe"),
                       [](ui::EditWindow& editor, const QString& column, const QString&) {
                           // A cancelled choice leaves the column untouched, and a value the edit
                           // window rejects is shown as an error over it.
                           if (std::optional<QString> chosen =
                                   pickCompany(editor.context(), &editor))
                               if (Status s = editor.setValue(column, *chosen); !s)
                                   ui::showError(&editor, s.error());
                       });
    ui::registerPicker(QStringLiteral("fichier-paie"),
                       [](ui::EditWindow& editor, const QString& column, const QString&) {
                           // The dialog opens at the column's current value as its starting path
                           // and offers only .gdb files.
                           const QString file = QFileDialog::getOpenFileName(
                               &editor, QStringLiteral("Selection de la base de donnee"),
                               editor.value(column).toString(),
                               QStringLiteral("Fichiers de base de donnee (*.gdb)"));
                           // An empty name means the dialog was cancelled, so the column keeps its
                           // value; the setValue status is discarded here, not shown.
                           if (!file.isEmpty())
                               (void)editor.setValue(column, file);
                       });
}

} // namespace vk::app
