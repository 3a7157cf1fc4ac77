// handover-notify: what a program that writes the hand-over file does afterwards. It tells
// the running instance of this user, through the instance's socket in the runtime folder,
// that the file has changed.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "File.h"
#include "harness.h"

int HarnessHandoverNotify(int argc, char**)
{
    if (argc != 0) {
        std::fprintf(stderr, "usage: handover-notify\n");
        return 2;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        std::fprintf(stderr, "handover-notify: XDG_RUNTIME_DIR is not set\n");
        return 1;
    }
    // The socket the program listens on (its README describes it).
    const std::string path = std::string(runtime) + "/albarix-handover";
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        std::fprintf(stderr, "handover-notify: socket path too long: %s\n", path.c_str());
        return 1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0
        || ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        std::fprintf(stderr, "handover-notify: no running instance at %s: %s\n", path.c_str(),
            std::strerror(errno));
        return 1;
    }
    const std::string message = "WM_DEPOT_FILE_HAS_CHANGED\n";
    if (!platform::WriteAll(fd.Get(), message)) {
        std::fprintf(stderr, "handover-notify: the message could not be sent\n");
        return 1;
    }
    std::printf("notified %s\n", path.c_str());
    return 0;
}
