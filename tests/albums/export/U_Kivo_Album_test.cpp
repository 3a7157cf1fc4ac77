// Web names and the visitor protection files of albums on the hosting service.
#include <gtest/gtest.h>

#include "Process.h"
#include "StrUtils.h"
#include "U_Kivo_Album.h"

// ASCII letters, digits, "_" and "-" stay; the other characters tried, the dot included, each
// become one underscore. In "café au" the accented letter and the blank give two, hence "caf__au".
// Replacing byte by byte would give three.
TEST(WebNames, EveryOtherCharacterBecomesOneUnderscore)
{
    struct Case {
        std::string name, web, webAnsi;
    };
    const Case cases[] = {
        { "Holiday_2024-final", "Holiday_2024-final", "Holiday_2024-final" },
        { "caf\xC3\xA9 au lait.jpg", "caf__au_lait_jpg", "caf__au_lait_jpg" },
        { "\xC3\x80 la plage", "__la_plage", "__la_plage" },
        { "\xE4\xB8\xAD\xE6\x96\x87", "__", "__" }, // CJK: "?" in Windows-1252, then "_"
        { "\xF0\x9F\x98\x80!", "__", "__" }, // a 4-byte character
        { "a\xFF"
          "b",
            "a_b", "a_b" }, // a stray byte is one character
        { "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SanitizeWebName(c.name), c.web);
        EXPECT_EQ(SanitizeWebNameAnsi(c.name), c.webAnsi);
    }
    // The length in characters is kept.
    const std::string accented = "\xC3\xA9t\xC3\xA9 \xC3\xA0 N\xC3\xAEmes.v2";
    // The text has 18 bytes but 14 characters. Counting UTF-16 units works here because none of
    // them lies above U+FFFF; the 4-byte character in the table takes two units but gives one
    // underscore.
    EXPECT_EQ(SanitizeWebName(accented).size(), platform::Utf8ToUtf16(accented).size());
}

// An empty path also gets the delimiter and so becomes the root; callers that mean the current
// folder have to test for that first.
TEST(WebNames, IncludePathDelimiter)
{
    EXPECT_EQ(IncludePathDelimiter("a/b"), "a/b/");
    EXPECT_EQ(IncludePathDelimiter("a/b/"), "a/b/");
    EXPECT_EQ(IncludePathDelimiter(""), "/");
}

TEST(VisitorProtection, OnlyWithVisitorsSwitchedOnAndALogin)
{
    EXPECT_TRUE(VisitorProtectionWanted(true, { "ann" }));
    EXPECT_FALSE(VisitorProtectionWanted(true, {}));
    EXPECT_FALSE(VisitorProtectionWanted(false, { "ann" }));
}

// The path is the root, the first letter of the user, the user, the start folder and the album's
// folder, with the user in lower case. "Bob" with "/albums/" gives "/home/" + "b/" + "bob" +
// "/albums/Summer". A path with a blank is put in quotes, and the accented name is written in
// Windows-1252, one byte for each letter.
TEST(VisitorProtection, HtaccessBytes)
{
    const std::string tail = "\r\nAuthGroupFile /dev/null\r\nAuthName PasswdProtection\r\n"
                             "AuthType Basic\r\n\r\nrequire valid-user\r\n";
    struct Case {
        std::string user, start, folder, line;
    };
    const Case cases[] = {
        { "Bob", "", "Summer", "AuthUserFile /home/b/bob/Summer/.htpasswd" },
        { "Bob", "/albums/", "Summer", "AuthUserFile /home/b/bob/albums/Summer/.htpasswd" },
        { "Bob", "", "My Summer", "AuthUserFile \"/home/b/bob/My Summer/.htpasswd\"" },
        { "", "", "S", "AuthUserFile /home///S/.htpasswd" }, // no letter, no name
        { "\xC3\x89mile", "", "S", "AuthUserFile /home/\xE9/\xE9mile/S/.htpasswd" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(HtaccessText("/home/", c.user, HtpasswdFolder(c.start, c.folder)), c.line + tail);
    }
}

// Compares with the output of the real htpasswd tool, which must be installed where the tests run.
// Its options print the line, take the password from the command line and choose the SHA form.
TEST(VisitorProtection, HtpasswdLinesEqualApachesOwn)
{
    const std::vector<std::string> logins { "ann", "bob", "carl", "dora", "eve", "fred" };
    // UTF-8 inside; the file and the digest take Windows-1252.
    const std::vector<std::string> passwords { "secret", "", "\xC3\xA9t\xC3\xA9",
        "\xE2\x82\xAC 100", "a:b{SHA}=", "longer password with blanks 1234567890" };
    const std::string text = HtpasswdText(logins, passwords);
    std::string expected;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        std::string out, err;
        const int rc = platform::RunProcess(
            { "htpasswd", "-nbs", logins[i], platform::Utf8ToAnsi(passwords[i]) }, &out, &err);
        ASSERT_EQ(rc, 0) << err;
        // htpasswd ends its line with LF and adds an empty line.
        ASSERT_GE(out.size(), 2u);
        // Only the first line is kept, and its ending is changed to the CRLF that HtpasswdText
        // writes.
        expected += out.substr(0, out.find('\n')) + "\r\n";
    }
    EXPECT_EQ(text, expected);
}

// Passwords belong to logins by position. When the list is too short, the logins at its end are
// still written, with the same line an empty password gives.
TEST(VisitorProtection, MissingPasswordCountsAsEmpty)
{
    EXPECT_EQ(HtpasswdText({ "ann", "bob" }, { "x" }), HtpasswdText({ "ann", "bob" }, { "x", "" }));
    EXPECT_NE(HtpasswdText({ "bob" }, {}).find("bob:{SHA}2jmj7l5rSw0yVb/vlWAYkK/YBwk=\r\n"),
        std::string::npos);
}
