/*
 * Saves log files into the test's data folder and reads them back to check names, merging with
 * older content, line limits, sorting, triggers and crash files. Most tests cut the log down to
 * one file with OneFile, start the log, add records and call DoSave, whose result tells whether
 * the file was written. Texts then strips the lines to their message so they can be compared. As
 * only one Tlog may exist at a time, tests that need several put each in a scope of its own.
 */
#include "U_LogFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "LogTestSupport.h"
#include "StrUtils.h"
#include "U_LogComponent.h"

namespace {

class LogFiles : public TempDataHome {
protected:
    // A log with one file of the given style at <data>/t/test.log, English texts, most recent
    // first.
    static TLogFile& OneFile(TCustomLog& log, TLog_Storage_Style style, std::int32_t maxLine = 0)
    {
        // Drops the files the log came with, so that a save touches this one alone. The returned
        // reference points into the log's own list and must not be used once the log is gone.
        log.Files().Clear();
        TLogFile& f = log.Files().Add();
        f.set_path("t");
        f.set_filename("test.log");
        f.set_storage_style(style);
        // The default of 0 means no limit on the number of lines.
        f.set_max_line(maxLine);
        f.set_save_localised(false);
        return f;
    }
    static std::vector<std::string> Texts(const std::vector<std::string>& lines)
    {
        // Session lines and times differ from run to run, so the tests compare the message part
        // alone.
        std::vector<std::string> out;
        for (const auto& l : lines)
            out.push_back(TextOf(l));
        return out;
    }
    static std::vector<std::string> FilesIn(const std::string& dir)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            // Names starting with a dot are left out, which covers "." and ".." but also hidden
            // files. The result is sorted later because readdir promises no order. A folder that
            // cannot be opened gives an empty list.
            while (const dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(LogFiles, NewItemDefaultsAndFileNames)
{
    // The list also works without a log behind it, which is enough for checking names and
    // defaults.
    TLogfiles files(nullptr);
    files.Add();
    files.Add();
    TLogFile& third = files.Add();
    EXPECT_EQ(third.name(), "logfile3");
    EXPECT_EQ(third.FqFileName(), Dir() + "/log/logfile3.log");
    EXPECT_EQ(third.sort_style(), LS_MOST_RECENT_FIRST);
    EXPECT_EQ(third.save_in_logfile(), kLogKindsNoDebug);
    EXPECT_TRUE(third.save_localised());

    third.set_filename("logfile3"); // its own name while no file name is set: unchanged
    EXPECT_EQ(third.filename(), "logfile3.log");

    third.set_filename("Albarix.log");
    third.set_path("Tesk");
    third.set_trigger(LST_CRASH_LOG_FILE);
    // The crash trigger puts the process id between the name and its extension: "Albarix.log"
    // becomes "Albarix_PID", the id, then ".log".
    EXPECT_EQ(third.FqFileName(), Dir() + "/Tesk/Albarix_PID" + std::to_string(getpid()) + ".log");

    // A timed file name carries the item's start time after the process id.
    third.set_storage_style(LSS_TIMED_LOGFILENAME);
    EXPECT_TRUE(std::regex_match(third.FqFileName(),
        std::regex(Dir() + "/Tesk/Albarix_PID" + std::to_string(getpid())
            + "_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.log")))
        << third.FqFileName();
    third.set_storage_style(LSS_APPEND_TOP);

    third.SetFqFileName("/var/tmp/x/other.txt");
    // With this trigger, and with the storage style set back above, neither process id nor start
    // time is added, so the name comes back exactly as given.
    third.set_trigger(LST_AT_PROGRAM_CLOSE);
    EXPECT_EQ(third.location(), SP_ABSOLUTE);
    EXPECT_EQ(third.FqFileName(), "/var/tmp/x/other.txt");

    // The earlier item is used through its reference after this call, so the list must leave
    // existing items in place when it grows.
    TLogFile& copy = files.Add();
    third.AssignTo(copy);
    EXPECT_EQ(copy.FqFileName(), third.FqFileName());
    // The name is copied too, so the fourth item now also answers to "logfile3".
    EXPECT_EQ(copy.name(), third.name());
}

TEST_F(LogFiles, ProgramConfigurationNamesTheMainAndCrashFiles)
{
    Tlog log;
    SetProgramLogFiles(log);
    ASSERT_EQ(log.Files().Count(), 2);
    EXPECT_EQ(log.Files()[0].FqFileName(), Dir() + "/Tesk/Albarix.log");
    // The crash file carries the process id, which keeps running instances apart, while the main
    // file has the same name in every run.
    EXPECT_EQ(log.Files()[1].FqFileName(),
        Dir() + "/Tesk/Albarix_crash_PID" + std::to_string(getpid()) + ".log");
    EXPECT_EQ(log.Files()[0].max_line(), 5000);
    EXPECT_FALSE(log.Files()[1].save_localised());
}

TEST_F(LogFiles, AppendTopPutsEachRunAboveThePreviousAndReplacesItsOwnBlock)
{
    const std::string path = Dir() + "/t/test.log";
    WriteBytes(path, "\xEF\xBB\xBFolder run line 1\r\nolder run line 2\r\n");
    Tlog log;
    TLogFile& f = OneFile(log, LSS_APPEND_TOP);
    log.Start();
    log.AddLog(LK_INFO, "first");
    ASSERT_TRUE(f.DoSave());
    const auto once = Texts(ReadLogLines(path));
    // Two records, two separator lines and the two older lines.
    ASSERT_EQ(once.size(), 6u);
    EXPECT_EQ(once[0], "first");
    EXPECT_NE(once[1].find("Log session start"), std::string::npos);
    EXPECT_EQ(once[2], " ");
    EXPECT_EQ(once[3], " ");
    EXPECT_EQ(once[4], "older run line 1");

    // A record of several lines, then the save at the stop: the block is replaced whole.
    log.AddLog(LK_WARNING, "two\nlines");
    log.AddLog(LK_WARNING, "three\r\nphysical\rlines");
    log.Stop();
    const auto lines = ReadLogLines(path);
    const auto texts = Texts(lines);
    const std::vector<std::string> expected
        = { "Log session stop", "three", "physical", "lines", "two", "lines", "first",
              "Log session start", " ", " ", "older run line 1", "older run line 2" };
    // The block now has 8 lines, followed by 2 separators and 2 older lines, 12 in all. Had the
    // block of the first save been left in the file, there would be more.
    ASSERT_EQ(texts.size(), expected.size()) << platform::ReplaceAll(ReadBytes(path), "\r\n", "|");
    // Searched for within the line, because the session lines also hold asterisks, the time and
    // the process id.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(texts[i].find(expected[i]), std::string::npos) << i << ": " << texts[i];
    EXPECT_EQ(lines[2], "physical"); // continuation lines carry no time or kind

    // No temporary file is left beside it.
    EXPECT_EQ(FilesIn(Dir() + "/t"), std::vector<std::string> { "test.log" });
}

TEST_F(LogFiles, AppendBottomReplacesItsBlockAtTheEnd)
{
    const std::string path = Dir() + "/t/test.log";
    WriteBytes(path, "old\n"); // no byte-order mark, LF only
    Tlog log;
    TLogFile& f = OneFile(log, LSS_APPEND_BOTTOM);
    f.set_sort_style(LS_ID);
    log.Start();
    log.AddLog(LK_INFO, "a\nb");
    ASSERT_TRUE(f.DoSave());
    log.AddLog(LK_INFO, "c");
    ASSERT_TRUE(f.DoSave());
    const auto texts = Texts(ReadLogLines(path));
    // One old line, two separators and a block of four. The second save must replace the first
    // block, otherwise "a" and "b" would appear twice.
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], "old");
    EXPECT_EQ(texts[1], " ");
    EXPECT_EQ(texts[2], " ");
    EXPECT_NE(texts[3].find("Log session start"), std::string::npos);
    EXPECT_EQ(texts[4], "a");
    EXPECT_EQ(texts[5], "b");
    EXPECT_EQ(texts[6], "c");
    log.Stop();
}

TEST_F(LogFiles, MaxLineKeepsTheNewestLines)
{
    const struct {
        TLog_Storage_Style style;
        bool newestFirst;
    } cases[] = { { LSS_APPEND_TOP, true }, { LSS_APPEND_BOTTOM, false }, { LSS_OVERWRITE, true } };
    for (const auto& c : cases) {
        const std::string path = Dir() + "/t/test.log";
        WriteBytes(path, "\xEF\xBB\xBFold content\r\n");
        {
            Tlog log;
            TLogFile& f = OneFile(log, c.style, 5000);
            f.set_sort_style(c.newestFirst ? LS_MOST_RECENT_FIRST : LS_MOST_RECENT_LAST);
            // Leaves out the start record, which is of another kind, so that the lines counted
            // below are the numbered records alone.
            f.set_save_in_logfile(LogKindBit(LK_INFO));
            log.Start();
            for (int i = 1; i <= 6000; ++i)
                log.AddLog(LK_INFO, "record %d", { i });
            ASSERT_TRUE(f.DoSave());
            const auto texts = Texts(ReadLogLines(path));
            ASSERT_EQ(texts.size(), 5000u) << int(c.style);
            // The 5000 newest records, nothing older and no separator.
            std::vector<std::string> expected;
            // Runs from 6000 down to 1001, which is exactly 5000 records. The oldest 1000 and the
            // old content fall to the limit.
            for (int i = 6000; i > 1000; --i)
                expected.push_back("record " + std::to_string(i));
            if (!c.newestFirst)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(texts, expected) << int(c.style);
            // With its list empty the log has no file left to save when it is destroyed, so
            // nothing writes to the path after the checks.
            log.Files().Clear();
        }
        std::filesystem::remove(path);
    }
}

TEST_F(LogFiles, SortStyles)
{
    Tlog log;
    TLogFile& f = OneFile(log, LSS_OVERWRITE);
    // The mask has to take in every kind used below, LK_DBG_1 included, because the expected lines
    // are built from all records.
    f.set_save_in_logfile(0xFFF);
    log.Start();
    const TLog_Kind kinds[] = { LK_ERROR, LK_INFO, LK_ERROR, LK_DBG_1, LK_HINT };
    // "alpha" appears twice to force a tie, and the capital in "Charlie" shows that the
    // alphabetical order compares character codes.
    const char* words[] = { "delta", "alpha", "Charlie", "bravo", "alpha" };
    for (int i = 0; i < 5; ++i)
        log.AddLog(kinds[i], words[i]);
    // Copied once before the saves, so the start record and the five words are all that any of the
    // files may hold.
    std::vector<TLogRecord> recs;
    for (const auto& r : *log.LogEvents())
        recs.push_back(*r);

    using Less = bool (*)(const TLogRecord&, const TLogRecord&);
    const struct {
        TLog_Sorting style;
        Less less;
    } cases[] = {
        { LS_NONE, [](const TLogRecord& a, const TLogRecord& b) { return a.Id < b.Id; } },
        { LS_ID, [](const TLogRecord& a, const TLogRecord& b) { return a.Id < b.Id; } },
        { LS_MOST_RECENT_FIRST,
            [](const TLogRecord& a, const TLogRecord& b) {
                // Records added in quick succession can share the same Ticks value; the id then
                // decides.
                return a.Ticks != b.Ticks ? a.Ticks > b.Ticks : a.Id > b.Id;
            } },
        { LS_MOST_RECENT_LAST,
            [](const TLogRecord& a, const TLogRecord& b) {
                return a.Ticks != b.Ticks ? a.Ticks < b.Ticks : a.Id < b.Id;
            } },
        { LS_MOST_VERBOSE_FIRST,
            [](const TLogRecord& a, const TLogRecord& b) {
                // A larger kind value counts as more verbose. Within one kind the newest comes
                // first here, and the opposite style turns both directions round.
                return a.Kind != b.Kind ? a.Kind > b.Kind : a.Id > b.Id;
            } },
        { LS_MOST_VERBOSE_LAST,
            [](const TLogRecord& a, const TLogRecord& b) {
                return a.Kind != b.Kind ? a.Kind < b.Kind : a.Id < b.Id;
            } },
        { LS_ALPHABETICAL,
            [](const TLogRecord& a, const TLogRecord& b) {
                // Gives the start record first because of its asterisks, then "Charlie", since
                // capitals sort before small letters, then "alpha" with id 3, "alpha" with id 6,
                // "bravo" and "delta".
                return a.Unlocalised != b.Unlocalised ? a.Unlocalised < b.Unlocalised : a.Id < b.Id;
            } },
    };
    for (const auto& c : cases) {
        f.set_sort_style(c.style);
        ASSERT_TRUE(f.DoSave());
        auto expected = recs;
        // Each comparison ends with the id, which no two records share. The order is therefore
        // fully determined, although std::sort does not keep equal elements in place.
        std::sort(expected.begin(), expected.end(), c.less);
        std::vector<std::string> want;
        // Whole lines are compared here, in English to match the setting made by OneFile.
        for (const auto& r : expected)
            want.push_back(r.GetLine(false));
        EXPECT_EQ(ReadLogLines(f.FqFileName()), want) << int(c.style);
    }
    log.Stop();
}

TEST_F(LogFiles, NothingToWriteLeavesNoFile)
{
    Tlog log;
    TLogFile& f = OneFile(log, LSS_OVERWRITE);
    f.set_save_in_logfile(LogKindBit(LK_CRITICAL));
    log.Start();
    log.AddLog(LK_INFO, "not critical");
    // None of the records is of the one kind this file takes, so there is nothing to write and the
    // file is not created.
    EXPECT_FALSE(f.DoSave());
    EXPECT_FALSE(FileExists(f.FqFileName()));
    // A file whose kinds the log never held is not even asked to save.
    f.set_save_if_contains(LogKindBit(LK_ERROR));
    f.set_trigger(LST_ON_EVERY_CHANGE);
    EXPECT_FALSE(f.SaveRequired(false));
    log.Stop();
    EXPECT_FALSE(FileExists(f.FqFileName()));
}

TEST_F(LogFiles, UnwritableFileLeavesItUnchangedAndKeepsTheRecords)
{
    const std::string path = Dir() + "/t/test.log";
    WriteBytes(path, "\xEF\xBB\xBFkept\r\n");
    Tlog log;
    TLogFile& f = OneFile(log, LSS_APPEND_TOP);
    log.Start();
    log.AddLog(LK_INFO, "waiting");
    {
        // Another process merging into the file holds its lock.
        const int fd = open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        // flock ties the lock to this separate opening of the file, so it stands in the way of the
        // log's own opening even within one process.
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        // The save has to give up and return false. Waiting for the lock would hang the test, as
        // the same thread releases it afterwards.
        EXPECT_FALSE(f.DoSave());
        // Closing the descriptor releases the lock, which the save further down needs.
        close(fd);
    }
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBFkept\r\n");
    // A file where the folder should be.
    TLogFile& g = log.Files().Add();
    g.SetFqFileName(path + "/inner.log");
    EXPECT_FALSE(g.DoSave());

    log.AddLog(LK_INFO, "later");
    // The failed attempt must not have used up the records: this save has to write "waiting" along
    // with "later", above the old content.
    ASSERT_TRUE(f.DoSave());
    const auto texts = Texts(ReadLogLines(path));
    EXPECT_EQ(texts.back(), "kept");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "waiting"), texts.end());
    log.Stop();
}

