/*
 * Runs a real log through its public calls and compares the records it holds, or the files it
 * writes, with expected texts, ids and kinds. Each test creates its own Tlog, because only one may
 * exist at a time, starts it and adds records directly or through the global functions, which
 * reach the same log from other threads. Records copies the list for checking. Notices for records
 * added by workers wait in the dispatcher queue, so a test must call Pump on the main thread
 * before it looks at what a handler saw.
 */
#include "U_LogComponent.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "Dispatcher.h"
#include "LogTestSupport.h"
#include "U_Localise.h"
#include "U_SysUtils.h"

namespace {

using platform::dispatcher::Pump;

class LogComponent : public TempDataHome {
protected:
    void SetUp() override { TempDataHome::SetUp(); }
    void TearDown() override
    {
        // Runs the notices that workers left in the queue. Otherwise they would still be waiting
        // when a later test pumps.
        Pump();
        TempDataHome::TearDown();
    }
    static std::vector<TLogRecord> Records(const TCustomLog& log)
    {
        std::vector<TLogRecord> out;
        // The handle stays in a variable for the whole loop, and every record is copied, so the
        // result can still be read after the log is cleared or has grown.
        auto list = log.LogEvents();
        for (const auto& r : *list)
            out.push_back(*r);
        return out;
    }
};

// A localiser with a fixed table, standing in for the translation files.
class TableLocaliser : public ILocaliser {
public:
    // Does not register itself: the test registers the object and must unregister it before it
    // goes out of scope.
    explicit TableLocaliser(std::map<std::string, std::string> table)
        : table_(std::move(table))
    {
    }
    std::string localise(const std::string& original) override
    {
        const auto it = table_.find(original);
        return it == table_.end() ? original : it->second;
    }

private:
    std::map<std::string, std::string> table_;
};

TEST_F(LogComponent, SessionStartAndStopFrameTheRun)
{
    Tlog log;
    // Expected to leave no record, as the session has not started, while AddBoolean on the next
    // line is kept even now. That gives four records in all: the boolean, the start, "inside" and
    // the stop.
    log.AddLog(LK_INFO, "before the start");
    log.AddBoolean("checked before the start", true, LK_INFO);
    log.Start();
    // The repeated Start and the repeated Stop further down must add no record of their own.
    log.Start();
    log.AddLog(LK_INFO, "inside");
    log.Stop();
    log.Stop();
    log.AddLog(LK_INFO, "after the stop");

    const auto r = Records(log);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].Unlocalised, "[x] checked before the start");
    EXPECT_EQ(r[2].Unlocalised, "inside");
    const std::string pid = std::to_string(getpid());
    const std::regex start(
        "\\*{20} Log session start \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} PID " + pid
        + "\\*{20}");
    // Two spaces follow "stop", which makes up for the shorter word. The comparison of the two
    // sizes below relies on this.
    const std::regex stop(
        "\\*{20} Log session stop  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} PID " + pid
        + "\\*{20}");
    EXPECT_TRUE(std::regex_match(r[1].Unlocalised, start)) << r[1].Unlocalised;
    EXPECT_TRUE(std::regex_match(r[3].Unlocalised, stop)) << r[3].Unlocalised;
    EXPECT_EQ(r[1].Unlocalised.size(), r[3].Unlocalised.size());
    EXPECT_EQ(r[1].Kind, LK_DECORATION);
    EXPECT_EQ(r[1].Source, static_cast<const void*>(&log));
    // The translated form uses the translatable pattern "dd-mmm hh:nn:ss.zzz".
    EXPECT_TRUE(std::regex_match(r[1].localised,
        std::regex("\\*{20} Log session start \\d\\d-.+ \\d\\d:\\d\\d:\\d\\d\\.\\d{3} PID " + pid
            + "\\*{20}")))
        << r[1].localised;
    // Ids begin at 1 and have no gaps, so the calls that were turned away before the start and
    // after the stop used up no number.
    for (size_t i = 0; i < r.size(); ++i)
        EXPECT_EQ(r[i].Id, i + 1);

    // A new start opens a new session; ids go on.
    log.Start();
    const auto again = Records(log);
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[4].Id, 5u);
    EXPECT_TRUE(std::regex_match(again[4].Unlocalised, start));
}

