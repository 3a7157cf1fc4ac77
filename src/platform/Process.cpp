/*
 * Starts child processes with redirected output, collects what they write and reaps them, and
 * opens files or addresses with the desktop's default program. Start prepares the redirections and
 * spawns, ReadPipes drains the pipes to their end, and Wait or TryWait fetches the exit code;
 * RunProcess does these in that order. The process id and the stored exit code form the shared
 * state: an id without a code means the child has not been reaped yet. With piped output,
 * ReadPipes has to come before Wait, or a child that fills a pipe would block both sides.
 */
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "Dispatcher.h"

extern char** environ;

namespace platform {
namespace {

// Maps a wait status to one number as shells do: exit code 3 gives 3, death by signal 9 gives 137.
// Any other status gives -1.
int DecodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Spawn file actions with a guard that destroys them once.
struct FileActions {
    // A list of steps that the child carries out in the order they were added, before the program
    // runs.
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

// Arranges one output stream of the child; for a pipe, *readEnd receives the parent's end and
// *writeEnd the end that the parent closes after the spawn.
bool Redirect(FileActions& fa, int target, StreamMode mode, const std::string& file,
    UniqueFd& readEnd, UniqueFd& writeEnd, std::string* error)
{
    switch (mode) {
    case StreamMode::Inherit:
        // No step is added, so the child keeps the parent's stream.
        return true;
    case StreamMode::Null:
        return posix_spawn_file_actions_addopen(&fa.actions, target, "/dev/null", O_WRONLY, 0) == 0;
    case StreamMode::File:
        if (file.empty()) {
            if (error)
                *error = "no file named for a redirected stream";
            return false;
        }
        return posix_spawn_file_actions_addopen(
                   &fa.actions, target, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
            == 0;
    case StreamMode::Pipe: {
        int fds[2];
        // With close-on-exec the child loses both original ends when the program starts, and keeps
        // just the copy made by dup2, which does not carry the flag. A stray write end in a child
        // would keep the reader from seeing the end of the stream.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            if (error)
                *error = std::string("pipe: ") + std::strerror(errno);
            return false;
        }
        // From here the two guards own the descriptors, so a later failure closes them too.
        readEnd.Reset(fds[0]);
        writeEnd.Reset(fds[1]);
        return posix_spawn_file_actions_adddup2(&fa.actions, fds[1], target) == 0;
    }
    }
    return false;
}

} // namespace

ChildProcess::~ChildProcess()
{
    // The pipes close before the wait: a child still writing to a full pipe then gets an error
    // instead of blocking forever. The wait itself lasts until the child ends and leaves no
    // zombie.
    ClosePipes();
    if (pid_ > 0 && !exitCode_)
        Wait();
}

void ChildProcess::ClosePipes()
{
    stdoutFd_.Close();
    stderrFd_.Close();
}

bool ChildProcess::Start(
    const std::vector<std::string>& argv, const SpawnOptions& options, std::string* error)
{
    // An object runs one child in its life, as the id is not reset after the child ends. A failed
    // start leaves the id unset, so another attempt is possible.
    if (pid_ > 0 || argv.empty() || argv[0].empty()) {
        if (error)
            *error = pid_ > 0 ? "already started" : "no program named";
        return false;
    }
    FileActions fa;
    UniqueFd outWrite, errWrite;
    // Standard input is empty for every child. The chain stops at the first step that fails.
    bool ok = posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0) == 0
        && Redirect(fa, 1, options.stdoutMode, options.stdoutFile, stdoutFd_, outWrite, error)
        && Redirect(fa, 2, options.stderrMode, options.stderrFile, stderrFd_, errWrite, error);
    // Added after the redirections, so relative names of output files are resolved in the parent's
    // folder, not in the new one.
    if (ok && !options.workingFolder.empty())
        ok = posix_spawn_file_actions_addchdir_np(&fa.actions, options.workingFolder.c_str()) == 0;
    int rc = -1;
    if (ok) {
        std::vector<char*> args;
        // The array borrows the strings of argv, which outlive the spawn call; the cast only
        // satisfies its signature.
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = -1;
        // The program is searched for in PATH. The error comes back as the return value, not in
        // errno.
        rc = ::posix_spawnp(&pid, args[0], &fa.actions, nullptr, args.data(), environ);
        if (rc == 0)
            pid_ = pid;
        else if (error)
            *error = argv[0] + ": " + std::strerror(rc);
    }
    // The parent must give up its write ends, or ReadPipes would wait forever for an end of stream
    // that its own copy holds back.
    outWrite.Close();
    errWrite.Close();
    if (rc != 0)
        ClosePipes();
    return rc == 0;
}

// Polls both pipes together, because reading one to its end first could block while the child
// waits for room in the other. Returns when both streams have ended, which takes every process
// that inherited a write end to close it.
void ChildProcess::ReadPipes(std::string* out, std::string* err)
{
    char buf[16384];
    while (stdoutFd_ || stderrFd_) {
        pollfd fds[2];
        int n = 0;
        for (int fd : { stdoutFd_.Get(), stderrFd_.Get() })
            if (fd >= 0)
                fds[n++] = pollfd { fd, POLLIN, 0 };
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR)
                continue;
            ClosePipes();
            return;
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0)
                continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            const bool isOut = fds[i].fd == stdoutFd_.Get();
            // Zero is the end of the stream; any error other than an interruption is treated the
            // same way, so the outer loop comes to an end.
            if (got <= 0) {
                (isOut ? stdoutFd_ : stderrFd_).Close();
                continue;
            }
            // Data without a sink is still read and dropped, so that the child does not stall on a
            // full pipe.
            std::string* sink = isOut ? out : err;
            if (sink != nullptr)
                sink->append(buf, static_cast<size_t>(got));
        }
    }
}

