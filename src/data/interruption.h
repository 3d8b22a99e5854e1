#pragma once

#include "result.h"

namespace vk {

// SIGINT and SIGTERM (Ctrl+C, a logout, a service stop) end the program cleanly: the program's
// own handler records the signal, and from then on every database step, commit and file
// replacement is refused, so that the work in progress fails and is undone like any failure.
// A second signal ends the process at once.
//
// The database client library installs handlers of its own when it first attaches (they shut
// the connection down and return): Database re-installs these ones after every attach, so that
// they are the ones that run (see InterruptionHold).
//
// First thing in main, before any thread starts: the threads started from then on (Qt's, the
// client library's) inherit SIGINT and SIGTERM blocked, so that no signal lands in one of them
// while the client's handlers are briefly in place. installInterruptionHandlers unblocks them
// in its own thread.
void reserveInterruptionSignalsForMainThread();

// notifyFd, when not negative, receives one byte per signal (a pipe the event loop watches).
void installInterruptionHandlers(int notifyFd = -1);

// Held around an attach: SIGINT and SIGTERM wait (in this thread and the threads the client
// starts meanwhile) until the handlers are set again, so that none reaches the client's own.
class InterruptionHold {
public:
    InterruptionHold();
    ~InterruptionHold();
    InterruptionHold(const InterruptionHold&) = delete;
    InterruptionHold& operator=(const InterruptionHold&) = delete;

private:
    bool m_held = false;
    alignas(16) unsigned char m_oldMask[128] = {};  // the thread's former sigset_t
};

// Held once work has passed its point of no return (its new files are in place): what is left
// (recording them) still completes and commits, so that the files and the database agree; the
// signal counts again when the last shield goes.
class InterruptionShield {
public:
    InterruptionShield();
    ~InterruptionShield();
    InterruptionShield(const InterruptionShield&) = delete;
    InterruptionShield& operator=(const InterruptionShield&) = delete;
};

// 0 (also while a shield is held), or the signal that arrived.
int interruptionSignal();
// Fails, in French, once a signal arrived.
Status checkNotInterrupted();
// The conventional exit status of a process ended by the signal: 128 + its number.
int interruptedExitStatus();

} // namespace vk
