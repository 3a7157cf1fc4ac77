// A name that at most one running process holds at a time, such as "this process owns the
// crash log of that configuration". It is an abstract local socket, so the system releases it
// when the process ends, however it ends: no stale lock file survives a crash.
#pragma once

#include <string_view>

#include "File.h"

namespace platform {

class ProcessName {
public:
    ProcessName() = default;

    // Takes the name for this process; false when another process (or another holder in this
    // one) has it, or the system has no local sockets. A name held before is released first.
    bool Acquire(std::string_view name);
    // Gives the name back; safe to call twice.
    void Release() { socket_.Close(); }
    // True while this object holds its name.
    bool Held() const { return static_cast<bool>(socket_); }

private:
    UniqueFd socket_;
};

} // namespace platform
