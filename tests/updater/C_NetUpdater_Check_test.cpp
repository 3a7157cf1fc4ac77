// Checks against a real HTTP server on loopback: the reply forms, the failures, when a check is
// due, one thread at a time, and the default handlers' message boxes.
#include "C_NetUpdater.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "DateTime.h"
#include "Dispatcher.h"
#include "HttpTestServer.h"
#include "NetUpdaterSetup.h"
#include "Prompter.h"
#include "Registry.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The version this test program is built with. Tests compare it with the version a check
// remembers, so the program's own version data has to carry the same text.
constexpr const char* kRunningVersion = ALBARIX_PROJECT_VERSION;
constexpr const char* kSaveKey = "Software\\Corvantis\\Albarix\\Update";

// Serves the main thread's queue until done() or the time limit; done() at the end.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
{
    // The steady clock keeps the limit right even if the system time is changed during a wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    platform::dispatcher::WaitPumping(
        [&] { return done() || std::chrono::steady_clock::now() > deadline; });
    // Asked once more after pumping, because the wait also ends on the deadline: a timeout gives
    // false, and a condition met at the last moment still counts.
    return done();
}

// The checker with every event recorded and the start delay dropped.
class RecordingUpdater : public TNetUpdater {
public:
    // With assignEvents false the three events keep the handlers of the base class, which ask
    // through the prompter. The end of a thread is still counted, so WaitIdle works in both modes.
    explicit RecordingUpdater(bool assignEvents = true)
    {
        StartDelay = 0ms;
        SetSaveKey(kSaveKey);
        SetControlFile("albarix.htm");
        if (!assignEvents)
            return;
        // The answer goes back through the reference: whatever canUpdate holds on return decides
        // whether the request is made.
        OnUpdateCheckRequest = [this](TNetUpdater&, bool& canUpdate) {
            ++asked;
            EXPECT_TRUE(canUpdate); // starts true
            canUpdate = allow;
        };
        OnUpdateCheckReport
            = [this](TNetUpdater&, bool updateAvail) { reports.push_back(updateAvail); };
        OnUpdateCheckFailure = [this](TNetUpdater&, const std::string& reason, int code) {
            failures.emplace_back(reason, code);
        };
    }
    // Waits until every check thread started so far has ended.
    bool WaitIdle(int started = 1)
    {
        // The count runs over the whole life of the object. After a second check the caller must
        // pass 2, since the first end already satisfies 1 and the wait would return at once.
        return PumpUntil([&] { return ended >= started; });
    }

    bool allow = true;
    int asked = 0;
    // Counts ended threads, not finished downloads: a check that is not due or is refused raises
    // it too, with no report and no failure.
    int ended = 0;
    std::vector<bool> reports;
    std::vector<std::pair<std::string, int>> failures;

protected:
    // The end of a thread is handled on the main thread, the one that pumps in WaitIdle, so ended
    // can be a plain int.
    void RequesterTerminated(TWebUpdateRequester& sender) override
    {
        EXPECT_TRUE(platform::dispatcher::IsMainThread());
        // The base class handles the end first. Were ended raised before it, a test could see the
        // check as over while the updater still had its thread on record.
        TNetUpdater::RequesterTerminated(sender);
        ++ended;
    }
};

// Records the message boxes and answers them.
class RecordingPrompter : public platform::IPrompter {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        boxes.push_back(text);
        // The mask leaves only the button set, so an icon or default-button flag does not hide a
        // Yes/No box. Boxes of another type get OK and use up no answer.
        if ((flags & platform::MB_TYPEMASK) != platform::MB_YESNO)
            return platform::IDOK;
        // An unexpected question is declined rather than left to fail on an empty vector; it still
        // shows up in boxes, where the tests count it.
        if (answers.empty())
            return platform::IDNO;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<std::string> boxes;
    std::vector<int> answers; // for the Yes/No boxes in turn; No when used up
};

