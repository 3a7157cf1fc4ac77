// The escapes the album kinds put into pages and data files.
#include <gtest/gtest.h>

#include "U_Kivo_FTPExportable.h"

// The ampersand must not be escaped again after the other characters have brought in their own,
// yet one typed by the user must be: "&amp;" becomes "&amp;amp;". The two functions differ in this
// table only for the marker text, which HtmlEscapeMarked uses in between and turns into "&" at the
// end.
TEST(AlbumEscapes, XmlAndHtmlEscapes)
{
    struct Case {
        std::string text, xml, html;
    };
    const Case cases[] = {
        { "", "", "" },
        { "Tom & Jerry's", "Tom &amp; Jerry&#39;s", "Tom &amp; Jerry&#39;s" },
        { "<a href=\"x\">", "&lt;a href=&quot;x&quot;&gt;", "&lt;a href=&quot;x&quot;&gt;" },
        { "&amp;", "&amp;amp;", "&amp;amp;" },
        { "caf\xC3\xA9 %TITLE%", "caf\xC3\xA9 %TITLE%", "caf\xC3\xA9 %TITLE%" },
        // The marker itself, written by a user, ends as "&" like the escapes' own markers.
        { "!!!tmpand!!!x", "!!!tmpand!!!x", "&x" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlEscape(c.text), c.xml) << c.text;
        EXPECT_EQ(HtmlEscapeMarked(c.text), c.html) << c.text;
    }
}

// A replacement may join with the text before it to form a new match, which is replaced as well:
// "aaab" goes to "aab", "ab" and "b". An empty search text changes nothing. When the new text
// contains the old one, each original occurrence is replaced once, so "aba" gives "aabaa".
TEST(AlbumEscapes, ReplaceAllFromStartRestartsAtTheBeginning)
{
    struct Case {
        std::string oldText, newText, text, result;
    };
    const Case cases[] = {
        { "ab", "b", "aaab", "b" }, // each replacement forms a new occurrence before it
        { "ab", "x", "abab", "xx" }, { "aa", "a", "aaaaa", "a" }, { "x", "y", "none", "none" },
        { "", "y", "text", "text" }, { "a", "aa", "aba", "aabaa" }, // would never end: made once
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAllFromStart(c.oldText, c.newText, c.text), c.result) << c.text;
}

TEST(AlbumEscapes, ReplaceAllFromStartMatchesTheRestartingLoop)
{
    // The obvious loop, restarting from the beginning each time.
    auto oracle = [](const std::string& o, const std::string& n, std::string t) {
        for (std::size_t at; (at = t.find(o)) != std::string::npos;)
            t.replace(at, o.size(), n);
        return t;
    };
    // The fixed seed gives the same words on each run, so a failing round can be repeated. The
    // upper bits are used because the low ones of such a generator repeat after a short cycle.
    std::uint32_t seed = 1;
    auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
    for (int round = 0; round < 3000; ++round) {
        // Only two letters and short lengths, from zero up to max, make matches and chains of
        // matches frequent.
        auto word = [&](std::size_t max) {
            std::string s(next() % (max + 1), ' ');
            for (char& ch : s)
                ch = "ab"[next() % 2];
            return s;
        };
        std::string o = word(3), n = word(3), t = word(12);
        // The plain loop would never end for these pairs, as it would find a match again after
        // each replacement. The table above covers them instead.
        if (o.empty() || n.find(o) != std::string::npos)
            continue;
        EXPECT_EQ(ReplaceAllFromStart(o, n, t), oracle(o, n, t)) << o << " " << n << " " << t;
    }
}

// Paths are compared without regard to case, also for accented letters. Check keeps duplicates, so
// Uncheck has to remove all equal entries and not just the first; otherwise a file that was sent
// would stay pending.
TEST(ExportStateTracker, UncheckRemovesEveryEqualEntryOfTheCurrentModeOnly)
{
    struct Case {
        std::vector<std::string> checked;
        std::string unchecked;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        { { "album/a.jpg", "album/a.jpg", "album/b.jpg" }, "album/a.jpg", { "album/b.jpg" } },
        { { "Album/A.JPG", "album/a.jpg" }, "ALBUM/a.jpg", {} },
        { { "album/\xC3\x89t\xC3\xA9.jpg" }, "ALBUM/\xC3\xA9T\xC3\x89.JPG", {} }, // beyond ASCII
        { { "album/a.jpg" }, "album/a.jpeg", { "album/a.jpg" } },
        { {}, "x", {} },
    };
    for (const Case& c : cases) {
        TKivo_Checker checker;
        // One entry goes into the preview list first. If Uncheck or Empty looked at both lists,
        // the results below would differ.
        checker.Setpreview(true);
        checker.Check("preview/only.html");
        checker.Setpreview(false);
        for (const std::string& path : c.checked)
            checker.Check(path);
        checker.Uncheck(c.unchecked);
        EXPECT_EQ(checker.List[1], c.left) << c.unchecked;
        EXPECT_EQ(checker.Empty(), c.left.empty()) << c.unchecked;
        // The preview list is untouched by the publication's operations.
        EXPECT_EQ(checker.List[0], std::vector<std::string> { "preview/only.html" });
    }
}

// Setpreview only selects which fingerprint and which list the other calls work on. Switching to
// the preview shows an empty state, and coming back shows the publication's as it was left.
TEST(ExportStateTracker, ModesKeepSeparateFingerprintsAndPendingLists)
{
    TKivo_Checker checker;
    EXPECT_FALSE(checker.Getpreview()); // a publication after construction
    checker.SetLastExportState("published");
    checker.Check("index.html");
    checker.Setpreview(true);
    EXPECT_TRUE(checker.Getpreview());
    EXPECT_EQ(checker.GetLastExportState(), "");
    EXPECT_TRUE(checker.Empty());
    checker.SetLastExportState("previewed");
    checker.Check("a");
    // Clears the preview's list only; "index.html" is still pending when the mode changes back.
    checker.Clear();
    EXPECT_TRUE(checker.Empty());
    checker.Setpreview(false);
    EXPECT_EQ(checker.GetLastExportState(), "published");
    EXPECT_FALSE(checker.Empty());
}
