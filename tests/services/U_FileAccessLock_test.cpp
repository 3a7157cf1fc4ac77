/*
 * Checks a lock on file names that lets several readers in together and makes a writer wait,
 * between threads as well as between processes. Each access is a pair of calls, where the handle
 * from Begin goes back to End with the name. The lock is controlled by a global flag that is off
 * when a test starts, so tests that need it switch it on and the fixture switches it off again.
 */
#include "U_FileAccessLock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class FileAccessLockTest : public ::testing::Test {
protected:
    // The runtime directory is pointed at a temporary one, so the lock files made here cannot meet
    // those of a running program.
    void SetUp() override
    {
        char tmpl[] = "/tmp/albarix-access-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Unset and empty are stored alike, and both end as unset after the test.
        saved_ = old ? old : "";
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        // The flag is global, and the first test requires it to be off whatever order the tests
        // run in.
        FileAccessLockEnabled = false;
        saved_.empty() ? ::unsetenv("XDG_RUNTIME_DIR")
                       : ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        fs::remove_all(dir_);
    }
    std::string dir_, saved_;
};

TEST_F(FileAccessLockTest, SwitchedOffEveryCallReturnsAtOnce)
{
    ASSERT_FALSE(FileAccessLockEnabled);
    for (const char* name : { "/pics/a.jpg", "", "/pics/A.JPG" }) {
        const TFileAccessHandle shared = BeginSharedFileAccess(name);
        const TFileAccessHandle exclusive
            = BeginExclusiveFileAccess(name); // no wait for the reader
        EXPECT_EQ(shared, kNoFileAccessHandle);
        EXPECT_EQ(exclusive, kNoFileAccessHandle);
        EXPECT_EQ(FileAccessReaders(name), 0);
        EndExclusiveFileAccess(exclusive, name);
        EndSharedFileAccess(shared, name);
    }
    // Switched off, the lock must not leave even its folder behind.
    EXPECT_FALSE(fs::exists(dir_ + "/albarix-locks"));
}

TEST_F(FileAccessLockTest, CountsReadersWithoutRegardToCase)
{
    FileAccessLockEnabled = true;
    const TFileAccessHandle a = BeginSharedFileAccess("/pics/Trip.jpg");
    const TFileAccessHandle b = BeginSharedFileAccess("/PICS/trip.JPG");
    ASSERT_NE(a, kNoFileAccessHandle);
    ASSERT_NE(b, kNoFileAccessHandle);
    // Both spellings are counted under one name, so the two readers add up.
    EXPECT_EQ(FileAccessReaders("/pics/trip.jpg"), 2);
    EndSharedFileAccess(a, "/pics/Trip.jpg");
    EXPECT_EQ(FileAccessReaders("/pics/trip.jpg"), 1);
    EndSharedFileAccess(b, "/PICS/trip.JPG");
    EXPECT_EQ(FileAccessReaders("/pics/trip.jpg"), 0);
}

TEST_F(FileAccessLockTest, AWriterWaitsForTheReadersOfItsProcess)
{
    FileAccessLockEnabled = true;
    const std::string name = "/pics/thumb.jpg";
    const TFileAccessHandle reader = BeginSharedFileAccess(name);
    std::atomic<bool> writing = false;
    std::thread writer([&] {
        const TFileAccessHandle h = BeginExclusiveFileAccess(name);
        writing = true;
        EndExclusiveFileAccess(h, name);
    });
    // The pause gives the writer time to reach the lock. If the thread starts later, the flag is
    // still false, so a slow machine cannot make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(writing); // still a reader
    EndSharedFileAccess(reader, name);
    // The join comes after the reader has ended; joining earlier would wait forever for a writer
    // that cannot proceed.
    writer.join();
    EXPECT_TRUE(writing);
    // The writer's end left the lock free for the next one.
    const TFileAccessHandle next = BeginExclusiveFileAccess(name);
    EXPECT_NE(next, kNoFileAccessHandle);
    EndExclusiveFileAccess(next, name);
}

TEST_F(FileAccessLockTest, AWriterInAnotherProcessHoldsNewReadersBack)
{
    FileAccessLockEnabled = true;
    const std::string name = dir_ + "/pic.jpg";
    const std::string written = dir_ + "/written";
    // The pipe orders the two processes: the child writes its byte after its Begin call has
    // returned, so the parent asks for shared access only when the child has had its turn.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so its copy of the test program runs no TearDown, which
    // would remove the directory the parent is still using.
    if (child == 0) {
        const TFileAccessHandle h = BeginExclusiveFileAccess(name);
        (void)!::write(ready[1], "x", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ofstream(written) << "done"; // the write, finished before the access ends
        EndExclusiveFileAccess(h, name);
        ::_exit(h == kNoFileAccessHandle ? 1 : 0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const TFileAccessHandle reader = BeginSharedFileAccess(name);
    // The child creates this file about 100 ms after its signal and before it ends its access. A
    // reader that had not waited would arrive too early to find it.
    EXPECT_TRUE(fs::exists(written));
    EndSharedFileAccess(reader, name);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child exits with 1 if it got no handle, which is how a failure there reaches this
    // process.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
