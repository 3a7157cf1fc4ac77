#include "TerminationSignals.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace termination {

namespace {

// The write end of the pair the handler writes to; a handler may only write to a descriptor.
int gSignalFd[2] = { -1, -1 };

extern "C" void OnTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up: the byte may be dropped.
    [[maybe_unused]] const ssize_t n = ::write(gSignalFd[0], &byte, 1);
    errno = saved;
}

} // namespace

bool CatchTerminationSignals()
{
    if (gSignalFd[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalFd) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0
        && ::sigaction(SIGINT, &action, nullptr) == 0;
}

bool CloseOnTerminationSignals(QWidget* window)
{
    static bool routed = false;
    if (routed || !CatchTerminationSignals())
        return false;
    routed = true;
    // A signal caught before this call left its byte in the pair: the notifier sees it at once.
    auto* notifier = new QSocketNotifier(gSignalFd[1], QSocketNotifier::Read, window);
    QObject::connect(
        notifier, &QSocketNotifier::activated, window, [target = QPointer<QWidget>(window)] {
            char buffer[64];
            while (::read(gSignalFd[1], buffer, sizeof buffer) > 0) { }
            if (target)
                target->close();
        });
    return true;
}

} // namespace termination
