#pragma once

#include "app_context.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QWidget;

namespace vk::ui {

// What each command of the ribbon, menu and toolbar does, keyed by the name of the
// window it opens ("TFrmAnnexeI") or of the action ("ExecuterScript"). The subsystems
// register their windows here; a command without a handler stays disabled.
class CommandHandlers : public QObject {
    Q_OBJECT
public:
    using WindowFactory = std::function<QWidget*(AppContext&)>;
    using Action = std::function<void(AppContext&, QWidget* mainWindow)>;

    static CommandHandlers& instance();

    // The command opens a new window each time (shown maximised unless told otherwise).
    void registerWindow(const QString& command, WindowFactory factory, bool maximized = true);
    void registerAction(const QString& command, Action action);
    bool isAvailable(const QString& command) const;
    // The commands that open a window (not the actions), in name order.
    QStringList windowCommands() const;
    // Runs the command; returns the window it opened (null for an action or a failure).
    QWidget* run(const QString& command, AppContext& context, QWidget* mainWindow) const;

signals:
    void changed();

private:
    struct Handler {
        WindowFactory window;
        Action action;
        bool maximized = true;
    };
    std::map<QString, Handler> m_handlers;
};

} // namespace vk::ui
