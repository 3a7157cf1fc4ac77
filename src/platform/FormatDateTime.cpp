/*
 * Turns a date-time value into text by a Delphi-style pattern and builds the set of formats that
 * such patterns can name from a locale's Unicode data. A call goes through Writer, which decodes
 * the value once and walks the pattern run by run, calling itself one level deeper when a run
 * stands for another format. Month and day names come from the C library's LC_TIME locale, while
 * the formats and the AM and PM strings come from ICU. ICU patterns are therefore first translated
 * into the pattern language that Writer reads. The time locale and the regional formats are built
 * on first use and then kept for the life of the process.
 */
#include "FormatDateTime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <strings.h>

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/smpdtfmt.h>

namespace platform {

namespace {

// The user's LC_TIME locale, made once; the names of the C locale when it cannot be made.
locale_t TimeLocale()
{
    // The handle is not freed, so it stays valid for every later call of nl_langinfo_l.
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
    // The text is copied into a std::string at once, because the C library may reuse its buffer in
    // a later call.
    const char* s = nl_langinfo_l(item, TimeLocale());
    return s != nullptr ? s : "";
}

std::string Digits(int value, int width)
{
    // The width is a minimum: 7 at width 2 gives "07", but 123 at width 1 still gives "123".
    // Sixteen bytes hold any 32-bit int with its sign at the widths used here, 1 to 4.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// Day of the week, 0 = Sunday; the origin 1899-12-30 was a Saturday. The day is the whole
// part of the value (the fraction of a negative value still counts forward from midnight).
int DayOfWeek(TDateTime value)
{
    const auto days = static_cast<long long>(std::trunc(value));
    // The remainder of a negative number is negative in C++, so 7 is added and the remainder taken
    // again. Day 2 gives 8 % 7 = 1, a Monday; day -8 gives -2, then 5, a Friday.
    return static_cast<int>(((days + 6) % 7 + 7) % 7);
}

size_t RunLength(std::string_view s, size_t i)
{
    // Setting bit 0x20 folds the case of an ASCII letter, so "Mm" is one run of two. The trick
    // holds for letters only, and Append calls this after it has ruled out everything else. The
    // index must lie inside the text.
    const char c = static_cast<char>(s[i] | 0x20);
    size_t n = 1;
    while (i + n < s.size() && static_cast<char>(s[i + n] | 0x20) == c)
        ++n;
    return n;
}

bool StartsWithNoCase(std::string_view s, size_t i, std::string_view word)
{
    // The length is compared first so that strncasecmp cannot read past the end of the view, which
    // need not be null-terminated. The subtraction is unsigned, so i must not exceed the size.
    return s.size() - i >= word.size() && strncasecmp(s.data() + i, word.data(), word.size()) == 0;
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// An hour is on the 12-hour clock when an am/pm marker follows it before the next hour; any
// other "a" outside quotes ends the search.
bool AmPmFollows(std::string_view pattern, size_t i)
{
    // The search starts behind the hour's own run, otherwise that run would end it at once. In
    // "h:nn a/p" it passes ":nn " and finds the marker; in "h-h a/p" the first hour stops at the
    // second one.
    bool quoted = false;
    for (; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == 'a' || c == 'A')) {
            return StartsWithNoCase(pattern, i, "am/pm") || StartsWithNoCase(pattern, i, "a/p")
                || StartsWithNoCase(pattern, i, "ampm");
        } else if (c == 'h' || c == 'H') {
            return false;
        }
    }
    return false;
}

// Writes one value by patterns; the formats a pattern names expand one level deep.
class Writer {
public:
    Writer(TDateTime value, const DateTimeFormat& formats)
        : value_(value)
        , parts_(DecodeDateTime(value))
        , formats_(formats)
    {
    }

