// The process's one start-up. This executable has its own main: before it starts the process, a
// worker thread touches the dispatcher, as a library's thread could during static set-up.
#include "AlbarixStartup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "Dispatcher.h"
#include "File.h"
#include "HostingService.h"
#include "U_CpuFeatures.h"
#include "U_Kivo_NodeInfo.h"
#include "U_LineRoutines.h"
#include "U_SysUtils.h"
#include "U_TeskMP.h"
#include "U_TeskResampler.h"
#include "U_TeskResamplersLowLevel.h"
#include "U_UniFile.h"

namespace dispatcher = platform::dispatcher;

namespace {

// What the worker that touched the dispatcher first was told, before start-up ran.
bool gEarlyWorkerWasMain = true;

bool IsMainThreadElsewhere()
{
    bool result = true;
    std::thread([&] { result = dispatcher::IsMainThread(); }).join();
    return result;
}

// Replaces a file as a process that is killed before it renames: its temporary stays. The
// temporary's name.
std::string TemporaryOfAKilledProcess(const std::string& target)
{
    // After the fork the two processes no longer share memory, so the name the child makes can
    // reach the parent only through this pipe.
    int names[2];
    if (::pipe(names) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        // The name is made in the child because its maker must be the process that is dead by the
        // time start-up looks.
        const std::string temp = platform::TemporaryFileName(target);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        // The child kills itself only once the file exists and its whole name is in the pipe.
        // SIGKILL cannot be caught, so no clean-up runs and the file stays. Any failure falls
        // through to _exit(1), which skips the exit handlers and stream buffers copied from the
        // parent.
        if (fd >= 0 && ::write(names[1], temp.data(), temp.size()) == ssize_t(temp.size()))
            ::raise(SIGKILL);
        ::_exit(1);
    }
    ::close(names[1]);
    std::string temp;
    char buf[512];
    // read returns 0 only when every write end is closed, so the parent has to close its own copy
    // before this loop or it would wait for ever.
    for (ssize_t n; (n = ::read(names[0], buf, sizeof buf)) > 0;)
        temp.append(buf, static_cast<size_t>(n));
    ::close(names[0]);
    // Waiting also reaps the child. Until then it would be a zombie whose process id still exists.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only death by a signal counts. A child that exited with 1 gives an empty name, which the
    // sweeping test rejects.
    return WIFSIGNALED(status) ? temp : std::string();
}

} // namespace

