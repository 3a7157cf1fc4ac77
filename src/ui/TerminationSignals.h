// SIGTERM and SIGINT close the main window as its Exit command does (questions included), so a
// session that ends or a Ctrl+C in the terminal stores the options like any other end.
#pragma once

class QWidget;

namespace termination {

// From now on, SIGTERM and SIGINT close `window` on the main thread. Call once, on the main
// thread, with a window that lives until the message loop ends. False when the signals could not
// be routed (they then keep their default action).
bool CloseOnTerminationSignals(QWidget* window);

} // namespace termination
