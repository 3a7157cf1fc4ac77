#include "FormatDateTime.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

TEST(FormatDateTime, PatternRunsAndQuotedText)
{
    setenv("LC_ALL", "C", 1); // English month and day names
    platform::TDateTime t = 0;
    // A Thursday; 7 ms past the second.
    ASSERT_TRUE(platform::TryEncodeDateTime({ 2011, 3, 3, 14, 5, 9, 7 }, t));
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        { "yyyy-mm-dd hh:nn:ss.zzz", "2011-03-03 14:05:09.007" },
        { "dd-mmm hh:nn:ss.zzz", "03-Mar 14:05:09.007" },
        { "d/m/yy h:n:s", "3/3/11 14:5:9" },
        { "dddd, mmmm d", "Thursday, March 3" },
        { "ddd", "Thu" },
        { "'at' hh\"h\"nn", "at 14h05" },
        { "yyyy-mm-dd_hh-nn-ss", "2011-03-03_14-05-09" },
        { "", "" },
        { "'unterminated", "unterminated" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FormatDateTime(c.pattern, t), c.expected) << c.pattern;

    // The origin day and a date before it.
    EXPECT_EQ(platform::FormatDateTime("dddd yyyy-mm-dd", 0), "Saturday 1899-12-30");
    EXPECT_EQ(platform::FormatDateTime("dddd yyyy-mm-dd hh:nn", -1.25), "Friday 1899-12-29 06:00");
}

} // namespace
