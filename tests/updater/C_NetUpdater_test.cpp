// The control file's two forms, version comparison and the component's published face.
#include "C_NetUpdater.h"

#include <gtest/gtest.h>

#include "DateTime.h"

namespace {

// Expected dates go through the platform's encoder instead of being written as raw day numbers. A
// date it refuses is reported as a failure, but the test still runs on with whatever value holds.
platform::TDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    platform::TDateTime value = 0;
    EXPECT_TRUE(platform::TryEncodeDateTime({ y, mo, d, h, mi, s, 0 }, value));
    return value;
}

TEST(ControlFile, BothFormsGiveTheVersionAndDate)
{
    constexpr platform::TDateTime kBefore = 1234.5; // what the caller held before
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string version;
        platform::TDateTime date;
    };
    const platform::TDateTime released = At(2011, 7, 9, 10, 30, 0);
    // The date has three outcomes. A readable one after the TAB is stored; one that can't be read,
    // or a packed line, gives 0; a line without a TAB, or no text at all, leaves the caller's
    // value alone. Packed text is hexadecimal: in 0a0b0c0d the top bytes are 10 and 11, and the
    // low half 0x0c0d is 3085 = 3 * 1024 + 13, hence 10.11.3.13.
    const Case cases[] = {
        { "text form", { "2.0.1.16\t2011/07/09 10:30:00" }, "2.0.1.16", released },
        { "other separators", { "2.0.1.16\t2011-07-09T10.30.00" }, "2.0.1.16", released },
        { "blanks around, blank lines first", { "", "   ", " 2.0.1.16 \t 2011/07/09 10:30:00  " },
            "2.0.1.16", released },
        { "later lines ignored", { "2.0.1.16\t2011/07/09 10:30:00", "1.0\t2001/01/01 00:00:00" },
            "2.0.1.16", released },
        { "no TAB keeps the date", { "3.1" }, "3.1", kBefore },
        { "not a calendar date", { "3.1\t2011/02/30 10:30:00" }, "3.1", 0 },
        { "not a time of day", { "3.1\t2011/02/03 25:30:00" }, "3.1", 0 },
        { "a date that is no number", { "3.1\tsoon" }, "3.1", 0 },
        // 2 << 24 | 0 << 16 | 1 << 10 | 16
        { "packed form", { "02000410=" }, "2.0.1.16", 0 },
        { "packed form, short and with blanks", { "  2000410 = anything" }, "2.0.1.16", 0 },
        { "packed form in lower case", { "0a0b0c0d=" }, "10.11.3.13", 0 },
        { "packed form that is no number", { "xyz=" }, "0.0.0.0", 0 },
        { "packed form of more than 32 bits", { "102000410=" }, "0.0.0.0", 0 },
        { "nothing", { "", " \t " }, "", kBefore },
    };
    for (const Case& c : cases) {
        platform::TDateTime date = kBefore;
        // Unlike the date, the version is expected to be overwritten even when the lines hold no
        // text, so a leftover "stale" fails the "nothing" case.
        std::string version = "stale";
        ParseControlFile(c.lines, date, version);
        EXPECT_EQ(version, c.version) << c.name;
        EXPECT_DOUBLE_EQ(date, c.date) << c.name;
    }
}

TEST(ControlFile, PackedVersionText)
{
    EXPECT_EQ(PackedVersionToText(0x02000410), "2.0.1.16");
    // All bits set shows the width of each field: 8, 8, 6 and 10 bits, so the third number ends at
    // 63 and the fourth at 1023.
    EXPECT_EQ(PackedVersionToText(0xFFFFFFFF), "255.255.63.1023");
    EXPECT_EQ(PackedVersionToText(0), "0.0.0.0");
}

TEST(CompareVersions, OrdersVersionTexts)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        { "2.0.1.16", "2.0.1.9", 1 }, // numbers, not texts
        { "2.0.1.9", "2.0.1.16", -1 }, { "2.0", "2.0.0.0", 0 }, // a missing number counts as 0
        { "1.2", "1.2.0.1", -1 }, { "2.0.1.16 beta", "2.0.1.16", 0 }, // cut at the first blank
        { "  2.0.1.16", "2.0.1.16", 0 }, { "v3,1", "3.1", 0 }, // any other character separates
        { "10.0", "9.9.9.9", 1 }, { "", "0.0", 0 }, { "", "0.1", -1 }, { "1.0.0.1", "", 1 },
        { "99999999999.1", "0.1", 0 }, // a number past 32 bits reads as 0
    };
    for (const Case& c : cases) {
        const int result = CompareVersions(c.a, c.b);
        // Only the sign is compared here, since the result can be any difference: 16 against 9 in
        // the last place counts as 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
    // The third numbers decide, 7 - 2 = 5.
    EXPECT_EQ(CompareVersions("2.0.7", "2.0.2"), 5); // the first difference itself
}

TEST(NetUpdater, PublishedPropertiesAndDefaults)
{
    TNetUpdater updater("NetUpdater");
    std::vector<std::string> names;
    for (const components::PropInfo& p : updater.Properties())
        names.push_back(p.name);
    const std::vector<std::string> expected { "Name", "Tag", "CheckOnFirstLaunch",
        "CheckIfVersionChange", "DownloadPage", "WebBaseForUpdateFiles", "ControlFile",
        "DaysBetweenCheck", "SaveKey", "VersionFileName", "OnUpdateCheckRequest",
        "OnUpdateCheckReport", "OnUpdateCheckFailure" };
    // Comparing whole vectors fixes the order of the properties as well as their names, so adding,
    // renaming or moving one means changing this list.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(updater.ClassName(), "TNetUpdater");
    EXPECT_EQ(updater.DaysBetweenCheck(), 3);
    EXPECT_EQ(updater.ControlFile(), "appname.htm");
    EXPECT_EQ(updater.SaveKey(), "Software\\Corvantis\\appname\\");
    // No address is built in: without one set, no check is made.
    EXPECT_EQ(updater.WebBaseForUpdateFiles(), "");
    EXPECT_EQ(updater.DownloadPage(), "");
    EXPECT_FALSE(updater.UpdateAvailable());

    // The two launch switches keep their value, whichever way they are written.
    updater.SetCheckOnFirstLaunch(false);
    // One switch is written through its setter and the other through the property table, so both
    // routes are shown to leave the value true.
    updater.FindProperty("CheckIfVersionChange")->setOrd(0);
    EXPECT_TRUE(updater.CheckOnFirstLaunch());
    EXPECT_TRUE(updater.CheckIfVersionChange());
    EXPECT_EQ(updater.FindProperty("CheckOnFirstLaunch")->getOrd(), 1);
    // An ordinary property written by the same route does change, so the switches' fixed value is
    // not down to setOrd doing nothing.
    updater.FindProperty("DaysBetweenCheck")->setOrd(7);
    EXPECT_EQ(updater.DaysBetweenCheck(), 7);
}

} // namespace
