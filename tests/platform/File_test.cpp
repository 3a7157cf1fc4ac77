/*
 * Exercises the file layer on real files: reading up to a cap, owning descriptors, writing through
 * interruptions, replacing a file under its name, sweeping leftover temporaries, and a process
 * name with one holder. Failures come back as a FileResult whose code, system error and message
 * the tests compare. FileTest gives each test a new folder, and the names listed there show
 * whether an operation left or removed something it should not have. Checks that need other rights
 * or another process fork a child and judge how it ended.
 */
#include "File.h"
#include "ProcessName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::FileCode;
using platform::FileResult;
using platform::ReadRegularFile;
using platform::ReplaceFile;

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/albarix-file-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = Path(name);
        // The unnamed stream closes, and so flushes, at the end of this statement; callers can
        // read the file or change its mode at once.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static mode_t Mode(const std::string& path)
    {
        struct stat st { };
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
    std::set<std::string> Names() const
    {
        // A set, because a directory is listed in no particular order and the tests compare whole
        // listings.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.insert(e.path().filename().string());
        return names;
    }
    // Runs `body` in a child process as an ordinary user (nobody when the tests run as the
    // administrator, who may write anything); its exit code.
    int AsOrdinaryUser(const std::string& owned, const std::function<int()>& body) const
    {
        const pid_t child = ::fork();
        // The child leaves through _exit, so it neither goes on with the remaining tests nor
        // flushes output buffers copied from the parent. A failed EXPECT inside body would be lost
        // with the child, so body has to report through its return value.
        if (child == 0) {
            if (::geteuid() == 0) {
                // The order matters: the file is given away and the group changed while the
                // process is still the administrator, since after setuid it may do neither. Exit
                // code 100 stands for a failed change of user, so body should not return it.
                const uid_t nobody = 65534;
                if (::chown(owned.c_str(), nobody, nobody) != 0 || ::setgid(nobody) != 0
                    || ::setuid(nobody) != 0)
                    ::_exit(100);
            }
            ::_exit(body());
        }
        int status = 0;
        // An exit status lies between 0 and 255, so -1 can only mean that the fork or the wait
        // failed or that a signal ended the child.
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
    std::string dir_;
};

TEST_F(FileTest, ReadsRegularFilesWholeUpToTheCap)
{
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    const std::string path = Write("big.bin", big);
    std::string out = "stale";
    EXPECT_TRUE(ReadRegularFile(path, out));
    EXPECT_EQ(out, big);
    EXPECT_TRUE(ReadRegularFile(path, out, big.size()));
    // One byte below the file's size is too little, while the exact size passed above. The string,
    // still full from that read, must come back empty.
    const FileResult capped = ReadRegularFile(path, out, big.size() - 1);
    EXPECT_EQ(capped.code, FileCode::TooLarge);
    // rfind with position 0 can match only at the start, so this tests that the message begins
    // with the path.
    EXPECT_EQ(capped.message.rfind(path + ": ", 0), 0u) << capped.message;
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(ReadRegularFile(Write("empty", ""), out));
    EXPECT_TRUE(out.empty());
}

TEST_F(FileTest, RefusesWhatIsNotARegularFileAtOnce)
{
    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string out;
    // A FIFO with no writer would block a plain reader for ever.
    EXPECT_EQ(ReadRegularFile(fifo, out).code, FileCode::NotRegularFile);
    EXPECT_EQ(ReadRegularFile(dir_, out).code, FileCode::NotRegularFile);
    // An endless device with a cap of 1024 is still refused for its kind and not as too large.
    EXPECT_EQ(ReadRegularFile("/dev/zero", out, 1024).code, FileCode::NotRegularFile);
    const FileResult missing = ReadRegularFile(Path("missing"), out);
    EXPECT_EQ(missing.code, FileCode::NotFound);
    EXPECT_EQ(missing.systemError, ENOENT);
    EXPECT_EQ(
        missing.message, Path("missing") + ": cannot open the file (No such file or directory)");
    // Opened for writing, a FIFO without a reader is refused the same way.
    platform::UniqueFd fd;
    // A plain open for writing would wait for a reader, and a non-blocking one fails with ENXIO.
    // The caller gets neither, but the same code as for reading, and the descriptor stays empty.
    EXPECT_EQ(platform::OpenRegularFile(fifo, O_WRONLY, fd).code, FileCode::NotRegularFile);
    EXPECT_FALSE(fd);
}

TEST_F(FileTest, ResultsNameTheFileAndTheCause)
{
    struct Case {
        int error;
        FileCode code;
    } cases[] = {
        { ENOENT, FileCode::NotFound },
        { ENOTDIR, FileCode::NotFound },
        { EACCES, FileCode::AccessDenied },
        { EPERM, FileCode::AccessDenied },
        { EROFS, FileCode::ReadOnly },
        { EISDIR, FileCode::NotRegularFile },
        { EFBIG, FileCode::TooLarge },
        { ENOMEM, FileCode::OutOfMemory },
        { ENOSPC, FileCode::WriteError },
        { EIO, FileCode::WriteError },
    };
    for (const Case& c : cases) {
        // The second argument is the code for errors that have none of their own: ENOSPC and EIO
        // come out as WriteError, while ENOENT becomes NotFound although WriteError was passed.
        const FileResult r = FileResult::FromErrno(
            c.error, FileCode::WriteError, "/a/b.jpg", "cannot write the file");
        EXPECT_FALSE(r) << c.error;
        EXPECT_EQ(r.code, c.code) << platform::FileCodeName(r.code) << " for " << c.error;
        EXPECT_EQ(r.systemError, c.error);
        EXPECT_EQ(r.message,
            std::string("/a/b.jpg: cannot write the file (") + std::strerror(c.error) + ")");
    }
    const FileResult ok = FileResult::Success();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(ok.message.empty());
    // Failure takes no system error, so the message ends without a cause in brackets.
    EXPECT_EQ(FileResult::Failure(FileCode::BadFormat, "p.xml", "line 3: no root").message,
        "p.xml: line 3: no root");
}

TEST_F(FileTest, DescriptorIsClosedOnceWhateverItsOwnerDoes)
{
    // Asks the system and not the owner object: F_GETFD fails for a number that is not open.
    const auto isOpen = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
    platform::UniqueFd a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int fd = a.Get();
    ASSERT_TRUE(a);
    platform::UniqueFd b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.Get(), fd);
    EXPECT_TRUE(b.Close());
    EXPECT_FALSE(isOpen(fd));
    // A second close must not close a descriptor that another part of the program got since.
    platform::UniqueFd other(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // The system gives out the lowest free number, so other normally has the very one b closed.
    // Close on an empty owner therefore has to succeed without touching any descriptor.
    EXPECT_TRUE(b.Close());
    EXPECT_TRUE(isOpen(other.Get()));
    // From here the bare number has no owner. Destroying the empty owner below must leave it open;
    // then Reset hands it to a new owner, whose destructor closes it.
    const int released = other.Release();
    {
        platform::UniqueFd gone;
    }
    EXPECT_TRUE(isOpen(released));
    {
        platform::UniqueFd owner;
        owner.Reset(released);
    }
    EXPECT_FALSE(isOpen(released));
}

TEST_F(FileTest, ParentFolders)
{
    // Worked out from the text alone, so the paths need not exist. A name without a slash lies in
    // ".", and a file directly under the root gives "/" and not an empty string.
    const std::pair<const char*, const char*> cases[] = {
        { "/a/b/c.jpg", "/a/b" },
        { "/c.jpg", "/" },
        { "c.jpg", "." },
        { "a/c.jpg", "a" },
        { "", "." },
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(platform::ParentFolder(path), folder) << path;
}

// Empty, but needed: by default SIGALRM ends the process, and an ignored signal would not
// interrupt a write.
void OnAlarm(int) { }

// A picture's date comes from when its file was made: a chmod, a rename or new extended
// attributes move the status-change time, never that date. Without a birth time the last
// write stands in (set here far in the past, so it can be told from the status change).
TEST_F(FileTest, CreationTimeIsTheBirthOrTheLastWriteNeverTheStatusChange)
{
    const std::string first = Write("picture.jpg", "x");
    const timespec old[2] = { { 978307200, 0 }, { 978307200, 0 } }; // 2001-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, first.c_str(), old, 0), 0);
    struct statx born { };
    ASSERT_EQ(::statx(AT_FDCWD, first.c_str(), 0, STATX_BTIME, &born), 0);
    // statx succeeds even where the file system keeps no birth time and says so only in the mask.
    // The expected value below depends on this.
    const bool kept = (born.stx_mask & STATX_BTIME) != 0;
    const std::string path = Path("renamed.jpg");
    ASSERT_EQ(::rename(first.c_str(), path.c_str()), 0);
    // Status changes until the clock has moved past the birth (a tick of a few milliseconds).
    struct stat st { };
    // Each turn flips the group's read bit, 0600, 0640, 0600 and so on, and every chmod sets a new
    // status-change time. The loop ends once that time differs from the birth, as otherwise the
    // last check could not tell them apart. Without a birth time one turn is enough, because the
    // last write lies years back.
    for (int mode = 0600;; mode ^= 0040) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        if (!kept || st.st_ctim.tv_sec != born.stx_btime.tv_sec
            || st.st_ctim.tv_nsec != long(born.stx_btime.tv_nsec))
            break;
    }
    const timespec created = platform::CreationTime(AT_FDCWD, path.c_str(), 0, st);
    const timespec expected
        = kept ? timespec { time_t(born.stx_btime.tv_sec), long(born.stx_btime.tv_nsec) } : old[1];
    EXPECT_EQ(created.tv_sec, expected.tv_sec);
    EXPECT_EQ(created.tv_nsec, expected.tv_nsec);
    EXPECT_FALSE(created.tv_sec == st.st_ctim.tv_sec && created.tv_nsec == st.st_ctim.tv_nsec);
}

TEST_F(FileTest, WriteAllGoesOnAfterInterruptedAndShortWrites)
{
    // A slow reader on a pipe and a timer signal without restart make the writer see short
    // writes and EINTR many times.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    platform::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    struct sigaction action {
    }, old {};
    action.sa_handler = OnAlarm;
    ASSERT_EQ(::sigaction(SIGALRM, &action, &old), 0);
    // 2 MiB is far more than a pipe holds (64 KiB by default on Linux), so the writer has to wait
    // for the reader many times.
    std::string data(2 << 20, '\0');
    // The shifted part adds one for every 8192 bytes: byte 0 is 0 and byte 8192 is 1. Without it
    // the pattern would repeat every 256 bytes, and a lost or doubled block could go unnoticed.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 131 + (i >> 13));
    std::string received;
    std::thread reader([&] {
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(readEnd.Get(), buf, sizeof buf);
            // Zero means that the write end is closed. EINTR is no end: the timer's signal goes to
            // the process, so it can strike this thread as well as the writer.
            if (n == 0 || (n < 0 && errno != EINTR))
                return;
            if (n > 0)
                received.append(buf, static_cast<size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    // The first alarm comes after 300 microseconds and then one every 300.
    itimerval timer { { 0, 300 }, { 0, 300 } };
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    const bool written = platform::WriteAll(writeEnd.Get(), data);
    // A timer of zeros is switched off. This comes before the old handler is restored, since an
    // alarm that met the default action would end the process.
    timer = {};
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    ::sigaction(SIGALRM, &old, nullptr);
    // The reader stops only at the end of the data, which it sees once the write end is closed.
    // Joining it first would hang.
    writeEnd.Close();
    reader.join();
    EXPECT_TRUE(written);
    // Compared as a bool so that a failure prints the two sizes and not megabytes of bytes.
    EXPECT_TRUE(received == data) << received.size() << " of " << data.size() << " bytes";
}

TEST_F(FileTest, ReplacesTheFileWholeAndKeepsItsPermissions)
{
    const std::string path = Path("project.zarn");
    ASSERT_TRUE(ReplaceFile(path, "old"));
    ::chmod(path.c_str(), 0640);
    struct stat before { };
    ::stat(path.c_str(), &before);
    std::ifstream heldByReader(path, std::ios::binary);
    const std::string data(300000, 'n');
    ASSERT_TRUE(ReplaceFile(path, data));
    EXPECT_EQ(Read(path), data);
    EXPECT_EQ(Mode(path), 0640u);
    struct stat after { };
    ::stat(path.c_str(), &after);
    // A new inode number shows that the name passed to another file; writing into the old one
    // would have kept the number.
    EXPECT_NE(before.st_ino, after.st_ino);
    std::stringstream seen;
    seen << heldByReader.rdbuf();
    EXPECT_EQ(seen.str(), "old"); // a reader of the old file still reads all of it
    EXPECT_EQ(Names(), std::set<std::string> { "project.zarn" });
}

TEST_F(FileTest, NewFilesTakeTheGivenModeOrTheUsualOne)
{
    platform::ReplaceOptions privateFile;
    privateFile.mode = 0600;
    privateFile.sync = false;
    ASSERT_TRUE(ReplaceFile(Path("private"), "p", privateFile));
    EXPECT_EQ(Mode(Path("private")), 0600u);
    // With this mask the usual mode comes out as 0644 whatever mask the tests were started with.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(ReplaceFile(Path("usual"), ""));
    ::umask(mask);
    EXPECT_EQ(Mode(Path("usual")), 0644u);
    EXPECT_EQ(Read(Path("usual")), "");
}

TEST_F(FileTest, FailsWithoutLeavingAnything)
{
    const FileResult nowhere = ReplaceFile(Path("missing/file"), "x");
    EXPECT_EQ(nowhere.code, FileCode::NotFound);
    EXPECT_EQ(nowhere.message.rfind(Path("missing/file") + ": ", 0), 0u) << nowhere.message;
    fs::create_directory(Path("folder"));
    EXPECT_EQ(ReplaceFile(Path("folder"), "x").code, FileCode::NotRegularFile);
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    // Only the folder made above is left, so neither failure left a temporary behind.
    EXPECT_EQ(Names(), std::set<std::string> { "folder" });
}

TEST_F(FileTest, UserFilesKeepTheirModeAttributesAndLinks)
{
    const std::string name = Write("p.jpg", "old");
    ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
    // Not every file system keeps user attributes. Where this fails, the attribute check below is
    // left out and the rest still runs.
    const bool attributes = ::setxattr(name.c_str(), "user.test", "v", 1, 0) == 0;

    ASSERT_TRUE(ReplaceFile(name, "new content", platform::kReplaceUserFile));
    EXPECT_EQ(Read(name), "new content");
    EXPECT_EQ(Mode(name), 0640u);
    if (attributes) {
        char value[4] = {};
        // getxattr returns the length of the value, 1 for "v", which is stored without a
        // terminating zero.
        EXPECT_EQ(::getxattr(name.c_str(), "user.test", value, sizeof value), 1);
        EXPECT_EQ(value[0], 'v');
    }

    // Through a symbolic link: the picture changes, the link stays a link.
    ASSERT_EQ(::symlink(name.c_str(), Path("link.jpg").c_str()), 0);
    ASSERT_TRUE(ReplaceFile(Path("link.jpg"), "via link", platform::kReplaceUserFile));
    struct stat link { };
    ASSERT_EQ(::lstat(Path("link.jpg").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(Read(name), "via link");
    EXPECT_TRUE(ReplaceFile(Path("new.xmp"), "x", platform::kReplaceUserFile));
    EXPECT_FALSE(ReplaceFile(Path("no/such/folder.jpg"), "x", platform::kReplaceUserFile));
    // The program's own files replace a link by the file itself.
    ASSERT_TRUE(ReplaceFile(Path("link.jpg"), "own"));
    ASSERT_EQ(::lstat(Path("link.jpg").c_str(), &link), 0);
    EXPECT_TRUE(S_ISREG(link.st_mode));
    // The default options put a new file where the link was, so the picture it pointed to keeps
    // the text of the earlier write.
    EXPECT_EQ(Read(name), "via link");
}

TEST_F(FileTest, ReplacingAReadOnlyFileKeepsItsUserAttributes)
{
    // Where a caller does replace a read-only file, its user attributes survive. The rewrite
    // runs as the file's ordinary owner, who may not change a read-only file's attributes,
    // never as an administrator who may change anything.
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const std::string name = Write("p.jpg", "old");
    if (::setxattr(name.c_str(), "user.test", "v", 1, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    const int code = AsOrdinaryUser(name, [&] {
        platform::ReplaceOptions options = platform::kReplaceUserFile;
        // The options for user files refuse a read-only target, so the copy made here turns that
        // off; the shared constant stays as it is.
        options.refuseReadOnly = false;
        if (!ReplaceFile(name, "new", options))
            return 3;
        char value[4] = {};
        const bool kept
            = ::getxattr(name.c_str(), "user.test", value, sizeof value) == 1 && value[0] == 'v';
        return kept && Mode(name) == 0444 ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "1: attribute or mode lost, 3: rewrite failed, 100: no ordinary user";
}

TEST_F(FileTest, ReadOnlyUserFilesAreRefusedAndLeftAlone)
{
    // mkdtemp opens the folder to its owner only. The child that runs as another user needs to be
    // able to create and rename files there, so that a refusal comes from the file's own mode and
    // not from the folder's.
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const std::string name = Write("p.jpg", "picture");
    const bool attributes = ::setxattr(name.c_str(), "user.test", "v", 1, 0) == 0;
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    struct stat before { };
    ASSERT_EQ(::stat(name.c_str(), &before), 0);
    // The inode is compared as well, because a file replaced by one with the same bytes and mode
    // would otherwise pass as untouched.
    const auto unchanged = [&] {
        struct stat now { };
        char value[4] = {};
        return ::stat(name.c_str(), &now) == 0 && now.st_ino == before.st_ino
            && Read(name) == "picture" && (now.st_mode & 07777) == 0444
            && (!attributes || ::getxattr(name.c_str(), "user.test", value, sizeof value) == 1);
    };
    // The administrator is held to the owner's choice as well.
    const FileResult refused = ReplaceFile(name, "rewritten", platform::kReplaceUserFile);
    EXPECT_EQ(refused.code, FileCode::ReadOnly);
    EXPECT_EQ(refused.message, name + ": the file is read-only");
    EXPECT_TRUE(platform::IsReadOnlyFile(name));
    EXPECT_TRUE(unchanged());
    const int code = AsOrdinaryUser(name, [&] {
        return ReplaceFile(name, "rewritten", platform::kReplaceUserFile).code == FileCode::ReadOnly
            ? 0
            : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(Names(), std::set<std::string> { "p.jpg" });
    // A writable file is not read-only; a missing one neither.
    EXPECT_FALSE(platform::IsReadOnlyFile(Write("w.jpg", "w")));
    EXPECT_FALSE(platform::IsReadOnlyFile(Path("missing.jpg")));
}

TEST_F(FileTest, TemporaryFilesFollowOnePattern)
{
    // The folder's name has to match literally, so the inner call puts a backslash before every
    // character with a meaning in a pattern; $& stands for the character found. In process 123,
    // p.jpg gives ".p.jpg.albarix-tmp-123-" and eight lower-case hexadecimal digits.
    const std::regex pattern(
        std::regex_replace(dir_, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)")
        + R"(/\.p\.jpg\.albarix-tmp-)" + std::to_string(::getpid()) + R"(-[0-9a-f]{8})");
    const std::string first = platform::TemporaryFileName(Path("p.jpg"));
    EXPECT_TRUE(std::regex_match(first, pattern)) << first;
    EXPECT_NE(platform::TemporaryFileName(Path("p.jpg")), first);
    EXPECT_EQ(platform::TemporaryFileName("p.jpg").rfind(".p.jpg.albarix-tmp-", 0), 0u);
    // A name near the file system's limit still leaves room for the temporary's own parts.
    std::string utf8Name = std::string(200, 'a');
    // Each turn adds one character of two bytes, so the name has 200 + 40 + 4 = 244 bytes. The
    // dot, the mark, the process number, a dash and eight digits would bring it to at least 268,
    // over the limit of 255.
    for (int i = 0; i < 20; ++i)
        utf8Name += "\xC3\xA9";
    utf8Name += ".jpg";
    ASSERT_LE(utf8Name.size(), 255u);
    ASSERT_TRUE(ReplaceFile(Path(utf8Name), "x"));
    EXPECT_EQ(Read(Path(utf8Name)), "x");
    const std::string temp = platform::TemporaryFileName(Path(utf8Name));
    const std::string tempName = temp.substr(temp.rfind('/') + 1);
    EXPECT_LE(tempName.size(), 255u);
    const size_t cut = tempName.find(".albarix-tmp-");
    // Takes what lies between the leading dot and the mark. Half of a two-byte character after the
    // 200 letters would make the texts differ.
    EXPECT_EQ(tempName.substr(1, cut - 1), std::string(200, 'a')) << "cut inside a character";
}

TEST_F(FileTest, StaleTemporariesAreSweptLiveOnesKept)
{
    // A process killed while it replaces a file leaves its temporary behind.
    const std::string target = Write("Albarix_crash_PID1.log", "log");
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        const int fd = ::open(platform::TemporaryFileName(target).c_str(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // SIGKILL cannot be caught, so no clean-up runs and the half-written file stays. The exit
        // below is reached only if making the file failed, and the parent tells the two apart by
        // WIFSIGNALED.
        if (fd >= 0 && ::write(fd, "half", 4) == 4)
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    // The wait also reaps the child. Until then its process number would still exist, as that of a
    // zombie.
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not make its temporary";
    const std::string stale = "." + fs::path(target).filename().string() + ".albarix-tmp-"
        + std::to_string(killed) + "-";
    std::string staleName;
    // The random end of the name was known to the child alone, so the file is found by its
    // beginning, which holds the child's process number.
    for (const std::string& n : Names())
        if (n.rfind(stale, 0) == 0)
            staleName = n;
    ASSERT_FALSE(staleName.empty());

    // Temporaries of running processes (this one, its parent) and names that only look alike.
    const std::string own = platform::TemporaryFileName(target);
    Write(fs::path(own).filename().string(), "mine");
    const std::string parents
        = ".registry-user.reg.albarix-tmp-" + std::to_string(::getppid()) + "-0badcafe";
    Write(parents, "parent's");
    const std::string dead = std::to_string(killed);
    const std::vector<std::string> lookalikes = {
        "x.albarix-tmp-" + dead + "-0badcafe", // no leading dot: not ours
        ".x.albarix-tmp-" + dead + "-0BADCAFE", // not our digits
        ".x.albarix-tmp-" + dead + "-", // no random part
        ".x.albarix-tmp--0badcafe", // no process
        ".x.albarix-tmp-" + dead + "-0badcafe.jpg", // something after it
        ".albarix-tmp-" + dead + "-0badcafe", // no name before the mark
    };
    for (const std::string& n : lookalikes)
        Write(n, "other");
    // This folder and the link below have names that fit the pattern in full, with a dead
    // process's number. They must stay all the same, since only regular files are swept.
    fs::create_directory(Path(".folder.albarix-tmp-" + dead + "-0badcafe"));
    ASSERT_EQ(
        ::symlink(target.c_str(), Path(".link.albarix-tmp-" + dead + "-0badcafe").c_str()), 0);

    const std::set<std::string> before = Names();
    EXPECT_EQ(platform::SweepStaleTemporaries(dir_), 1);
    // Expects the earlier listing less one name, so a wrongly removed file shows up even if the
    // count is right.
    std::set<std::string> expected = before;
    expected.erase(staleName);
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(platform::SweepStaleTemporaries(dir_), 0);
    // A folder that does not exist counts as nothing to sweep, not as an error.
    EXPECT_EQ(platform::SweepStaleTemporaries(Path("missing")), 0);
}

TEST_F(FileTest, AProcessNameHasOneHolderAtATime)
{
    // The folder's name is unique to this test, so test programs running side by side do not
    // compete for the name.
    const std::string name = "test:" + dir_;
    platform::ProcessName first, second;
    ASSERT_TRUE(first.Acquire(name));
    EXPECT_TRUE(first.Held());
    // The name is refused to a second object in the same process too, not just to other processes.
    EXPECT_FALSE(second.Acquire(name));
    EXPECT_FALSE(second.Held());
    // Another process is refused too, and gets the name once this one lets it go.
    const auto otherProcessAcquires = [&] {
        // The child holds the name only until it exits, which is why second can acquire it below
        // after a child got it.
        const pid_t child = ::fork();
        if (child == 0) {
            platform::ProcessName theirs;
            ::_exit(theirs.Acquire(name) ? 0 : 1);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status)
            && WEXITSTATUS(status) == 0;
    };
    EXPECT_FALSE(otherProcessAcquires());
    first.Release();
    // Released a second time on purpose: on an object that holds nothing it must do no harm.
    first.Release();
    EXPECT_TRUE(otherProcessAcquires());
    EXPECT_TRUE(second.Acquire(name));
    // Names longer than the system allows are shortened, still one holder at a time.
    const std::string longName(300, 'n');
    platform::ProcessName a, b;
    EXPECT_TRUE(a.Acquire(longName));
    // Refused only if both objects shorten the long name to the same one.
    EXPECT_FALSE(b.Acquire(longName));
}

} // namespace