// Each test: its own settings hive, a served folder and a server on loopback.
class NetUpdaterCheck : public testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the generated name over the X characters in
        // place.
        char tmpl[] = "/tmp/albarix-updater-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        www_ = dir_ + "/www";
        fs::create_directories(www_ + "/updates");
        ::setenv("ALBARIX_REGISTRY_USER", (dir_ + "/registry-user.reg").c_str(), 1);
        // Built here and not with the fixture, as it needs the folder made above. The log lies
        // beside www, so it is not among the served files.
        server_.emplace(www_, dir_ + "/server.log");
        ASSERT_TRUE(server_->Running()) << server_->Error();
    }
    void TearDown() override
    {
        // A test's prompter is a local of the test body and is gone by now, so the pointer to it
        // must be dropped first.
        platform::SetPrompter(nullptr);
        // The server has to stop before its folder and log are deleted. Resetting again does no
        // harm when a test has already stopped it.
        server_.reset();
        ::unsetenv("ALBARIX_REGISTRY_USER");
        fs::remove_all(dir_);
    }

    // The name is relative to the served root and may contain folders, which are made as needed.
    // An existing file is replaced, so the rows of a table can reuse one name.
    void Serve(const std::string& name, const std::string& body)
    {
        fs::create_directories(fs::path(www_ + "/" + name).parent_path());
        // Binary mode sends line ends as the test wrote them. The temporary stream closes at the
        // end of the statement, so the file is complete before a check asks for it.
        std::ofstream(www_ + "/" + name, std::ios::binary) << body;
    }
    std::string Folder() const { return server_->Address() + "/updates"; }

    // The remembered check, as the settings store holds it.
    struct Remembered {
        // Empty means the value is not stored, which differs from a stored 0.
        std::optional<double> lastCheck;
        std::optional<std::string> lastVersion;
    };
    // Opens the store anew on each call, so it sees what the updater has written. A missing key
    // leaves both members empty, as on a first launch.
    static Remembered ReadRemembered()
    {
        platform::Registry registry;
        Remembered r;
        if (!registry.OpenKeyReadOnly(kSaveKey))
            return r;
        if (auto bytes = registry.ReadBinary("NetUpdate_LastCheck")) {
            EXPECT_EQ(bytes->size(), 8u);
            double value = 0;
            // The date is stored as the raw 8 bytes of a double. Copying at most 8 bytes avoids
            // reading past a shorter value, which the check above reports.
            std::memcpy(&value, bytes->data(), std::min<size_t>(bytes->size(), 8));
            r.lastCheck = value;
        }
        r.lastVersion = registry.ReadString("NetUpdate_LastVersion");
        return r;
    }
    // Writes the two values in the form ReadRemembered reads, as if an earlier run had made a
    // check. A failed ASSERT leaves just this function; the calling test goes on but is marked as
    // failed.
    static void Remember(double lastCheck, const std::string& version)
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(kSaveKey, true));
        ASSERT_TRUE(registry.WriteBinary("NetUpdate_LastCheck", &lastCheck, sizeof lastCheck));
        ASSERT_TRUE(registry.WriteString("NetUpdate_LastVersion", version));
    }

    std::string dir_, www_;
    // Optional so that a test can stop the server half-way and find out what a check does without
    // one.
    std::optional<HttpTestServer> server_;
};