TEST_F(LogComponent, FormatThatDoesNotFitItsArgumentsIsKeptAsItStands)
{
    Tlog log;
    SetProgramLogFiles(log);
    log.Start();
    // Text given for "%d", or one value for two "%s", leaves the pattern unformatted instead of
    // raising an error. The last two cases show that fitting arguments are still applied: 12 gives
    // "12 pictures", and "%%" shrinks to a single percent sign.
    const struct {
        const char* fmt;
        std::vector<platform::TVarRec> args;
        const char* expected;
    } cases[] = {
        { "%d pictures", { "twelve" }, "%d pictures" },
        { "%s and %s", { "one" }, "%s and %s" },
        { "%d pictures", { 12 }, "12 pictures" },
        { "100%% of %s", { "it" }, "100% of it" },
    };
    for (const auto& c : cases) {
        log.AddLog(nullptr, LK_WARNING, c.fmt, c.args);
        const auto r = Records(log);
        EXPECT_EQ(r.back().Unlocalised, c.expected);
        EXPECT_EQ(r.back().localised, c.expected);
    }
    // The global function has to fall back in the same way as the method.
    GlobalAddLogFmt(LK_ERROR, "%d files", { "many" });
    EXPECT_EQ(Records(log).back().Unlocalised, "%d files");
}

// Numbers in formatted records follow the user's regional settings. The check runs in a child
// process started with a comma-decimal locale built for it, since the separator is read once
// per process.
TEST_F(LogComponent, FormattedNumbersUseTheUsersDecimalSeparator)
{
    // Set for the child started further down. The child does the checks in this branch and returns
    // before it could fork again.
    if (std::getenv("ALBARIX_TEST_COMMA_LOCALE") != nullptr) {
        Tlog log;
        SetProgramLogFiles(log);
        log.Start();
        log.AddLog(LK_INFO, "took %1.2f s, %1.2g Mb.", { 0.5, 0.25 });
        GlobalAddLogFmt(LK_INFO, "ratio %.3f", { 1.5 });
        const auto r = Records(log);
        ASSERT_GE(r.size(), 3u);
        // "%1.2f" turns 0.5 into "0,50" and "%1.2g" turns 0.25 into "0,25". The ratio record was
        // added after this one, so this one is second from the end.
        EXPECT_EQ(r[r.size() - 2].Unlocalised, "took 0,50 s, 0,25 Mb.");
        EXPECT_EQ(r[r.size() - 2].localised, "took 0,50 s, 0,25 Mb.");
        EXPECT_EQ(r.back().Unlocalised, "ratio 1,500");
        log.Stop();
        return;
    }
    const std::string locales = Dir() + "/locales";
    ASSERT_EQ(mkdir(locales.c_str(), 0700), 0);
    // The locale is built inside the test's own data folder, so none has to be installed. The
    // single quotes keep a folder name with spaces in one piece for the shell.
    const std::string make
        = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no locale sources to build a comma-decimal locale from";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The environment must be complete before execl, which replaces the program but hands
        // these variables on. LC_ALL takes precedence over the other locale settings the child
        // inherits.
        setenv("ALBARIX_TEST_COMMA_LOCALE", "1", 1);
        setenv("LOCPATH", locales.c_str(), 1);
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        // The C library keeps the locale it loads from LOCPATH until exit; a leak checker of a
        // sanitizer build would count that against the child.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
            ((asan != nullptr && *asan != '\0') ? std::string(asan) + ":detect_leaks=0"
                                                : std::string("detect_leaks=0"))
                .c_str(),
            1);
        // Keep this in step with the names of the fixture and the test. A filter that matches
        // nothing runs no test, and the child would then normally report success.
        const std::string filter
            = "--gtest_filter=LogComponent.FormattedNumbersUseTheUsersDecimalSeparator";
        execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit ends the copy at once, without the exit handlers
        // and buffered output inherited from the parent, and 127 makes the status check below
        // fail.
        _exit(127);
    }
    int status = 0;
    // The test program exits with a nonzero status when a check fails, which is how the child's
    // results get back to the parent.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (see its output above)";
}

