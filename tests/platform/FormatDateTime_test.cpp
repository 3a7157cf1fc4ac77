#include "FormatDateTime.h"

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/timezone.h>

namespace {

platform::TDateTime At(int hour, int minute, int second, int ms)
{
    platform::TDateTime t = 0;
    EXPECT_TRUE(platform::TryEncodeDateTime({ 2011, 3, 3, hour, minute, second, ms }, t));
    return t;
}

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
        { "'unterminated", "unterminated" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FormatDateTime(c.pattern, t), c.expected) << c.pattern;

    // The origin day and a date before it.
    EXPECT_EQ(platform::FormatDateTime("dddd yyyy-mm-dd", 0), "Saturday 1899-12-30");
    EXPECT_EQ(platform::FormatDateTime("dddd yyyy-mm-dd hh:nn", -1.25), "Friday 1899-12-29 06:00");
}

// Minutes after an hour, the 12-hour clock, milliseconds and the named formats, with forms of
// our own so that each one shows where it went.
TEST(FormatDateTime, MinutesClockAndNamedFormats)
{
    setenv("LC_ALL", "C", 1);
    platform::DateTimeFormat f;
    f.shortDateFormat = "d/m/yyyy";
    f.longDateFormat = "dddd d mmmm yyyy";
    f.shortTimeFormat = "h:nn";
    f.longTimeFormat = "hh:nn:ss";
    f.timeAMString = "vorm.";
    f.timePMString = "nachm.";
    const platform::TDateTime afternoon = At(14, 5, 9, 7);
    const platform::TDateTime night = At(0, 30, 5, 0);
    const platform::TDateTime noon = At(12, 0, 0, 0);
    const platform::TDateTime midnight = At(0, 0, 0, 0);
    const struct {
        const char* pattern;
        platform::TDateTime value;
        const char* expected;
    } cases[] = {
        { "hh:mm", afternoon, "14:05" },
        { "h:m", afternoon, "14:5" },
        { "hh'h'mm", afternoon, "14h05" },
        { "mm/dd hh:mm", afternoon, "03/03 14:05" },
        { "hh dd mm", afternoon, "14 03 03" }, // a day between: the month
        { "hh:mm:ss mm", afternoon, "14:05:09 03" },
        { "mm:ss", afternoon, "03:09" }, // only an hour makes "m" the minute
        { "h:nn am/pm", afternoon, "2:05 pm" },
        { "h:nn AM/PM", afternoon, "2:05 PM" },
        { "h:nn Am/pM", afternoon, "2:05 pM" },
        { "h:nn a/p", afternoon, "2:05 p" },
        { "h:nn A/P", afternoon, "2:05 P" },
        { "h:nn ampm", afternoon, "2:05 nachm." },
        { "hh:mm am/pm", night, "12:30 am" },
        { "hh:mm a/p", night, "12:30 a" },
        { "h ampm", night, "12 vorm." },
        { "h am/pm", noon, "12 pm" },
        { "am/pm h", afternoon, "pm 2" }, // the clock stays 12-hour after a marker
        { "h 'am/pm' h", afternoon, "14 am/pm 14" },
        { "h a h am/pm", afternoon, "14 a 2 pm" }, // another "a" ends the search
        { "ss.z", afternoon, "09.7" },
        { "ss.zz", afternoon, "09.07" },
        { "ss.zzz", afternoon, "09.007" },
        { "ss.zzzz", afternoon, "09.007" },
        { "ddddd", afternoon, "3/3/2011" },
        { "dddddd", afternoon, "Thursday 3 March 2011" },
        { "ddddddd", afternoon, "Thursday 3 March 2011" },
        { "t", afternoon, "14:05" },
        { "tt", afternoon, "14:05:09" },
        { "c", afternoon, "3/3/2011 14:05:09" },
        { "", afternoon, "3/3/2011 14:05:09" },
        { "c", night, "3/3/2011 00:30:05" },
        { "c", midnight, "3/3/2011" },
        { "", midnight, "3/3/2011" },
        { "c", At(0, 0, 0, 1), "3/3/2011 00:00:00" },
        { "[c]", midnight, "[3/3/2011]" },
        { "x", afternoon, "x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FormatDateTime(c.pattern, c.value, f), c.expected) << c.pattern;

    // A form that names a form expands once, not further: the inner "c" keeps only its blank.
    f.shortDateFormat = "c|yyyy";
    EXPECT_EQ(platform::FormatDateTime("ddddd", afternoon, f), " |2011");
}

// A locale's forms come from the Unicode locale data; written by this unit they must read as
// that data's own formatter writes them (month and day names aside, which come from the C
// library's LC_TIME and are English here).
TEST(FormatDateTime, LocaleFormsWriteAsTheLocaleDataDoes)
{
    setenv("LC_ALL", "C", 1);
    const platform::DateTimeFormat defaults;
    const platform::DateTimeFormat c = platform::LocaleDateTimeFormat("C");
    EXPECT_EQ(c.shortDateFormat, defaults.shortDateFormat);
    EXPECT_EQ(c.longTimeFormat, defaults.longTimeFormat);
    EXPECT_EQ(platform::RegionalDateTimeFormat().longDateFormat, defaults.longDateFormat);

    for (const char* name :
        { "en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8", "en_GB" }) {
        const platform::DateTimeFormat f = platform::LocaleDateTimeFormat(name);
        const icu::Locale loc = icu::Locale::createCanonical(name);
        for (const platform::TDateTime t : { At(14, 5, 9, 7), At(0, 30, 5, 0) }) {
            const UDate when = (t - 25569.0) * 86400000.0;
            const auto icuText = [&](icu::DateFormat* format) {
                std::unique_ptr<icu::DateFormat> owned(format);
                owned->setTimeZone(*icu::TimeZone::getGMT());
                icu::UnicodeString text;
                owned->format(when, text);
                std::string out;
                text.toUTF8String(out);
                return out;
            };
            EXPECT_EQ(platform::FormatDateTime("ddddd", t, f),
                icuText(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc)))
                << name;
            EXPECT_EQ(platform::FormatDateTime("t", t, f),
                icuText(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc)))
                << name;
            EXPECT_EQ(platform::FormatDateTime("tt", t, f),
                icuText(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc)))
                << name;
            if (std::string(name).rfind("en_", 0) == 0) {
                EXPECT_EQ(platform::FormatDateTime("dddddd", t, f),
                    icuText(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, loc)))
                    << name;
            }
        }
    }
}

} // namespace