TEST_F(NetUpdaterCheck, BothControlFileFormsReportAndAreRemembered)
{
    struct Case {
        const char* name;
        std::string body;
        std::string version;
        bool newer;
        bool dated;
    };
    // In the text form the first line that is not blank counts: the older 1.0 below it is ignored,
    // and a tab parts version and date. In the packed form FF000410 is read as FF = 255, 00 = 0
    // and 0x0410 = 1 * 1024 + 16, giving 1 and 16, hence 255.0.1.16.
    const Case cases[] = {
        { "text form, newer", "\r\n99.0.1.16\t2011/07/09 10:30:00\r\n1.0\t2001/01/01 00:00:00\r\n",
            "99.0.1.16", true, true },
        // The note after a blank stays in the text but not in the comparison.
        { "text form, same", std::string(kRunningVersion) + " beta\n",
            std::string(kRunningVersion) + " beta", false, false },
        { "packed form, newer", "FF000410=\n", "255.0.1.16", true, false },
        { "packed form, older", "00000001=\n", "0.0.0.1", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve("updates/albarix.htm", c.body);
        RecordingUpdater updater;
        updater.SetWebBaseForUpdateFiles(Folder());
        const double before = platform::Now();
        // Forced, because the round before has just remembered a check by this same version, and
        // an unforced one would not be due.
        updater.CheckUpdate(true);
        ASSERT_TRUE(updater.WaitIdle());
        EXPECT_EQ(updater.asked, 1);
        EXPECT_TRUE(updater.failures.empty());
        ASSERT_EQ(updater.reports.size(), 1u);
        EXPECT_EQ(updater.reports[0], c.newer);
        EXPECT_EQ(updater.UpdateAvailable(), c.newer);
        EXPECT_EQ(updater.AvailableWebVersion(), c.version);
        // Dates are doubles counted in days; a reply without a date leaves 0.
        if (c.dated) {
            platform::TDateTime released = 0;
            ASSERT_TRUE(platform::TryEncodeDateTime({ 2011, 7, 9, 10, 30, 0, 0 }, released));
            EXPECT_DOUBLE_EQ(updater.WebUpdateDate(), released);
        } else {
            EXPECT_DOUBLE_EQ(updater.WebUpdateDate(), 0);
        }
        const Remembered r = ReadRemembered();
        ASSERT_TRUE(r.lastCheck);
        // The slack of 1e-6 days is about 0.09 seconds, enough for rounding between two readings
        // of the clock.
        EXPECT_GE(*r.lastCheck, before - 1e-6);
        EXPECT_LE(*r.lastCheck, platform::Now() + 1e-6);
        // What is remembered is the version that ran the check, not the one the server offered.
        EXPECT_EQ(r.lastVersion, kRunningVersion);
    }
}

TEST_F(NetUpdaterCheck, FailuresReportAndLeaveTheSettingsAlone)
{
    struct Case {
        const char* name;
        const char* controlFile;
        std::string reason;
        int code;
    };
    Serve("updates/empty.htm", "");
    Serve("updates/blank.htm", "\r\n \t \r\n");
    const Case cases[] = {
        { "no such file", "missing.htm", "File not found", 404 },
        { "empty body", "empty.htm", "Tx error: Irrelevant update data", 100 },
        { "only blank lines", "blank.htm", "Tx error: Irrelevant update data", 100 },
    };
    // Ten days is past the three-day interval, so the unforced checks are due. As a failure must
    // not touch the stored date, it stays due for the next rows too.
    const double tenDaysAgo = platform::Now() - 10;
    Remember(tenDaysAgo, "0.1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUpdater updater;
        updater.SetWebBaseForUpdateFiles(Folder() + "/"); // a "/" at the end is not doubled
        updater.SetControlFile(c.controlFile);
        updater.CheckUpdate(false);
        ASSERT_TRUE(updater.WaitIdle());
        EXPECT_TRUE(updater.reports.empty());
        ASSERT_EQ(updater.failures.size(), 1u);
        EXPECT_EQ(updater.failures[0].first, c.reason);
        EXPECT_EQ(updater.failures[0].second, c.code);
        EXPECT_FALSE(updater.UpdateAvailable());
        const Remembered r = ReadRemembered();
        // Exact equality is right here: the double goes through the store as raw bytes, without
        // rounding.
        EXPECT_EQ(r.lastCheck, tenDaysAgo);
        EXPECT_EQ(r.lastVersion, "0.1");
    }
    // One request for each row, so a failure is not tried again within the same check.
    EXPECT_EQ(server_->Requests(), 3);
    EXPECT_NE(server_->Log().find("GET /updates/missing.htm HTTP/1.0"), std::string::npos)
        << server_->Log();
}

TEST_F(NetUpdaterCheck, NoServerIsAFailureWithItsCause)
{
    RecordingUpdater updater;
    // A port nobody listens on: the one of a server that has just stopped.
    const std::string address = server_->Address();
    // The address was copied out beforehand, since server_ is empty from here on.
    server_.reset();
    updater.SetWebBaseForUpdateFiles(address);
    updater.CheckUpdate(true);
    ASSERT_TRUE(updater.WaitIdle());
    ASSERT_EQ(updater.failures.size(), 1u);
    // Code 0 marks a failure without an HTTP status. The text depends on the system, so it must
    // merely not be empty.
    EXPECT_EQ(updater.failures[0].second, 0);
    EXPECT_FALSE(updater.failures[0].first.empty());
    EXPECT_FALSE(ReadRemembered().lastCheck);
}

TEST_F(NetUpdaterCheck, CheckIsDueTable)
{
    Serve("updates/albarix.htm", "0.5\n");
    // Read once, so that all rows are measured from the same moment.
    const double now = platform::Now();
    struct Case {
        const char* name;
        std::optional<double> lastCheck;
        std::string lastVersion;
        bool force;
        bool checks;
    };
    // The interval is 3 days: 3.01 days lies about 14 minutes beyond it, while 2 days is due only
    // if the remembered version differs or is empty. A forced check ignores the date: 1.0 / 1440
    // day is one minute. A date in the future counts as due, or a clock set back would hold off
    // checks until that date came round again.
    const Case cases[] = {
        { "first launch", std::nullopt, "", false, true },
        { "2 days ago, same version", now - 2, kRunningVersion, false, false },
        { "2 days ago, other version", now - 2, "0.9.9.9", false, true },
        { "2 days ago, no version remembered", now - 2, "", false, true },
        { "3 days ago, same version", now - 3.01, kRunningVersion, false, true },
        { "a minute ago, forced", now - 1.0 / 1440, kRunningVersion, true, true },
        { "in the future (clock set back)", now + 10, kRunningVersion, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            platform::Registry registry;
            // Removes what the previous row left; without this the first-launch state would depend
            // on the order of the rows.
            registry.DeleteKey(kSaveKey);
        }
        if (c.lastCheck)
            Remember(*c.lastCheck, c.lastVersion);
        // The server counts over the whole test, so a row looks at the difference.
        const int requestsBefore = server_->Requests();
        RecordingUpdater updater;
        updater.SetWebBaseForUpdateFiles(Folder());
        updater.CheckUpdate(c.force);
        // Holds for rows that are not due as well: their thread starts, finds nothing to do and
        // ends.
        ASSERT_TRUE(updater.WaitIdle());
        EXPECT_EQ(updater.asked, c.checks ? 1 : 0);
        EXPECT_EQ(server_->Requests() - requestsBefore, c.checks ? 1 : 0);
        EXPECT_EQ(updater.reports.size(), c.checks ? 1u : 0u);
        const Remembered r = ReadRemembered();
        if (c.checks) {
            ASSERT_TRUE(r.lastCheck);
            EXPECT_GE(*r.lastCheck, now - 1e-6);
            EXPECT_EQ(r.lastVersion, kRunningVersion);
        } else {
            // A check that was not due must not move the date, or frequent launches would keep
            // pushing the next check away.
            EXPECT_EQ(r.lastCheck, c.lastCheck);
        }
    }
}

TEST_F(NetUpdaterCheck, RefusedPermissionMakesNoRequest)
{
    Serve("updates/albarix.htm", "99.0\n");
    RecordingUpdater updater;
    updater.allow = false;
    updater.SetWebBaseForUpdateFiles(Folder());
    // Force overrides the interval but not the user's refusal.
    updater.CheckUpdate(true);
    ASSERT_TRUE(updater.WaitIdle());
    EXPECT_EQ(updater.asked, 1);
    EXPECT_EQ(server_->Requests(), 0);
    EXPECT_TRUE(updater.reports.empty());
    EXPECT_TRUE(updater.failures.empty());
    // A refusal is not stored as a check, so the next launch is still due to ask.
    EXPECT_FALSE(ReadRemembered().lastCheck);
}

TEST_F(NetUpdaterCheck, TwoCallsStartOneThread)
{
    Serve("updates/albarix.htm", "99.0\n");
    RecordingUpdater updater;
    updater.SetWebBaseForUpdateFiles(Folder());
    updater.CheckUpdate(true);
    // Nothing between the two calls serves the main thread's queue, so the end of the first thread
    // cannot have been handled yet and this call finds it still on record.
    updater.CheckUpdate(true);
    ASSERT_TRUE(updater.WaitIdle());
    // Time for a second thread, had one started, to reach the server.
    PumpUntil([] { return false; }, 1s);
    EXPECT_EQ(updater.ended, 1);
    EXPECT_EQ(updater.asked, 1);
    EXPECT_EQ(server_->Requests(), 1);
    // Once the thread has ended, the next call checks again.
    updater.CheckUpdate(true);
    ASSERT_TRUE(updater.WaitIdle(2));
    EXPECT_EQ(server_->Requests(), 2);
}

TEST_F(NetUpdaterCheck, NothingWithoutAnAddressControlFileOrKey)
{
    // Each round leaves out one setting, 0 the address, 1 the control file and 2 the key, and
    // keeps the other two valid, so each must stop the check by itself.
    for (int missing = 0; missing < 3; ++missing) {
        RecordingUpdater updater;
        updater.SetWebBaseForUpdateFiles(missing == 0 ? "" : Folder());
        updater.SetControlFile(missing == 1 ? "" : "albarix.htm");
        updater.SetSaveKey(missing == 2 ? "" : kSaveKey);
        updater.CheckUpdate(true);
        // There is no event to wait for when nothing happens, so the test pumps for a fixed time
        // and then looks.
        PumpUntil([] { return false; }, 200ms);
        // Differs from a check that is not due, where a thread does run and raise ended.
        EXPECT_EQ(updater.ended, 0) << missing;
        EXPECT_EQ(updater.asked, 0) << missing;
    }
    EXPECT_EQ(server_->Requests(), 0);
}

TEST_F(NetUpdaterCheck, AddressesKeepTheirSchemeAndRedirectsAreFollowed)
{
    Serve("updates/albarix.htm", "99.0\n");
    Serve("updates/moved/index.html", "98.0\n");
    const std::string hostAndPort = "127.0.0.1:" + std::to_string(server_->Port());
    struct Case {
        const char* name;
        std::string base;
        std::string controlFile;
        std::string version; // empty: a failure with code 0
    };
    const Case cases[] = {
        { "without a scheme", hostAndPort + "/updates", "albarix.htm", "99.0" },
        { "upper-case scheme", "HTTP://" + hostAndPort + "/updates", "albarix.htm", "99.0" },
        // The folder answers 301 to its name without the final "/".
        { "redirected", "http://" + hostAndPort + "/updates", "moved", "98.0" },
        // Kept as https: TLS against a plain-HTTP server fails, but the server is reached.
        { "https", "https://" + hostAndPort + "/updates", "albarix.htm", "" },
        { "another scheme is refused", "file://" + www_ + "/updates", "albarix.htm", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string logBefore = server_->Log();
        RecordingUpdater updater;
        updater.SetWebBaseForUpdateFiles(c.base);
        updater.SetControlFile(c.controlFile);
        updater.CheckUpdate(true);
        ASSERT_TRUE(updater.WaitIdle());
        if (!c.version.empty()) {
            ASSERT_EQ(updater.reports.size(), 1u);
            EXPECT_EQ(updater.AvailableWebVersion(), c.version);
        } else {
            ASSERT_EQ(updater.failures.size(), 1u);
            // Both the failed TLS greeting and the refused scheme end without an HTTP status,
            // hence 0.
            EXPECT_EQ(updater.failures[0].second, 0);
        }
    }
    // The https attempt reached this server (as a TLS greeting it could not read); an address
    // made "http://https://..." would have gone to a host named "https" instead.
    EXPECT_NE(server_->Log().find("code 400"), std::string::npos) << server_->Log();
}

TEST_F(NetUpdaterCheck, DefaultHandlersAskThroughThePrompter)
{
    RecordingPrompter prompter;
    // The prompter is declared before the updaters, so it outlives them and any box they show.
    platform::SetPrompter(&prompter);
    Serve("updates/albarix.htm", "99.0\n");
    struct Case {
        const char* name;
        std::string controlFile;
        std::vector<int> answers;
        int boxes;
    };
    const Case cases[] = {
        // Permission, then the offer to open the download page (declined).
        { "update available", "albarix.htm", { platform::IDYES, platform::IDNO }, 2 },
        { "permission refused", "albarix.htm", { platform::IDNO }, 1 },
        { "failure", "missing.htm", { platform::IDYES }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.boxes.clear();
        prompter.answers = c.answers;
        RecordingUpdater updater(false);
        updater.SetWebBaseForUpdateFiles(Folder());
        updater.SetControlFile(c.controlFile);
        updater.CheckUpdate(true);
        ASSERT_TRUE(updater.WaitIdle());
        // Fatal, because boxes[0] and boxes[1] are read below.
        ASSERT_EQ(prompter.boxes.size(), static_cast<size_t>(c.boxes));
        EXPECT_EQ(prompter.boxes[0], updater.UpdateConfirmation);
        if (c.boxes < 2)
            continue;
        // The failure box joins code and reason as "404 : File not found", the same pair the
        // failure event receives.
        if (c.controlFile == "missing.htm")
            EXPECT_EQ(prompter.boxes[1], updater.SiteUnreachable + "\r\n404 : File not found");
        else
            EXPECT_EQ(prompter.boxes[1], updater.UpdatAvaible + "\r\n" + updater.OpenSiteQuestion);
    }
    // Three rows but two requests: the refused one stops at the first box.
    EXPECT_EQ(server_->Requests(), 2);
}

TEST_F(NetUpdaterCheck, TheRunningVersionComesFromTheVersionFile)
{
    Serve("updates/albarix.htm", "0.5\n");
    // On Linux this link names the running executable with its full path.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // A precondition for the bare file name below: if the current folder were the executable's
    // own, the name would be found there and the search beside the executable would go untested.
    ASSERT_NE(fs::current_path(), self.parent_path());
    struct Case {
        std::string versionFile;
        std::string version;
    };
    const Case cases[] = {
        { "", kRunningVersion }, // the running program
        { self.string(), kRunningVersion },
        // Not in the current folder: the file of that name beside the executable.
        { self.filename().string(), kRunningVersion }, { "no-such-program", "" },
        { www_ + "/updates/albarix.htm", "" }, // a file without version data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versionFile);
        RecordingUpdater updater;
        updater.SetWebBaseForUpdateFiles(Folder());
        updater.SetVersionFileName(c.versionFile);
        EXPECT_EQ(updater.VersionFileName(), c.versionFile);
        // Forced, since a row with the same version as the one before would otherwise not be due
        // and would write nothing.
        updater.CheckUpdate(true);
        ASSERT_TRUE(updater.WaitIdle());
        // For an unknown version the value must be stored as an empty text; a missing value would
        // not compare equal to "".
        EXPECT_EQ(ReadRemembered().lastVersion, c.version);
    }
}

TEST_F(NetUpdaterCheck, TheProgramTakesItsAddressesFromTheSettings)
{
    Serve("updates/albarix.htm", "99.0\n");
    {
        // No address set: the program makes no check.
        RecordingUpdater updater;
        // Replaces the key and control file set by the constructor and takes the addresses from
        // the settings as they are at this moment.
        updater::ConfigureForProgram(updater);
        EXPECT_EQ(updater.WebBaseForUpdateFiles(), "");
        EXPECT_EQ(updater.DownloadPage(), "");
        updater.CheckUpdate(true);
        PumpUntil([] { return false; }, 200ms);
        EXPECT_EQ(updater.ended, 0);
    }
    {
        platform::Registry registry;
        // The second argument lets the key be created, as the fresh hive of this test does not
        // have it yet.
        ASSERT_TRUE(registry.OpenKey(updater::kProgramSaveKey, true));
        ASSERT_TRUE(registry.WriteString("WebBaseForUpdateFiles", Folder()));
        ASSERT_TRUE(registry.WriteString("DownloadPage", server_->Address() + "/download"));
    }
    RecordingUpdater updater;
    updater::ConfigureForProgram(updater);
    EXPECT_EQ(updater.ControlFile(), "albarix.htm");
    EXPECT_EQ(updater.SaveKey(), "Software\\Corvantis\\Albarix\\Update");
    EXPECT_EQ(updater.DaysBetweenCheck(), 3);
    EXPECT_EQ(updater.DownloadPage(), server_->Address() + "/download");
    // Due without force: the key now exists but holds no date of a last check.
    updater.CheckUpdate(false);
    ASSERT_TRUE(updater.WaitIdle());
    ASSERT_EQ(updater.reports.size(), 1u);
    EXPECT_EQ(updater.AvailableWebVersion(), "99.0");
    EXPECT_NE(server_->Log().find("GET /updates/albarix.htm"), std::string::npos);
}

TEST_F(NetUpdaterCheck, DestroyingStopsARunningCheck)
{
    Serve("updates/albarix.htm", "99.0\n");
    const auto start = std::chrono::steady_clock::now();
    {
        RecordingUpdater updater;
        // Must be set before CheckUpdate, and be long enough that the thread is still waiting when
        // the scope ends and the updater is destroyed.
        updater.StartDelay = 60s;
        updater.SetWebBaseForUpdateFiles(Folder());
        updater.CheckUpdate(true);
    }
    // Asked to end, the thread stops waiting at once and calls nothing.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(server_->Requests(), 0);
}

} // namespace
