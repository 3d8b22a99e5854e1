#include "app_context.h"
#include "application_identity.h"
#include "commands.h"
#include "dialogs.h"
#include "first_start.h"
#include "interruption.h"
#include "main_window.h"
#include "shell_commands.h"
#include "subsystem_windows.h"
#include "termination_signals.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

#include <csignal>

int main(int argc, char** argv)
{
#ifdef Q_OS_UNIX
    // A full disk or a file-size quota makes the write fail with a message, not the program.
    ::signal(SIGXFSZ, SIG_IGN);
#endif
    vk::reserveInterruptionSignalsForMainThread();
    QApplication app(argc, argv);
    vk::app::setApplicationIdentity();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    vk::ui::useFrench();
    vk::app::quitOnTerminationSignals(&app);

    std::optional<vk::Settings> settings = vk::app::startupSettings(QApplication::arguments());
    if (!settings)  // the first start was left (or interrupted) before the data had a place
        return vk::interruptionSignal() ? vk::interruptedExitStatus() : 0;
    vk::ui::AppContext context(*settings);
    vk::app::registerShellCommands();
    vk::app::registerSubsystemWindows();

    // --screenshot FILE: render the window once the company list is up, save it, quit.
    const QStringList args = QApplication::arguments();
    const qsizetype shot = args.indexOf(QStringLiteral("--screenshot"));
    const QString screenshot = shot > 0 && shot + 1 < args.size() ? args[shot + 1] : QString();

    vk::app::MainWindow window(context);
    if (!screenshot.isEmpty())
        window.resize(1400, 860);
    window.showMaximized();
    // A connection failure is reported, and the window still opens.
    if (vk::Status s = context.connect(); !s)
        QTimer::singleShot(0, &window, [&window, s] { vk::ui::showError(&window, s.error()); });
    else
        window.runCommand(QStringLiteral("Tfrmsocietes"));
    if (!screenshot.isEmpty())
        QTimer::singleShot(0, &window, [&window, screenshot] {
            window.grab().save(screenshot);
            QApplication::quit();
        });
    return vk::app::runEventLoop();
}
