/*
 * Exercises Registry, which keeps keys and typed values in one text file per root, against real
 * files in a temporary folder. A test opens a key, reads or writes values through it, and then
 * often copies the user hive and opens the copy, which forces a parse of what was saved. Other
 * tests edit or damage the file directly, or write from several threads and processes, to check
 * that no update is lost. RegistryBatch delays saving until the outermost batch ends, unless it is
 * discarded.
 */
#include "Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using platform::RegDataType;
using platform::Registry;
using platform::RegistryError;
using platform::RegRoot;
namespace fs = std::filesystem;

namespace {

// Every test gets its own folder and points both hives into it.
class RegistryTest : public ::testing::Test {
protected:
    // The paths travel through environment variables, so they must be set before a Registry in the
    // test looks for its hive.
    void SetUp() override
    {
        char tmpl[] = "/tmp/albarix-registry-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        user_ = dir_ + "/sub/registry-user.reg"; // the folder does not exist yet
        machine_ = dir_ + "/registry-machine.reg";
        ::setenv("ALBARIX_REGISTRY_USER", user_.c_str(), 1);
        ::setenv("ALBARIX_REGISTRY_MACHINE", machine_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("ALBARIX_REGISTRY_USER");
        ::unsetenv("ALBARIX_REGISTRY_MACHINE");
        fs::remove_all(dir_);
    }

    // A copy of the user hive under a new name, so that a new reader parses the file itself
    // rather than reusing what this process already holds.
    void PointUserHiveAtCopy(const std::string& name)
    {
        const std::string copy = dir_ + "/" + name;
        // The copy is taken from disk, so it holds only what has been saved by now; a write still
        // pending in a batch would be absent.
        fs::copy_file(user_, copy);
        ::setenv("ALBARIX_REGISTRY_USER", copy.c_str(), 1);
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void WriteFile(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string dir_, user_, machine_;
};

std::string AsciiUpper(std::string s)
{
    // toupper is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast to unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST_F(RegistryTest, HivePathsComeFromTheEnvironment)
{
    EXPECT_EQ(platform::RegistryHivePath(RegRoot::HKCU), user_);
    EXPECT_EQ(platform::RegistryHivePath(RegRoot::HKLM), machine_);
    // The values are copied because changing the environment may invalidate the returned pointers.
    // Later the pointers serve only to tell an unset variable from an empty one.
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    ::unsetenv("ALBARIX_REGISTRY_USER");
    ::setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    // The order of choice is the hive's own variable, then XDG_CONFIG_HOME, then .config under
    // HOME. The test removes one at a time to reach the next.
    EXPECT_EQ(platform::RegistryHivePath(RegRoot::HKCU), "/x/conf/Corvantis/registry-user.reg");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(platform::RegistryHivePath(RegRoot::HKCU),
        "/home/someone/.config/Corvantis/registry-user.reg");
    home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
    config ? ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(RegistryTest, EveryTypeRoundTripsThroughTheFile)
{
    std::string allBytes;
    // Zero is left out; the other 255 byte values must survive, including bytes that are not valid
    // UTF-8 on their own.
    for (int c = 1; c < 256; ++c)
        allBytes += static_cast<char>(c);
    // Names and texts here contain the characters that the file format itself uses: quotes,
    // backslashes, equals signs and line breaks. Some literals are split because a hex escape
    // takes in every hex digit that follows, so "\x01c" would be one character. The empty name is
    // the key's default value.
    const std::vector<std::pair<std::string, std::string>> strings = {
        { "plain", "hello" },
        { "empty", "" },
        { "quotes \"and\" \\back\\slashes\\", "say \"hi\" C:\\dir\\ \\\\srv\\" },
        { "lines", "one\ntwo\r\nthree\n" },
        { "tab and control",
            "a\tb\x01"
            "c\x7f" },
        { "unicode",
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC \xF0\x9F\x93\xB7" },
        { "=hex:ends with backslash\\", "ends with backslash \\" },
        { "every byte", allBytes },
        { "", "the default value" },
    };
    std::vector<std::uint8_t> binary(256);
    for (int i = 0; i < 256; ++i)
        binary[i] = static_cast<std::uint8_t>(255 - i);
    {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Corvantis\\Albarix", true));
        for (const auto& [name, value] : strings)
            ASSERT_TRUE(reg.WriteString(name, value)) << name;
        ASSERT_TRUE(reg.WriteDWord("zero", 0));
        ASSERT_TRUE(reg.WriteDWord("max", 0xFFFFFFFFu));
        ASSERT_TRUE(reg.WriteDWord("mixed", 0x0102A0B0u));
        ASSERT_TRUE(reg.WriteBinary("bin", binary.data(), binary.size()));
        // A null pointer is accepted with length zero. The value then exists with no bytes, which
        // the read below tells apart from a missing value.
        ASSERT_TRUE(reg.WriteBinary("nobytes", nullptr, 0));
    }
    PointUserHiveAtCopy("copy.reg");
    Registry reg;
    // A leading backslash is accepted and means the same path as without it.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Corvantis\\Albarix"));
    for (const auto& [name, value] : strings) {
        EXPECT_EQ(reg.GetDataType(name), RegDataType::String) << name;
        EXPECT_EQ(reg.ReadString(name), value) << name;
    }
    EXPECT_EQ(reg.ReadDWord("zero"), 0u);
    EXPECT_EQ(reg.ReadDWord("max"), 0xFFFFFFFFu);
    EXPECT_EQ(reg.ReadDWord("mixed"), 0x0102A0B0u);
    EXPECT_EQ(reg.ReadBinary("bin"), binary);
    EXPECT_EQ(reg.ReadBinary("nobytes"), std::vector<std::uint8_t> {});
    EXPECT_EQ(reg.GetDataType("bin"), RegDataType::Binary);
    EXPECT_EQ(reg.GetDataType("max"), RegDataType::DWord);
    EXPECT_EQ(reg.GetDataType("missing"), RegDataType::None);
    // Values keep the order they were first written in.
    std::vector<std::string> expectedNames;
    for (const auto& s : strings)
        expectedNames.push_back(s.first);
    for (const char* n : { "zero", "max", "mixed", "bin", "nobytes" })
        expectedNames.emplace_back(n);
    // The expected list follows the write order above: first the strings, then the numbers and
    // binary values.
    EXPECT_EQ(reg.GetValueNames(), expectedNames);
}

TEST_F(RegistryTest, TypedReadsOfAnotherTypeRaiseAndMissingValuesGiveNothing)
{
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
    ASSERT_TRUE(reg.WriteDWord("n", 5));
    ASSERT_TRUE(reg.WriteString("s", "5"));
    // A wrong type raises an error even where the text "5" could be converted, while a missing
    // value is an ordinary empty result. Callers can therefore supply a default without hiding a
    // type mix-up.
    EXPECT_THROW(reg.ReadString("n"), RegistryError);
    EXPECT_THROW(reg.ReadBinary("n"), RegistryError);
    EXPECT_THROW(reg.ReadDWord("s"), RegistryError);
    EXPECT_FALSE(reg.ReadString("missing").has_value());
    EXPECT_FALSE(reg.ReadDWord("missing").has_value());
    // Rewriting a value with another type replaces it.
    ASSERT_TRUE(reg.WriteString("n", "now text"));
    EXPECT_EQ(reg.ReadString("n"), "now text");
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling)
{
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Corvantis", true));
    ASSERT_TRUE(reg.WriteString("LastFolder", "a"));
    // This replaces the data of LastFolder and adds no second value; the first spelling of the
    // name stays.
    ASSERT_TRUE(reg.WriteString("LASTFOLDER", "b"));
    EXPECT_EQ(reg.GetValueNames(), std::vector<std::string> { "LastFolder" });
    EXPECT_EQ(reg.ReadString("lastfolder"), "b");
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\corvantis\\Albarix", true));
    EXPECT_TRUE(reg.KeyExists("software\\CORVANTIS\\albarix"));
    ASSERT_TRUE(reg.OpenKey("software", false));
    // CurrentPath returns the path as the caller spelled it, whereas GetKeyNames returns the
    // stored spelling from when the key was created.
    EXPECT_EQ(reg.CurrentPath(), "software");
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string> { "Corvantis" });
    // Non-ASCII letters fold too.
    ASSERT_TRUE(reg.OpenKey("\xC3\x84pfel", true)); // "Äpfel"
    EXPECT_TRUE(reg.KeyExists("\xC3\xA4PFEL")); // "äPFEL"
}

TEST_F(RegistryTest, SubKeysAreListedByUpperCasedName)
{
    // The underscore shows which case is used for sorting: it comes after the capitals but before
    // the small letters in ASCII. Upper-casing therefore gives A0, a1, Alpha, beta, zeta, Zeta2,
    // _under, whereas lower-casing would put _under first.
    const std::vector<std::string> names
        = { "beta", "Alpha", "_under", "zeta", "Zeta2", "a1", "A0" };
    Registry reg;
    for (const std::string& n : names)
        ASSERT_TRUE(reg.OpenKey("Root\\" + n, true));
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end(),
        [](const std::string& a, const std::string& b) { return AsciiUpper(a) < AsciiUpper(b); });
    ASSERT_TRUE(reg.OpenKey("Root", false));
    EXPECT_EQ(reg.GetKeyNames(), expected);
    EXPECT_TRUE(reg.HasSubKeys());
    // The same order after a fresh read of the file.
    PointUserHiveAtCopy("copy.reg");
    Registry again;
    ASSERT_TRUE(again.OpenKey("root", false));
    EXPECT_EQ(again.GetKeyNames(), expected);
}

TEST_F(RegistryTest, DeletesValuesAndWholeTrees)
{
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("A\\B\\C", true));
    ASSERT_TRUE(reg.WriteDWord("x", 1));
    // B2 starts with the same letters as B but is its sibling. Deleting A\B must match whole path
    // parts, or this key would go as well.
    ASSERT_TRUE(reg.OpenKey("A\\B2", true));
    ASSERT_TRUE(reg.OpenKey("A", false));
    ASSERT_TRUE(reg.WriteString("keep", "1"));
    ASSERT_TRUE(reg.WriteString("drop", "2"));
    EXPECT_TRUE(reg.DeleteValue("DROP"));
    EXPECT_FALSE(reg.DeleteValue("drop"));
    EXPECT_EQ(reg.GetValueNames(), std::vector<std::string> { "keep" });

    // The path counts from the root although A is the open key. Deleting B takes its child C
    // along.
    EXPECT_TRUE(reg.DeleteKey("a\\b"));
    EXPECT_FALSE(reg.KeyExists("A\\B\\C"));
    EXPECT_FALSE(reg.KeyExists("A\\B"));
    EXPECT_TRUE(reg.KeyExists("A\\B2"));
    EXPECT_FALSE(reg.DeleteKey("A\\B"));
    // An empty path would mean the root itself, which cannot be deleted.
    EXPECT_FALSE(reg.DeleteKey(""));
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string> { "B2" });
    // An open key deleted by someone else takes no more writes.
    ASSERT_TRUE(reg.OpenKey("A\\B2", false));
    Registry other;
    ASSERT_TRUE(other.DeleteKey("A"));
    // The write must fail and not quietly bring the deleted key back, which the next check
    // confirms.
    EXPECT_FALSE(reg.WriteString("late", "x"));
    EXPECT_FALSE(reg.KeyExists("A"));
}

TEST_F(RegistryTest, RefusesWritesWithoutAWritableKey)
{
    Registry reg;
    EXPECT_FALSE(reg.WriteString("x", "y")); // nothing open
    EXPECT_FALSE(reg.ValueExists("x"));
    EXPECT_TRUE(reg.GetKeyNames().empty());
    EXPECT_FALSE(reg.OpenKey("Missing", false));
    // A key's header is a single line of the hive, so a line break in the name is refused even
    // when creation is allowed.
    EXPECT_FALSE(reg.OpenKey("Bad\nName", true));
    ASSERT_TRUE(reg.OpenKey("K", true));
    // Opening again replaces the earlier writable access, although the same object created this
    // key a moment ago.
    ASSERT_TRUE(reg.OpenKeyReadOnly("K"));
    EXPECT_FALSE(reg.WriteDWord("x", 1));
    EXPECT_FALSE(reg.DeleteValue("x"));
    reg.CloseKey();
    EXPECT_EQ(reg.CurrentPath(), "");
}

TEST_F(RegistryTest, MachineHiveIsReadOnly)
{
    const std::string text
        = "[Software\\Corvantis\\Albarix]\n\"shlDepotfile\"=\"depot.txt\"\n\"n\"=dword:0000002a\n";
    WriteFile(machine_, text);
    Registry reg(RegRoot::HKLM);
    EXPECT_EQ(reg.Root(), RegRoot::HKLM);
    // Asking for creation does no harm here because the key already exists. The same flag fails
    // below for Software\New, which would need a write.
    ASSERT_TRUE(reg.OpenKey("Software\\Corvantis\\Albarix", true));
    EXPECT_EQ(reg.ReadString("shlDepotfile"), "depot.txt");
    // The file stores the number in hexadecimal, 2a = 2 * 16 + 10 = 42, and the value is found as
    // N although it is stored as n.
    EXPECT_EQ(reg.ReadDWord("N"), 42u);
    EXPECT_FALSE(reg.WriteString("shlDepotfile", "other"));
    EXPECT_FALSE(reg.DeleteValue("n"));
    EXPECT_FALSE(reg.OpenKey("Software\\New", true));
    EXPECT_FALSE(reg.DeleteKey("Software"));
    EXPECT_EQ(ReadFile(machine_), text);
    // Reading this hive must not create a lock file either, since a user may have no right to
    // write in its folder.
    EXPECT_FALSE(fs::exists(machine_ + ".lock"));
}

TEST_F(RegistryTest, SavesByReplacingTheFileAndLeavesNoTemporaryFiles)
{
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
    ASSERT_TRUE(reg.WriteString("a", "1"));
    struct stat before { };
    ASSERT_EQ(::stat(user_.c_str(), &before), 0);
    // A reader that holds the old file keeps seeing all of it.
    std::ifstream oldReader(user_, std::ios::binary);
    const std::string oldText = ReadFile(user_);
    // The large value makes the new file much longer than the old one, so a save that wrote into
    // the existing file would show up in the open reader.
    ASSERT_TRUE(reg.WriteString("b", std::string(100000, 'x')));
    struct stat after { };
    ASSERT_EQ(::stat(user_.c_str(), &after), 0);
    // A new inode proves that the file was replaced and not rewritten in place. The old number
    // cannot be reused meanwhile, because oldReader keeps that file open.
    EXPECT_NE(before.st_ino, after.st_ino);
    std::stringstream seen;
    seen << oldReader.rdbuf();
    EXPECT_EQ(seen.str(), oldText);
    EXPECT_EQ(after.st_mode & 0777, 0600u); // settings may hold private data
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(fs::path(user_).parent_path()))
        files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    // The lock file is expected to stay next to the hive; any other name would be a leftover from
    // saving.
    EXPECT_EQ(files, (std::vector<std::string> { "registry-user.reg", "registry-user.reg.lock" }));
}

TEST_F(RegistryTest, DamagedHiveReadsWhatItCanAndStaysWritable)
{
    fs::create_directories(fs::path(user_).parent_path());
    // A bad line costs only itself: a missing quote, the non-hex digit in 0g, nine digits for a
    // dword and an unknown type are each skipped. A broken header is different, as the values
    // after it must not fall into the previous key. "[]" stands for the root, and a backslash at
    // the end of a hex line continues it on the next.
    std::string text = "\"orphan\"=\"value before any key\"\n"
                       "[Good]\n"
                       "\"s\"=\"fine\"\n"
                       "\"unterminated\"=\"no closing quote\n"
                       "\"badhex\"=hex:0g,12\n"
                       "\"longdword\"=dword:123456789\n"
                       "\"unknown\"=qword:1\n"
                       "\"noequals\" \"x\"\n"
                       "garbage line \x01\x02\xff\n"
                       "[Unclosed\n"
                       "\"lost\"=\"belongs to no key\"\n"
                       "[Good\\Child]\r\n"
                       "\"d\"=dword:0000000A\r\n"
                       "\"h\"=hex:01,02,\\\n"
                       "  03,04\n"
                       "[]\n"
                       "\"rootvalue\"=\"r\"\n"
                       "[Tail]\n"
                       "\"cut\"=\"trunc";
    // The explicit length keeps the three zero bytes, which a plain literal would drop. They
    // follow a value cut off in the middle, so the file ends in an incomplete line.
    text += std::string("\0\0\0", 3);
    WriteFile(user_, text);
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("Good", false));
    // Neither the damaged values nor "lost", which follows the unclosed header, may appear in
    // Good.
    EXPECT_EQ(reg.GetValueNames(), std::vector<std::string> { "s" });
    EXPECT_EQ(reg.ReadString("s"), "fine");
    ASSERT_TRUE(reg.OpenKey("Good\\Child", false));
    EXPECT_EQ(reg.ReadDWord("d"), 10u);
    EXPECT_EQ(reg.ReadBinary("h"), (std::vector<std::uint8_t> { 1, 2, 3, 4 }));
    ASSERT_TRUE(reg.OpenKey("", false));
    EXPECT_EQ(reg.ReadString("rootvalue"), "r");
    // Tail is listed although its only value was unreadable: a valid header is enough to create
    // the key.
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string> { "Good", "Tail" }));
    // Writing keeps every value that could be read.
    ASSERT_TRUE(reg.OpenKey("Tail", false));
    ASSERT_TRUE(reg.WriteString("new", "n"));
    PointUserHiveAtCopy("copy.reg");
    // The write to Tail saved the whole hive again, so values in other keys and in the root must
    // have been carried over from the damaged file.
    Registry again;
    ASSERT_TRUE(again.OpenKey("Good\\Child", false));
    EXPECT_EQ(again.ReadBinary("h"), (std::vector<std::uint8_t> { 1, 2, 3, 4 }));
    ASSERT_TRUE(again.OpenKey("Tail", false));
    EXPECT_EQ(again.ReadString("new"), "n");
    ASSERT_TRUE(again.OpenKey("", false));
    EXPECT_EQ(again.ReadString("rootvalue"), "r");
}

