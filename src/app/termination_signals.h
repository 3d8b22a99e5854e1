#pragma once

class QObject;

namespace vk::app {

// SIGTERM (a logout, a shutdown) and SIGINT make the program quit within moments: the event loop
// ends with status 128 + signal, what was committed stays, whatever was not (an edit window's
// typed values, a generation under way) is undone rather than saved, and no window asks
// anything. The handler only writes to a pipe; the quitting happens in the event loop.
void quitOnTerminationSignals(QObject* owner);

// QApplication::exec(), unless a signal came while the program was starting (an event loop
// that ran meanwhile, a message box's, ended without the main one).
int runEventLoop();

} // namespace vk::app