TEST_F(LogFiles, ExistingUtf16FileIsReadByItsByteOrderMark)
{
    const std::string path = Dir() + "/t/test.log";
    // The byte-order mark of little-endian UTF-16.
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"\u00e9t\u00e9\r\n"))
        utf16 += { static_cast<char>(c & 0xFF), static_cast<char>(c >> 8) };
    WriteBytes(path, utf16);
    Tlog log;
    TLogFile& f = OneFile(log, LSS_APPEND_TOP);
    log.Start();
    ASSERT_TRUE(f.DoSave());
    // The old line must come back as UTF-8, where U+00E9 is the two bytes C3 A9.
    EXPECT_EQ(Texts(ReadLogLines(path)).back(), "\xC3\xA9t\xC3\xA9");
    log.Stop();
}

TEST_F(LogFiles, IntervalTriggerWaitsForItsInterval)
{
    Tlog log;
    TLogFile& f = OneFile(log, LSS_OVERWRITE);
    f.set_trigger(LST_ONCE_PER_SECOND);
    log.Start();
    ASSERT_TRUE(f.DoSave());
    const auto saved = std::chrono::steady_clock::now();
    log.AddLog(LK_INFO, "soon after");
    // Asked first and judged afterwards: the answer counts only if less than 900 ms had passed by
    // then, so a slow machine cannot make the test fail.
    const bool early = f.SaveRequired(false);
    if (std::chrono::steady_clock::now() - saved < std::chrono::milliseconds(900)) {
        EXPECT_FALSE(early);
    }
    // With true the file wants saving although its interval may not be over.
    EXPECT_TRUE(f.SaveRequired(true));
    // Slightly longer than the one-second interval, so the record still waiting makes a save due.
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    EXPECT_TRUE(f.SaveRequired(false));
    log.AddLog(LK_ERROR, "after the interval"); // saved by the log itself before it returns
    EXPECT_FALSE(f.SaveRequired(false));
    EXPECT_EQ(TextOf(ReadLogLines(f.FqFileName()).front()), "after the interval");
    log.Stop();
}