TEST(AlbarixStartup, TheMainThreadIsTheOneThatStarted)
{
    // Touching the dispatcher first does not make a thread the main thread.
    EXPECT_FALSE(gEarlyWorkerWasMain);
    EXPECT_TRUE(dispatcher::IsMainThread());
    EXPECT_FALSE(IsMainThreadElsewhere());
    // A call queued by a worker runs here when this thread pumps.
    std::thread::id ranOn;
    // The join guarantees that the call is queued before Pump runs. The queued call refers to
    // ranOn, which is still alive because this same function pumps.
    std::thread([&] { dispatcher::Post([&] { ranOn = std::this_thread::get_id(); }); }).join();
    dispatcher::Pump();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(AlbarixStartup, EveryStepRan)
{
    EXPECT_FALSE(SystemCodePageList().empty());
    EXPECT_FALSE(OSDescription.empty());
    // Forced portable routines must leave the level at ISL_NONE whatever the processor offers;
    // otherwise the level has to match a fresh detection.
    if (PortableRoutinesForced())
        EXPECT_EQ(InstructionSetLevel, ISL_NONE);
    else
        EXPECT_EQ(InstructionSetLevel, DetectInstructionSet());
    // Entry 0 has to be the same routine as the entry at the selected slot; the filter table below
    // is held to the same rule.
    EXPECT_EQ(Fill32Line[0], Fill32Line[SelectedDispatchSlot()]);
    EXPECT_NE(AlphaLanesTable(), nullptr);
    EXPECT_EQ(HFilterLine32[0], HFilterLine32[SelectedDispatchSlot()]);
    EXPECT_NE(WeightLanesTable(), nullptr);
    EXPECT_EQ(ResamplerSlot, CpuDispatchSlot());
    EXPECT_NE(DefaultMP(), nullptr);
    EXPECT_NE(NodeInfos(), nullptr);
}

TEST(AlbarixStartup, AStartedProcessStartsOnceWhoeverCallsAgain)
{
    // Both are taken before the repeated calls, so that equal values afterwards show that neither
    // was replaced.
    const auto pool = DefaultMP();
    TKivo_NodeInfos* const registry = NodeInfos();
    std::vector<std::thread> threads;
    // Four workers and this thread call without waiting for each other, so the calls may overlap.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] { AlbarixInit(); });
    AlbarixInit();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(DefaultMP(), pool);
    EXPECT_EQ(NodeInfos(), registry);
    // A second call from another thread does not move the main thread.
    EXPECT_TRUE(dispatcher::IsMainThread());
    EXPECT_FALSE(IsMainThreadElsewhere());
}

TEST(AlbarixStartup, DoneEndsWhatInitStartedAndInitStartsAgain)
{
    // main has already started the process, so this ends a running one.
    AlbarixDone();
    EXPECT_EQ(DefaultMP(), nullptr);
    EXPECT_EQ(NodeInfos(), nullptr);
    EXPECT_TRUE(SystemCodePageList().empty());
    AlbarixDone(); // a second end does nothing
    // Besides being checked, this start leaves the process running for the tests that follow and
    // for the last AlbarixDone in main.
    AlbarixInit();
    EXPECT_NE(DefaultMP(), nullptr);
    EXPECT_NE(NodeInfos(), nullptr);
    EXPECT_FALSE(SystemCodePageList().empty());
    EXPECT_TRUE(dispatcher::IsMainThread());
}

TEST(AlbarixStartup, TheHostingServiceHostIsSetByStartAndClearedByEnd)
{
    // A started process ignores another AlbarixInit, so it must be ended first for the variables
    // set below to have an effect.
    AlbarixDone();
    // No web address: nothing is asked, the fallback host stands.
    ::setenv("ALBARIX_HOSTING_WEB_URL", "", 1);
    ::setenv("ALBARIX_HOSTING_FALLBACK_FTP_HOST", "ftp.fallback.test", 1);
    AlbarixInit();
    EXPECT_EQ(HostingFtpHost, "ftp.fallback.test");
    EXPECT_EQ(HostingRootFolder, "");
    AlbarixDone();
    EXPECT_EQ(HostingFtpHost, "");
    ::unsetenv("ALBARIX_HOSTING_WEB_URL");
    ::unsetenv("ALBARIX_HOSTING_FALLBACK_FTP_HOST");
    // Starts again with both variables gone, so that their values do not reach later tests.
    AlbarixInit();
}

TEST(AlbarixStartup, TemporariesOfKilledProcessesAreSweptFromOurFolders)
{
    AlbarixDone();
    // mkdtemp writes the real name over the six X characters, so this must be a writable array and
    // is read only after the call.
    char pattern[] = "/tmp/albarix-startup-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string settings = root + "/config/registry-user.reg";
    const std::string log = root + "/data/Tesk/Albarix_crash_PID7.log";
    std::filesystem::create_directories(root + "/config");
    std::filesystem::create_directories(root + "/data/Tesk");
    const char* oldUser = std::getenv("ALBARIX_REGISTRY_USER");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // The values are copied because setenv may invalidate what getenv returned. The old pointers
    // are later only tested for null, which tells a variable that was unset from one that was
    // empty.
    const std::string savedUser = oldUser ? oldUser : "", savedData = oldData ? oldData : "";
    ::setenv("ALBARIX_REGISTRY_USER", settings.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);

    std::vector<std::string> stale, live;
    // Each target gets one temporary from a dead process and one from this living process. Both
    // names come from the same function, so the state of the process that made them is what sets
    // them apart.
    for (const std::string& target : { settings, log }) {
        stale.push_back(TemporaryOfAKilledProcess(target));
        live.push_back(platform::TemporaryFileName(target));
        std::ofstream(live.back()) << "being written";
    }
    AlbarixInit();
    for (const std::string& s : stale) {
        // Without this check a failed helper would pass unnoticed, since an empty path does not
        // exist either.
        EXPECT_FALSE(s.empty());
        EXPECT_FALSE(std::filesystem::exists(s)) << s;
    }
    for (const std::string& l : live)
        EXPECT_TRUE(std::filesystem::exists(l)) << l;

    oldUser ? ::setenv("ALBARIX_REGISTRY_USER", savedUser.c_str(), 1)
            : ::unsetenv("ALBARIX_REGISTRY_USER");
    oldData ? ::setenv("XDG_DATA_HOME", savedData.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(root);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Joined before AlbarixInit, so the worker's touch surely comes first and its answer is stored
    // before a test reads it.
    std::thread([] { gEarlyWorkerWasMain = dispatcher::IsMainThread(); }).join();
    AlbarixInit();
    // The result is kept so that AlbarixDone still runs before the process exits, whether or not
    // tests failed.
    const int result = RUN_ALL_TESTS();
    AlbarixDone();
    return result;
}