TEST_F(RegistryTest, AHiveThatIsNoFileReadsEmpty)
{
    fs::create_directories(fs::path(user_).parent_path());
    ASSERT_EQ(::mkfifo(user_.c_str(), 0600), 0); // would block a plain open for reading
    Registry reg;
    // Opening a pipe for reading normally waits for a writer, so a Registry that did this would
    // hang here instead of returning false.
    EXPECT_FALSE(reg.OpenKey("Software", false));
    EXPECT_FALSE(reg.KeyExists("Software"));
}

TEST_F(RegistryTest, SeesChangesMadeThroughTheFile)
{
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
    ASSERT_TRUE(reg.WriteDWord("v", 1));
    EXPECT_EQ(reg.ReadDWord("v"), 1u);
    // Another program rewrites the hive (a new file renamed into place).
    const std::string tmp = user_ + ".other";
    WriteFile(tmp, "[K]\n\"v\"=dword:00000002\n");
    ASSERT_EQ(::rename(tmp.c_str(), user_.c_str()), 0);
    // The same object still has K open and has already read 1, so it must notice that the file was
    // replaced and not answer from memory.
    EXPECT_EQ(reg.ReadDWord("v"), 2u);
}

TEST_F(RegistryTest, BatchedWritesAreSavedOnceAndLoseNoOtherWriter)
{
    {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey("Shared\\Key", true));
        ASSERT_TRUE(reg.WriteString("before", "1"));
    }
    // The bytes on disk before the batch, compared later to show that nothing was written while it
    // was open.
    const std::string saved = ReadFile(user_);
    std::thread other;
    // Atomic because the writer thread sets it while this thread reads it.
    std::atomic<bool> otherDone = false;
    {
        platform::RegistryBatch batch;
        Registry reg;
        ASSERT_TRUE(reg.OpenKey("Shared\\Key", false));
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(reg.WriteDWord("v" + std::to_string(i), static_cast<std::uint32_t>(i)));
        {
            // The end of an inner batch saves nothing; only the outermost one does.
            platform::RegistryBatch nested;
            ASSERT_TRUE(reg.OpenKey("Shared\\Key\\Sub", true));
            ASSERT_TRUE(reg.WriteString("nested", "n"));
        }
        ASSERT_TRUE(reg.OpenKey("Shared\\Key", false));
        EXPECT_EQ(reg.ReadDWord("v49"), 49u); // this thread sees its writes at once
        EXPECT_TRUE(reg.KeyExists("Shared\\Key\\Sub"));
        EXPECT_EQ(ReadFile(user_), saved); // nothing saved yet, not even by the nested batch
        // A writer on another thread waits for the batch rather than losing its value.
        other = std::thread([&] {
            Registry r;
            EXPECT_TRUE(r.OpenKey("Shared\\Key", false));
            EXPECT_TRUE(r.WriteString("other", "o"));
            otherDone = true;
        });
        // The pause gives the other thread time to reach its write. If it is slow to start, the
        // check below still passes, so timing cannot cause a false failure.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(otherDone);
    }
    // Join only after the batch has ended. Inside its scope, this thread would wait for a writer
    // that is itself waiting for the batch.
    other.join();
    PointUserHiveAtCopy("copy.reg");
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("Shared\\Key", false));
    EXPECT_EQ(reg.ReadString("before"), "1");
    EXPECT_EQ(reg.ReadDWord("v0"), 0u);
    EXPECT_EQ(reg.ReadDWord("v49"), 49u);
    // The other thread wrote after the batch was saved, so its value must have been added to the
    // 50 from the batch and not have replaced them.
    EXPECT_EQ(reg.ReadString("other"), "o");
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string> { "Sub" });
}