TEST_F(LogFiles, CrashFileMirrorsTheRunAndIsGoneAfterANormalStop)
{
    const std::string pid = std::to_string(getpid());
    const std::string crash = Dir() + "/Tesk/Albarix_crash_PID" + pid + ".log";
    {
        Tlog log;
        SetProgramLogFiles(log);
        log.Start();
        log.AddLog(LK_ERROR, "something failed");
        const auto texts = Texts(ReadLogLines(crash));
        // The newest record is on top and the start record below it, with no separator lines as in
        // the appended files.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], "something failed");
        EXPECT_NE(texts[1].find("Log session start"), std::string::npos);
        log.Stop();
        EXPECT_FALSE(FileExists(crash));
        EXPECT_TRUE(FileExists(Dir() + "/Tesk/Albarix.log"));
    }
    // Checked once more after the log is destroyed, since the destructor must not bring the file
    // back.
    EXPECT_FALSE(FileExists(crash));
    EXPECT_EQ(FilesIn(Dir() + "/Tesk"), std::vector<std::string> { "Albarix.log" });
}

TEST_F(LogFiles, LeftoverCrashFileIsReportedUnlessAnotherInstanceOwnsTheName)
{
    // The number is higher than any process id Linux hands out, so it cannot belong to a running
    // process.
    const std::string leftover = Dir() + "/Tesk/Albarix_crash_PID99999999.log";
    WriteBytes(leftover, "\xEF\xBB\xBFlast words\r\n");
    {
        // Another running instance holds the crash-log name: nothing is reported.
        platform::ProcessName other;
        // The name must be built just as the log file builds it: a prefix, then the path without
        // the process id and with "/" turned into "_". With any other name the two would not
        // collide.
        ASSERT_TRUE(other.Acquire(
            "log:" + platform::ReplaceAll(Dir() + "/Tesk/Albarix_crash.log", "/", "_")));
        Tlog log;
        SetProgramLogFiles(log);
        std::string fn;
        EXPECT_FALSE(log.Files()[1].crashfile_exists(fn));
        // Given back so that the next log can take the name and report the leftover file.
        other.Release();
    }
    Tlog log;
    SetProgramLogFiles(log);
    std::vector<std::string> reported;
    log.SetOnCrashFilePresent([&](TCustomLog&, const std::string& name, TLogFile& file) {
        reported.push_back(name);
        // The handler receives the log's own item and not a copy.
        EXPECT_EQ(&file, &log.Files()[1]);
    });
    log.Start();
    EXPECT_EQ(reported, std::vector<std::string> { leftover });
    // This process now owns the name: asking again finds nothing.
    std::string fn;
    EXPECT_FALSE(log.Files()[1].crashfile_exists(fn));
    log.Stop();
    // Reporting a leftover file does not delete it, not even at a normal stop.
    EXPECT_TRUE(FileExists(leftover));
}

} // namespace

