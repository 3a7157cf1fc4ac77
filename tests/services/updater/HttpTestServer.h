// A real HTTP server on loopback for the update checker's tests: Python's http.server serving
// a folder the test fills, on a port the system picks, stopped with the test.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "Process.h"

class HttpTestServer {
public:
    // Serves `root`; its request log goes to `logFile`.
    HttpTestServer(const std::string& root, const std::string& logFile)
        : log_(logFile)
    {
        platform::SpawnOptions options;
        options.stdoutMode = platform::StreamMode::Pipe;
        options.stderrMode = platform::StreamMode::File;
        options.stderrFile = logFile;
        // Port 0: the system picks a free one, which the server announces on its first line.
        if (!server_.Start({ "/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind",
                               "127.0.0.1", "--directory", root },
                options, &error_))
            return;
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const std::regex announced("port ([0-9]+)");
        std::smatch m;
        while (
            !std::regex_search(out, m, announced) && std::chrono::steady_clock::now() < deadline) {
            pollfd p { server_.StdoutFd(), POLLIN, 0 };
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(server_.StdoutFd(), buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<size_t>(n));
        }
        if (std::regex_search(out, m, announced))
            port_ = std::stoi(m[1]);
        else
            error_ = "the server did not start: " + out;
    }
    ~HttpTestServer()
    {
        server_.Kill();
        server_.Wait();
    }

    bool Running() const { return port_ > 0; }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" (no "/" at the end).
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The lines of the request log so far; one per request the server answered.
    std::string Log() const
    {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int Requests() const
    {
        const std::string log = Log();
        int count = 0;
        for (size_t at = log.find("\"GET "); at != std::string::npos;
             at = log.find("\"GET ", at + 1))
            ++count;
        return count;
    }

private:
    std::string log_;
    std::string error_;
    platform::ChildProcess server_;
    int port_ = 0;
};
