// Helpers that the tests of several folders share: an environment variable set for a test's
// life, and a server on loopback that announces the port the system gave it.
#pragma once

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Process.h"

namespace testsupport {

// Sets an environment variable for the lifetime of the object (unset: nullopt).
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

// Starts a server that listens on a port the system picks and says "port N" on its standard
// output (which becomes a pipe). The port, or 0 with `error` set when it does not say so within
// 20 seconds.
inline int StartAnnouncingServer(platform::ChildProcess& server,
    const std::vector<std::string>& argv, platform::SpawnOptions options, std::string& error)
{
    options.stdoutMode = platform::StreamMode::Pipe;
    if (!server.Start(argv, options, &error))
        return 0;
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::regex announced("port ([0-9]+)");
    std::smatch m;
    while (!std::regex_search(out, m, announced) && std::chrono::steady_clock::now() < deadline) {
        pollfd p { server.StdoutFd(), POLLIN, 0 };
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(server.StdoutFd(), buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    if (std::regex_search(out, m, announced))
        return std::stoi(m[1]);
    error = "the server did not start: " + out;
    return 0;
}

} // namespace testsupport
