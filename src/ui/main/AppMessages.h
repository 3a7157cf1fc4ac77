// The messages posted to the main thread's queue between the windows and from the threads of a
// run: each is a Qt event whose type is the application's message base plus the message's
// offset, seen by every window's application-wide filter.
#pragma once

#include <QEvent>

namespace appmessages {

// The first message number of the application's own messages.
constexpr int WM_USER = 0x0400;

// The event type of the message WM_USER + offset (offset 0 to 999).
inline QEvent::Type UserMessage(int offset)
{
    return static_cast<QEvent::Type>(QEvent::User + offset);
}

// The hand-over message ("WM_DEPOT_FILE_HAS_CHANGED"): a type of its own, registered once.
QEvent::Type DepotFileChangedMessage();

// Posts the message WM_USER + offset to `receiver` (any thread).
void PostUserMessage(QObject* receiver, int offset);

} // namespace appmessages
