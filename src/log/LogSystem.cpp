#include "LogSystem.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Format.h"
#include "SpecialFolders.h"
#include "StrUtils.h"

namespace logsys {

namespace {

void AddSlash(std::string& s)
{
    if (s.empty() || s.back() != '/')
        s += '/';
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The value of KEY=value in a small system file, quotes removed; empty when absent.
std::string ReadKeyValue(const char* file, std::string_view key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=') {
            std::string v = line.substr(key.size() + 1);
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

// "fr_FR.UTF-8@euro" as the display name of its language and country.
std::string LanguageName(std::string id)
{
    id = id.substr(0, id.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX")
        id = "en";
    const icu::Locale loc(id.c_str());
    icu::UnicodeString name;
    loc.getDisplayName(loc, name);
    std::string out;
    name.toUTF8String(out);
    return out.empty() ? id : out;
}

}  // namespace

std::string SpecialPath(Tspecial_Path origin, std::string_view folder, std::string_view file)
{
    std::string base;
    switch (origin) {
    case SP_ABSOLUTE: {
        std::string s(folder);
        AddSlash(s);
        return s.append(file);
    }
    case SP_NONE:
        base = platform::CurrentFolder();
        break;
    case SP_EXELOCATION:
        base = Folder(platform::ExecutablePath());
        break;
    case SP_MYDOCUMENTS:
        base = platform::DocumentsFolder();
        break;
    case SP_COMMONDOCUMENTS:
    case SP_COMMONAPPDATA:
        base = platform::SharedDataFolder();
        break;
    case SP_APPDATA:
        base = platform::AppDataFolder();
        break;
    default:
        return {};
    }
    AddSlash(base);
    base.append(folder);
    AddSlash(base);
    return base.append(file);
}

std::string InsertBeforeExt(std::string_view path, std::string_view text)
{
    const size_t dot = path.rfind('.');
    std::string s(path);
    if (dot == std::string_view::npos)
        return s.append(text);
    return s.insert(dot, text);
}

bool CreateFolders(const std::string& path)
{
    return platform::CreateFolders(path, 0777);
}

std::string OSDescription()
{
    std::string d = ReadKeyValue("/etc/os-release", "PRETTY_NAME");
    utsname u{};
    if (uname(&u) == 0) {
        if (!d.empty())
            d += ", ";
        d += std::string(u.sysname) + " " + u.release + " " + u.machine;
    }
    return d;
}

std::string ExeName() { return platform::ExecutablePath(); }

bool ExeVersion(std::string& version)
{
#ifdef ALBARIX_LOG_VERSION
    version = ALBARIX_LOG_VERSION;
    return true;
#else
    return false;
#endif
}

std::vector<std::string> CommandLine()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0'))
        args.push_back(arg);
    return args;
}

std::string UserLanguageName()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0')
            return LanguageName(v);
    }
    return LanguageName("C");
}

std::string SystemLanguageName()
{
    std::string id = ReadKeyValue("/etc/default/locale", "LANG");
    if (id.empty())
        id = ReadKeyValue("/etc/locale.conf", "LANG");
    return LanguageName(id);
}

std::string FormatByteSize(std::uint64_t bytes)
{
    const double mb = static_cast<double>(bytes) / 1048576.0;
    if (bytes < 1048576)
        return platform::Format("%1.2g %s", {mb, "Mb."}, platform::RegionalDecimalSeparator());
    return platform::Format("%u %s", {static_cast<std::uint64_t>(mb), "Mb."});
}

std::string FormatComposed(std::string_view tmpl, std::span<const std::string> args)
{
    const size_t open = tmpl.find('{');
    if (open == std::string_view::npos)
        return std::string(tmpl);
    const size_t close = tmpl.find('}', open);
    if (close == std::string_view::npos)
        return {};
    // Names: comma text (commas or blanks separate, double quotes group).
    std::vector<std::string> names;
    std::string cur;
    bool quoted = false, any = false;
    for (char c : tmpl.substr(open + 1, close - open - 1)) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ',' || c == ' ')) {
            if (any || !cur.empty())
                names.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (any || !cur.empty())
        names.push_back(cur);
    std::string text(tmpl.substr(close + 1));
    if (names.empty())
        return std::string(tmpl);
    for (size_t i = 0; i < names.size(); ++i)
        text = platform::ReplaceAll(text, "{" + names[i] + "}", i < args.size() ? args[i] : std::string());
    return text;
}

int AcquireProcessName(std::string_view name)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Abstract names start with a zero byte; long paths are shortened to a hash of themselves.
    std::string key = "albarix-log:" + std::string(name);
    if (key.size() > sizeof addr.sun_path - 1)
        key = "albarix-log:#" + std::to_string(std::hash<std::string>{}(key));
    std::memcpy(addr.sun_path + 1, key.data(), key.size());
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void ReleaseProcessName(int handle)
{
    if (handle >= 0)
        close(handle);
}

}  // namespace logsys
