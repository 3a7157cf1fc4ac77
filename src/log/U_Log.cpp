/*
 * Turns log records into text and passes new entries to the application's log. A record becomes
 * either a fixed tab-separated line or a caller's pattern with its placeholders filled in, and
 * both take the kind's text from one table. The global functions hold their reference to the log
 * until the call ends, so it cannot be destroyed while it adds the entry.
 */
#include "U_Log.h"

#include <array>
#include <clocale>
#include <ctime>
#include <locale.h>

#include "StrUtils.h"
#include "U_LogComponent.h"

namespace {

// Indexed by the value of TLog_Kind, so the order must follow the enum. The padding counts when a
// text is matched back to its kind: "Error" without its trailing spaces finds nothing.
constexpr std::array<std::string_view, kLogKindCount> kKindTexts = {
    "----        ",
    "Verbose     ",
    "Info        ",
    "Important   ",
    "Hint        ",
    "Warning     ",
    "Error       ",
    "Critical    ",
    "DEBUG LVL 1 ",
    "DEBUG LVL 2 ",
    "DEBUG LVL 3 ",
    "DEBUG LVL 4 ",
    "DEBUG LVL 5 ",
};

// The user's regional date or time text (strftime with the environment's LC_TIME).
std::string RegionalText(platform::TDateTime value, const char* conversion)
{
    // Made once, on first use, and kept; "C" steps in when the environment's locale cannot be
    // loaded.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        return l != static_cast<locale_t>(0)
            ? l
            : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }();
    const platform::DateTimeParts p = platform::DecodeDateTime(value);
    std::tm tm {};
    // tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_isdst = -1;
    char buf[128];
    // A text that does not fit gives 0, and so an empty string.
    const size_t n = strftime_l(buf, sizeof buf, conversion, &tm, loc);
    return std::string(buf, n);
}

} // namespace

std::string_view LogKindText(TLog_Kind kind)
{
    return kind < kLogKindCount ? kKindTexts[kind] : std::string_view {};
}

std::string TLogRecord::GetLine(bool use_localised) const
{
    const std::string& text = use_localised ? localised : Unlocalised;
    std::string line = platform::FormatDateTimeISO(When);
    line.reserve(line.size() + 2 + 12 + text.size());
    line += '\t';
    line += LogKindText(Kind);
    line += '\t';
    line += text;
    return line;
}

std::string TLogRecord::GetFormatedLine(std::string_view fmt) const
{
    using platform::ReplaceAll;
    const std::string date = RegionalText(When, "%x");
    const std::string time = RegionalText(When, "%X");
    // Each step works on the previous result: "{tick}" inside a record's text is replaced too, but
    // "{id}" there stays.
    std::string s = ReplaceAll(fmt, "{id}", std::to_string(Id));
    s = ReplaceAll(s, "{date}", date);
    s = ReplaceAll(s, "{time}", time);
    s = ReplaceAll(s, "{datetime}", date + " " + time);
    s = ReplaceAll(s, "{kind}", LogKindText(Kind));
    s = ReplaceAll(s, "{engtext}", Unlocalised);
    s = ReplaceAll(s, "{loctext}", localised);
    return ReplaceAll(s, "{tick}", std::to_string(Ticks));
}

void TLogRecord::SetKind_AsText(std::string_view text)
{
    for (int k = 0; k < kLogKindCount; ++k)
        if (kKindTexts[k] == text) {
            Kind = static_cast<TLog_Kind>(k);
            return;
        }
}

void GlobalAddLog(TLog_Kind kind, std::string_view text)
{
    const ApplicationLogRef log;
    if (log.get() != nullptr)
        log.get()->AddLog(kind, text);
}

// Formatting is left to the log, which first checks whether it accepts the kind.
void GlobalAddLogFmt(
    TLog_Kind kind, std::string_view fmt, std::initializer_list<platform::TVarRec> args)
{
    const ApplicationLogRef log;
    if (log.get() != nullptr)
        log.get()->AddLog(kind, fmt, args);
}

void GlobalAddLogTranslated(TLog_Kind kind, std::string english, std::string translated)
{
    const ApplicationLogRef log;
    if (log.get() != nullptr)
        log.get()->AddLogTranslated(nullptr, kind, std::move(english), std::move(translated));
}
