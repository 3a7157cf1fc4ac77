#include "HostingService.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

#include "HttpGet.h"
#include "Registry.h"
#include "StrUtils.h"
#include "U_Log.h"

std::string HostingFtpHost;
std::string HostingRootFolder;

namespace hosting {

namespace {

// Written by tests and start-up before requests run; read by any thread that sends one.
std::atomic<long> gConnectTimeoutMs { kConnectTimeoutMs };
std::atomic<long> gTimeoutMs { kTimeoutMs };

// Set by HostingInit and cleared by HostingDone (main thread); read by any thread in between.
HostingSettings gSettings;

// The two start-up answers are a host name and a folder: a short text of one line.
constexpr std::size_t kMaxAnswerBytes = 4096;

std::optional<std::string> StoredValue(platform::RegRoot root, const char* name)
{
    try {
        platform::Registry reg(root);
        if (reg.OpenKeyReadOnly(kHostingSettingsKey))
            return reg.ReadString(name);
    } catch (const platform::RegistryError&) {
        // A value of another type is no address: as if it were not set.
    }
    return std::nullopt;
}

// The environment variable when it is set (even to nothing), else the user's setting, else the
// machine's, else empty.
std::string Setting(const char* valueName, const char* environmentName)
{
    if (const char* env = std::getenv(environmentName))
        return env;
    for (platform::RegRoot root : { platform::RegRoot::HKCU, platform::RegRoot::HKLM })
        if (std::optional<std::string> value = StoredValue(root, valueName))
            return *value;
    return {};
}

net::HttpGetOptions RequestOptions()
{
    net::HttpGetOptions options;
    options.connectTimeoutMs = gConnectTimeoutMs.load();
    options.timeoutMs = gTimeoutMs.load();
    options.maxBodyBytes = kMaxAnswerBytes;
    return options;
}

// One GET of the web address + `path`; the answer's text only for a 2xx status.
std::optional<std::string> Get(const std::string& path)
{
    const std::string url = gSettings.webUrl + path;
    const net::HttpReply reply = net::HttpGet(url, RequestOptions());
    if (!reply.received) {
        GlobalAddLogFmt(
            LK_WARNING, "Hosting service: GET %s failed: %s", { net::RedactUrl(url), reply.error });
        return std::nullopt;
    }
    if (reply.code < 200 || reply.code > 299) {
        GlobalAddLogFmt(LK_WARNING, "Hosting service: GET %s answered %d %s",
            { net::RedactUrl(url), reply.code, reply.statusText });
        return std::nullopt;
    }
    return reply.body;
}

// The answer goes into host names and into the text of ".htaccess" files on the server: a
// line break or another control character there would add lines of its own choosing.
bool IsOneLineText(const std::string& text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::optional<std::string> StartupAnswer(const char* path)
{
    std::optional<std::string> answer = Get(path);
    if (answer && !IsOneLineText(*answer)) {
        GlobalAddLogFmt(LK_WARNING, "Hosting service: the answer to %s is not one line of text",
            { std::string(path) });
        return std::nullopt;
    }
    return answer;
}

} // namespace

void SetTimeLimits(const TimeLimits& limits)
{
    gConnectTimeoutMs = limits.connectMs;
    gTimeoutMs = limits.totalMs;
}

TimeLimits CurrentTimeLimits()
{
    return { gConnectTimeoutMs.load(), gTimeoutMs.load() };
}

HostingSettings ReadHostingSettings()
{
    HostingSettings settings;
    settings.webUrl = Setting("WebUrl", "ALBARIX_HOSTING_WEB_URL");
    // The request paths begin with "/".
    if (!settings.webUrl.empty() && settings.webUrl.back() == '/')
        settings.webUrl.pop_back();
    settings.albumUrl = Setting("AlbumUrl", "ALBARIX_HOSTING_ALBUM_URL");
    settings.fallbackFtpHost = Setting("FallbackFtpHost", "ALBARIX_HOSTING_FALLBACK_FTP_HOST");
    return settings;
}

const HostingSettings& CurrentSettings()
{
    return gSettings;
}

void HostingInit()
{
    gSettings = ReadHostingSettings();
    HostingFtpHost = gSettings.fallbackFtpHost;
    HostingRootFolder.clear();
    if (gSettings.webUrl.empty())
        return;
    if (std::optional<std::string> host = StartupAnswer(kFtpServerPath))
        HostingFtpHost = *host;
    if (std::optional<std::string> folder = StartupAnswer(kRootFolderPath))
        HostingRootFolder = *folder;
}

void HostingDone()
{
    HostingFtpHost.clear();
    HostingRootFolder.clear();
    gSettings = {};
}

void SendPublicationNotices(const std::string& userName, bool sendEmail)
{
    if (gSettings.webUrl.empty())
        return;
    const std::string user = net::EscapeQueryValue(platform::LowerCase(userName));
    Get(kUpdatePath + user);
    if (sendEmail)
        Get(kNoticePath + user);
}

std::string HostingAlbumSetAddress(const std::string& userName)
{
    return gSettings.albumUrl + platform::LowerCase(userName) + "/";
}

std::string HostingUserWebUrl(const std::string& userName)
{
    return gSettings.albumUrl + userName;
}

std::string HostingFeedIconAddress()
{
    return gSettings.webUrl + kFeedIconPath;
}

} // namespace hosting
