#include "ClearFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "CacheTag.h"
#include "File.h"

namespace {

// Deeper folders are left as they are rather than risk the stack or the descriptor limit.
constexpr int kMaxDepth = 128;

// The names in the open folder, read through a descriptor of its own.
std::vector<std::string> EntryNames(int folderFd)
{
    std::vector<std::string> names;
    const int listFd = ::dup(folderFd);
    if (listFd < 0)
        return names;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Removes everything in the open folder. Every step works relative to the folder's
// descriptor and never follows a link, so an entry swapped for a link meanwhile cannot lead
// the removal outside the cache.
void EmptyFolderAt(int folderFd, int depth, bool keepTag)
{
    for (const std::string& name : EntryNames(folderFd)) {
        if (keepTag && name == platform::kCacheTagFileName)
            continue;
        struct stat st { };
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth >= kMaxDepth)
                continue;
            platform::UniqueFd sub(
                ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub)
                continue;
            EmptyFolderAt(sub.Get(), depth + 1, false);
            sub.Close();
            ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(folderFd, name.c_str(), 0);
        }
    }
}

} // namespace

bool ClearFolder(const std::string& path)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return false;
    // The tag is looked for in the folder that is then emptied, not in whatever the path
    // names a moment later.
    platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd || !platform::HasCacheTagAt(fd.Get()))
        return false;
    EmptyFolderAt(fd.Get(), 0, true);
    return true;
}
