#include "termination_signals.h"

#include "background_task.h"
#include "interruption.h"

#include <QCoreApplication>
#include <QObject>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vk::app {

void quitOnTerminationSignals(QObject* owner)
{
#ifdef Q_OS_UNIX
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    // The handler must never block on a full pipe.
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = fds[1]] {
        char byte;
        while (::read(fd, &byte, 1) > 0) {
        }
        // Every event loop ends, modal ones included; windows are not closed, so that none
        // saves its pending row.
        QCoreApplication::exit(interruptedExitStatus());
    });
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    installInterruptionHandlers(fds[0]);
#else
    Q_UNUSED(owner);
#endif
}

int runEventLoop()
{
    if (interruptionSignal())
        return interruptedExitStatus();
    const int status = QCoreApplication::exec();
    // Work still running on a worker is cancelled and undone before the program ends.
    ui::BackgroundTask::stopAll();
    return status;
}

} // namespace vk::app
