#include "DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

TEST(DateTime, KnownDaysAndBack)
{
    struct Case {
        int y, m, d;
        double value;
    } cases[] = {
        { 1899, 12, 30, 0.0 },
        { 1900, 1, 1, 2.0 },
        { 1970, 1, 1, 25569.0 },
        { 2000, 2, 29, 36585.0 },
        { 1899, 12, 29, -1.0 },
        { 1, 1, 1, -693593.0 },
        { 9999, 12, 31, 2958465.0 },
    };
    for (const Case& c : cases) {
        TDateTime v = -1e9;
        ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, v));
        EXPECT_EQ(v, c.value);
        const DateTimeParts p = DecodeDateTime(v);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
    }
}

TEST(DateTime, InvalidPartsAreRefused)
{
    TDateTime v = 7;
    EXPECT_FALSE(TryEncodeDate(2011, 2, 29, v));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(2011, 13, 1, v));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, v));
    EXPECT_EQ(v, 7);
}

TEST(DateTime, TimeOfDayRoundTripsAndFormats)
{
    TDateTime v;
    ASSERT_TRUE(TryEncodeDateTime({ 2011, 3, 3, 14, 5, 9, 999 }, v));
    const DateTimeParts p = DecodeDateTime(v);
    EXPECT_EQ(p.hour, 14);
    EXPECT_EQ(p.minute, 5);
    EXPECT_EQ(p.second, 9);
    EXPECT_EQ(p.millisecond, 999);
    // 999 ms must not carry into the next second in the text.
    EXPECT_EQ(FormatDateTimeISO(v), "2011-03-03 14:05:09");
    // Before the origin the fraction still counts forward from midnight.
    ASSERT_TRUE(TryEncodeDateTime({ 1899, 12, 29, 6, 0, 0, 0 }, v));
    EXPECT_DOUBLE_EQ(v, -1.25);
    EXPECT_EQ(FormatDateTimeISO(v), "1899-12-29 06:00:00");
}

TEST(DateTime, UnixTimesInUniversalAndLocalTime)
{
    EXPECT_EQ(DateTimeFromUnix(0, 0, false), 25569.0);
    EXPECT_EQ(FormatDateTimeISO(DateTimeFromUnix(1299161109, 0, false)), "2011-03-03 14:05:09");
    EXPECT_EQ(UnixFromDateTime(DateTimeFromUnix(1299161109, 0, false), false), 1299161109);
    // Local conversions are inverse of each other whatever the zone.
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    EXPECT_EQ(FormatDateTimeISO(DateTimeFromUnix(1299161109, 0, true)), "2011-03-03 15:05:09");
    EXPECT_EQ(UnixFromDateTime(DateTimeFromUnix(1310000000, 0, true), true), 1310000000);
    unsetenv("TZ");
    tzset();
}
