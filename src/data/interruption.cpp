/*
 * Keeps process-wide signal state in atomics. The handler records the first SIGINT or SIGTERM and
 * writes one byte to an optional notify pipe; a second signal ends the process. InterruptionHold
 * blocks both signals around a database attach and re-installs the handlers afterwards.
 * InterruptionShield raises a counter that hides the recorded signal from interruptionSignal, and
 * checkNotInterrupted turns that signal into an Error. reserveInterruptionSignalsForMainThread
 * must run before any thread starts, and installInterruptionHandlers after it.
 */
#include "interruption.h"

#include <atomic>

#ifdef Q_OS_UNIX
#include <csignal>
#include <pthread.h>
#include <unistd.h>
#endif

namespace vk {

namespace {

// 0 until the first signal, then that signal's number; nothing resets it.
std::atomic<int> g_signal{0};
// Depth of the InterruptionShields held: the signal waits while it is above 0.
std::atomic<int> g_shields{0};
std::atomic<int> g_notifyFd{-1};
// InterruptionHold does nothing until the handlers are installed.
std::atomic<bool> g_installed{false};

#ifdef Q_OS_UNIX
// Uses only atomics, write and _exit, which are safe in a signal handler. exchange records and
// tests in one step, so any second signal exits with 128 + its number: SIGINT (2) gives 130.
void onSignal(int sig)
{
    if (g_signal.exchange(sig) != 0)
        ::_exit(128 + sig);  // asked twice: no more waiting for the work to give up
    const int fd = g_notifyFd.load();
    if (fd >= 0) {
        const char byte = char(sig);
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
}

void setHandlers()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls cut by the handler resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}
#endif

} // namespace

#ifdef Q_OS_UNIX
namespace {

void maskInterruptionSignals(int how)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    ::pthread_sigmask(how, &set, nullptr);
}

} // namespace
#endif

void reserveInterruptionSignalsForMainThread()
{
#ifdef Q_OS_UNIX
    maskInterruptionSignals(SIG_BLOCK);
#endif
}

void installInterruptionHandlers(int notifyFd)
{
    // The pipe is stored before the handlers are set, so a signal arriving at once already finds
    // it.
    g_notifyFd = notifyFd;
    g_installed = true;
#ifdef Q_OS_UNIX
    setHandlers();
    // Unblocks only in the calling thread; threads started earlier keep the block they inherited.
    maskInterruptionSignals(SIG_UNBLOCK);
#endif
}

InterruptionHold::InterruptionHold()
{
#ifdef Q_OS_UNIX
    // m_oldMask is raw storage sized for a sigset_t; the assertion checks that it fits.
    static_assert(sizeof(sigset_t) <= sizeof(m_oldMask));
    if (!g_installed)
        return;
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    // Saves the thread's previous mask so the destructor restores it exactly, including when holds
    // are nested.
    m_held = ::pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(m_oldMask)) == 0;
#endif
}

InterruptionHold::~InterruptionHold()
{
#ifdef Q_OS_UNIX
    if (!m_held)
        return;
    // Handlers are set again before unmasking, so a signal left pending during the attach is
    // delivered to onSignal.
    setHandlers();  // the client library may have put its own in place meanwhile
    ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(m_oldMask), nullptr);
#endif
}

// A shield only hides the signal; g_signal keeps it, so it counts again once the count is back to
// 0.
int interruptionSignal() { return g_shields.load() > 0 ? 0 : g_signal.load(); }

InterruptionShield::InterruptionShield() { ++g_shields; }
InterruptionShield::~InterruptionShield() { --g_shields; }

Status checkNotInterrupted()
{
    const int sig = interruptionSignal();
    if (sig == 0)
        return {};
#ifdef Q_OS_UNIX
    const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "signal";
#else
    const char* name = "signal";
#endif
    return Error::of(QStringLiteral("Travail interrompu (%1) : rien n'en est enregistré.")
                         .arg(QLatin1String(name)));
}

int interruptedExitStatus() { return 128 + g_signal.load(); }

} // namespace vk
