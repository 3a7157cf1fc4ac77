/*
 * Checks how IniFile turns sections and keys into text and back, and what it does to a file on
 * disk when a save succeeds or fails. Several tests fill one object, pass its ToBytes result to a
 * second and question that one, so the answers depend on the serialized form and not on what the
 * writer holds in memory. The two save tests work in a new temporary folder and count its entries
 * afterwards to detect leftover files.
 */
#include "IniFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "StrUtils.h"

namespace fs = std::filesystem;
using platform::IniFile;

namespace {

// UTF-16LE with a byte-order mark, written independently of the class under test.
std::string Utf16LeFile(std::string_view utf8)
{
    std::string out = "\xFF\xFE";
    // Low byte first: ç is U+00E7 and comes out as the bytes E7 00.
    for (char16_t c : platform::Utf8ToUtf16(utf8)) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

TEST(IniFile, WritesUtf16LeWithMarkAndReadsItBack)
{
    IniFile ini;
    ini.WriteString("Locale", "loc_name", "Français (France)");
    ini.WriteInteger("Locale", "version", 1);
    ini.WriteString("Global", "Tin_code_string_count", "2");
    ini.WriteString("Locale", "eng_name", "French (FR)");
    // eng_name was written after Global, yet belongs under Locale: sections and keys keep the
    // order of their first write, and a blank line separates the sections.
    EXPECT_EQ(ini.ToBytes(),
        Utf16LeFile(
            "[Locale]\r\nloc_name=Français (France)\r\nversion=1\r\neng_name=French (FR)\r\n"
            "\r\n[Global]\r\nTin_code_string_count=2\r\n"));

    IniFile back;
    back.LoadFromBytes(ini.ToBytes());
    EXPECT_EQ(back.SectionNames(), (std::vector<std::string> { "Locale", "Global" }));
    EXPECT_EQ(
        back.KeyNames("locale"), (std::vector<std::string> { "loc_name", "version", "eng_name" }));
    EXPECT_EQ(back.ReadString("LOCALE", "LOC_NAME"), "Français (France)");
    EXPECT_EQ(back.ReadInteger("global", "tin_code_string_count", -1), 2);
}

TEST(IniFile, ReadsTheConventionalSyntax)
{
    IniFile ini;
    // Line ends are mixed here: \n, \r\n, a lone \r, and none after the last line. A line splits
    // at its first equals sign; the key is trimmed on both sides, the value only at its end, so "
    // key = value with = sign  " gives "key" and " value with = sign". The first of two equal keys
    // wins, and [sec] continues [ Sec ].
    ini.LoadFromText("stray=before any section\n"
                     "; a comment\n"
                     "  [ Sec ]  \r\n"
                     "  key = value with = sign  \r"
                     "key=second is ignored\n"
                     "\n"
                     "noequals\n"
                     "empty=\n"
                     "[sec]\n"
                     "more=merged\n"
                     "[Other]\n"
                     "x=1");
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string> { "Sec", "Other" }));
    EXPECT_EQ(ini.ReadString("Sec", "key"), " value with = sign");
    EXPECT_TRUE(ini.ValueExists("Sec", "noequals"));
    EXPECT_TRUE(ini.ValueExists("Sec", "empty"));
    // A present but empty value is returned as it is; the fallback is for missing keys.
    EXPECT_EQ(ini.ReadString("Sec", "empty", "fallback"), "");
    EXPECT_EQ(ini.ReadString("Sec", "missing", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadString("Sec", "more"), "merged");
    EXPECT_EQ(ini.ReadString("Other", "x"), "1");
    EXPECT_FALSE(ini.ValueExists("Sec", "stray"));
}

TEST(IniFile, ReadsUtf8AndBigEndianFilesToo)
{
    IniFile a;
    a.LoadFromBytes("\xEF\xBB\xBF[S]\nk=é");
    EXPECT_EQ(a.ReadString("S", "k"), "é");
    IniFile b;
    // The length is explicit because a plain C string would end at the first zero byte: the mark
    // and seven characters, at two bytes each, make 16.
    b.LoadFromBytes(std::string("\xFE\xFF\0[\0S\0]\0\n\0k\0=\0\xE9", 16));
    EXPECT_EQ(b.ReadString("S", "k"), "é");
}

TEST(IniFile, IntegersAndBooleans)
{
    struct Case {
        const char* text;
        std::int32_t expected; // 99: not an integer
    };
    // Hexadecimal may fill all 32 bits and is then read as signed, so $FFFFFFFF is -1. Decimal
    // 2147483648 is one past the largest value and gives the fallback, as does a sign or prefix
    // without digits.
    const Case cases[] = {
        { "42", 42 },
        { " -7 ", -7 },
        { "+3", 3 },
        { "$1F", 31 },
        { "0x10", 16 },
        { "$FFFFFFFF", -1 },
        { "2147483647", 2147483647 },
        { "-2147483648", INT32_MIN },
        { "2147483648", 99 },
        { "1.5", 99 },
        { "abc", 99 },
        { "", 99 },
        { "-", 99 },
        { "$", 99 },
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.WriteString("S", "k", c.text);
        EXPECT_EQ(ini.ReadInteger("S", "k", 99), c.expected) << c.text;
    }
    IniFile ini;
    ini.LoadFromText("[S]\na=0\nb=1\nc=-5\nd=yes");
    EXPECT_FALSE(ini.ReadBool("S", "a", true));
    EXPECT_TRUE(ini.ReadBool("S", "b", false));
    EXPECT_TRUE(ini.ReadBool("S", "c", false));
    EXPECT_TRUE(ini.ReadBool("S", "d", true)); // not a number: the fallback
    EXPECT_FALSE(ini.ReadBool("S", "missing", false));
}

TEST(IniFile, AValueWithLineBreaksCannotStartAKeyOrSection)
{
    IniFile ini;
    // Each line-break character turns into one space, so \r\n leaves two spaces and the lone \n
    // before x leaves one.
    ini.WriteString("S", "k", "one\r\n[Evil]\r\ninjected=1\nx");
    ini.WriteString("S\n[T]", "a\nb=c", "v");
    IniFile back;
    back.LoadFromBytes(ini.ToBytes());
    EXPECT_EQ(back.SectionNames().size(), 2u);
    EXPECT_FALSE(back.SectionExists("Evil"));
    EXPECT_EQ(back.KeyNames("S"), std::vector<std::string> { "k" });
    EXPECT_EQ(back.ReadString("S", "k"), "one  [Evil]  injected=1 x");
}

TEST(IniFile, EraseSectionKeepsTheOthersFindable)
{
    IniFile ini;
    ini.WriteString("A", "k", "a");
    ini.WriteString("B", "k", "b");
    ini.WriteString("C", "k", "c");
    // B is in the middle, so C changes its position; the lookup of C below fails if a stale
    // position is used.
    ini.EraseSection("b");
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string> { "A", "C" }));
    EXPECT_EQ(ini.ReadString("C", "k"), "c");
    ini.WriteString("B", "k", "again");
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string> { "A", "C", "B" }));
}

