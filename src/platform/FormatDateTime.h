// Date-time texts by a Delphi-style pattern, for texts whose pattern is itself translatable.
#pragma once

#include <string>
#include <string_view>

#include "DateTime.h"

namespace platform {

// `pattern` with these runs replaced: yyyy / yy (year), mmmm / mmm (month name / abbreviation
// of the user's LC_TIME locale), mm / m (month), dddd / ddd (day name / abbreviation), dd / d,
// hh / h (24-hour clock), nn / n (minutes), ss / s, zzz / z (milliseconds). Text between
// single or double quotes is copied without its quotes; every other character is copied.
std::string FormatDateTime(std::string_view pattern, TDateTime value);

} // namespace platform
