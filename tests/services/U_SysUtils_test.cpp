/*
 * Checks path building, text and size formatting, rounding, byte comparison, version lookup and
 * system description, mostly by running tables of inputs against expected results. Tests that
 * depend on the environment or on files share a fixture, which sets known variables and a fresh
 * temporary directory and puts the old environment back afterwards. The last test also calls
 * SysUtilsInit and SysUtilsDone, which fill and clear the global OSDescription, so it has to end
 * with the global filled again.
 */
#include "U_SysUtils.h"

#include "VersionFixtures.h"
#include "XdgFolders.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace {

class SysUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/albarix-sysutils-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // An unset variable is saved as nullopt, which keeps it apart from one set to an empty
        // string. Saving has to come before the setenv calls below.
        for (const char* v :
            { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "system" })
            saved_[v] = std::getenv(v) ? std::optional<std::string>(std::getenv(v)) : std::nullopt;
        ::setenv("HOME", "/home/ann", 1);
        ::setenv("XDG_DATA_HOME", "/data/ann/", 1);
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", "/usr/share:/usr/local/share", 1);
        ::unsetenv("system");
        // $HOME is written literally, so the reader of the file has to expand it:
        // /home/ann/Dokumente. The temporary stream closes at the end of the statement, so the
        // text is on disk before a test body runs.
        std::ofstream(dir_ + "/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        fs::remove_all(dir_);
    }
    std::string dir_;
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(SysUtilsTest, SpecialPathsJoinOriginFolderAndFile)
{
    const std::string cwd = fs::current_path().string();
    const std::string exeDir = fs::path(platform::ExecutablePath()).parent_path().string();
    struct Case {
        Tspecial_Path origin;
        std::string folder, file, expected;
    };
    // Separators are added only where needed: "/data/ann/" plus "Tesk" gives one slash, and an
    // empty folder adds none. An empty file leaves the result ending in a slash. The common data
    // origin uses the first entry of XDG_DATA_DIRS, and SP_NONE starts at the current directory.
    const Case cases[] = {
        { SP_APPDATA, "Tesk", "Albarix.log", "/data/ann/Tesk/Albarix.log" },
        { SP_APPDATA, "", "Albarix.log", "/data/ann/Albarix.log" },
        { SP_APPDATA, "Tesk/", "", "/data/ann/Tesk/" },
        { SP_MYDOCUMENTS, "Albarix", "", "/home/ann/Dokumente/Albarix/" },
        { SP_COMMONAPPDATA, "Corvantis", "depot.txt", "/usr/share/Corvantis/depot.txt" },
        { SP_NONE, "Lang", "Zarn_fr.ini", cwd + "/Lang/Zarn_fr.ini" },
        { SP_EXELOCATION, "Template", "", exeDir + "/Template/" },
        { SP_ABSOLUTE, "", "f.txt", "/f.txt" },
        { SP_ABSOLUTE, "/srv/a", "f", "/srv/a/f" },
        { SP_ABSOLUTE, "/srv/a/", "f", "/srv/a/f" },
        // Origins with no folder here give no path at all.
        { SP_COMMONDOCUMENTS, "a", "b", "" },
        { SP_WINDOWS, "Fonts", "a.ttf", "" },
        { SP_SYSTEM, "a", "b", "" },
        { static_cast<Tspecial_Path>(9), "a", "b", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSpecialPath(c.origin, c.folder, c.file), c.expected)
            << int(c.origin) << " " << c.folder << " " << c.file;
    ::setenv("system", "/opt/sys", 1);
    // The same origin gave an empty path in the table while the variable was unset, so its value
    // must be read at each call and not cached.
    EXPECT_EQ(GetSpecialPath(SP_SYSTEM, "a", "b"), "/opt/sys/a/b");
    EXPECT_EQ(GetSystemFolder(), "/opt/sys");
    EXPECT_EQ(GetMyDocumentsFolder(), "/home/ann/Dokumente");
    // The folder getters drop the trailing slash that XDG_DATA_HOME has here.
    EXPECT_EQ(GetAppDataFolder(), "/data/ann");
    EXPECT_EQ(GetWindowsFolder(), "");
    EXPECT_EQ(GetModuleFilePath(), platform::ExecutablePath());
}

TEST(SysUtils, InsertBeforeExt)
{
    struct Case {
        std::string path, text, expected;
    };
    // With "a.b.c" the last dot is the second one, so "X" lands after "a.b". Without a dot the
    // text goes at the end.
    const Case cases[] = {
        { "/logs/Albarix.log", "_123", "/logs/Albarix_123.log" },
        { "/a.d/file", "_1", "/a_1.d/file" }, // the last dot of the whole text
        { "noext", "_x", "noext_x" },
        { "a.b.c", "X", "a.bX.c" },
        { "", "_1", "_1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsertBeforeExt(c.path, c.text), c.expected) << c.path;
}

TEST(SysUtils, FormatComposed)
{
    struct Case {
        std::string tmpl;
        std::vector<std::string> args;
        std::string expected;
    };
    // The first brace group names the arguments by position, separated by commas or spaces, and
    // text before it is dropped. An empty name still takes a position: in "{a,,b}" the second
    // argument belongs to {} and the third to {b}. A name without an argument becomes empty, while
    // an unknown name stays as written.
    const Case cases[] = {
        { "{a,b}Hello {a} and {b}", { "x", "y" }, "Hello x and y" },
        { "{a,b}Hello {a} and {b}", { "x" }, "Hello x and " },
        { "{a, b}{b}{a}{b}", { "1", "2" }, "212" },
        { "{a b}[{a}|{b}]", { "1", "2" }, "[1|2]" },
        { "{\"my name\",b}{my name}{b}", { "A", "B" }, "AB" },
        { "{a}{a}{A}", { "1" }, "1{A}" }, // names are case-sensitive
        { "dropped{a}text {a}", { "1" }, "text 1" },
        { "{a", { "1" }, "" },
        { "no braces at all", { "1" }, "no braces at all" },
        { "{}text {a}", { "1" }, "{}text {a}" },
        { "{a,,b}<{}><{b}>", { "1", "2", "3" }, "<2><3>" },
        { "{a}", {}, "" },
        { "{a}x } y", { "1" }, "x } y" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatComposed(c.tmpl, std::span<const std::string>(c.args)), c.expected)
            << c.tmpl;
}

TEST(SysUtils, FormatSafeReturnsThePatternWhenArgumentsDoNotFit)
{
    // A wrong type and a missing argument both give back the pattern unchanged instead of
    // throwing.
    EXPECT_EQ(FormatSafe("%d", { "text" }), "%d");
    EXPECT_EQ(FormatSafe("%s and %s", { "one" }), "%s and %s");
    EXPECT_EQ(FormatSafe("%d items of %s", { 3, "Trip" }), "3 items of Trip");
    EXPECT_EQ(FormatSafe("%.8x", { 255 }), "000000FF");
    EXPECT_EQ(FormatSafe("100%%", {}), "100%");
}

TEST(SysUtils, FormatByteSize)
{
    // The separator is asked from the platform so that the expected texts hold under any regional
    // setting.
    const char sep = platform::RegionalDecimalSeparator();
    const std::string half = std::string("0") + sep + "5 Mb.";
    struct Case {
        std::uint64_t bytes;
        std::string expected;
    };
    // Below one megabyte two significant digits are kept: 104858 / 1048576 is just over 0.1. In
    // the last row, integer division would give 17592186044415, so replacing the calculation with
    // a shift would fail here.
    const Case cases[] = {
        { 524288, half },
        { 0, "0 Mb." },
        { 1048575, "1 Mb." }, // two significant digits round up
        { 104858, std::string("0") + sep + "1 Mb." },
        { 1048576, "1 Mb." },
        { 1572864, "1 Mb." }, // whole megabytes are truncated
        { 3221225472ull, "3072 Mb." },
        { ~0ull, "17592186044416 Mb." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.bytes), c.expected) << c.bytes;
}

TEST(SysUtils, AlignUpAgainstMultiplesFoundByCounting)
{
    for (std::int32_t a : { 1, 2, 4, 8, 16, 32, 64, 4096 }) {
        for (std::int32_t v = 0; v <= 300; ++v) {
            // Counting up in steps of a gives the expected value without the arithmetic under
            // test. Zero and exact multiples must stay as they are.
            std::int64_t m = 0;
            while (m < v)
                m += a;
            ASSERT_EQ(AlignUp(v, a), m) << v << " " << a;
            ASSERT_EQ(AlignUp64(v, a), m) << v << " " << a;
        }
    }
    EXPECT_EQ(AlignUp(13, 16), 16);
    // These values need more than 32 bits, so a mask cut to 32 bits would lose the high part.
    EXPECT_EQ(AlignUp64((std::int64_t { 1 } << 40) + 1, 16), (std::int64_t { 1 } << 40) + 16);
    EXPECT_EQ(
        AlignUp64((std::int64_t { 1 } << 40) + 1, 1 << 30), (std::int64_t { 1 } << 40) + (1 << 30));
}

TEST(SysUtils, SameBytes)
{
    std::uint8_t a[16], b[16];
    for (int i = 0; i < 16; ++i)
        a[i] = b[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_TRUE(SameBytes(a, b, 16));
    // Only the last byte differs now, so length 16 must see it and length 15 must not.
    b[15] ^= 1;
    EXPECT_FALSE(SameBytes(a, b, 16));
    EXPECT_TRUE(SameBytes(a, b, 15));
    b[0] ^= 1;
    // Zero bytes compare equal even though the first byte now differs.
    EXPECT_TRUE(SameBytes(a, b, 0));
    EXPECT_FALSE(SameBytes(a, b, 1));
}

TEST_F(SysUtilsTest, FileVersionString)
{
    std::string version = "keep";
    // An empty path yields the program's own version.
    EXPECT_TRUE(GetFileVersionString("", version));
    EXPECT_EQ(version, ALBARIX_PROJECT_VERSION);
    const std::string text = dir_ + "/text";
    std::ofstream(text) << "no version here";
    version = "keep";
    EXPECT_FALSE(GetFileVersionString(text, version));
    EXPECT_EQ(version, "keep");
    const std::string noValue = dir_ + "/novalue";
    // This file has the version section but only a ProductName entry. The call fails as above, yet
    // it clears the string, which still held "keep"; callers can't count on the old value
    // surviving a failure.
    std::ofstream(noValue, std::ios::binary) << MakeElf(true, false,
        { { ".albarix_version", MakeVersionData(false, 1, 0, { { "ProductName", "X" } }) } });
    EXPECT_FALSE(GetFileVersionString(noValue, version));
    EXPECT_EQ(version, "");
}

TEST_F(SysUtilsTest, DescribesTheSystemFromOsReleaseAndTheKernel)
{
    utsname u {};
    ASSERT_EQ(::uname(&u), 0);
    // Built from the same uname data, so the expectation follows whatever machine runs the test.
    const std::string kernel
        = std::string(" (") + u.sysname + " " + u.release + " " + u.machine + ")";
    struct Case {
        std::string file, expected;
    };
    // PRETTY_NAME wins over NAME; without it NAME and VERSION are joined by a space. An empty file
    // falls back to the kernel's name.
    const Case cases[] = {
        { "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
            "Debian GNU/Linux 12 (bookworm)" },
        { "NAME=Fedora\nVERSION='39 (Workstation)'\n", "Fedora 39 (Workstation)" },
        { "PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Say \"hi\"" },
        { "", u.sysname },
    };
    for (const Case& c : cases) {
        std::ofstream(dir_ + "/os-release", std::ios::trunc) << c.file;
        EXPECT_EQ(BuildOSDescription(dir_ + "/os-release"), c.expected + kernel) << c.file;
    }
    SysUtilsInit();
    // The distribution part depends on the machine, so only the kernel part is checked.
    EXPECT_NE(OSDescription.find(kernel), std::string::npos);
    SysUtilsDone();
    EXPECT_EQ(OSDescription, "");
    SysUtilsInit(); // as start-up left it, for the tests after this one
}

} // namespace
