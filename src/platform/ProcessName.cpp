#include "ProcessName.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

namespace platform {

bool ProcessName::Acquire(std::string_view name)
{
    Release();
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return false;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // Abstract names start with a zero byte; long names are shortened to a hash of themselves.
    std::string key = "albarix-" + std::string(name);
    if (key.size() > sizeof addr.sun_path - 1)
        key = "albarix-#" + std::to_string(std::hash<std::string> {}(key));
    std::memcpy(addr.sun_path + 1, key.data(), key.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), length) != 0)
        return false;
    socket_ = std::move(fd);
    return true;
}

} // namespace platform
