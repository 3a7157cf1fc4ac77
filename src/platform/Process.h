// Child processes: started with posix_spawnp from an argv array (never through a shell), with
// their standard streams redirected as asked, and opening a file or address in the user's
// preferred program with xdg-open the same way.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "File.h"

namespace platform {

enum class StreamMode {
    Inherit, // the parent's stream
    Null, // /dev/null
    Pipe, // a pipe the parent reads (StdoutFd / StderrFd)
    File, // a file, created or truncated
};

struct SpawnOptions {
    std::string workingFolder; // empty: the parent's
    StreamMode stdoutMode = StreamMode::Inherit;
    StreamMode stderrMode = StreamMode::Inherit;
    std::string stdoutFile; // for StreamMode::File
    std::string stderrFile;
};

// One child process. Its standard input is /dev/null. The destructor waits for a child that
// was started and not yet waited for, so no zombie is left behind.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched in PATH when it holds no "/"). False, with the reason in
    // *error, when argv is empty, a redirection cannot be opened or the program cannot start.
    bool Start(const std::vector<std::string>& argv, const SpawnOptions& options = {},
        std::string* error = nullptr);
    pid_t Pid() const { return pid_; }
    // The read ends of piped streams, -1 otherwise; owned by this object.
    int StdoutFd() const { return stdoutFd_.Get(); }
    int StderrFd() const { return stderrFd_.Get(); }
    // Reads every piped stream to its end (both at once, so neither pipe fills and blocks).
    void ReadPipes(std::string* out, std::string* err);
    // The exit code, 128 + signal number for a child ended by a signal, -1 when not started.
    int Wait();
    // The exit code when the child has ended, nothing while it runs.
    std::optional<int> TryWait();
    // Sends SIGTERM (or `signal`) to a running child.
    bool Kill(int signal = 15);

private:
    void ClosePipes();
    pid_t pid_ = -1;
    UniqueFd stdoutFd_;
    UniqueFd stderrFd_;
    std::optional<int> exitCode_;
};

// Runs argv to its end, collecting its standard output and error. Returns the exit code,
// or -1 when it could not start (the reason then in *err).
int RunProcess(const std::vector<std::string>& argv, std::string* out = nullptr,
    std::string* err = nullptr, const std::string& workingFolder = {});

// Called on the main thread when xdg-open, once started, ended without having opened the
// target (no program for it, or the program failed); with xdg-open's exit code.
using OpenFailed = std::function<void(int exitCode)>;

// Opens a file or an address with the user's preferred program (xdg-open, found in PATH),
// started in workingFolder (the caller's when empty), without waiting for it. False when the
// target is empty or xdg-open cannot be started; a later failure reaches `onFailed`. Every file
// and address the program opens for the user goes through here.
bool OpenWithDefaultProgram(
    const std::string& target, const std::string& workingFolder = {}, OpenFailed onFailed = {});

// Replaces what OpenWithDefaultProgram does with a non-empty target (tests record the targets
// instead of starting a browser). Empty restores xdg-open. Main thread only.
using DefaultProgramOpener
    = std::function<bool(const std::string& target, const std::string& workingFolder)>;
void SetDefaultProgramOpener(DefaultProgramOpener opener);

} // namespace platform
