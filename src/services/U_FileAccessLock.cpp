#include "U_FileAccessLock.h"

#include "StrUtils.h"
#include "XdgFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

std::atomic<bool> FileAccessLockEnabled { false };

namespace {

struct ReaderTable {
    std::mutex mutex; // guards readers; any thread
    std::map<std::string, int> readers; // by upper-cased name; an entry only while above 0
};

ReaderTable& Table()
{
    static ReaderTable table;
    return table;
}

// Lock files live in a folder of this user only: the runtime folder, else one in /tmp that
// must be a real folder owned by this user (never a link someone else placed there).
std::string LockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime != nullptr && runtime[0] == '/'
        ? std::string(runtime) + "/albarix-locks"
        : "/tmp/albarix-locks-" + std::to_string(::getuid());
    if (!platform::CreateFolders(folder, 0700))
        return {};
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    return folder;
}

// One lock file per name, derived in one fixed way: FNV-1a of the upper-cased name.
int OpenLock(const std::string& key)
{
    const std::string folder = LockFolder();
    if (folder.empty())
        return kNoFileAccessHandle;
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.lock", static_cast<unsigned long long>(h));
    const int fd = ::open((folder + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd < 0 ? kNoFileAccessHandle : fd;
}

void Wait(int fd)
{
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
}

void Release(int fd)
{
    ::flock(fd, LOCK_UN);
}

} // namespace

TFileAccessHandle BeginSharedFileAccess(std::string_view name)
{
    if (!FileAccessLockEnabled)
        return kNoFileAccessHandle;
    const std::string key = platform::UpperCase(name);
    const int fd = OpenLock(key);
    if (fd == kNoFileAccessHandle)
        return fd;
    Wait(fd);
    {
        std::lock_guard lock(Table().mutex);
        ++Table().readers[key];
    }
    Release(fd); // a reader does not hold the lock while it reads
    return fd;
}

void EndSharedFileAccess(TFileAccessHandle handle, std::string_view name)
{
    if (!FileAccessLockEnabled || handle == kNoFileAccessHandle)
        return;
    const std::string key = platform::UpperCase(name);
    Wait(handle);
    {
        std::lock_guard lock(Table().mutex);
        auto it = Table().readers.find(key);
        if (it != Table().readers.end() && --it->second <= 0)
            Table().readers.erase(it);
    }
    Release(handle);
    ::close(handle);
}

TFileAccessHandle BeginExclusiveFileAccess(std::string_view name)
{
    if (!FileAccessLockEnabled)
        return kNoFileAccessHandle;
    const std::string key = platform::UpperCase(name);
    const int fd = OpenLock(key);
    if (fd == kNoFileAccessHandle)
        return fd;
    for (;;) {
        Wait(fd);
        bool hasReaders;
        {
            std::lock_guard lock(Table().mutex);
            hasReaders = Table().readers.count(key) != 0;
        }
        if (!hasReaders)
            return fd; // held once, until EndExclusiveFileAccess
        Release(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void EndExclusiveFileAccess(TFileAccessHandle handle, std::string_view name)
{
    if (!FileAccessLockEnabled || handle == kNoFileAccessHandle)
        return;
    Release(handle);
    ::close(handle);
    std::lock_guard lock(Table().mutex);
    auto it = Table().readers.find(platform::UpperCase(name));
    if (it != Table().readers.end() && it->second == 0)
        Table().readers.erase(it);
}

int FileAccessReaders(std::string_view name)
{
    std::lock_guard lock(Table().mutex);
    auto it = Table().readers.find(platform::UpperCase(name));
    return it == Table().readers.end() ? 0 : it->second;
}
