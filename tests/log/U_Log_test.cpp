/*
 * Checks the texts a log record produces and takes back: kind names padded to twelve characters,
 * the line of time, kind and text parted by tabs, and format strings with field names in braces.
 * The record tests fill a TLogRecord by hand and need no log object. The expected lines are
 * written out in full, so a change of width, separator or replacement order shows as a mismatch.
 * The last test runs the global entry points before a log is constructed.
 */
#include "U_Log.h"

#include <regex>

#include <gtest/gtest.h>

#include "LogTestSupport.h"
#include "U_LogComponent.h"

namespace {

platform::TDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    platform::TDateTime t = 0;
    // A failed encoding marks the test as failed but does not stop it: the fatal ASSERT forms
    // cannot be used in a function that returns a value.
    EXPECT_TRUE(platform::TryEncodeDateTime({ y, mo, d, h, mi, s, 0 }, t));
    return t;
}

TEST(LogKinds, EveryKindHasItsTwelveCharacterText)
{
    // The kind texts as log readers and translation catalogues know them.
    const struct {
        TLog_Kind kind;
        const char* word;
    } cases[] = {
        { LK_DECORATION, "----" },
        { LK_VERBOSE, "Verbose" },
        { LK_INFO, "Info" },
        { LK_IMPORTANT, "Important" },
        { LK_HINT, "Hint" },
        { LK_WARNING, "Warning" },
        { LK_ERROR, "Error" },
        { LK_CRITICAL, "Critical" },
        { LK_DBG_1, "DEBUG LVL 1" },
        { LK_DBG_2, "DEBUG LVL 2" },
        { LK_DBG_3, "DEBUG LVL 3" },
        { LK_DBG_4, "DEBUG LVL 4" },
        { LK_DBG_5, "DEBUG LVL 5" },
    };
    for (const auto& c : cases) {
        std::string padded = c.word;
        // Pads with blanks, so "Info" gets eight of them. resize would also cut a longer word; the
        // longest here, "DEBUG LVL 1", has 11 characters.
        padded.resize(12, ' ');
        EXPECT_EQ(LogKindText(c.kind), padded) << int(c.kind);
    }
    // A kind's enumerator is its bit number in the mask, so this is an unbroken run of ones from
    // bit 0 up to LK_CRITICAL.
    EXPECT_EQ(kLogKindsNoDebug, (1 << (LK_CRITICAL + 1)) - 1);
    EXPECT_FALSE(LogKindIn(kLogKindsAllButDbg5, LK_DBG_5));
    EXPECT_TRUE(LogKindIn(kLogKindsAllButDbg5, LK_DBG_4));
}

TEST(LogRecord, LineIsTimeTabKindTabText)
{
    TLogRecord r;
    r.When = At(2011, 3, 3, 14, 5, 9);
    r.Kind = LK_WARNING;
    r.Unlocalised = "Disk almost full";
    r.localised = "Disque presque plein";
    EXPECT_EQ(r.GetLine(false), "2011-03-03 14:05:09\tWarning     \tDisk almost full");
    EXPECT_EQ(r.GetLine(true), "2011-03-03 14:05:09\tWarning     \tDisque presque plein");

    r.Unlocalised.clear();
    // The tab before an empty text stays, so splitting at tabs still gives three fields.
    EXPECT_EQ(r.GetLine(false), "2011-03-03 14:05:09\tWarning     \t");

    // Line breaks in a text stay as they are.
    r.Unlocalised = "first\nsecond";
    EXPECT_EQ(r.GetLine(false), "2011-03-03 14:05:09\tWarning     \tfirst\nsecond");
}

TEST(LogRecord, KindAsTextMatchesOnlyExactTexts)
{
    const struct {
        const char* text;
        TLog_Kind expected;
    } cases[] = {
        { "Error", LK_HINT }, // without its blanks: unchanged
        { "error       ", LK_HINT }, // case counts
        { "Error       ", LK_ERROR },
        { "DEBUG LVL 5 ", LK_DBG_5 },
        { "----        ", LK_DECORATION },
        { "", LK_HINT },
    };
    for (const auto& c : cases) {
        TLogRecord r;
        // No row holds the text of LK_HINT, so a row that expects LK_HINT proves that an unknown
        // text left the kind as it was.
        r.Kind = LK_HINT;
        r.SetKind_AsText(c.text);
        EXPECT_EQ(r.Kind, c.expected) << '"' << c.text << '"';
        EXPECT_EQ(r.Kind_AsText(), LogKindText(r.Kind));
    }
}

TEST(LogRecord, FormattedLineReplacesFieldNamesInOrder)
{
    TLogRecord r;
    r.Id = 42;
    r.Kind = LK_INFO;
    r.Ticks = 987654321;
    r.When = At(2020, 1, 2, 3, 4, 5);
    r.Unlocalised = "english {tick}";
    r.localised = "local {id}";
    EXPECT_EQ(r.GetFormatedLine("{id}-{id}"), "42-42");
    EXPECT_EQ(r.GetFormatedLine("no fields here"), "no fields here");
    EXPECT_EQ(r.GetFormatedLine("[{kind}]"), "[Info        ]");
    // "{tick}" in the English text is replaced since "{tick}" comes after "{engtext}"; "{id}"
    // in the translated text is not, since "{id}" came first.
    EXPECT_EQ(r.GetFormatedLine("{engtext}|{loctext}"), "english 987654321|local {id}");
    const std::string dt = r.GetFormatedLine("{datetime}");
    // Compared with its two parts and not with a literal, so the test does not depend on how the
    // date itself is written; below, "04" is the minute.
    EXPECT_EQ(dt, r.GetFormatedLine("{date}") + " " + r.GetFormatedLine("{time}"));
    EXPECT_NE(r.GetFormatedLine("{time}").find("04"), std::string::npos) << dt;
}

using GlobalLog = TempDataHome;

TEST_F(GlobalLog, EntryPointsAreSilentWithoutALog)
{
    GlobalAddLog(LK_ERROR, "nobody listens");
    GlobalAddLogFmt(LK_ERROR, "%d %s", { 1, "nobody" });
    Tlog log;
    // Both messages were sent before this log was constructed; they are not handed to it later and
    // have used up no number.
    EXPECT_EQ(log.CurrentId(), 0u);
    EXPECT_TRUE(log.LogEvents()->empty());
}

} // namespace