TEST_F(LogComponent, AcceptedKindsAndEnglishTexts)
{
    Tlog log;
    log.Start();
    // With the kinds accepted by default LK_DBG_5 is turned away and LK_DBG_4 is kept. The last
    // record serves as the witness, since a refused call leaves it as it was.
    log.AddLog(LK_DBG_5, "refused");
    log.AddLog(LK_DBG_4, "kept");
    EXPECT_EQ(Records(log).back().Unlocalised, "kept");
    // Replaces the accepted kinds instead of adding to them, so LK_INFO is no longer taken.
    log.SetAccept_kinds(LogKindBit(LK_ERROR));
    log.AddLog(LK_INFO, "refused too");
    EXPECT_EQ(Records(log).back().Unlocalised, "kept");
    log.Stop();
}

TEST_F(LogComponent, EnglishTextOfFormattedRecordsOnlyWhenAFileNeedsIt)
{
    const struct {
        bool anyFileEnglish;
        const char* expectedEnglish;
    } cases[] = { { true, "3 files" }, { false, "" } };
    for (const auto& c : cases) {
        Tlog log;
        for (int i = 0; i < log.Files().Count(); ++i)
            log.Files()[i].set_save_localised(!c.anyFileEnglish);
        log.Start();
        log.AddLog(LK_INFO, "%d files", { 3 });
        log.AddLog(LK_INFO, "plain");
        const auto r = Records(log);
        EXPECT_EQ(r[r.size() - 2].Unlocalised, c.expectedEnglish);
        EXPECT_EQ(r[r.size() - 2].localised, "3 files");
        // A text without arguments keeps its English form whatever the files need.
        EXPECT_EQ(r.back().Unlocalised, "plain");
        log.Stop();
    }
}

TEST_F(LogComponent, RecordsFromManyThreadsKeepUniqueIncreasingIds)
{
    Tlog log;
    SetProgramLogFiles(log); // its crash-log file is saved after every record, racing with the adds
    // Lifts the line limit of the main file, since the count at the end expects every record in
    // it.
    log.Files()[0].set_max_line(0);
    log.Start();
    constexpr int kThreads = 8, kPerThread = 1500;
    std::vector<std::thread> threads;
    // Each thread takes its number by value. A reference would see the loop variable change, or
    // outlive it.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                GlobalAddLogFmt(LK_INFO, "thread %d record %d", { t, i });
        });
    for (auto& th : threads)
        th.join();
    log.Stop();

    const auto r = Records(log);
    // 8 threads with 1500 records each, plus the start and stop records, make 12002.
    ASSERT_EQ(r.size(), size_t { kThreads * kPerThread + 2 });
    // Holds for each thread the record number expected next. The start and stop records do not
    // match the pattern below and are passed over.
    std::vector<int> next(kThreads, 0);
    for (size_t i = 0; i < r.size(); ++i) {
        ASSERT_EQ(r[i].Id, i + 1) << "ids follow the list order without gaps";
        int t = 0, n = 0;
        if (std::sscanf(r[i].Unlocalised.c_str(), "thread %d record %d", &t, &n) == 2) {
            EXPECT_EQ(n, next[t]) << "thread " << t << " records in the order it added them";
            next[t] = n + 1;
        }
    }
    EXPECT_EQ(log.CurrentId(), r.size());
    // Every record reached the main file.
    const auto lines = ReadLogLines(log.Files()[0].FqFileName());
    // The file has two lines more than the log has records: 12004 for 12002.
    EXPECT_EQ(lines.size(), r.size() + 2);
}

