// Log record kinds, the record that holds one entry, and the two entry points through which
// any module and any thread logs. Both entry points are silent no-ops while no log component
// exists (see U_LogComponent.h).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "DateTime.h"
#include "Format.h"

enum TLog_Kind : std::uint8_t {
    LK_DECORATION,
    LK_VERBOSE,
    LK_INFO,
    LK_IMPORTANT,
    LK_HINT,
    LK_WARNING,
    LK_ERROR,
    LK_CRITICAL,
    LK_DBG_1,
    LK_DBG_2,
    LK_DBG_3,
    LK_DBG_4,
    LK_DBG_5,
};
constexpr int kLogKindCount = 13;

// A set of kinds: bit n stands for the kind of value n (bits 13 to 15 are never set).
using TLog_Kinds = std::uint16_t;
// LK_DECORATION to LK_CRITICAL: what the program's log files store.
constexpr TLog_Kinds kLogKindsNoDebug = 255;
// Every kind but LK_DBG_5: what a new log accepts.
constexpr TLog_Kinds kLogKindsAllButDbg5 = 0xFFF;

constexpr TLog_Kinds LogKindBit(TLog_Kind kind)
{
    return static_cast<TLog_Kinds>(1u << kind);
}
constexpr bool LogKindIn(TLog_Kinds kinds, TLog_Kind kind)
{
    return (kinds & LogKindBit(kind)) != 0;
}

enum TLog_Sorting : std::uint8_t {
    LS_NONE,
    LS_MOST_RECENT_FIRST,
    LS_MOST_RECENT_LAST,
    LS_MOST_VERBOSE_FIRST,
    LS_MOST_VERBOSE_LAST,
    LS_ID,
    LS_ALPHABETICAL,
};

enum TLog_Storage_Style : std::uint8_t {
    LSS_OVERWRITE,
    LSS_APPEND_TOP,
    LSS_APPEND_BOTTOM,
    LSS_TIMED_LOGFILENAME,
};

enum TLog_Save_Trigger : std::uint8_t {
    LST_AT_PROGRAM_CLOSE,
    LST_ON_EVERY_CHANGE,
    LST_CRASH_LOG_FILE,
    LST_ONCE_PER_SECOND,
    LST_ONCE_PER_TEN_SECOND,
    LST_ONCE_PER_MINUTE,
};

// The twelve-character text every log line carries for a kind ("Warning     ").
std::string_view LogKindText(TLog_Kind kind);

// One log entry. Records are owned by the log's record list; one handed to an event handler
// is a copy.
class TLogRecord {
public:
    std::uint32_t Id = 0; // 1 for the log's first record, one up per record
    const void* Source = nullptr; // what logged it, or null; only kept, never used
    std::string Unlocalised; // English text; empty for a formatted record when no file needs it
    std::string localised; // the text in the user's language
    TLog_Kind Kind = LK_DECORATION;
    platform::TDateTime When = 0; // local time the record was made
    std::int64_t Ticks = 0; // steady clock, nanoseconds

    // The line a log file stores: "yyyy-mm-dd hh:nn:ss", TAB, kind text, TAB, text. The text is
    // not escaped, so one with line breaks spans several lines of a file.
    std::string GetLine(bool use_localised) const;
    // Fmt with "{id}", "{date}", "{time}", "{datetime}", "{kind}", "{engtext}", "{loctext}" and
    // "{tick}" replaced in that order (for log viewers that format records by a pattern).
    std::string GetFormatedLine(std::string_view fmt) const;

    std::string_view Kind_AsText() const { return LogKindText(Kind); }
    // Sets Kind to the first kind whose text equals `text` exactly; any other text changes nothing.
    void SetKind_AsText(std::string_view text);

private:
    friend class TLogFile;
    // The record's lines in a file (each physical line followed by CR LF) and how many there
    // are, for the English [0] and translated [1] text. Made by the first save that writes the
    // record, under the log's save lock; a copy of the record starts without them.
    struct LineCache {
        std::string text[2];
        std::uint32_t lines[2] = { 0, 0 };
        LineCache() = default;
        LineCache(const LineCache&) { }
        LineCache& operator=(const LineCache&) { return *this; }
    };
    mutable LineCache cache_;
};

class TCustomLog;
// Asked to replace `text` by its translation.
using TLogTranslationEvent
    = std::function<void(TCustomLog& sender, TLog_Kind kind, std::string& text)>;
// Told that a record was added; always runs on the main thread.
using TLogAddedEvent = std::function<void(TCustomLog& sender, const TLogRecord& record)>;

// Adds a record to the application's log, when one exists; otherwise does nothing. Any thread.
void GlobalAddLog(TLog_Kind kind, std::string_view text);
// The same with a formatted text; a format that does not fit its arguments is logged as it stands.
void GlobalAddLogFmt(
    TLog_Kind kind, std::string_view fmt, std::initializer_list<platform::TVarRec> args);
// The same with a text its caller has already translated (a format whose arguments are
// translated too): `english` for the files that keep the program's own words.
void GlobalAddLogTranslated(TLog_Kind kind, std::string english, std::string translated);
