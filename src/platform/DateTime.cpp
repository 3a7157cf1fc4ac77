#include "DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

constexpr double kMsPerDay = 86400000.0;

// Days from 0001-01-01 to the Delphi origin 1899-12-30.
constexpr std::int64_t kOriginDays = 693594;

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static constexpr int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return (m == 2 && IsLeap(y)) ? 29 : kDays[m - 1];
}

// Days since 0001-01-01 (day 1 = 0001-01-01).
std::int64_t DayNumber(int y, int m, int d)
{
    std::int64_t days = d;
    for (int k = 1; k < m; ++k)
        days += DaysInMonth(y, k);
    const std::int64_t py = y - 1;
    return days + py * 365 + py / 4 - py / 100 + py / 400;
}

void DayNumberToDate(std::int64_t n, int& y, int& m, int& d)
{
    // Civil-from-days (Howard Hinnant), shifted to our day numbering.
    std::int64_t z = n - 1 - 719162 + 719468; // days since 1970-03-01 era base
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t yy = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    if (m <= 2)
        ++yy;
    y = static_cast<int>(yy);
}

// Milliseconds since the origin, with the Delphi rule for negative values.
std::int64_t ToMs(TDateTime value)
{
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    const std::int64_t dayMs = static_cast<std::int64_t>(whole) * 86400000LL;
    const auto timeMs = static_cast<std::int64_t>(std::llround(frac * kMsPerDay));
    return value < 0 ? dayMs - timeMs : dayMs + timeMs;
}

// Milliseconds since the origin on a straight time line: the whole days, then the time of day
// counted forward from that day's midnight whatever the sign (-1.25 is 1899-12-29 06:00, that
// is 18 hours before the origin).
std::int64_t LinearMs(TDateTime value)
{
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    return static_cast<std::int64_t>(whole) * 86400000LL
        + static_cast<std::int64_t>(std::llround(frac * kMsPerDay));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// 25569 = days from the origin to 1970-01-01.
constexpr std::int64_t kUnixOriginDays = 25569;

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > DaysInMonth(year, month))
        return false;
    out = static_cast<double>(DayNumber(year, month, day) - kOriginDays);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59
        || millisecond < 0 || millisecond > 999)
        return false;
    out = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
    return true;
}

bool TryEncodeDateTime(const DateTimeParts& p, TDateTime& out)
{
    TDateTime date;
    TDateTime time;
    if (!TryEncodeDate(p.year, p.month, p.day, date)
        || !TryEncodeTime(p.hour, p.minute, p.second, p.millisecond, time))
        return false;
    out = date < 0 ? date - time : date + time;
    return true;
}

DateTimeParts DecodeDateTime(TDateTime value)
{
    DateTimeParts p;
    std::int64_t ms = ToMs(value);
    // Split into whole days and the forward time of day (Delphi keeps the sign on the date).
    std::int64_t days = ms / 86400000LL;
    std::int64_t timeMs = ms % 86400000LL;
    if (timeMs < 0)
        timeMs = -timeMs;
    DayNumberToDate(days + kOriginDays, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(timeMs % 1000);
    timeMs /= 1000;
    p.second = static_cast<int>(timeMs % 60);
    timeMs /= 60;
    p.minute = static_cast<int>(timeMs % 60);
    p.hour = static_cast<int>(timeMs / 60);
    return p;
}

TDateTime DateTimeFromUnix(std::int64_t seconds, long nanoseconds, bool local)
{
    std::int64_t shifted = seconds;
    if (local) {
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm tm {};
        if (localtime_r(&t, &tm) != nullptr)
            shifted += tm.tm_gmtoff;
    }
    // The day and the time since its midnight, joined as the date value does before the origin.
    const std::int64_t carry = FloorDiv(nanoseconds, 1000000000);
    shifted += carry;
    const std::int64_t ns = nanoseconds - carry * 1000000000;
    const std::int64_t sinceOrigin = shifted + kUnixOriginDays * 86400;
    const std::int64_t day = FloorDiv(sinceOrigin, 86400);
    const double time
        = (static_cast<double>(sinceOrigin - day * 86400) + static_cast<double>(ns) / 1e9)
        / 86400.0;
    return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

std::int64_t UnixFromDateTime(TDateTime value, bool local)
{
    const std::int64_t ms = LinearMs(value) - kUnixOriginDays * 86400000LL;
    std::int64_t seconds = FloorDiv(ms, 1000);
    if (local) {
        // The offset in force at that local time: ask once for the guess, then correct.
        std::time_t guess = static_cast<std::time_t>(seconds);
        std::tm tm {};
        if (localtime_r(&guess, &tm) != nullptr) {
            std::time_t second = static_cast<std::time_t>(seconds - tm.tm_gmtoff);
            std::tm tm2 {};
            if (localtime_r(&second, &tm2) != nullptr)
                return seconds - tm2.tm_gmtoff;
        }
    }
    return seconds;
}

TDateTime Now()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return DateTimeFromUnix(ns / 1000000000LL, static_cast<long>(ns % 1000000000LL), true);
}

std::string FormatDateTimeISO(TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
        p.minute, p.second);
    return buf;
}

} // namespace platform