TEST_F(LogComponent, OnlyOneLogPerApplication)
{
    Tlog first;
    first.Start();
    try {
        Tlog second;
        FAIL() << "a second log was created";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Log component can be only added once per application");
    }
    // The constructor of the second log threw, so its destructor never ran. This record shows that
    // the failed attempt left the first log as the target of the global functions.
    GlobalAddLog(LK_INFO, "still reaches the first");
    EXPECT_EQ(Records(first).back().Unlocalised, "still reaches the first");
}

TEST_F(LogComponent, WorkerNoticesAreQueuedToTheMainThread)
{
    Tlog log;
    std::vector<std::uint32_t> seen;
    std::thread::id handlerThread;
    // The handler changes the test's variables without a lock, which is fine only as long as it
    // runs on the main thread, as the check of handlerThread confirms.
    log.SetOnLogAdded([&](TCustomLog&, const TLogRecord& r) {
        seen.push_back(r.Id);
        handlerThread = std::this_thread::get_id();
    });
    log.Start();
    ASSERT_EQ(seen.size(), 1u); // the start record, added on the main thread
    // The main thread waits for the worker without pumping: a blocking notice would hang here.
    std::thread worker([] {
        for (int i = 0; i < 5; ++i)
            GlobalAddLog(LK_INFO, "from a worker");
    });
    worker.join();
    // The worker has added five records, but their notices are still queued, so the handler has
    // seen the start record alone.
    EXPECT_EQ(seen.size(), 1u);
    Pump();
    EXPECT_EQ(seen, (std::vector<std::uint32_t> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(handlerThread, std::this_thread::get_id());

    // A notice queued before Clear still carries its record.
    std::thread([] { GlobalAddLog(LK_INFO, "cleared before the notice"); }).join();
    log.Clear();
    Pump();
    // Record 7 comes after the start record and the worker's five.
    EXPECT_EQ(seen.back(), 7u);
}

TEST_F(LogComponent, HandlerThatRaisesIsDroppedAndReported)
{
    Tlog log;
    SetProgramLogFiles(log);
    int calls = 0;
    log.SetOnLogAdded([&](TCustomLog&, const TLogRecord&) {
        ++calls;
        throw std::runtime_error("list is gone");
    });
    log.Start();
    log.AddLog(LK_INFO, "one");
    std::thread([] { GlobalAddLog(LK_INFO, "two"); }).join();
    Pump();
    // The start record already makes the handler throw, and it must be dropped there and then.
    // Otherwise "one", "two" and the critical report itself would call it again.
    EXPECT_EQ(calls, 1);
    const auto r = Records(log);
    // Looked up by kind, because "one" and "two" are added after the report and it is not the last
    // record.
    const auto critical = std::find_if(
        r.begin(), r.end(), [](const TLogRecord& x) { return x.Kind == LK_CRITICAL; });
    ASSERT_NE(critical, r.end());
    EXPECT_EQ(critical->Unlocalised,
        "Exception raised during log notification. Message \"list is gone\"");
}

TEST_F(LogComponent, ExceptionsAndSystemErrors)
{
    Tlog log;
    SetProgramLogFiles(log);
    log.Start();
    log.AddException(std::out_of_range("index 7"));
    EXPECT_EQ(Records(log).back().Unlocalised, "Exception \"std::out_of_range\" : \"index 7\"");
    EXPECT_EQ(Records(log).back().Kind, LK_ERROR);

    const size_t before = Records(log).size();
    // Earlier calls may have left a value in errno. With 0 there is no error to report and no
    // record may be added.
    errno = 0;
    log.AddWinError();
    EXPECT_EQ(Records(log).size(), before);
    // Set right before the call, since a library call in between could change it.
    errno = ENOENT;
    log.AddWinError();
    const auto r = Records(log);
    ASSERT_EQ(r.size(), before + 1);
    char hex[16];
    // The code is padded to eight hexadecimal digits: ENOENT is 2 on Linux, which gives
    // 0x00000002.
    std::snprintf(hex, sizeof hex, "0x%08X", ENOENT);
    EXPECT_EQ(r.back().Unlocalised,
        std::string("Windows Error ") + hex + " - \"" + std::strerror(ENOENT) + "\"");
}

TEST_F(LogComponent, ReadyMadeRecords)
{
    // The system description comes from start-up, as in the program.
    Tlog log;
    SetProgramLogFiles(log);
    log.Start();
    // Start puts records of its own into the log, so the comparison begins at this index.
    const size_t start = Records(log).size();
    log.AddBasicInfo(LK_INFO);
    log.AddMemory(LK_VERBOSE);
    log.AddCommandLine(false, LK_INFO);
    const auto r = Records(log);
    std::vector<std::string> texts;
    for (size_t i = start; i < r.size(); ++i)
        texts.push_back(r[i].Unlocalised);
    // Texts and patterns are compared by position, so the order here must follow the order of the
    // three calls. "[0-9.,]+" accepts either decimal separator, and the test program must be named
    // tests_log.
    const std::vector<std::regex> expected = {
        std::regex("OS : .+"),
        std::regex("ExeName : /.+tests_log"),
        std::regex("Version : \\d+\\.\\d+\\.\\d+\\.\\d+"),
        std::regex("User default language   : .+"),
        std::regex("System default language : .+"),
        std::regex("Total Physical Memory : \\d+ Mb\\."),
        std::regex("Available Physical Memory : \\d+ Mb\\."),
        std::regex("Memory Load  : \\d{1,3}%"),
        std::regex("Total Virtual Memory : \\d+ Mb\\."),
        std::regex("Available Virtual Memory : \\d+ Mb\\."),
        std::regex("Available extended Virtual Memory : 0 Mb\\."),
        std::regex("Total Memory : [0-9.,]+ Mb\\."),
        std::regex("Available Memory : [0-9.,]+ Mb\\."),
        std::regex("Paramstr #00 : \".*tests_log\""),
    };
    // More texts than patterns are allowed, because further command-line records depend on how the
    // test program was started.
    ASSERT_GE(texts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(std::regex_match(texts[i], expected[i])) << texts[i];
}

TEST_F(LogComponent, TextsAreTranslatedThroughLocaliseOrTheLogsHandler)
{
    // Declared outside the inner block, so the table outlives the log that asks it for
    // translations.
    TableLocaliser french({ { "Disk full", "Disque plein" }, { "%d files", "%d fichiers" },
        { "[x] %s", "[oui] %s" } });
    ASSERT_TRUE(RegisterApplicationLocaliser(&french));
    {
        Tlog log;
        SetProgramLogFiles(log);
        log.Start();
        log.AddLog(LK_ERROR, "Disk full");
        log.AddLog(LK_INFO, "%d files", { 2 });
        // The pattern and its argument are translated separately: "[x] %s" becomes "[oui] %s" and
        // "Disk full" becomes "Disque plein".
        log.AddBoolean("Disk full", true, LK_INFO);
        auto r = Records(log);
        ASSERT_GE(r.size(), 3u);
        EXPECT_EQ(r[r.size() - 3].localised, "Disque plein");
        EXPECT_EQ(r[r.size() - 3].Unlocalised, "Disk full");
        EXPECT_EQ(r[r.size() - 2].localised, "2 fichiers");
        EXPECT_EQ(r[r.size() - 2].Unlocalised, "2 files");
        EXPECT_EQ(r.back().localised, "[oui] Disque plein");
        EXPECT_EQ(r.back().Unlocalised, "[x] Disk full");
        EXPECT_EQ(log.LastLogEntry(), "[oui] Disque plein");

        // The log's own handler takes over from the localiser.
        log.SetOnTranslationRequest([](TCustomLog&, TLog_Kind kind, std::string& text) {
            text = "<" + std::string(LogKindText(kind)) + text + ">";
        });
        log.AddLog(LK_HINT, "Disk full");
        // The handler is given the English text, so the result holds "Disk full" and not "Disque
        // plein". The gap after "Hint" is padding from LogKindText.
        EXPECT_EQ(Records(log).back().localised, "<Hint        Disk full>");
        log.Stop();
    }
    UnregisterApplicationLocaliser(&french);
}

TEST_F(LogComponent, ComposedTemplates)
{
    Tlog log;
    SetProgramLogFiles(log);
    log.Start();
    const std::vector<std::string> both = { "Ann", "Bob" };
    // The leading "{a,b}" names the placeholders in the order of the values and does not appear in
    // the result: a stands for "Ann", b for "Bob".
    log.AddLogComposed(LK_INFO, "{a,b}Hello {a} and {b}", both);
    EXPECT_EQ(Records(log).back().Unlocalised, "Hello Ann and Bob");
    const std::vector<std::string> one = { "Ann" };
    log.AddLogComposed(LK_INFO, "{a,b}Hello {a} and {b}", one);
    // A placeholder without a value becomes empty text, so the space before it stays at the end.
    EXPECT_EQ(Records(log).back().Unlocalised, "Hello Ann and ");
    log.Stop();
}

TEST_F(LogComponent, TranslationOnTheMainThreadWhenAsked)
{
    Tlog log;
    // With false the requests of worker threads are served by the main thread, which therefore has
    // to pump while a worker is adding a record.
    log.SetThread_Translation_Requests(false);
    std::thread::id translatedOn;
    log.SetOnTranslationRequest([&](TCustomLog&, TLog_Kind, std::string& text) {
        translatedOn = std::this_thread::get_id();
        text = "translated " + text;
    });
    log.Start();
    std::atomic<bool> done { false };
    std::thread worker([&] {
        GlobalAddLog(LK_INFO, "from a worker");
        done = true;
    });
    // The main thread serves its queue while it waits, as the program's does.
    platform::dispatcher::WaitPumping([&] { return done.load(); });
    // Joined only after the pumping has seen the flag. A join straight away would stop the main
    // thread from serving the translation that the worker's record needs.
    worker.join();
    EXPECT_EQ(translatedOn, std::this_thread::get_id());
    EXPECT_EQ(Records(log).back().localised, "translated from a worker");
    log.Stop();
}

TEST_F(LogComponent, ClearKeepsTheCounterAndTheKindsEverHeld)
{
    Tlog log;
    log.Start();
    log.AddLog(LK_CRITICAL, "bad");
    const std::uint32_t id = log.CurrentId();
    log.Clear();
    EXPECT_TRUE(log.LogEvents()->empty());
    EXPECT_TRUE(LogKindIn(log.LogContent(), LK_CRITICAL));
    log.AddLog(LK_INFO, "next");
    // The start is record 1 and "bad" record 2. Clear does not set the counter back, so "next"
    // becomes record 3.
    EXPECT_EQ(Records(log).front().Id, id + 1);
    log.Stop();
}

TEST_F(LogComponent, ErrorsAreInTheCrashFileWhenAddLogReturns)
{
    Tlog log;
    SetProgramLogFiles(log);
    log.Start();
    const std::string crash = log.Files()[1].FqFileName();
    for (int i = 0; i < 50; ++i) {
        const TLog_Kind kind = i % 2 == 0 ? LK_ERROR : LK_CRITICAL;
        // Joined at once and with no Pump before the file is read, so the save cannot depend on
        // the main thread's queue.
        std::thread([kind, i] { GlobalAddLogFmt(kind, "failure %d", { i }); }).join();
        // The newest record heads the file the moment the logging thread is done.
        const auto lines = ReadLogLines(crash);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(TextOf(lines.front()), "failure " + std::to_string(i));
    }
    log.Stop();
}

} // namespace
