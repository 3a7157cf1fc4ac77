// The date-time value shared with files made on Windows: days since 1899-12-30 as a double,
// the fraction being the time of day. Dates before the origin are negative, with the fraction
// still counting forward from midnight (so -1.25 is 1899-12-29 06:00).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

using TDateTime = double;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// False (and `out` untouched) when the date is outside 1..9999 or not a calendar day.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// False when hour > 23, minute > 59, second > 59 or millisecond > 999.
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
// Date plus time; false when either part is invalid.
bool TryEncodeDateTime(const DateTimeParts& parts, TDateTime& out);
// Splits a value into calendar parts, rounding to the nearest millisecond.
DateTimeParts DecodeDateTime(TDateTime value);

// Local time now.
TDateTime Now();
// A POSIX time (seconds and nanoseconds since 1970, UTC) as local or universal date-time.
TDateTime DateTimeFromUnix(std::int64_t seconds, long nanoseconds = 0, bool local = true);
// The POSIX seconds of a local or universal date-time.
std::int64_t UnixFromDateTime(TDateTime value, bool local = true);

// "yyyy-mm-dd hh:nn:ss".
std::string FormatDateTimeISO(TDateTime value);

} // namespace platform
