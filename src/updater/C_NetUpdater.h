// The update checker: a component that finds out in the background whether a newer version of
// the program has been published. It fetches one small control file over HTTP from the update
// web folder, reads the newest version from its first line, compares it with the running
// program's version and reports the result through its events; it asks for permission first
// and checks at most every few days, unless the installed version changed or a check is
// forced. For a release it also writes that control file beside the executable.
//
// The control file's first non-empty line is either a packed version in hexadecimal followed
// by "=" (8 bits major, 8 minor, 6 release, 10 build), or the version text, optionally followed
// by a TAB and the release time "YYYY/MM/DD HH:NN:SS" (any one-character separators).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Component.h"
#include "DateTime.h"
#include "U_InCodeTexts.h"

class TNetUpdater;

namespace updater {

// The default texts of the message boxes and reports of the update check.
inline constexpr std::string_view kSiteUnreachable = "Unable to reach the Internet update site.";
inline constexpr std::string_view kUpdateConfirmation
    = "Do you want to check Internet for an updated version ?";
inline constexpr std::string_view kUpdatAvaible = "An updated version is available on Internet.";
inline constexpr std::string_view kOpenSiteQuestion = "Do you want to open the download page ?";
inline constexpr std::string_view kVersionIsUpToDate
    = "Current version (%s) is lower or equal to the latest version stored in the update file "
      "(%s) - Update file not modified";

// The English texts the update check translates.
localisation::InCodeTexts InCodeTexts();

} // namespace updater
class TWebUpdateRequester;

// Asked (main thread) whether the check may go to the Internet; CanUpdate starts true.
using TUpdateRequestEvent = std::function<void(TNetUpdater& sender, bool& canUpdate)>;
// Told (main thread) the result of a check that reached the update folder.
using TUpdateCheckReportEvent = std::function<void(TNetUpdater& sender, bool updateAvail)>;
// Told (main thread) why a check failed: the reason and a code (see CheckUpdate).
using TUpdateCheckFailureEvent
    = std::function<void(TNetUpdater& sender, const std::string& reason, int code)>;

// Positive when version text A is newer than B, 0 when they are the same, negative when older.
// Each text is cut at its first blank ("2.0.1.16 beta" is 2.0.1.16); the numbers between other
// characters are compared in order, a missing number counting as 0 (1.2 equals 1.2.0).
int CompareVersions(std::string_view a, std::string_view b);
// The four numbers of a packed version (8, 8, 6 and 10 bits) joined by ".".
std::string PackedVersionToText(std::uint32_t value);
// Reads the newest version from a control file's lines (the first non-empty line that gives
// one). Date becomes the release time of a line in text form with a TAB (0 when it is not a
// calendar date) and 0 for the packed form; it is left as it was for a line without a TAB.
// Version is empty when no line gives one.
void ParseControlFile(
    const std::vector<std::string>& lines, platform::TDateTime& date, std::string& version);

class TNetUpdater : public components::Component {
public:
    // Defaults: a check at most every 3 days, control file "appname.htm", settings key
    // "Software\Corvantis\appname\", no update folder and no download page (both are settings
    // of the program; without an update folder no check is made), the running program's
    // version.
    explicit TNetUpdater(std::string name = {});
    // Waits for a running check (asked to stop first), serving the main thread's queue.
    ~TNetUpdater() override;

    // ---- published ----
    // Both stay true: writing them changes nothing.
    bool CheckOnFirstLaunch() const { return FCheckOnFirstLaunch; }
    void SetCheckOnFirstLaunch(bool) { }
    bool CheckIfVersionChange() const { return FCheckIfVersionChange; }
    void SetCheckIfVersionChange(bool) { }
    const std::string& DownloadPage() const { return FDownloadPage; }
    void SetDownloadPage(std::string value) { FDownloadPage = std::move(value); }
    const std::string& WebBaseForUpdateFiles() const { return FWebBaseForUpdateFiles; }
    void SetWebBaseForUpdateFiles(std::string value) { FWebBaseForUpdateFiles = std::move(value); }
    const std::string& ControlFile() const { return FControlFile; }
    void SetControlFile(std::string value) { FControlFile = std::move(value); }
    int DaysBetweenCheck() const { return FDaysBetweenCheck; }
    void SetDaysBetweenCheck(int value) { FDaysBetweenCheck = value; }
    const std::string& SaveKey() const { return FSaveKey; }
    void SetSaveKey(std::string value) { FSaveKey = std::move(value); }
    const std::string& VersionFileName() const { return FVersionFileName; }
    // Stores the name and reads the running version from that file's version data: a name
    // that names no file is looked for in the executable's folder, an empty name means the
    // running program; empty when the file has no version.
    void SetVersionFileName(std::string value);

    TUpdateRequestEvent OnUpdateCheckRequest;
    TUpdateCheckReportEvent OnUpdateCheckReport;
    TUpdateCheckFailureEvent OnUpdateCheckFailure;

    // ---- public, read-only ----
    platform::TDateTime WebUpdateDate() const { return FWebUpdateDate; }
    bool UpdateAvailable() const { return FUpdateAvailable; }
    const std::string& AvailableWebVersion() const { return FAvailableWebVersion; }

