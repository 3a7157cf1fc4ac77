/*
 * Runs real programs through RunProcess, ChildProcess and OpenWithDefaultProgram and checks exit
 * codes, captured streams and literal argument passing. RunProcess covers the simple case in one
 * call, while a ChildProcess is started with options, has its pipes read and is then waited for.
 * The fixture gives each test a temporary folder for the files that the children write, and
 * removes it afterwards.
 */
#include "Process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using platform::ChildProcess;
using platform::RunProcess;
using platform::SpawnOptions;
using platform::StreamMode;

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/albarix-process-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir_;
};

TEST_F(ProcessTest, CollectsOutputErrorAndExitCode)
{
    std::string out, err;
    EXPECT_EQ(RunProcess({ "sh", "-c", "echo out; echo err >&2; exit 3" }, &out, &err), 3);
    EXPECT_EQ(out, "out\n");
    EXPECT_EQ(err, "err\n");
}

TEST_F(ProcessTest, ArgumentsReachTheProgramLiterally)
{
    const std::string marker = dir_ + "/touched";
    const std::string nasty = "a b; touch " + marker + " $(touch " + marker + ") `id` \"q\" 'q' *";
    std::string out;
    // printf repeats its format for each remaining argument, so the empty argument shows up as a
    // bare "|". A shell in between would split the text or create the marker file.
    EXPECT_EQ(RunProcess({ "printf", "%s|", nasty, "", "-x" }, &out), 0);
    EXPECT_EQ(out, nasty + "||-x|");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProcessTest, ReadsLargeOutputOnBothStreamsWithoutBlocking)
{
    // Both amounts exceed what a pipe normally buffers, and the child fills stdout before it
    // touches stderr. A parent that read stderr to its end first would leave both sides waiting
    // forever.
    std::string out, err;
    EXPECT_EQ(RunProcess({ "sh", "-c", "head -c 1000000 /dev/zero; head -c 700000 /dev/zero >&2" },
                  &out, &err),
        0);
    EXPECT_EQ(out.size(), 1000000u);
    EXPECT_EQ(err.size(), 700000u);
}

TEST_F(ProcessTest, RedirectsErrorToAFileAndRunsInAFolder)
{
    ChildProcess child;
    SpawnOptions options;
    options.workingFolder = dir_;
    options.stdoutMode = StreamMode::Pipe;
    options.stderrMode = StreamMode::File;
    options.stderrFile = dir_ + "/err.txt";
    ASSERT_TRUE(child.Start({ "sh", "-c", "pwd; echo problem >&2" }, options));
    std::string out;
    // Read before waiting: a child blocked on a full pipe would not exit. The error stream goes to
    // a file, so there is no second pipe to collect.
    child.ReadPipes(&out, nullptr);
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(out, fs::canonical(dir_).string() + "\n");
    EXPECT_EQ(ReadFile(dir_ + "/err.txt"), "problem\n");
}

TEST_F(ProcessTest, ReportsWhatCannotStart)
{
    std::string err;
    // A failed start gives -1, and its message arrives in the string meant for the error stream.
    EXPECT_EQ(RunProcess({ "albarix-no-such-program" }, nullptr, &err), -1);
    EXPECT_NE(err.find("albarix-no-such-program"), std::string::npos);
    EXPECT_EQ(RunProcess({}), -1);
    ChildProcess child;
    SpawnOptions badFolder;
    badFolder.workingFolder = dir_ + "/missing";
    EXPECT_FALSE(child.Start({ "true" }, badFolder));
    EXPECT_EQ(child.Wait(), -1);
}

TEST_F(ProcessTest, StopsARunningChild)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start({ "sleep", "30" }));
    EXPECT_FALSE(child.TryWait().has_value());
    EXPECT_TRUE(child.Kill());
    EXPECT_EQ(child.Wait(), 128 + SIGTERM);
    // The exit status can be collected from the system only once, so later calls must return the
    // remembered 128 + 15 = 143.
    EXPECT_EQ(child.TryWait(), 128 + SIGTERM);
    EXPECT_FALSE(child.Kill());
}

TEST_F(ProcessTest, OpensTargetsThroughXdgOpenWithoutAShell)
{
    // A stand-in xdg-open first in PATH records the arguments it was given.
    const std::string log = dir_ + "/args.txt";
    const std::string script = dir_ + "/xdg-open";
    // The script writes to a .tmp name and renames it, so the log is complete as soon as it
    // exists. Its first line is the argument count.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > " << log << ".tmp\nmv "
                          << log << ".tmp " << log << "\n";
    fs::permissions(script, fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (dir_ + ":" + saved).c_str(), 1);
    struct Case {
        std::string target, expected;
    };
    // A target with a leading dash would be taken for an option, hence the expected "./" in front.
    const Case cases[] = {
        { "https://example.org/a?b=1&c=2", "https://example.org/a?b=1&c=2" },
        { "/home/ann/My Album; rm -rf ~/index.html", "/home/ann/My Album; rm -rf ~/index.html" },
        { "--version", "./--version" },
    };
    for (const Case& c : cases) {
        fs::remove(log);
        ASSERT_TRUE(platform::OpenWithDefaultProgram(c.target));
        // The script may still be running when the call returns, so wait up to 1000 times 10 ms,
        // ten seconds, for its log.
        for (int i = 0; i < 1000 && !fs::exists(log); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ReadFile(log), "1\n" + c.expected + "\n");
    }
    EXPECT_FALSE(platform::OpenWithDefaultProgram(""));
    ::setenv("PATH", saved.c_str(), 1);
}

} // namespace
