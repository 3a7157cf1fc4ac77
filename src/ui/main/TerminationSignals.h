// SIGTERM and SIGINT close the main window as its Exit command does (questions included), so a
// session that ends or a Ctrl+C in the terminal stores the options like any other end.
#pragma once

class QWidget;

namespace termination {

// From now on SIGTERM and SIGINT are caught and kept until a window takes them: a signal that
// arrives while the program is still starting closes the main window as soon as it exists.
// Call once, on the main thread, before the windows are made. False when the signals could not
// be caught (they then keep their default action).
bool CatchTerminationSignals();

// SIGTERM and SIGINT (also those caught earlier) close `window` on the main thread. Call once,
// on the main thread, with a window that lives until the message loop ends; catches the signals
// first when that has not been done. False when the signals could not be routed.
bool CloseOnTerminationSignals(QWidget* window);

} // namespace termination
