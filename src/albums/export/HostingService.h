// The album hosting service: an outside web service that gives user accounts FTP space and
// shows the albums uploaded there. The program asks it for its FTP host and its server-side root
// folder at start-up, tells it after a successful publication to it, and builds album
// addresses from its settings.
//
// Its three addresses are settings of the settings store (key kHostingSettingsKey, the user's
// hive first, then the machine's), each overridden by an environment variable when that is set:
//   "WebUrl"          ALBARIX_HOSTING_WEB_URL            scheme and host of its web site
//   "AlbumUrl"        ALBARIX_HOSTING_ALBUM_URL          the base of published album addresses
//   "FallbackFtpHost" ALBARIX_HOSTING_FALLBACK_FTP_HOST  the FTP host when the site cannot tell
// All are empty by default: with no web address nothing is ever sent to anyone.
#pragma once

#include <string>

// The service's FTP host (the default host of a new publish target; an album on this host
// writes its protection files) and its server-side root folder, which begins the password-file
// path of every ".htaccess". Set by HostingInit, cleared by HostingDone; read without a lock
// by any thread in between.
extern std::string HostingFtpHost;
extern std::string HostingRootFolder;

namespace hosting {

inline constexpr const char* kHostingSettingsKey = "Software\\Corvantis\\Albarix\\Hosting";

// Paths below the web address.
inline constexpr const char* kFtpServerPath = "/en/software/getFtpServer.php";
inline constexpr const char* kRootFolderPath = "/en/software/getRootHtaccess.php";
inline constexpr const char* kUpdatePath = "/en/software/updatemod.php?login=";
inline constexpr const char* kNoticePath = "/en/pubnotice.php?user=";
inline constexpr const char* kFeedIconPath = "/i/albarix_cooliris.png";

// Start-up blocks the program before its first window, and a notice holds up the end of a
// publication: a service that does not answer must not hold either for long.
inline constexpr long kConnectTimeoutMs = 3000;
inline constexpr long kTimeoutMs = 5000;

struct TimeLimits {
    long connectMs = kConnectTimeoutMs;
    long totalMs = kTimeoutMs;
};
// The limits every request to the service uses from now on (tests lower them).
void SetTimeLimits(const TimeLimits& limits);
TimeLimits CurrentTimeLimits();

struct HostingSettings {
    std::string webUrl; // without a trailing "/"
    std::string albumUrl;
    std::string fallbackFtpHost;
};
// The three settings as the settings store and the environment give them now.
HostingSettings ReadHostingSettings();
// The settings HostingInit took (empty before it and after HostingDone).
const HostingSettings& CurrentSettings();

// Module start (main thread, before any window or worker): reads the settings and, when a web
// address is set, asks the service for HostingFtpHost (the fallback host on any error) and
// HostingRootFolder (empty on any error). Never fails.
void HostingInit();
// Module end: clears both values and the settings.
void HostingDone();

// After a successful publication whose last target is on the service (run thread): the update
// notice for `userName`, and the publication notice too when `sendEmail`. The name is sent in
// lower case, escaped as a query value. Answers are dropped and errors ignored; nothing is sent
// without a web address.
void SendPublicationNotices(const std::string& userName, bool sendEmail);

// Where a published album set of `userName` is shown: the album site + the name in lower case
// + "/" (the address a publication reports).
std::string HostingAlbumSetAddress(const std::string& userName);
// The album site + the name as typed (a hosting target's web address).
std::string HostingUserWebUrl(const std::string& userName);
// The feed icon named by an album's "photos.rss": the web address + kFeedIconPath.
std::string HostingFeedIconAddress();

} // namespace hosting
