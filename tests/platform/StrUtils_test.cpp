#include "StrUtils.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(StrUtils, Utf16RoundTripKeepsEveryPlane)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7"; // a é € 📷
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide, u"a\u00E9\u20AC\U0001F4F7");
    EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(StrUtils, MalformedInputBecomesReplacementCharacters)
{
    struct Case {
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        { "\xC0\xAF", u"\uFFFD\uFFFD" }, // overlong "/" is not a slash
        { "\xED\xA0\x80", u"\uFFFD" }, // encoded surrogate
        { "x\xE2\x82", u"x\uFFFD" }, // cut short
        { "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "\xF4\x90\x80\x80!", u"\uFFFD!" }, // past U+10FFFF
        { "a\xFF"
          "b",
            u"a\uFFFDb" },
        { "\xC3\xA9\xF0\x9F\x93", u"\u00E9\uFFFD" }, // a last character cut short
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(IsValidUtf8(c.bytes));
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected);
        // Repaired in place: each bad sequence one U+FFFD, the good characters as they were.
        const std::string repaired = RepairUtf8(c.bytes);
        EXPECT_TRUE(IsValidUtf8(repaired));
        EXPECT_EQ(Utf8ToUtf16(repaired), c.expected);
    }
    const std::string valid = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7";
    EXPECT_EQ(RepairUtf8(valid), valid);
    EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

TEST(StrUtils, Windows1252BothWays)
{
    EXPECT_EQ(AnsiToUtf8("\x80 \xE9 \x9F"), "\xE2\x82\xAC \xC3\xA9 \xC5\xB8");
    EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC \xC3\xA9 \xE4\xB8\xAD"), "\x80 \xE9 ?");
    EXPECT_EQ(Utf8OrAnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(Utf8OrAnsiToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(StrUtils, CaseRulesAndWindowsOrder)
{
    EXPECT_TRUE(SameText("AlbarixData", "ALBARIXDATA"));
    EXPECT_TRUE(SameText("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89")); // été / ÉTÉ
    EXPECT_FALSE(SameText("a", "ab"));
    // Upper-cased compare puts "_" (0x5F) after letters, unlike a lower-cased one.
    EXPECT_LT(CompareText("abc", "a_c"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
}

TEST(StrUtils, TrimAndReplace)
{
    EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
    EXPECT_EQ(TrimLeft("  x "), "x ");
    EXPECT_EQ(TrimRight("  x "), "  x");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(ReplaceAll("a{x}b{x}", "{x}", "{x}{x}"), "a{x}{x}b{x}{x}");
}
