#include "FormatDateTime.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>

namespace platform {

namespace {

// The user's LC_TIME locale, made once; the names of the C locale when it cannot be made.
locale_t TimeLocale()
{
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        return l != static_cast<locale_t>(0)
            ? l
            : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

std::string LangInfo(nl_item item)
{
    const char* s = nl_langinfo_l(item, TimeLocale());
    return s != nullptr ? s : "";
}

std::string Digits(int value, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// Day of the week, 0 = Sunday; the origin 1899-12-30 was a Saturday. The day is the whole
// part of the value (the fraction of a negative value still counts forward from midnight).
int DayOfWeek(TDateTime value)
{
    const auto days = static_cast<long long>(std::trunc(value));
    return static_cast<int>(((days + 6) % 7 + 7) % 7);
}

size_t RunLength(std::string_view s, size_t i)
{
    const char c = static_cast<char>(s[i] | 0x20);
    size_t n = 1;
    while (i + n < s.size() && static_cast<char>(s[i + n] | 0x20) == c)
        ++n;
    return n;
}

} // namespace

std::string FormatDateTime(std::string_view pattern, TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            const size_t end = pattern.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? pattern.size() : end;
            out.append(pattern.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        const char lc = static_cast<char>(c | 0x20);
        if (lc != 'y' && lc != 'm' && lc != 'd' && lc != 'h' && lc != 'n' && lc != 's'
            && lc != 'z') {
            out += c;
            ++i;
            continue;
        }
        const size_t n = RunLength(pattern, i);
        i += n;
        switch (lc) {
        case 'y':
            out += n <= 2 ? Digits(p.year % 100, 2) : Digits(p.year, 4);
            break;
        case 'm':
            if (n >= 4)
                out += LangInfo(static_cast<nl_item>(MON_1 + p.month - 1));
            else if (n == 3)
                out += LangInfo(static_cast<nl_item>(ABMON_1 + p.month - 1));
            else
                out += Digits(p.month, static_cast<int>(n));
            break;
        case 'd':
            if (n >= 4)
                out += LangInfo(static_cast<nl_item>(DAY_1 + DayOfWeek(value)));
            else if (n == 3)
                out += LangInfo(static_cast<nl_item>(ABDAY_1 + DayOfWeek(value)));
            else
                out += Digits(p.day, static_cast<int>(n));
            break;
        case 'h':
            out += Digits(p.hour, n >= 2 ? 2 : 1);
            break;
        case 'n':
            out += Digits(p.minute, n >= 2 ? 2 : 1);
            break;
        case 's':
            out += Digits(p.second, n >= 2 ? 2 : 1);
            break;
        case 'z':
            out += Digits(p.millisecond, n >= 3 ? 3 : 1);
            break;
        }
    }
    return out;
}

} // namespace platform