    // Texts of the default handlers (shown translated).
    std::string SiteUnreachable { updater::kSiteUnreachable };
    std::string UpdateConfirmation { updater::kUpdateConfirmation };
    std::string UpdatAvaible { updater::kUpdatAvaible };
    std::string OpenSiteQuestion { updater::kOpenSiteQuestion };
    std::string VersionIsUpToDate { updater::kVersionIsUpToDate };

    // How long a check thread waits before it starts (so that start-up is not slowed); tests
    // shorten it.
    std::chrono::milliseconds StartDelay { 1500 };

    // Starts one check on a thread of its own (main thread only). Nothing happens while a check
    // runs or when the update folder, the control file or the settings key is empty. Unless
    // forced, the check is made only on the first launch, when DaysBetweenCheck whole days
    // passed since the last successful one, or when the running version changed since. The
    // permission is asked first; the result goes to the report, a failure to the failure
    // event: no reply (the cause, code 0), a reply other than 200 (its status text and code),
    // a control file without a version ("Tx error: Irrelevant update data", 100). Only a
    // successful check updates the remembered date and version.
    void CheckUpdate(bool forceCheck);
    // Opens the download page with the user's preferred program.
    void JumpToUpdateSite();
    // Writes the control file of a release beside the executable: when the running version is
    // newer than the file's first one, a line with it, a TAB and the local time goes on top
    // (the file replaced in one step, its folder made when missing); otherwise the file stays
    // as it is. Nothing is shown in a window: what the user should read goes to standard
    // error, so a release script is never held up. False when the file cannot be written.
    bool WriteUpdateFile();

protected:
    // The defaults used while the matching event is not assigned (main thread).
    // Only when an update is available: asks whether to open the download page.
    virtual void DoUpdateCheckReport();
    // Asks whether the check may go to the Internet; true for Yes.
    virtual bool DoUpdateCheckRequest();
    // Tells the user that the update site could not be reached.
    virtual void DoUpdateCheckFailure(const std::string& reason, int code);
    // The check thread ended (main thread): the component is idle again.
    virtual void RequesterTerminated(TWebUpdateRequester& sender);

private:
    friend class TWebUpdateRequester;
    void ComputeCurrentVersion();
    // Called by the check thread through the main thread's queue.
    bool RequestPermission();
    void ReportUpdateAvailable();
    void ReportFailure(const std::string& reason, int code);

    int FDaysBetweenCheck = 3;
    std::string FVersionFileName;
    std::string FControlFile = "appname.htm";
    std::string FSaveKey = "Software\\Corvantis\\appname\\";
    std::string FWebBaseForUpdateFiles;
    std::string FDownloadPage;
    std::string FCurrentVersion;
    platform::TDateTime FWebUpdateDate = 0;
    // The running check, or none. Main thread only (set by CheckUpdate, cleared by
    // RequesterTerminated); the check thread reaches its owner only through the main thread.
    std::unique_ptr<TWebUpdateRequester> FWUR;
    bool FCheckOnFirstLaunch = true;
    bool FCheckIfVersionChange = true;
    bool FUpdateAvailable = false;
    bool FForceCheck = false;
    std::string FAvailableWebVersion;
};

// The thread of one check. It works on a copy of its owner's settings taken when it starts, and
// reaches the owner (permission, results, events) only through calls it sends to the main
// thread. Made and ended by TNetUpdater.
class TWebUpdateRequester {
public:
    explicit TWebUpdateRequester(TNetUpdater& parent);
    // Joins the thread (which must have been asked to end or have ended).
    ~TWebUpdateRequester();
    TWebUpdateRequester(const TWebUpdateRequester&) = delete;
    TWebUpdateRequester& operator=(const TWebUpdateRequester&) = delete;

    void Start();
    // Asks the thread to end: it stops waiting or transferring and calls nothing more on its
    // owner but the end handler. Any thread.
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }

    TNetUpdater& Parent;

private:
    struct Settings {
        std::string saveKey, webBase, controlFile, currentVersion;
        int daysBetweenCheck = 3;
        bool checkOnFirstLaunch = true, checkIfVersionChange = true, forceCheck = false;
        platform::TDateTime webUpdateDate = 0;
        std::chrono::milliseconds startDelay { 1500 };
    };

    void Execute();
    bool CheckIsDue();
    void DoCheckRequest();
    void NotifyCheckUpdateFailed();
    void NotifyUpdateAvailable();
    // Runs fn on the main thread and waits for it, unless the thread was asked to end.
    bool Synchronize(const std::function<void()>& fn);

    const Settings FSettings; // written before the thread starts, then read by it only
    std::thread FThread;
    std::atomic<bool> FTerminated { false };
    std::mutex FWakeMutex; // with FWake: ends the start delay early; any thread
    std::condition_variable FWake;
    // The check thread's own state: written by it, read by the calls it sends to the main
    // thread while it waits for them.
    bool FCheckOk = false;
    std::string FReasonPhrase;
    int FReasonCode = 0;
    std::string FAvailableWebVersion;
    platform::TDateTime FWebUpdateDate = 0;
    bool FUpdateAvailable = false;
    bool FReplyParsed = false;
};