    // Adds the expansion of the pattern to the text; depth is 0 for the caller's pattern and 1 for
    // a format named in it.
    void Append(std::string_view pattern, int depth);
    // Gives a modifiable reference so that FormatDateTime can move the finished text out.
    std::string& Text() { return out_; }

private:
    // Moves i past what it has consumed and sets twelveHour when that was a marker.
    void AppendAmPm(std::string_view pattern, size_t& i, bool& twelveHour);

    // Kept beside the decoded parts because the day of the week is computed from the day number.
    TDateTime value_;
    DateTimeParts parts_;
    // A reference, not a copy: the formats must outlive the writer.
    const DateTimeFormat& formats_;
    std::string out_;
};

void Writer::AppendAmPm(std::string_view pattern, size_t& i, bool& twelveHour)
{
    const bool pm = parts_.hour >= 12;
    if (StartsWithNoCase(pattern, i, "am/pm")) {
        // For "am/pm" the second half starts three characters in, so "AM/PM" at 15:00 gives "PM"
        // and "am/pm" gives "pm".
        out_.append(pattern.substr(pm ? i + 3 : i, 2)); // in the pattern's own letter case
        i += 5;
    } else if (StartsWithNoCase(pattern, i, "a/p")) {
        out_ += pattern[pm ? i + 2 : i];
        i += 3;
    } else if (StartsWithNoCase(pattern, i, "ampm")) {
        out_ += pm ? formats_.timePMString : formats_.timeAMString;
        i += 4;
    } else {
        // An "a" that begins no marker is an ordinary letter; it is copied and the clock stays as
        // it was.
        out_ += pattern[i++];
        return;
    }
    // Hours after the marker are switched here, since AmPmFollows looks only forward: "ampm h" at
    // 15:00 writes the PM string and then 3.
    twelveHour = true;
}

void Writer::Append(std::string_view pattern, int depth)
{
    // Ends the recursion, so a format that names itself, such as a short date format containing
    // "ddddd", adds nothing at the second level.
    if (depth > 1)
        return;
    const DateTimeParts& p = parts_;
    // Both the clock and the last token are local, so a nested format neither sees nor changes the
    // state of the pattern around it.
    bool twelveHour = false;
    char lastToken = ' ';
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            const size_t end = pattern.find(c, i + 1);
            // An unclosed quote takes the rest of the pattern. The index then ends one past the
            // size, which the loop condition tolerates.
            const size_t stop = end == std::string_view::npos ? pattern.size() : end;
            out_.append(pattern.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        char token = Upper(c);
        // Separators leave lastToken alone, as quoted text does, which is why the "mm" in "hh:mm"
        // still sees the hour before it.
        if (token < 'A' || token > 'Z') {
            out_ += c;
            ++i;
            continue;
        }
        // "m" right after an hour (separators between) is the minute.
        if (token == 'M' && lastToken == 'H')
            token = 'N';
        // The changed token is stored, so just one run after an hour becomes minutes: in "h:m:m"
        // the second "m" is the month again. Any other letter in between also breaks the link.
        lastToken = token;
        if (token == 'A') {
            AppendAmPm(pattern, i, twelveHour);
            continue;
        }
        if (token != 'Y' && token != 'M' && token != 'D' && token != 'H' && token != 'N'
            && token != 'S' && token != 'Z' && token != 'T' && token != 'C') {
            out_ += c;
            ++i;
            continue;
        }
        const size_t n = RunLength(pattern, i);
        // Step past the run before the switch, since the hour case searches for its marker from
        // here.
        i += n;
        const int width = n >= 2 ? 2 : 1;
        switch (token) {
        case 'Y':
            // One or two letters give the last two digits, so 2005 becomes "05"; three or more
            // give "2005".
            out_ += n <= 2 ? Digits(p.year % 100, 2) : Digits(p.year, 4);
            break;
        case 'M':
            // The month items of langinfo are consecutive, so month 1 maps to MON_1 and month 12
            // to MON_12.
            if (n >= 4)
                out_ += LangInfo(static_cast<nl_item>(MON_1 + p.month - 1));
            else if (n == 3)
                out_ += LangInfo(static_cast<nl_item>(ABMON_1 + p.month - 1));
            else
                out_ += Digits(p.month, width);
            break;
        case 'D':
            // The longest runs are tested first. DAY_1 and ABDAY_1 are Sunday, which matches the 0
            // that DayOfWeek returns for it.
            if (n >= 6)
                Append(formats_.longDateFormat, depth + 1);
            else if (n == 5)
                Append(formats_.shortDateFormat, depth + 1);
            else if (n == 4)
                out_ += LangInfo(static_cast<nl_item>(DAY_1 + DayOfWeek(value_)));
            else if (n == 3)
                out_ += LangInfo(static_cast<nl_item>(ABDAY_1 + DayOfWeek(value_)));
            else
                out_ += Digits(p.day, width);
            break;
        case 'H': {
            twelveHour = twelveHour || AmPmFollows(pattern, i);
            int hour = p.hour;
            // On the 12-hour clock 0 becomes 12, 12 stays 12 and 15 becomes 3.
            if (twelveHour)
                hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
            out_ += Digits(hour, width);
            break;
        }
        case 'N':
            out_ += Digits(p.minute, width);
            break;
        case 'S':
            out_ += Digits(p.second, width);
            break;
        case 'Z':
            // The run sets the least number of digits, at most three: 7 ms is "7" for "z" and
            // "007" for "zzz", while 123 ms is "123" for both.
            out_ += Digits(p.millisecond, static_cast<int>(n < 3 ? n : 3));
            break;
        case 'T':
            Append(n == 1 ? formats_.shortTimeFormat : formats_.longTimeFormat, depth + 1);
            break;
        case 'C':
            Append(formats_.shortDateFormat, depth + 1);
            if (p.hour != 0 || p.minute != 0 || p.second != 0 || p.millisecond != 0) {
                out_ += ' ';
                Append(formats_.longTimeFormat, depth + 1);
            }
            break;
        }
    }
}

std::string Utf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

// A Unicode locale-data pattern ("EEEE, d. MMMM y", "h:mm a") in this unit's language.
std::string FromUnicodePattern(const std::string& icu)
{
    // "EEEE, d. MMMM y" becomes "dddd, d. mmmm yyyy" and "h:mm a" becomes "h:nn ampm". Minutes are
    // written as "n", so they do not depend on an hour standing before them.
    std::string out;
    size_t i = 0;
    while (i < icu.size()) {
        const char c = icu[i];
        if (c == '\'') {
            // Quoted text; a doubled quote is a quote.
            std::string literal;
            size_t k = i + 1;
            // Two quotes in a row outside quoted text stand for one apostrophe, not for an empty
            // literal.
            if (k < icu.size() && icu[k] == '\'') {
                literal = "'";
                k += 1;
            } else {
                while (k < icu.size()) {
                    if (icu[k] == '\'' && k + 1 < icu.size() && icu[k + 1] == '\'') {
                        literal += '\'';
                        k += 2;
                    } else if (icu[k] == '\'') {
                        ++k;
                        break;
                    } else {
                        literal += icu[k++];
                    }
                }
            }
            // Append has no escape for a quote inside quoted text, so the literal is wrapped in
            // the kind it does not contain: o'clock goes between double quotes.
            const char quote = literal.find('"') == std::string::npos ? '"' : '\'';
            out += quote + literal + quote;
            i = k;
            continue;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // The bytes of a multi-byte UTF-8 character are not ASCII letters, so they pass through
        // here one by one, unchanged.
        if (!letter) {
            out += c;
            ++i;
            continue;
        }
        size_t n = 1;
        while (i + n < icu.size() && icu[i + n] == c)
            ++n;
        i += n;
        switch (c) {
        case 'y':
        case 'u':
            out += n == 2 ? "yy" : "yyyy";
            break;
        case 'M':
        case 'L':
            // Longer runs are cut to four, the full month name.
            out += std::string(n < 4 ? n : 4, 'm');
            break;
        case 'd':
            out += n >= 2 ? "dd" : "d";
            break;
        case 'E':
        case 'c':
        case 'e':
            out += n >= 4 ? "dddd" : "ddd";
            break;
        case 'H':
        case 'h':
        case 'k':
        case 'K':
            // The four hour letters become one, because Writer picks the clock from the presence
            // of an am/pm marker.
            out += n >= 2 ? "hh" : "h";
            break;
        case 'm':
            out += n >= 2 ? "nn" : "n";
            break;
        case 's':
            out += n >= 2 ? "ss" : "s";
            break;
        case 'S':
            out += n >= 3 ? "zzz" : std::string(n, 'z');
            break;
        case 'a':
        case 'b':
        case 'B':
            out += "ampm";
            break;
        default:
            break; // eras, zones, quarters and weeks have no place in these forms
        }
    }
    return out;
}

std::string UnicodePattern(const icu::DateFormat* format)
{
    // A cast of a null pointer yields null, so a format that ICU could not create also ends as an
    // empty pattern.
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format);
    if (simple == nullptr)
        return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return FromUnicodePattern(Utf8(pattern));
}

// The LC_TIME locale name of the environment, by the C library's order of precedence.
std::string TimeLocaleName()
{
    for (const char* name : { "LC_ALL", "LC_TIME", "LANG" }) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return {};
}

} // namespace

DateTimeFormat LocaleDateTimeFormat(std::string_view localeName)
{
    DateTimeFormat formats;
    const std::string name(localeName);
    // The prefix test catches names such as "C.UTF-8" without touching other locales that begin
    // with a C.
    if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0)
        return formats;
    const icu::Locale loc = icu::Locale::createCanonical(name.c_str());
    if (loc.isBogus())
        return formats;
    // Takes ownership of the format ICU created, and overwrites the field only when a pattern came
    // out, so one failure leaves just that default in place.
    const auto take = [](std::string& field, icu::DateFormat* format) {
        std::unique_ptr<icu::DateFormat> owned(format);
        std::string pattern = UnicodePattern(owned.get());
        if (!pattern.empty())
            field = std::move(pattern);
    };
    take(
        formats.shortDateFormat, icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc));
    take(formats.longDateFormat, icu::DateFormat::createDateInstance(icu::DateFormat::kFull, loc));
    take(
        formats.shortTimeFormat, icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc));
    take(
        formats.longTimeFormat, icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc));
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(loc, status);
    int32_t count = 0;
    const icu::UnicodeString* ampm = U_SUCCESS(status) ? symbols.getAmPmStrings(count) : nullptr;
    // The strings belong to the symbols object and are copied before it goes; index 0 is AM and 1
    // is PM, hence the check for two.
    if (ampm != nullptr && count >= 2) {
        formats.timeAMString = Utf8(ampm[0]);
        formats.timePMString = Utf8(ampm[1]);
    }
    return formats;
}

const DateTimeFormat& RegionalDateTimeFormat()
{
    // A later change of the environment variables has no effect on these formats.
    static const DateTimeFormat formats = LocaleDateTimeFormat(TimeLocaleName());
    return formats;
}

std::string FormatDateTime(std::string_view pattern, TDateTime value)
{
    return FormatDateTime(pattern, value, RegionalDateTimeFormat());
}

// The formats passed here decide the layouts and the AM and PM strings; month and day names still
// follow the user's locale.
std::string FormatDateTime(std::string_view pattern, TDateTime value, const DateTimeFormat& formats)
{
    Writer writer(value, formats);
    // The empty pattern is replaced only here, so an empty format inside the set expands to
    // nothing.
    writer.Append(pattern.empty() ? std::string_view("c") : pattern, 0);
    // Text() returns an lvalue reference, so without the move the string would be copied.
    return std::move(writer.Text());
}

} // namespace platform