TEST_F(RegistryTest, DiscardedBatchLeavesTheFileAndItsReadersAsTheyWere)
{
    {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey("Kept", true));
        ASSERT_TRUE(reg.WriteString("v", "old"));
    }
    const std::string saved = ReadFile(user_);
    {
        platform::RegistryBatch batch;
        Registry reg;
        // Inside the batch the deletion is visible only in memory, so Discard can bring the key
        // back by returning to the file's state.
        ASSERT_TRUE(reg.DeleteKey("Kept"));
        ASSERT_TRUE(reg.OpenKey("Half\Written", true));
        ASSERT_TRUE(reg.WriteString("v", "new"));
        batch.Discard();
        // This thread reads the file's state again at once, and the batch ends saving nothing.
        EXPECT_FALSE(reg.KeyExists("Half"));
        ASSERT_TRUE(reg.OpenKey("Kept", false));
        EXPECT_EQ(reg.ReadString("v"), "old");
    }
    // The end of the batch must not save after Discard, so the bytes are the same as before it.
    EXPECT_EQ(ReadFile(user_), saved);
}

constexpr int kWritesPerWriter = 40;

// Each round uses a new Registry, so each value is a separate open, change and save that can
// collide with another writer. A failure aborts because this also runs in a forked child, where a
// failed test assertion would not reach the parent.
void WriteMany(const std::string& prefix)
{
    for (int i = 0; i < kWritesPerWriter; ++i) {
        Registry reg;
        if (!reg.OpenKey("Shared\\Key", true)
            || !reg.WriteDWord(prefix + std::to_string(i), static_cast<std::uint32_t>(i)))
            std::abort();
    }
}

