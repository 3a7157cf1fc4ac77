// log [--abort] [ARGS...]: starts the log as the program does, logs records of every kind from
// several threads (one record with a line break), prints where the files are, and ends normally
// or, with --abort, aborts so that the crash-log file stays. ARGS only show in the command-line
// records (one holding "key" is left out of them).
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Dispatcher.h"
#include "U_LogComponent.h"
#include "harness.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0;
}

void LogEveryKind(int thread)
{
    for (int k = 0; k < kLogKindCount; ++k) {
        const auto kind = static_cast<TLog_Kind>(k);
        if (k % 2 == 0)
            GlobalAddLogFmt(kind, "thread %d: record of kind %d", { thread, k });
        else
            GlobalAddLog(kind,
                "thread " + std::to_string(thread) + ": plain record of kind " + std::to_string(k));
    }
    if (thread == 0)
        GlobalAddLog(LK_WARNING, "thread 0: first line\nsecond line");
}

} // namespace

int HarnessLog(int argc, char** argv)
{
    bool abortAtEnd = false;
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--abort") == 0)
            abortAtEnd = true;

    auto log = std::make_unique<Tlog>();
    SetProgramLogFiles(*log);
    std::atomic<int> notices { 0 };
    log->SetOnLogAdded([&](TCustomLog&, const TLogRecord&) { ++notices; });
    log->SetOnCrashFilePresent([](TCustomLog&, const std::string& name, TLogFile&) {
        std::printf("leftover crash log: %s\n", name.c_str());
    });
    log->Loaded();
    log->AddBasicInfo(LK_INFO);
    log->AddCommandLine(true, LK_INFO);
    log->AddMemory(LK_VERBOSE);

    std::vector<std::thread> threads;
    std::atomic<int> running { 4 };
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &running] {
            LogEveryKind(t);
            --running;
        });
    // The main thread keeps serving its queue while it waits, as the program's does.
    platform::dispatcher::WaitPumping([&] { return running.load() == 0; });
    for (auto& th : threads)
        th.join();
    try {
        throw std::runtime_error("harness exception");
    } catch (const std::exception& e) {
        log->AddException(e);
    }
    errno = EACCES;
    log->AddWinError();
    platform::dispatcher::Pump();

    const std::string mainLog = log->Files()[0].FqFileName();
    const std::string crashLog = log->Files()[1].FqFileName();
    std::printf("pid: %d\n", static_cast<int>(getpid()));
    std::printf("main log: %s\n", mainLog.c_str());
    std::printf("crash log: %s\n", crashLog.c_str());
    std::printf("crash log while running: %s\n", Exists(crashLog) ? "present" : "absent");
    std::printf("records: %u\n", log->CurrentId());
    std::printf("notices: %d\n", notices.load());
    std::fflush(stdout);
    if (abortAtEnd)
        std::abort();
    log.reset();
    std::printf("crash log after the end: %s\n", Exists(crashLog) ? "present" : "absent");
    return 0;
}
