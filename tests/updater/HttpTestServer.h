// A real HTTP server on loopback for the update checker's tests: Python's http.server serving
// a folder the test fills, on a port the system picks, stopped with the test.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "Process.h"
#include "TestSupport.h"

class HttpTestServer {
public:
    // Serves `root`; its request log goes to `logFile`.
    HttpTestServer(const std::string& root, const std::string& logFile)
        : log_(logFile)
    {
        platform::SpawnOptions options;
        options.stderrMode = platform::StreamMode::File;
        options.stderrFile = logFile;
        // Port 0: the system picks a free one, which the server announces on its first line.
        port_ = testsupport::StartAnnouncingServer(server_,
            { "/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                "--directory", root },
            options, error_);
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
