/*
 * Registers the hand-over event type on first use and posts numbered messages, whose events the
 * queue deletes after delivery.
 */
#include "AppMessages.h"

#include <QCoreApplication>

namespace appmessages {

QEvent::Type DepotFileChangedMessage()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostUserMessage(QObject* receiver, int offset)
{
    QCoreApplication::postEvent(receiver, new QEvent(UserMessage(offset)));
}

} // namespace appmessages
