/*
 * Keeps one registry of named commands, each holding either a window factory or an action, and
 * dispatches to them by name in run(). Every registration replaces any earlier handler of that
 * name and emits changed(), so menus and toolbars can re-check isAvailable().
 */
#include "commands.h"

#include "dialogs.h"

#include <QWidget>

namespace vk::ui {

CommandHandlers& CommandHandlers::instance()
{
    static CommandHandlers handlers;
    return handlers;
}

void CommandHandlers::registerWindow(const QString& command, WindowFactory factory, bool maximized)
{
    // A name registered again, whether as a window or an action, loses its previous handler.
    m_handlers[command] = Handler{std::move(factory), {}, maximized};
    emit changed();
}

void CommandHandlers::registerAction(const QString& command, Action action)
{
    m_handlers[command] = Handler{{}, std::move(action), true};
    emit changed();
}

bool CommandHandlers::isAvailable(const QString& command) const
{
    return m_handlers.count(command) > 0;
}

QStringList CommandHandlers::windowCommands() const
{
    QStringList names;
    for (const auto& [name, handler] : m_handlers)
        if (handler.window)
            names << name;
    return names;
}

QWidget* CommandHandlers::run(const QString& command, AppContext& context,
                              QWidget* mainWindow) const
{
    auto it = m_handlers.find(command);
    if (it == m_handlers.end())
        return nullptr;
    const Handler& h = it->second;
    // An action runs even without a connection; only window commands need the database, and they
    // show the stored connection error instead.
    if (h.action) {
        h.action(context, mainWindow);
        return nullptr;
    }
    if (!context.isConnected()) {
        showError(mainWindow, Error::of(context.connectionError()));
        return nullptr;
    }
    QWidget* window = h.window(context);
    // A factory may return null, and then nothing is shown or returned.
    if (window)
        context.showWindow(window, h.maximized);
    return window;
}

} // namespace vk::ui
