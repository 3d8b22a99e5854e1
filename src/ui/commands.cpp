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

void CommandHandlers::run(const QString& command, AppContext& context, QWidget* mainWindow) const
{
    auto it = m_handlers.find(command);
    if (it == m_handlers.end())
        return;
    const Handler& h = it->second;
    if (h.action) {
        h.action(context, mainWindow);
        return;
    }
    if (!context.isConnected()) {
        showError(mainWindow, Error::of(context.connectionError()));
        return;
    }
    if (QWidget* window = h.window(context))
        context.showWindow(window, h.maximized);
}

} // namespace vk::ui
