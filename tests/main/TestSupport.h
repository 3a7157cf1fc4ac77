// Helpers that the tests of several folders share: an environment variable set for a test's
// life, a server on loopback that announces the port the system gave it, and a peer on loopback
// that takes connections and never answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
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

// A TCP peer on a free loopback port that accepts connections (the system completes them) and
// never sends a byte: a run against it works until it is stopped. Port() is 0 when it failed.
class SilentPeer {
public:
    SilentPeer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(fd_, 16) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentPeer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace testsupport
