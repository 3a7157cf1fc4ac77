#include "DateTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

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

// Instants on both sides of the origin against the C library's own calendar (timegm): before
// 1899-12-30 the date value counts the time of day forward from a negative day, so 06:00 on
// 1899-12-29 is -1.25, not the -0.75 a straight day count gives.
TEST(DateTime, UnixTimesBeforeTheOrigin)
{
    const DateTimeParts cases[] = {
        { 1899, 12, 29, 6, 0, 0, 0 },
        { 1899, 12, 29, 18, 0, 0, 0 },
        { 1899, 12, 29, 0, 0, 0, 0 },
        { 1899, 12, 28, 23, 59, 59, 0 },
        { 1899, 12, 30, 0, 0, 0, 0 },
        { 1899, 12, 30, 23, 59, 59, 0 },
        { 1800, 1, 1, 12, 0, 0, 0 },
        { 1601, 1, 1, 0, 0, 1, 0 },
        { 1, 1, 1, 8, 30, 0, 0 },
        { 1970, 1, 1, 0, 0, 0, 0 },
        { 2038, 1, 19, 3, 14, 8, 0 },
    };
    for (const DateTimeParts& c : cases) {
        std::tm tm {};
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = c.hour;
        tm.tm_min = c.minute;
        tm.tm_sec = c.second;
        const std::int64_t unix = timegm(&tm);
        TDateTime encoded = 0;
        ASSERT_TRUE(TryEncodeDateTime(c, encoded));
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
            c.hour, c.minute, c.second);
        const TDateTime fromUnix = DateTimeFromUnix(unix, 0, false);
        EXPECT_EQ(fromUnix, encoded) << text;
        EXPECT_EQ(FormatDateTimeISO(fromUnix), text);
        EXPECT_EQ(UnixFromDateTime(encoded, false), unix) << text;
        // Half a second later is still that second, on the same day.
        const DateTimeParts later = DecodeDateTime(DateTimeFromUnix(unix, 500000000, false));
        EXPECT_EQ(later.day, c.day) << text;
        EXPECT_EQ(later.second, c.second) << text;
        EXPECT_EQ(later.millisecond, 500) << text;
    }
    EXPECT_EQ(DateTimeFromUnix(-2209226400, 0, false), -1.25);
    EXPECT_EQ(UnixFromDateTime(-1.25, false), -2209226400);
    EXPECT_EQ(UnixFromDateTime(-0.25, false), UnixFromDateTime(0.25, false));

    // Local times before the origin, where the zone's offset is its local mean time.
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    for (const std::int64_t unix : { std::int64_t { -2209226400 }, std::int64_t { -5364662400 } })
        EXPECT_EQ(UnixFromDateTime(DateTimeFromUnix(unix, 0, true), true), unix);
    unsetenv("TZ");
    tzset();
}
