/*
 * Checks a web folder for a newer program version and can write the control file that such a
 * folder holds. TNetUpdater lives on the main thread with the settings, the results and the user's
 * questions; TWebUpdateRequester does the waiting and downloading on its own thread, with a copy
 * of the settings. That thread waits for the start delay, asks the registry whether a check is
 * due, gets permission, fetches and parses the control file, and compares versions. Everything
 * that touches TNetUpdater or the user is passed to the main thread. Last, the thread queues its
 * own removal there, so the main thread must keep serving its queue.
 */
#include "C_NetUpdater.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "Dispatcher.h"
#include "File.h"
#include "FormatDateTime.h"
#include "HttpGet.h"
#include "Prompter.h"
#include "Registry.h"
#include "StrUtils.h"
#include "U_Localise.h"
#include "U_Log.h"
#include "U_SysUtils.h"
#include "U_UniFile.h"
#include "XdgFolders.h"

namespace {

// The two values a check leaves under the save key: its time as the raw bytes of a double, and the
// program version that made it.
constexpr const char* kLastCheckValue = "NetUpdate_LastCheck";
constexpr const char* kLastVersionValue = "NetUpdate_LastVersion";
// Reported with the code below when the server answers 200 but the body holds no version.
constexpr const char* kIrrelevantData = "Tx error: Irrelevant update data";
constexpr int kIrrelevantDataCode = 100;
// The title of the program's message boxes.
constexpr const char* kApplicationTitle = "Albarix";
// Windows' system-modal bit: message boxes of the update check keep it, for a prompter that
// can honour it.
constexpr unsigned kMbSystemModal = 0x1000;
// A control file holds a line or two; anything longer than this is not one.
constexpr std::size_t kMaxControlFileBytes = 1 << 20;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The decimal number of an all-digit text up to the 32-bit limit; nothing otherwise.
std::optional<std::int32_t> DecimalNumber(std::string_view text)
{
    // Ten digits are the length of 2147483647. The limit keeps the 64-bit sum from overflowing:
    // 9999999999 still fits and is then refused by the range test.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A hexadecimal number of up to 32 bits; 0 for any other text.
std::uint32_t HexNumber(std::string_view text)
{
    // Eight hexadecimal digits fill 32 bits, so the shift below never pushes a digit out.
    if (text.empty() || text.size() > 8)
        return 0;
    std::uint32_t value = 0;
    for (char c : text) {
        int digit;
        if (IsDigit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 16 + 15 = 31.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// The number at 1-based characters [first, first + count) of text; 0 when it is not one.
int FieldAt(std::string_view text, size_t first, size_t count)
{
    // Positions count from 1, so first must not be 0. A field past the end of a short text is 0
    // instead of an exception from substr.
    if (first - 1 >= text.size())
        return 0;
    return DecimalNumber(text.substr(first - 1, count)).value_or(0);
}

// "YYYY/MM/DD HH:NN:SS" read by character positions, whatever the separators.
platform::TDateTime ReadReleaseDate(std::string_view text)
{
    // In "2024/03/09 14:05:30" the month is at characters 6 and 7 and the hour at 12 and 13. A
    // text that ends after the day gives midnight, as the time fields are then 0.
    platform::DateTimeParts parts;
    parts.year = FieldAt(text, 1, 4);
    parts.month = FieldAt(text, 6, 2);
    parts.day = FieldAt(text, 9, 2);
    parts.hour = FieldAt(text, 12, 2);
    parts.minute = FieldAt(text, 15, 2);
    parts.second = FieldAt(text, 18, 2);
    platform::TDateTime value = 0;
    // Parts that do not form a valid date give 0, which stands for no date.
    return platform::TryEncodeDateTime(parts, value) ? value : 0;
}

// The next number of a version text from `at` on: other characters are skipped up to a digit,
// a blank or a TAB, then the run of digits (blanks and TABs inside it dropped) is the number,
// 0 when the run is empty or too long.
std::int64_t NextVersionGroup(std::string_view text, size_t& at)
{
    // From "1.2.10" three calls read 1, 2 and 10, with `at` left behind each number. Below the end
    // of the text a call moves `at` on by at least one character, which lets the loop in
    // CompareVersions finish.
    while (at < text.size() && !IsDigit(text[at]) && text[at] != ' ' && text[at] != '\t')
        ++at;
    std::string digits;
    while (at < text.size() && (IsDigit(text[at]) || text[at] == ' ' || text[at] == '\t')) {
        if (IsDigit(text[at]))
            digits += text[at];
        ++at;
    }
    return DecimalNumber(digits).value_or(0);
}

// The text cut before its first blank, trimmed.
std::string VersionCore(std::string_view text)
{
    // "2.10 beta" becomes "2.10", so words after the number take no part in a comparison.
    std::string core = platform::Trim(text);
    const size_t blank = core.find(' ');
    if (blank != std::string::npos)
        core.resize(blank);
    return platform::Trim(core);
}

// Lines split at CR LF, CR or LF.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A line break at the end adds no empty last line: "a", CR LF, "b", CR LF gives two lines.
    // Empty lines in between are kept, and ParseControlFile skips them.
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF is skipped as one break; taken singly, it would add an empty line after each one.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// The first character of a regional date or time pattern that separates its fields, when it
// is a single printable ASCII character; `fallback` otherwise.
char SeparatorOf(std::string_view pattern, std::string_view fieldLetters, char fallback)
{
    for (char c : pattern) {
        // Setting this bit lower-cases a letter, so "DD.MM.YYYY" and "dd.mm.yyyy" both give a dot.
        const char lower = static_cast<char>(c | 0x20);
        if (fieldLetters.find(lower) != std::string_view::npos)
            continue;
        // Bytes of a multi-byte character fail this test whether char is signed or not. The first
        // character that is no field letter decides: if it is a space or a quote, the search ends
        // with the fallback.
        if (c > ' ' && c < 0x7F && c != '\'' && c != '"')
            return c;
        break;
    }
    return fallback;
}

// The address of the control file: the folder, a "/" when it has none at its end, the name;
// "http://" in front of an address that names no scheme. An address with its own scheme
// (https, or any other, which the request then refuses) is kept as it is.
std::string ControlFileUrl(const std::string& webBase, const std::string& controlFile)
{
    std::string url = webBase;
    if (url.empty() || url.back() != '/')
        url += '/';
    url += controlFile;
    size_t i = 0;
    // The characters a URL scheme may hold after its first letter.
    const auto isSchemeChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '+'
            || c == '-' || c == '.';
    };
    const bool startsWithLetter
        = !url.empty() && ((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z'));
    while (startsWithLetter && i < url.size() && isSchemeChar(url[i]))
        ++i;
    // A host with a port is not taken for a scheme: in "host:8080/dir" the scan stops at the
    // colon, but "://" does not follow.
    const bool hasScheme = startsWithLetter && url.compare(i, 3, "://") == 0;
    return hasScheme ? url : "http://" + url;
}

} // namespace

// ---- free functions ----

int CompareVersions(std::string_view a, std::string_view b)
{
    const std::string ta = VersionCore(a), tb = VersionCore(b);
    size_t ia = 0, ib = 0;
    // Runs until both texts are used up. A text that ends first goes on giving 0, so "1.2" equals
    // "1.2.0". Groups compare as numbers, so "1.10" is above "1.9".
    while (ia < ta.size() || ib < tb.size()) {
        const std::int64_t ga = NextVersionGroup(ta, ia);
        const std::int64_t gb = NextVersionGroup(tb, ib);
        if (ga != gb) {
            // The result is the difference of the first unequal group, not just a sign: "2.7"
            // against "2.4" gives 3. The callers here look at the sign.
            const std::int64_t diff = ga - gb;
            return diff > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                : diff < std::numeric_limits<int>::min()  ? std::numeric_limits<int>::min()
                                                          : static_cast<int>(diff);
        }
    }
    return 0;
}

std::string PackedVersionToText(std::uint32_t value)
{
    return std::to_string(value >> 24) + "." + std::to_string(value >> 16 & 0xFF) + "."
        + std::to_string(value >> 10 & 0x3F) + "." + std::to_string(value & 0x3FF);
}

// Takes the version from the first usable line, in one of two forms: a packed hexadecimal number
// before "=", or a version text with an optional TAB and release date. Later lines are older
// entries and are not read. Without a usable line the version is empty and the date keeps the
// caller's value.
void ParseControlFile(
    const std::vector<std::string>& lines, platform::TDateTime& date, std::string& version)
{
    version.clear();
    for (const std::string& raw : lines) {
        const std::string line = platform::Trim(raw);
        if (line.empty())
            continue;
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            version = PackedVersionToText(HexNumber(platform::Trim(line.substr(0, equals))));
            date = 0;
            return;
        }
        const size_t tab = line.find('\t');
        // Without a TAB the position is npos, and substr then takes the whole line; the date is
        // left as it was.
        version = platform::Trim(line.substr(0, tab));
        if (tab != std::string::npos)
            date = ReadReleaseDate(platform::Trim(line.substr(tab + 1, 20)));
        if (!version.empty())
            return;
    }
}

// ---- TNetUpdater ----

TNetUpdater::TNetUpdater(std::string name)
    : Component(std::move(name), "TNetUpdater")
{
    // The empty setter replaces the one AddBoolean made, so a write through this property leaves
    // the flag as it is. The next property does the same.
    AddBoolean("CheckOnFirstLaunch", &FCheckOnFirstLaunch).setOrd = [](std::int64_t) {};
    AddBoolean("CheckIfVersionChange", &FCheckIfVersionChange).setOrd = [](std::int64_t) {};
    AddString("DownloadPage", &FDownloadPage);
    AddString("WebBaseForUpdateFiles", &FWebBaseForUpdateFiles);
    AddString("ControlFile", &FControlFile);
    AddInteger(
        "DaysBetweenCheck", [this] { return FDaysBetweenCheck; },
        [this](std::int64_t v) { FDaysBetweenCheck = static_cast<int>(v); });
    AddString("SaveKey", &FSaveKey);
    // Goes through the setter, so that a new file name also recomputes the current version.
    AddString("VersionFileName", &FVersionFileName).setStr
        = [this](const std::string& v) { SetVersionFileName(v); };
    for (const char* event :
        { "OnUpdateCheckRequest", "OnUpdateCheckReport", "OnUpdateCheckFailure" }) {
        components::PropInfo p;
        p.name = event;
        p.kind = components::TypeKind::Method;
        // Skips the "On" of the name: "OnUpdateCheckReport" gets the type name
        // "TUpdateCheckReportEvent".
        p.typeName = std::string("T") + (event + 2) + "Event";
        AddProperty(std::move(p));
    }
    SetVersionFileName({});
}

// Stops a running check and waits until its thread is gone; otherwise the thread would go on using
// a destroyed parent. It has to run on the main thread, because the wait serves that thread's
// queue.
TNetUpdater::~TNetUpdater()
{
    if (!FWUR)
        return;
    FWUR->Terminate();
    // The thread's last act is a call queued to this thread (the end handler, which clears
    // FWUR); serve the queue until it came.
    platform::dispatcher::WaitPumping([this] { return !FWUR; }, std::chrono::milliseconds(20));
}

void TNetUpdater::SetVersionFileName(std::string value)
{
    FVersionFileName = std::move(value);
    ComputeCurrentVersion();
}

void TNetUpdater::ComputeCurrentVersion()
{
    std::string file = FVersionFileName;
    // A file not found under the given path is looked for by its bare name in the program's
    // folder.
    if (!file.empty() && !UniFileExists(file))
        file = GetSpecialPath(SP_EXELOCATION, "", UniExtractFileName(file));
    std::string version;
    // An unreadable version becomes an empty text, which compares as zeros and so ranks below
    // "0.1".
    if (!GetFileVersionString(file, version))
        version.clear();
    FCurrentVersion = version;
}

void TNetUpdater::CheckUpdate(bool forceCheck)
{
    // One check runs at a time: a call during a running check is dropped, as is one without a
    // folder, control file or save key.
    if (FWebBaseForUpdateFiles.empty() || FControlFile.empty() || FSaveKey.empty() || FWUR)
        return;
    // Has to be set before the requester is made, because its constructor copies the settings.
    // Later changes to them do not reach a running check.
    FForceCheck = forceCheck;
    FWUR = std::make_unique<TWebUpdateRequester>(*this);
    FWUR->Start();
}

void TNetUpdater::JumpToUpdateSite()
{
    UniShellExecute(nullptr, "open", FDownloadPage, "", platform::CurrentFolder(), 1);
}

bool TNetUpdater::WriteUpdateFile()
{
    // Names written for Windows may use "\" between folders.
    const std::string path
        = GetSpecialPath(SP_EXELOCATION, "", platform::ReplaceAll(FControlFile, "\\", "/"));
    std::string text;
    const platform::FileResult read = platform::ReadRegularFile(path, text, kMaxControlFileBytes);
    // A missing file is fine and starts a new one. A file that exists but cannot be read stops
    // here, so that its entries are not replaced by a single new line.
    if (!read && UniFileExists(path)) {
        std::fprintf(stderr, "%s\n",
            FormatSafe(Localise("Cannot read the update file %s"), { path }).c_str());
        return false;
    }
    std::vector<std::string> lines = SplitLines(text);
    std::string stored;
    // Also sets FWebUpdateDate to the release date found in the file.
    ParseControlFile(lines, FWebUpdateDate, stored);
    // A stored version that is equal or newer leaves the file untouched and still counts as
    // success.
    if (CompareVersions(FCurrentVersion, stored) <= 0) {
        const std::string message
            = FormatSafe(Localise(VersionIsUpToDate), { FCurrentVersion, stored });
        std::fprintf(stderr, "%s\n", message.c_str());
        return true;
    }
    // The release time with the regional date and time separators; readers take any.
    const platform::DateTimeFormat& regional = platform::RegionalDateTimeFormat();
    const char dateSep = SeparatorOf(regional.shortDateFormat, "ymd", '/');
    const char timeSep = SeparatorOf(regional.longTimeFormat, "hns", ':');
    const platform::DateTimeParts now = platform::DecodeDateTime(platform::Now());
    char released[32];
    // Zero-padded fields and one-character separators keep the columns that ReadReleaseDate
    // expects. The 19 characters and the final zero fit well in the buffer.
    std::snprintf(released, sizeof released, "%04d%c%02d%c%02d %02d%c%02d%c%02d", now.year, dateSep,
        now.month, dateSep, now.day, now.hour, timeSep, now.minute, timeSep, now.second);
    // The new entry goes on top, because ParseControlFile stops at the first version it finds; the
    // older lines stay below it.
    lines.insert(lines.begin(), FCurrentVersion + "\t" + released);
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the write below fails and
    // reports it.
    std::filesystem::create_directories(UniExtractFileDir(path), ec);
    if (const platform::FileResult written = platform::ReplaceFile(path, out); !written) {
        std::fprintf(stderr, "%s\n",
            FormatSafe(Localise("Cannot write the update file %s"), { written.message }).c_str());
        return false;
    }
    return true;
}

// The literal entries repeat texts used elsewhere in this code, so a text changed there has to be
// changed in this table too.
localisation::InCodeTexts updater::InCodeTexts()
{
    // Every text the update check passes to Localise or to the log.
    static constexpr localisation::InCodeText kTexts[] = {
        { kSiteUnreachable, 1, "Ts" },
        { kUpdateConfirmation, 1, "Ts" },
        { kUpdatAvaible, 1, "Ts" },
        { kOpenSiteQuestion, 1, "Ts" },
        { kVersionIsUpToDate, 1, "Ts" },
        { "Cannot read the update file %s", 1, "Ts" },
        { "Cannot write the update file %s", 1, "Ts" },
        // its log records
        { "Update check: GET %s", 1, "log" },
        { "Update check failed: %d : %s", 1, "log" },
        { "Update check: the check's date cannot be saved", 1, "log" },
        { "Exception: %s", 1, "log" },
        { "Exception: unknown", 1, "log" },
    };
    return kTexts;
}

// The built-in answer when no report handler is set. It stays silent without an update; otherwise
// it asks, and Yes opens the download page.
void TNetUpdater::DoUpdateCheckReport()
{
    if (!FUpdateAvailable)
        return;
    const std::string text = Localise(UpdatAvaible) + "\r\n" + Localise(OpenSiteQuestion);
    if (CenteredMessageBox(text, kApplicationTitle, platform::MB_YESNO | kMbSystemModal)
        == platform::IDYES)
        JumpToUpdateSite();
}

bool TNetUpdater::DoUpdateCheckRequest()
{
    return CenteredMessageBox(
               Localise(UpdateConfirmation), kApplicationTitle, platform::MB_YESNO | kMbSystemModal)
        == platform::IDYES;
}

// Shows two lines, the second with code and reason, such as "404 : Not Found".
void TNetUpdater::DoUpdateCheckFailure(const std::string& reason, int code)
{
    const std::string text
        = Localise(SiteUnreachable) + "\r\n" + FormatSafe("%d : %s", { code, reason });
    CenteredMessageBox(text, kApplicationTitle, platform::MB_OK | kMbSystemModal);
}

// Runs on the main thread as the last step of a check. The reset destroys the requester, whose
// destructor joins the thread, and an empty FWUR allows the next check and ends the destructor's
// wait.
void TNetUpdater::RequesterTerminated(TWebUpdateRequester& sender)
{
    if (FWUR.get() == &sender)
        FWUR.reset();
}

bool TNetUpdater::RequestPermission()
{
    if (!OnUpdateCheckRequest)
        return DoUpdateCheckRequest();
    // Starts as true, so a handler that leaves it alone gives permission.
    bool canUpdate = true;
    OnUpdateCheckRequest(*this, canUpdate);
    return canUpdate;
}

void TNetUpdater::ReportUpdateAvailable()
{
    // A handler is called without a newer version too and gets the flag to tell the cases apart,
    // unlike the built-in message.
    if (OnUpdateCheckReport)
        OnUpdateCheckReport(*this, FUpdateAvailable);
    else
        DoUpdateCheckReport();
}

void TNetUpdater::ReportFailure(const std::string& reason, int code)
{
    if (OnUpdateCheckFailure)
        OnUpdateCheckFailure(*this, reason, code);
    else
        DoUpdateCheckFailure(reason, code);
}

// ---- TWebUpdateRequester ----

TWebUpdateRequester::TWebUpdateRequester(TNetUpdater& parent)
    : Parent(parent)
    , FSettings { parent.FSaveKey, parent.FWebBaseForUpdateFiles, parent.FControlFile,
        parent.FCurrentVersion, parent.FDaysBetweenCheck, parent.FCheckOnFirstLaunch,
        parent.FCheckIfVersionChange, parent.FForceCheck, parent.FWebUpdateDate, parent.StartDelay }
    , FWebUpdateDate(parent.FWebUpdateDate)
{
}

// Joins the thread before the members go, as it still uses them; destroying a joinable std::thread
// would end the program.
TWebUpdateRequester::~TWebUpdateRequester()
{
    Terminate();
    if (FThread.joinable())
        FThread.join();
}

void TWebUpdateRequester::Start()
{
    // Nothing may escape from the thread function, since an exception leaving it ends the program.
    // After a failure the end handler is still queued, so FWUR is cleared in that case too.
    FThread = std::thread([this] {
        try {
            Execute();
        } catch (const std::exception& e) {
            GlobalAddLogFmt(LK_ERROR, "Exception: %s", { std::string(e.what()) });
        } catch (...) {
            GlobalAddLog(LK_ERROR, "Exception: unknown");
        }
        FTerminated = true;
        // The end handler runs on the main thread, which joins this thread there.
        TNetUpdater* parent = &Parent;
        // Queued and not waited for: the handler joins this thread, so waiting for it here would
        // block both. The thread must not touch the object after this call, as the handler
        // destroys it.
        platform::dispatcher::Post([parent, this] { parent->RequesterTerminated(*this); });
    });
}

void TWebUpdateRequester::Terminate()
{
    {
        // The flag changes under the lock, so it cannot slip between the waiting thread's test and
        // its sleep, which would lose the wake-up.
        std::lock_guard lock(FWakeMutex);
        FTerminated = true;
    }
    FWake.notify_all();
}

// Runs fn on the main thread, or returns false without running it once the check is terminated.
// Execute reads FCheckOk straight afterwards, so fn must have finished by the time this returns.
bool TWebUpdateRequester::Synchronize(const std::function<void()>& fn)
{
    if (Terminated())
        return false;
    platform::dispatcher::Send(fn);
    return true;
}

bool TWebUpdateRequester::CheckIsDue()
{
    platform::Registry registry;
    // Without the key the answer is no, even for a forced check.
    if (!registry.OpenKey(FSettings.saveKey, true))
        return false;
    std::optional<std::vector<std::uint8_t>> lastCheck;
    std::string lastVersion;
    try {
        lastCheck = registry.ReadBinary(kLastCheckValue);
        lastVersion = registry.ReadString(kLastVersionValue).value_or("");
    } catch (const platform::RegistryError&) {
        // A value of another type than ours was not written by a check: as if missing.
    }
    bool due;
    double last = 0;
    // A missing time, or one whose size is not that of a double, counts as a first launch.
    if (!lastCheck || lastCheck->size() != sizeof last) {
        due = FSettings.checkOnFirstLaunch;
    } else {
        std::memcpy(&last, lastCheck->data(), sizeof last);
        // The distance counts in both directions, so a clock set back by a month does not hold up
        // checks for that month.
        const double days = std::abs(platform::Now() - last);
        // The negated test also catches NaN and keeps the cast below within range. The cast drops
        // the fraction: with 7 days between checks, 6.9 days count as 6 and are not enough, 7.0
        // are.
        if (!(days < static_cast<double>(std::numeric_limits<int>::max())) // NaN or huge
            || static_cast<std::int64_t>(days) >= FSettings.daysBetweenCheck)
            due = true;
        else
            due = FSettings.checkIfVersionChange && lastVersion != FSettings.currentVersion;
    }
    return due || FSettings.forceCheck;
}

void TWebUpdateRequester::Execute()
{
    {
        std::unique_lock lock(FWakeMutex);
        // Terminate ends this wait early, so closing the program does not have to sit out the
        // delay.
        FWake.wait_for(lock, FSettings.startDelay, [this] { return FTerminated.load(); });
    }
    if (Terminated() || !CheckIsDue())
        return;
    // Cleared first, so that permission is given by the answer from the main thread alone.
    FCheckOk = false;
    if (!Synchronize([this] { DoCheckRequest(); }) || !FCheckOk)
        return;

    const std::string url = ControlFileUrl(FSettings.webBase, FSettings.controlFile);
    // The address is logged in its redacted form, while the request uses the full one.
    GlobalAddLogFmt(LK_VERBOSE, "Update check: GET %s", { net::RedactUrl(url) });
    net::HttpGetOptions options;
    options.http10 = true;
    options.maxBodyBytes = kMaxControlFileBytes;
    // Points to the flag that Terminate sets, so a running request can be given up.
    options.cancel = &FTerminated;
    const net::HttpReply reply = net::HttpGet(url, options);
    // Three failures are told apart: no reply (code 0 and the transport's error), a status other
    // than 200, and a reply without a version.
    if (!reply.received) {
        FReasonPhrase = reply.error;
        FReasonCode = 0;
    } else if (reply.code != 200) {
        // A reply may come without a status text; a 503 then reads "HTTP 503".
        FReasonPhrase
            = reply.statusText.empty() ? "HTTP " + std::to_string(reply.code) : reply.statusText;
        FReasonCode = reply.code;
    } else {
        // FWebUpdateDate starts as a copy of the parent's date, so a control file without a date
        // keeps the earlier one.
        ParseControlFile(SplitLines(reply.body), FWebUpdateDate, FAvailableWebVersion);
        FReplyParsed = true;
        if (!FAvailableWebVersion.empty()) {
            {
                platform::Registry registry;
                platform::RegistryBatch batch;
                // The time is saved after a reply that holds a version, whether newer or not. A
                // failed check saves nothing and so does not postpone the next one.
                if (registry.OpenKey(FSettings.saveKey, true)) {
                    const double now = platform::Now();
                    registry.WriteBinary(kLastCheckValue, &now, sizeof now);
                    registry.WriteString(kLastVersionValue, FSettings.currentVersion);
                }
                if (!batch.Commit())
                    GlobalAddLog(LK_WARNING, "Update check: the check's date cannot be saved");
            }
            // Strictly greater: an equal or older version on the server is reported as no update.
            FUpdateAvailable = CompareVersions(FAvailableWebVersion, FSettings.currentVersion) > 0;
            Synchronize([this] { NotifyUpdateAvailable(); });
            return;
        }
        FReasonPhrase = kIrrelevantData;
        FReasonCode = kIrrelevantDataCode;
    }
    GlobalAddLogFmt(LK_VERBOSE, "Update check failed: %d : %s", { FReasonCode, FReasonPhrase });
    Synchronize([this] { NotifyCheckUpdateFailed(); });
}

// Runs on the main thread through Synchronize, as do the two methods below, so the parent's fields
// and handlers are used there without a lock.
void TWebUpdateRequester::DoCheckRequest()
{
    FCheckOk = Parent.RequestPermission();
}

void TWebUpdateRequester::NotifyCheckUpdateFailed()
{
    // A reply without a version still tells what the folder holds.
    if (FReplyParsed) {
        Parent.FAvailableWebVersion = FAvailableWebVersion;
        Parent.FWebUpdateDate = FWebUpdateDate;
    }
    Parent.ReportFailure(FReasonPhrase, FReasonCode);
}

void TWebUpdateRequester::NotifyUpdateAvailable()
{
    // The results are stored before the report, because handlers and the built-in message read
    // them from the parent.
    Parent.FAvailableWebVersion = FAvailableWebVersion;
    Parent.FWebUpdateDate = FWebUpdateDate;
    Parent.FUpdateAvailable = FUpdateAvailable;
    Parent.ReportUpdateAvailable();
}