TEST(IniFile, SavesOverTheOldFileInOneStep)
{
    char tmpl[] = "/tmp/albarix-ini-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string path = dir + "/Zarn_FR.ini";
    {
        std::ofstream(path) << "old";
    }
    IniFile ini;
    ini.WriteString("Locale", "Ident", "x");
    ASSERT_TRUE(ini.SaveToFile(path));
    IniFile back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.ReadString("Locale", "Ident"), "x");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A folder that does not exist: nothing written, failure reported.
    EXPECT_FALSE(ini.SaveToFile(dir + "/missing/Zarn_FR.ini"));
    // back still holds the section loaded earlier, and a failed load must clear it.
    EXPECT_EQ(back.LoadFromFile(dir + "/missing/Zarn_FR.ini").code, platform::FileCode::NotFound);
    EXPECT_TRUE(back.SectionNames().empty());
    fs::remove_all(dir);
}

TEST(IniFile, AFailedSaveKeepsTheOldFile)
{
    char tmpl[] = "/tmp/albarix-ini-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string path = dir + "/Zarn_original.ini";
    IniFile old;
    old.WriteString("Original", "revision", "31");
    ASSERT_TRUE(old.SaveToFile(path));

    // A file-size limit makes the write fail part-way, even for a privileged user.
    IniFile big;
    // Each line takes at least 45 characters, or 90 bytes in UTF-16, so 200 lines need over 18000
    // bytes against a limit of 4096.
    for (int i = 0; i < 200; ++i)
        big.WriteString("Original", "k" + std::to_string(i), std::string(40, 'x'));
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Once it is ignored,
    // the write returns an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = static_cast<bool>(big.SaveToFile(path));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);

    IniFile back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.ToBytes(), old.ToBytes());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

} // namespace