void ExpectAllWritten(const std::vector<std::string>& prefixes)
{
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("Shared\\Key", false));
    // The count reveals lost or extra values: four prefixes with 40 writes each must give 160. The
    // loop then checks each number by name.
    EXPECT_EQ(reg.GetValueNames().size(), prefixes.size() * kWritesPerWriter);
    for (const std::string& p : prefixes)
        for (int i = 0; i < kWritesPerWriter; ++i)
            EXPECT_EQ(reg.ReadDWord(p + std::to_string(i)), static_cast<std::uint32_t>(i))
                << p << i;
}

TEST_F(RegistryTest, ConcurrentWritersInThreadsLoseNothing)
{
    const std::vector<std::string> prefixes = { "t0_", "t1_", "t2_", "t3_" };
    std::vector<std::thread> threads;
    // The writers share one key but use different prefixes, so no write overwrites another and a
    // missing name means a lost update.
    for (const std::string& p : prefixes)
        threads.emplace_back(WriteMany, p);
    for (auto& t : threads)
        t.join();
    ExpectAllWritten(prefixes);
}

TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing)
{
    // Separate processes share no memory, so only locking through the file system can keep their
    // saves apart.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteMany("child_");
        ::_exit(0);
    }
    WriteMany("parent_");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // If WriteMany aborts in the child, it ends by a signal and WIFEXITED is false.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ExpectAllWritten({ "child_", "parent_" });
}

} // namespace
