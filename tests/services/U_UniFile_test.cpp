/*
 * Checks path, file, folder, search, launch, message box and code page functions. The text tests
 * run tables of input and expected output and never touch the disk, while each UniFileTest case
 * works in a temporary folder of its own. Several tests change state that the whole process
 * shares: PATH, the prompter, the reading direction and the code page list. They put it back as
 * their last step, because tests that run later in the same process see whatever is left.
 */
#include "U_UniFile.h"

#include "Prompter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(UniPathText, LongPathForm)
{
    const TextCase cases[] = {
        { "", "\\\\?\\" },
        { "C:\\a", "\\\\?\\C:\\a" },
        { ".\\a", ".\\a" },
        { "\\\\?\\C:\\a", "\\\\?\\C:\\a" },
        { "\\\\srv\\share\\a", "\\\\?\\UNC\\srv\\share\\a" },
        { "\\\\.\\x", "\\\\?\\UNC\\.\\x" },
        { "\\x", "\\\\?\\\\x" },
        { "/home/ann", "\\\\?\\/home/ann" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToLongPath(c.input), c.expected) << c.input;
}

TEST(UniPathText, TrailingDelimiters)
{
    const TextCase include[] = {
        { "", "" },
        { "/home/ann", "/home/ann/" },
        { "/home/ann/", "/home/ann/" },
        { "C:/x/", "C:/x/" },
        { "/", "/" },
        // Only the native delimiter counts as present.
        { "C:\\x\\", "C:\\x\\/" },
    };
    for (const auto& c : include)
        EXPECT_EQ(UniIncludeTrailingBackslash(c.input), c.expected) << c.input;
    // One delimiter goes per call, whichever kind it is, so `/home/ann//` keeps a slash. The root
    // `/` becomes empty, which including a delimiter does not undo.
    const TextCase exclude[] = {
        { "", "" },
        { "C:\\a\\\\", "C:\\a\\" },
        { "/home/ann//", "/home/ann/" },
        { "/home/ann/", "/home/ann" },
        { "C:\\a\\", "C:\\a" },
        { "/", "" },
        { "a", "a" },
    };
    for (const auto& c : exclude)
        EXPECT_EQ(UniExcludeTrailingBackslash(c.input), c.expected) << c.input;
}

TEST(UniPathText, SplittingNamesAndFolders)
{
    struct Case {
        std::string path, name, dir, dirKeep;
    };
    // In `C:x` the colon is the delimiter: dir drops it and reads `C`, while dirKeep keeps it and
    // adds a backslash. For `/pic.jpg` dir is empty just as for the bare `file.txt`, so only
    // dirKeep tells the root folder from no folder.
    const Case cases[] = {
        // Paths made on Windows.
        { "C:\\a\\b.txt", "b.txt", "C:\\a", "C:\\a\\" },
        { "C:x", "x", "C", "C:\\" },
        { "C:\\", "", "C:", "C:\\" },
        { "\\\\srv\\share\\p.jpg", "p.jpg", "\\\\srv\\share", "\\\\srv\\share\\" },
        { "C:/mixed\\sep/f", "f", "C:/mixed\\sep", "C:/mixed\\sep/" },
        // Native paths: a colon inside a name is no delimiter.
        { "/home/ann/12:30.jpg", "12:30.jpg", "/home/ann", "/home/ann/" },
        { "/home/ann/a:b/c", "c", "/home/ann/a:b", "/home/ann/a:b/" },
        { "/pic.jpg", "pic.jpg", "", "/" },
        { "dir/", "", "dir", "dir/" },
        { "file.txt", "file.txt", "", "" },
        { "", "", "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UniExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(UniExtractFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(UniExtractFileDir(c.path, true), c.dirKeep) << c.path;
    }
}

TEST(UniPathText, Extensions)
{
    struct Case {
        std::string path, ext, extNoDot, base, changed; // changed: UniChangeFileExt(path, ".xmp")
    };
    // The extension runs from the last dot of the file name: `b.tar.gz` splits into `b.tar` and
    // `.gz` and changes to `b.tar.xmp`. In `.htaccess` the only dot comes first, so the base is
    // empty and the change leaves just `.xmp`. A closing dot is itself the extension and is
    // replaced, not doubled.
    const Case cases[] = {
        { "C:\\dir.old\\file", "", "", "file", "C:\\dir.old\\file.xmp" },
        { "C:\\a.b\\c", "", "", "c", "C:\\a.b\\c.xmp" },
        { "C:\\a\\c.jpg", ".jpg", "jpg", "c", "C:\\a\\c.xmp" },
        { "x.JPG", ".JPG", "JPG", "x", "x.xmp" },
        { "C:\\a\\.htaccess", ".htaccess", "htaccess", "", "C:\\a\\.xmp" },
        { "C:\\a\\b.tar.gz", ".gz", "gz", "b.tar", "C:\\a\\b.tar.xmp" },
        { "C:x.y", ".y", "y", "x", "C:x.xmp" },
        // "/" separates folders here, so a dot in a folder name is never an extension.
        { "a/b.c/d", "", "", "d", "a/b.c/d.xmp" },
        { "/home/ann/trip.d/pic", "", "", "pic", "/home/ann/trip.d/pic.xmp" },
        { "/home/ann/12:30.photo.jpeg", ".jpeg", "jpeg", "12:30.photo",
            "/home/ann/12:30.photo.xmp" },
        { "/p/name.", ".", "", "name", "/p/name.xmp" },
        { "", "", "", "", ".xmp" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UniExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(UniExtractFileExt(c.path, true), c.extNoDot) << c.path;
        EXPECT_EQ(UniExtractFileBaseName(c.path), c.base) << c.path;
        EXPECT_EQ(UniChangeFileExt(c.path, ".xmp"), c.changed) << c.path;
    }
    EXPECT_EQ(UniChangeFileExt("/p/c.jpg", ""), "/p/c");
}

// Gives each test an empty folder and deletes it with whatever the test left inside; remove_all
// takes symlinks away without following them.
class UniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/albarix-unifile-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Make(const std::string& name, size_t size = 0)
    {
        const std::string path = dir_ + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the content has
        // reached the file before the path is returned.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }
    std::string dir_;
};

TEST_F(UniFileTest, OpenRefusesBadModesWithoutTouchingTheFileSystem)
{
    const std::string file = Make("a.txt", 3);
    const std::string missing = dir_ + "/new.txt";
    for (unsigned share = 5; share <= 15; ++share)
        EXPECT_EQ(UniFileOpen(file, share << 4), kInvalidFileHandle) << share;
    EXPECT_EQ(UniFileOpen(file, 3), kInvalidFileHandle);
    EXPECT_EQ(UniFileOpen("", fmOpenRead), kInvalidFileHandle);
    EXPECT_EQ(UniFileOpen(missing, fmOpenReadWrite), kInvalidFileHandle);
    // Only files open: a folder is refused, and so is a FIFO, at once rather than blocking.
    EXPECT_EQ(UniFileOpen(dir_, fmOpenRead), kInvalidFileHandle);
    // Nothing opens the other end of this FIFO, so a plain blocking open for reading would hang
    // the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
    EXPECT_EQ(UniFileOpen(dir_ + "/fifo", fmOpenRead | fmShareDenyNone), kInvalidFileHandle);
    EXPECT_EQ(UniFileSize(dir_ + "/fifo"), 0);
    EXPECT_FALSE(fs::exists(missing)); // opens existing files only
    struct Mode {
        unsigned mode;
        bool canRead, canWrite;
    };
    for (Mode m : { Mode { fmOpenRead | fmShareDenyNone, true, false },
             Mode { fmOpenWrite | fmShareExclusive, false, true },
             Mode { fmOpenReadWrite | fmShareDenyWrite, true, true } }) {
        const int fd = UniFileOpen(file, m.mode);
        ASSERT_NE(fd, kInvalidFileHandle) << m.mode;
        char c;
        // A descriptor opened without the right makes read or write return -1, which turns the
        // comparison false as the row expects.
        EXPECT_EQ(::read(fd, &c, 1) == 1, m.canRead) << m.mode;
        EXPECT_EQ(::write(fd, "y", 1) == 1, m.canWrite) << m.mode;
        ::close(fd);
    }
}

TEST_F(UniFileTest, TestsSizesAndDeletes)
{
    const std::string file = Make("photo 1.jpg", 12345);
    const std::string folder = dir_ + "/sub";
    fs::create_directory(folder);
    const std::string big = dir_ + "/big.raw";
    {
        const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // The size is 5368709127 bytes; cut to 32 bits it would read as 1073741831, so the size
        // check below catches that. The off_t operand keeps the shift from overflowing an int.
        ASSERT_EQ(::ftruncate(fd, (off_t { 5 } << 30) + 7), 0); // sparse, above 4 GiB
        ::close(fd);
    }
    fs::create_symlink(file, dir_ + "/link.jpg");
    fs::create_symlink(dir_ + "/gone", dir_ + "/dangling");

    EXPECT_TRUE(UniFileExists(file));
    EXPECT_TRUE(UniFileExists(dir_ + "/link.jpg"));
    EXPECT_FALSE(UniFileExists(dir_ + "/dangling"));
    EXPECT_FALSE(UniFileExists(folder));
    EXPECT_FALSE(UniFileExists(""));
    EXPECT_TRUE(UniDirectoryExists(folder));
    EXPECT_TRUE(UniDirectoryExists(folder + "/"));
    EXPECT_FALSE(UniDirectoryExists(file));
    EXPECT_FALSE(UniDirectoryExists(""));

    EXPECT_EQ(UniFileSize(file), 12345);
    EXPECT_EQ(UniFileSize(big), (std::int64_t { 5 } << 30) + 7);
    EXPECT_EQ(UniFileSize(folder), 0);
    EXPECT_EQ(UniFileSize(dir_ + "/missing"), 0);

    // The stale text shows that a failed call clears its output. On success the result is the
    // length of the path string, not the 12345 bytes of the file.
    std::string shortName = "stale";
    EXPECT_EQ(UniGetShortPathName(dir_ + "/missing", shortName), 0);
    EXPECT_EQ(shortName, "");
    EXPECT_EQ(UniGetShortPathName(file, shortName), static_cast<int>(file.size()));
    EXPECT_EQ(UniShortPathName(file), file);

    EXPECT_FALSE(UniDeleteFile(folder));
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_TRUE(UniDeleteFile(dir_ + "/link.jpg"));
    EXPECT_TRUE(fs::exists(file)); // the link goes, not what it points at
    EXPECT_TRUE(UniDeleteFile(file));
    EXPECT_FALSE(UniDeleteFile(file));
}

TEST_F(UniFileTest, CreatesAndRemovesOneFolderAtATime)
{
    // The order matters: a/b fails while a is missing, a second create of a fails because it
    // exists, and a can be removed only once b is gone.
    EXPECT_FALSE(UniCreateDirectory(dir_ + "/a/b"));
    EXPECT_TRUE(UniCreateDirectory(dir_ + "/a"));
    EXPECT_FALSE(UniCreateDirectory(dir_ + "/a"));
    EXPECT_TRUE(UniCreateDirectory(dir_ + "/a/b"));
    EXPECT_FALSE(UniRemoveDirectory(dir_ + "/a")); // not empty
    EXPECT_TRUE(UniRemoveDirectory(dir_ + "/a/b"));
    EXPECT_TRUE(UniRemoveDirectory(dir_ + "/a"));
    EXPECT_FALSE(UniDirectoryExists(dir_ + "/a"));
}

TEST_F(UniFileTest, FindsEntriesByPattern)
{
    Make("a.jpg", 1);
    Make("b.JPG", 2);
    Make("c.png", 3);
    Make("noext", 4);
    fs::create_directory(dir_ + "/sub.jpg");
    const auto names = [&](const std::string& pattern) {
        std::set<std::string> found;
        TUniFindData data;
        TUniFindHandle h = UniFindFirstFile(dir_ + "/" + pattern, data);
        if (h == nullptr)
            return found;
        // UniFindFirstFile has already filled data with the first match, so the body runs before
        // the next one is fetched. The names go into a set because the order of folder entries is
        // not fixed.
        do {
            found.insert(data.cFileName);
            const bool isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            EXPECT_EQ(isDir, data.cFileName == "sub.jpg");
            if (!isDir) {
                EXPECT_EQ(data.FileSize(), fs::file_size(dir_ + "/" + data.cFileName));
            }
        } while (UniFindNextFile(h, data));
        UniFindClose(h);
        return found;
    };
    EXPECT_EQ(names("*.jpg"), (std::set<std::string> { "a.jpg", "b.JPG", "sub.jpg" }));
    // `*.*` takes in `noext`, which has no dot, and the exact set also shows that `.` and `..` are
    // not reported.
    EXPECT_EQ(
        names("*.*"), (std::set<std::string> { "a.jpg", "b.JPG", "c.png", "noext", "sub.jpg" }));
    EXPECT_EQ(names("?.png"), (std::set<std::string> { "c.png" }));
    EXPECT_EQ(names("*.gif"), std::set<std::string> {});
    EXPECT_EQ(names("c.png"), (std::set<std::string> { "c.png" }));
    EXPECT_EQ(names("missing"), std::set<std::string> {});
    TUniFindData data;
    EXPECT_EQ(UniFindFirstFile(dir_ + "/nofolder/*", data), nullptr);
    EXPECT_EQ(UniFindFirstFile("", data), nullptr);
}

TEST_F(UniFileTest, ShellExecuteOpensThroughXdgOpen)
{
    const std::string log = dir_ + "/args.txt";
    const std::string script = dir_ + "/xdg-open";
    // This fake xdg-open prints its working folder, then one argument per line. It writes to a
    // .tmp file and renames it, so the wait below can't see args.txt half written.
    std::ofstream(script) << "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } > " << log << ".tmp\nmv "
                          << log << ".tmp " << log << "\n";
    fs::permissions(script, fs::perms::owner_all);
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_ + ":" + savedPath).c_str(), 1);
    const std::string work = dir_ + "/work";
    fs::create_directory(work);

    // Results above 32 mean success, as with ShellExecute on Windows. The URL holds `&` and
    // `$(id)`, which a shell would act on; it must arrive as one unchanged argument.
    EXPECT_GT(
        UniShellExecute(nullptr, "open", "https://example.org/?a=1&b=$(id)", "", work, 1), 32);
    // The script may still be running when the call returns, so wait up to 1000 times 10 ms, about
    // ten seconds.
    for (int i = 0; i < 1000 && !fs::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(log);
    std::stringstream seen;
    seen << in.rdbuf();
    EXPECT_EQ(seen.str(), fs::canonical(work).string() + "\nhttps://example.org/?a=1&b=$(id)\n");

    // Refused in turn: a verb other than open, extra parameters, and an empty target.
    EXPECT_LE(UniShellExecute(nullptr, "print", "/x.jpg", "", "", 1), 32);
    EXPECT_LE(UniShellExecute(nullptr, "open", "/x.jpg", "--extra", "", 1), 32);
    EXPECT_LE(UniShellExecute(nullptr, "open", "", "", "", 1), 32);
    ::setenv("PATH", savedPath.c_str(), 1);
}

TEST(UniMessageBox, HeadlessAnswersTheDefaultButton)
{
    // This test installs no prompter, so the text goes to stderr and the default button is the
    // answer. MB_DEFBUTTON2 makes that the second of Yes and No, hence IDNO.
    testing::internal::CaptureStderr();
    EXPECT_EQ(CenteredMessageBox(
                  "Publish again?", "Albarix", platform::MB_YESNO | platform::MB_DEFBUTTON2),
        platform::IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Albarix: Publish again?\n");
}

TEST(UniMessageBox, ReadsRightToLeftWhenTheInterfaceDoes)
{
    struct Recorder : platform::IPrompter {
        unsigned flags = 0;
        int MessageBox(const std::string&, const std::string&, unsigned f) override
        {
            flags = f;
            return platform::IDOK;
        }
    } recorder;
    // The recorder is a local object, so the prompter must be reset before this test returns or it
    // would point at a dead one.
    platform::SetPrompter(&recorder);
    CenteredMessageBox("t", "c", platform::MB_OKCANCEL);
    EXPECT_EQ(recorder.flags, platform::MB_OKCANCEL);
    platform::SetRightToLeftReading(true);
    CenteredMessageBox("t", "c", platform::MB_OKCANCEL);
    EXPECT_EQ(recorder.flags, platform::MB_OKCANCEL | platform::MB_RTLREADING);
    platform::SetRightToLeftReading(false);
    platform::SetPrompter(nullptr);
}

std::string AsciiUpper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(UniCodePages, ListIsSortedAndNamesEachPage)
{
    UniFileInit();
    const auto& list = SystemCodePageList();
    ASSERT_FALSE(list.empty());
    // The texts checked below open with a five-digit, zero-padded number, so text order is also
    // number order: 00437 comes before 01252.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
        [](const auto& a, const auto& b) { return AsciiUpper(a.Text) < AsciiUpper(b.Text); }));
    ASSERT_NE(FindSystemCodePage(0), nullptr);
    EXPECT_EQ(FindSystemCodePage(0)->Text, "00000 (No code page)");
    ASSERT_NE(FindSystemCodePage(1252), nullptr);
    EXPECT_EQ(FindSystemCodePage(1252)->Text.substr(0, 7), "01252 (");
    ASSERT_NE(FindSystemCodePage(437), nullptr);
    EXPECT_EQ(FindSystemCodePage(437)->Text.substr(0, 7), "00437 (");
    EXPECT_EQ(FindSystemCodePage(12345), nullptr);
    UniFileDone();
    EXPECT_TRUE(SystemCodePageList().empty());
    UniFileInit(); // as start-up left it, for the tests after this one
}

} // namespace
