// Date-time texts by a Delphi-style pattern, for texts whose pattern is itself translatable.
#pragma once

#include <string>
#include <string_view>

#include "DateTime.h"

namespace platform {

// The forms that "ddddd", "dddddd", "t", "tt", "c" and "ampm" stand for (Delphi's date and
// time format settings); the four formats are patterns of FormatDateTime's own language.
struct DateTimeFormat {
    std::string shortDateFormat = "mm/dd/yyyy";
    std::string longDateFormat = "dddd, mmmm d, yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    std::string timeAMString = "AM";
    std::string timePMString = "PM";
};

// The forms of a locale ("de_DE.UTF-8") from the Unicode locale data: the short and full date
// and the short and medium time. The defaults above for "", "C" and "POSIX".
DateTimeFormat LocaleDateTimeFormat(std::string_view localeName);

// The forms of the user's LC_TIME locale (LC_ALL, LC_TIME or LANG), read once.
const DateTimeFormat& RegionalDateTimeFormat();

// `pattern` with these runs replaced: yyyy / yy (year), mmmm / mmm (month name / abbreviation
// of the user's LC_TIME locale), mm / m (month; minutes right after an hour, separators
// between allowed), dddddd / ddddd (long / short date format), dddd / ddd (day name /
// abbreviation), dd / d, hh / h (hour; 12-hour when an "am/pm", "a/p" or "ampm" follows
// before the next hour), nn / n (minutes), ss / s, zzz / zz / z (milliseconds, padded to the
// run's length), tt / t (long / short time format), c (short date, then a blank and the long
// time unless it is exactly midnight), am/pm and a/p (the pattern's own letters for the half
// of the day), ampm (the AM or PM string). Text between single or double quotes is copied
// without its quotes; every other character is copied. An empty pattern means "c". A format
// used inside a format expands once, not further.
std::string FormatDateTime(std::string_view pattern, TDateTime value);
std::string FormatDateTime(
    std::string_view pattern, TDateTime value, const DateTimeFormat& formats);

} // namespace platform