int ChildProcess::Wait()
{
    // A child can be reaped just once, so the code is stored and later calls return it.
    if (exitCode_)
        return *exitCode_;
    if (pid_ <= 0)
        return -1;
    int status = 0;
    pid_t r;
    do
        r = ::waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    // If waitpid fails, -1 is stored as the final answer and is not asked for again.
    exitCode_ = r == pid_ ? DecodeStatus(status) : -1;
    return *exitCode_;
}

std::optional<int> ChildProcess::TryWait()
{
    // A child that was not started gives -1; an empty result means it is still running.
    if (exitCode_ || pid_ <= 0)
        return pid_ <= 0 ? std::optional<int>(-1) : exitCode_;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return std::nullopt;
    exitCode_ = r == pid_ ? DecodeStatus(status) : -1;
    return exitCode_;
}

bool ChildProcess::Kill(int signal)
{
    // Once the child is reaped its id may belong to another process, hence the check for a stored
    // code. An id of 0 or below would address process groups. The child still has to be waited for
    // afterwards.
    return pid_ > 0 && !exitCode_ && ::kill(pid_, signal) == 0;
}

int RunProcess(const std::vector<std::string>& argv, std::string* out, std::string* err,
    const std::string& workingFolder)
{
    SpawnOptions options;
    options.workingFolder = workingFolder;
    // A stream the caller does not want goes to /dev/null, which cannot fill up.
    options.stdoutMode = out != nullptr ? StreamMode::Pipe : StreamMode::Null;
    options.stderrMode = err != nullptr ? StreamMode::Pipe : StreamMode::Null;
    ChildProcess child;
    // The reason for a failed start lands in err, the same string that otherwise receives the
    // child's error output.
    if (!child.Start(argv, options, err))
        return -1;
    child.ReadPipes(out, err);
    return child.Wait();
}

namespace {

DefaultProgramOpener& InstalledOpener()
{
    // An empty opener means none is installed, and OpenWithDefaultProgram then falls back to
    // xdg-open.
    static DefaultProgramOpener opener; // main thread only
    return opener;
}

} // namespace

void SetDefaultProgramOpener(DefaultProgramOpener opener)
{
    InstalledOpener() = std::move(opener);
}

bool OpenWithDefaultProgram(
    const std::string& target, const std::string& workingFolder, OpenFailed onFailed)
{
    if (target.empty())
        return false;
    if (const DefaultProgramOpener& opener = InstalledOpener())
        return opener(target, workingFolder);
    // A name that begins with "-" would be read as an option of xdg-open.
    const std::string arg = target[0] == '-' ? "./" + target : target;
    // On the heap because the child object must outlive this call; the thread below takes it over.
    auto child = std::make_unique<ChildProcess>();
    SpawnOptions options;
    options.workingFolder = workingFolder;
    options.stdoutMode = StreamMode::Null;
    options.stderrMode = StreamMode::Null;
    if (!child->Start({ "xdg-open", arg }, options))
        return false;
    // xdg-open hands the target on and ends (without a desktop it waits for the program it
    // started); reap it without holding up the caller. A non-zero code means nothing opened.
    std::thread([c = std::move(child), failed = std::move(onFailed)]() mutable {
        const int code = c->Wait();
        // The callback is posted to the dispatcher, so it does not run on this waiting thread.
        if (code != 0 && failed)
            dispatcher::Post([failed = std::move(failed), code] { failed(code); });
    }).detach();
    // True says that xdg-open was started; whether it opened the target shows later, through
    // onFailed.
    return true;
}

} // namespace platform
