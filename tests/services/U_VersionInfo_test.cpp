/*
 * Checks how version text turns into numbers and how TVersionInfo reads the version data held in
 * an ELF file's .albarix_version section. The text cases run from tables; the VersionInfoTest
 * cases read the test executable itself and files crafted with MakeElf and MakeVersionData in a
 * temporary folder. Setting a file name makes the object answer for that file, and one that yields
 * no version data must give empty strings and zeros, which ExpectEmpty checks.
 */
#include "U_VersionInfo.h"

#include "VersionFixtures.h"
#include "XdgFolders.h"

#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The packing written out plainly: 8 bits major, 8 minor, 6 release, 10 build.
std::int32_t Pack(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return static_cast<std::int32_t>(
        ((a & 0xFF) << 24) | ((b & 0xFF) << 16) | ((c & 0x3F) << 10) | (d & 0x3FF));
}

TEST(VersionText, ToInt)
{
    struct Case {
        std::string text;
        std::int32_t expected;
    };
    // Parts wrap at their field width: 300 & 0xFF is 44, and 64 and 1024 both become 0. An empty
    // part counts as 0, a fifth is ignored and a leading letter is skipped. 99999999999 is first
    // cut to 32 bits, 0x4876E7FF, whose low byte makes the major part 255.
    const Case cases[] = {
        { "1.2.3.4", Pack(1, 2, 3, 4) },
        { "1.2.3.4.5", Pack(1, 2, 3, 4) },
        { "300.1", Pack(44, 1, 0, 0) },
        { "1.0.0.5 (beta)", Pack(1, 0, 0, 5) },
        { "1,2", Pack(1, 2, 0, 0) },
        { "7", Pack(7, 0, 0, 0) },
        { "1..3", Pack(1, 0, 3, 0) },
        { "1.2.", Pack(1, 2, 0, 0) },
        { "255.255.63.1023", Pack(255, 255, 63, 1023) },
        { "1.2.64.1024", Pack(1, 2, 0, 0) },
        { "v2.1", Pack(2, 1, 0, 0) },
        { "", 0 },
        { "x", 0 },
        { "99999999999.1", Pack(static_cast<std::uint32_t>(99999999999ull), 1, 0, 0) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionToInt(c.text), c.expected) << c.text;
}

TEST(VersionText, ToFloat)
{
    struct Case {
        std::string text;
        double expected;
    };
    const Case cases[] = {
        { "", 0 },
        { "2.5", 2.5 },
        { "3", 3 },
        { " 1.5 ", 1.5 },
        { "-4.25", -4.25 },
        { "1.2.3.4", 1.234 },
        { "1.0.0.5 beta", 1.005 },
        { "1.0.0.5", 1.005 },
        { "1,5", 1.5 },
        { "2.", 2 },
        { "abc", 0 },
        { "1.0 RC 2", 1.02 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(VersionToFloat(c.text), c.expected) << c.text;
}

class VersionInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/albarix-version-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Replaces a file of the same name, which lets the loop over classes and byte orders reuse
    // v.elf.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
        return dir_ + "/" + name;
    }
    std::string dir_;
};

// FileSize and FileName are not checked here, because a file without version data still has both.
void ExpectEmpty(const TVersionInfo& v)
{
    EXPECT_FALSE(v.InfoLoaded());
    for (const std::string& s :
        { v.Comments(), v.CompanyName(), v.FileDescription(), v.FileVersion(), v.InternalName(),
            v.LanguageName(), v.LegalCopyright(), v.LegalTrademark(), v.OriginalFilename(),
            v.ProductName(), v.ProductVersion(), v.GetInfoVersionSubKey("FileVersion") })
        EXPECT_EQ(s, "");
    // An OR of unsigned values is 0 only if each of them is 0.
    EXPECT_EQ(v.FileMajorVersion() | v.FileMinorVersion() | v.ProductMajorVersion()
            | v.ProductMinorVersion() | v.FileFlags() | v.FileFlagsMask() | v.FileOS()
            | v.FileType() | v.FileSubtype() | v.TranslationValue(),
        0u);
    EXPECT_EQ(v.FileVersionInt(), 0);
    EXPECT_EQ(v.LanguageCount(), 0);
    EXPECT_EQ(v.FileVersionFloat(), 0);
    EXPECT_EQ(v.ProductVersionFloat(), 0);
    EXPECT_EQ(v.FileDate(), 0);
}

TEST_F(VersionInfoTest, ReadsNothingUntilPointedAtAFile)
{
    TVersionInfo v;
    EXPECT_EQ(v.FileName(), "");
    ExpectEmpty(v);
    EXPECT_EQ(v.FileSize(), 0);
}

TEST_F(VersionInfoTest, ReadsTheVersionOurBuildEmbedsInThisExecutable)
{
    const std::string version = ALBARIX_PROJECT_VERSION;
    // A version with only two parts leaves c and d at these zeros, and the checks below then
    // expect 0 for them.
    unsigned a = 0, b = 0, c = 0, d = 0;
    ASSERT_GE(std::sscanf(version.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d), 2);
    TVersionInfo v;
    v.GetProcessInfos();
    EXPECT_EQ(v.FileName(), platform::ExecutablePath());
    EXPECT_TRUE(v.InfoLoaded());
    EXPECT_EQ(v.FileVersion(), version);
    EXPECT_EQ(v.ProductVersion(), version);
    EXPECT_EQ(v.ProductName(), "Albarix");
    // Each half takes 16 bits: version 1.2 gives 0x00010002 here.
    EXPECT_EQ(v.FileMajorVersion(), (a << 16) | b);
    EXPECT_EQ(v.FileMinorVersion(), (c << 16) | d);
    EXPECT_EQ(v.FileVersionInt(), Pack(a, b, c, d));
    EXPECT_EQ(v.FileSize(), static_cast<std::int64_t>(fs::file_size(platform::ExecutablePath())));
    // The low word 0x0409 is the Windows language id for US English, the high word 0x04E4 is code
    // page 1252.
    EXPECT_EQ(v.TranslationValue(), 0x04E40409u);
    EXPECT_EQ(v.LanguageCount(), 1);
    if (std::string(uloc_getDefault()).rfind("en", 0) == 0) { // names are in the user's language
        EXPECT_EQ(v.LanguageName(), "English (United States)");
    }
    EXPECT_EQ(v.GetInfoVersionSubKey("companyname"), "Corvantis");
    EXPECT_EQ(v.GetInfoVersionSubKey(""), "");
    EXPECT_EQ(v.GetInfoVersionSubKey("NoSuchKey"), "");

    // The same through a copy under another name, as any file is read.
    const std::string copy = dir_ + "/renamed";
    fs::copy_file(platform::ExecutablePath(), copy);
    v.SetFileName(copy);
    EXPECT_EQ(v.FileVersion(), version);
}

TEST_F(VersionInfoTest, ReadsCraftedFilesOfEachClassAndByteOrder)
{
    for (bool is64 : { true, false }) {
        for (bool bigEndian : { false, true }) {
            const std::string data = MakeVersionData(bigEndian, 0x00010000, 0x00000005,
                { { "FileVersion", "1.0.0.5 (beta)" }, { "ProductVersion", "(2.5)" },
                    { "LegalTrademarks", "TM" }, { "Comments", "" },
                    { "CompanyName", "Corvantis" } },
                2);
            const std::string file = Write("v.elf",
                MakeElf(is64, bigEndian, { { ".text", "code" }, { ".albarix_version", data } }));
            TVersionInfo v;
            v.SetFileName(file);
            SCOPED_TRACE(std::string(is64 ? "64" : "32") + (bigEndian ? " big" : " little"));
            EXPECT_TRUE(v.InfoLoaded());
            // Parentheses are dropped from the text, their content stays.
            EXPECT_EQ(v.FileVersion(), "1.0.0.5 beta");
            EXPECT_DOUBLE_EQ(v.FileVersionFloat(), 1.005);
            EXPECT_EQ(v.ProductVersion(), "2.5");
            EXPECT_DOUBLE_EQ(v.ProductVersionFloat(), 2.5);
            EXPECT_EQ(v.FileVersionInt(), Pack(1, 0, 0, 5));
            EXPECT_EQ(v.FileMajorVersion(), 0x00010000u);
            EXPECT_EQ(v.FileMinorVersion(), 5u);
            EXPECT_EQ(v.LegalTrademark(), "TM");
            EXPECT_EQ(v.Comments(), "");
            // Of the two translations the first supplies the value and the language name.
            EXPECT_EQ(v.TranslationValue(), 0x04B00407u);
            EXPECT_EQ(v.LanguageCount(), 2);
            if (std::string(uloc_getDefault()).rfind("en", 0) == 0) {
                EXPECT_EQ(v.LanguageName(), "German (Germany)");
            }
            EXPECT_EQ(v.GetInfoVersionSubKey("CompanyName"), "Corvantis");
            EXPECT_EQ(v.FileSize(), static_cast<std::int64_t>(fs::file_size(file)));
        }
    }
}

TEST_F(VersionInfoTest, FilesWithoutVersionDataReadEmpty)
{
    const std::string good = MakeElf(true, false,
        { { ".albarix_version", MakeVersionData(false, 1, 2, { { "FileVersion", "1" } }) } });
    std::string badOffset = good;
    badOffset[0x28] = '\x7F'; // section headers beyond the end
    std::string badMagic = good;
    // The search finds the data's own magic, since the section name is in lower case.
    badMagic[good.find("ALBXVER1")] = 'X';
    const std::pair<std::string, std::string> files[] = {
        { "text", "just some text, not a program" },
        { "empty", "" },
        { "truncated", good.substr(0, 80) },
        { "bad-offset", badOffset },
        { "bad-magic", badMagic },
        { "no-section", MakeElf(true, false, { { ".text", "code" } }) },
        { "no-translation",
            MakeElf(true, false,
                { { ".albarix_version",
                    MakeVersionData(false, 1, 2, { { "FileVersion", "1" } }, 0) } }) },
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        TVersionInfo v;
        v.SetFileName(Write(name, bytes));
        ExpectEmpty(v);
        // The size belongs to the file itself, so it is reported even when no version data could
        // be read.
        EXPECT_EQ(v.FileSize(), static_cast<std::int64_t>(bytes.size()));
    }
    // A string table cut short keeps the fixed values and loses the cut text.
    TVersionInfo cut;
    // The fixed part takes 8 + 13 * 4 + 4 + 4 = 68 bytes, so 70 keep it whole and leave only `Fi`
    // of the first key.
    cut.SetFileName(Write("cut",
        MakeElf(true, false,
            { { ".albarix_version",
                MakeVersionData(false, 1, 2, { { "FileVersion", "1" } }).substr(0, 70) } })));
    EXPECT_TRUE(cut.InfoLoaded());
    EXPECT_EQ(cut.FileMajorVersion(), 1u);
    EXPECT_EQ(cut.FileVersion(), "");
    // Neither a FIFO nor a folder holds the reader up.
    ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
    for (const std::string& odd : { dir_ + "/fifo", dir_ }) {
        TVersionInfo v;
        v.SetFileName(odd);
        ExpectEmpty(v);
    }
    TVersionInfo missing;
    missing.SetFileName(dir_ + "/missing");
    ExpectEmpty(missing);
    EXPECT_EQ(missing.FileSize(), 0);
    // Pointing at a valid file afterwards loads it.
    missing.SetFileName(Write("good", good));
    EXPECT_EQ(missing.FileVersion(), "1");
}

} // namespace