TEST_F(LogFiles, FileWithoutAFolderHereIsNeverWrittenElsewhere)
{
    // The Windows folder does not exist here: a log file placed there has no file name, and its
    // records must not land in the current folder under the bare decoration of the name.
    char* old = getcwd(nullptr, 0);
    ASSERT_NE(old, nullptr);
    // The current folder belongs to the whole process, so it is changed to an empty one here and
    // put back at the end, before other tests run.
    const std::string cwd = Dir() + "/cwd";
    ASSERT_EQ(mkdir(cwd.c_str(), 0700), 0);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    {
        Tlog log;
        log.Files().Clear();
        // The crash trigger and the timed style both add something to a file name, which could
        // turn an empty name into a usable one. The last case adds neither.
        const struct {
            TLog_Storage_Style style;
            TLog_Save_Trigger trigger;
        } cases[] = {
            { LSS_OVERWRITE, LST_CRASH_LOG_FILE },
            { LSS_TIMED_LOGFILENAME, LST_ON_EVERY_CHANGE },
            { LSS_TIMED_LOGFILENAME, LST_CRASH_LOG_FILE },
            { LSS_APPEND_TOP, LST_ON_EVERY_CHANGE },
        };
        for (const auto& c : cases) {
            TLogFile& f = log.Files().Add();
            f.set_location(SP_WINDOWS);
            f.set_path("");
            f.set_filename("");
            f.set_storage_style(c.style);
            f.set_trigger(c.trigger);
            EXPECT_EQ(f.FqFileName(), "") << int(c.style) << " " << int(c.trigger);
        }
        log.Start();
        log.AddLog(LK_ERROR, "nowhere to go");
        // Each save must report failure, even though an error record is waiting.
        for (int i = 0; i < log.Files().Count(); ++i)
            EXPECT_FALSE(log.Files()[i].DoSave()) << i;
        log.Stop();
    }
    // Listed only after the log is destroyed, so that a file written at the stop or by the
    // destructor would show up too.
    EXPECT_EQ(FilesIn(cwd), std::vector<std::string> {});
    EXPECT_EQ(chdir(old), 0);
    // getcwd allocated this buffer itself because it was given a null pointer.
    free(old);
}
