#include "XdgFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::string AbsoluteEnv(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr && v[0] == '/' ? std::string(v) : std::string();
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string UnderHome(const char* relative)
{
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : WithoutTrailingSlash(home + "/" + relative);
}

// The value of one line of user-dirs.dirs: NAME="$HOME/sub" or NAME="/abs", shell-quoted.
std::string UserDirValue(const std::string& line, const std::string& name)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, name.size(), name) != 0)
        return {};
    i += name.size();
    if (i >= line.size() || line[i] != '=' || i + 1 >= line.size() || line[i + 1] != '"')
        return {};
    std::string value;
    for (i += 2; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            ++i;
        value += line[i];
    }
    if (i >= line.size())
        return {}; // no closing quote
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        return WithoutTrailingSlash(HomeFolder() + value.substr(5));
    return value.size() > 0 && value[0] == '/' ? WithoutTrailingSlash(value) : std::string();
}

} // namespace

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return WithoutTrailingSlash(home);
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr)
        return WithoutTrailingSlash(found->pw_dir);
    return {};
}

std::string ConfigFolder()
{
    std::string v = AbsoluteEnv("XDG_CONFIG_HOME");
    return v.empty() ? UnderHome(".config") : WithoutTrailingSlash(v);
}

std::string DocumentsFolder()
{
    const std::string config = ConfigFolder();
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::string line, found;
        while (std::getline(in, line)) {
            std::string v = UserDirValue(line, "XDG_DOCUMENTS_DIR");
            if (!v.empty())
                found = v; // the last assignment wins, as when the shell reads the file
        }
        if (!found.empty())
            return found;
    }
    return HomeFolder();
}

std::string AppDataFolder()
{
    std::string v = AbsoluteEnv("XDG_DATA_HOME");
    return v.empty() ? UnderHome(".local/share") : WithoutTrailingSlash(v);
}

std::string CacheFolder()
{
    std::string v = AbsoluteEnv("XDG_CACHE_HOME");
    return v.empty() ? UnderHome(".cache") : WithoutTrailingSlash(v);
}

std::string SharedDataFolder()
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    if (dirs != nullptr) {
        const std::string all = dirs;
        size_t start = 0;
        while (start <= all.size()) {
            size_t end = all.find(':', start);
            if (end == std::string::npos)
                end = all.size();
            if (end > start && all[start] == '/')
                return WithoutTrailingSlash(all.substr(start, end - start));
            start = end + 1;
        }
    }
    return "/usr/local/share";
}

std::string SystemFontsFolder()
{
    return "/usr/share/fonts";
}

std::string ExecutablePath()
{
    std::vector<char> buf(PATH_MAX + 1);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

std::string CurrentFolder()
{
    std::vector<char> buf(PATH_MAX + 1);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

bool CreateFolders(const std::string& path, mode_t mode)
{
    if (path.empty())
        return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string trimmed = WithoutTrailingSlash(path);
    const size_t slash = trimmed.rfind('/');
    if (slash != std::string::npos && slash > 0 && !CreateFolders(trimmed.substr(0, slash), mode))
        return false;
    if (::mkdir(trimmed.c_str(), mode) == 0)
        return true;
    return errno == EEXIST && ::stat(trimmed.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string EnsureUserFolder(const std::string& path)
{
    return CreateFolders(path, 0700) ? WithoutTrailingSlash(path) : std::string();
}

} // namespace platform
