// The file dialogs' filters: the commands' "Description|patterns" pairs as the dialogs take them,
// each pattern matching names in either letter case.
#include <gtest/gtest.h>

#include <fnmatch.h>

#include "FileFilters.h"

using filedialogs::AnyCasePattern;
using filedialogs::QtFileFilter;

TEST(FileFilters, PairsBecomeDescriptionsWithTheirPatterns)
{
    const struct {
        const char* filter;
        const char* want;
    } cases[] = {
        { "Desc|*.a;*.b|", "Desc (*.[aA] *.[bB])" },
        { "Albarix Project (*.zarn)|*.zarn| All files (*.*)|*.*",
            "Albarix Project (*.zarn) (*.[zZ][aA][rR][nN]);;All files (*.*) (*.*)" },
        // Blanks after ";" and an empty last pattern, as in the video filter.
        { "MOV (Quicktime) (*.mov)|*.mov; *.mp4; *.m4a;",
            "MOV (Quicktime) (*.mov) (*.[mM][oO][vV] *.[mM][pP]4 *.[mM]4[aA])" },
        { "DVR-MS|*.dvr-ms|DIVX|*.Divx",
            "DVR-MS (*.[dD][vV][rR]-[mM][sS]);;DIVX (*.[dD][iI][vV][xX])" },
        // A description without patterns, and nothing at all, give no entry.
        { "Nothing||Some|*.x", "Some (*.[xX])" },
        { "", "" },
        { "Only a description", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtFileFilter(c.filter), c.want) << c.filter;
}

TEST(FileFilters, ConvertedPatternsMatchEitherCaseUnderACaseSensitiveGlob)
{
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        { "*.jpg", "IMG.JPG", true },
        { "*.jpg", "img.jpg", true },
        { "*.jpg", "Img.JpG", true },
        { "*.jpg", "img.jpeg", false },
        { "*.jpg", "IMG.PNG", false },
        { "*.m2ts", "CLIP.M2TS", true },
        { "*.*", "README", false },
        { "*.*", "a.B", true },
    };
    for (const auto& c : cases) {
        const std::string pattern = AnyCasePattern(c.pattern);
        EXPECT_EQ(::fnmatch(pattern.c_str(), c.name, 0) == 0, c.matches)
            << c.pattern << " -> " << pattern << " on " << c.name;
    }
    // Without the conversion the glob tells the cases apart: the fault the conversion mends.
    EXPECT_NE(::fnmatch("*.jpg", "IMG.JPG", 0), 0);
}
