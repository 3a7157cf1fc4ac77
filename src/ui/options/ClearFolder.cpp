#include "ClearFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
void EmptyFolderAt(int folderFd, int depth, bool keepTag, TClearFolderResult& result)
{
    const auto removed = [&result](bool done) { ++(done ? result.removed : result.failed); };
    for (const std::string& name : EntryNames(folderFd)) {
        if (keepTag && name == platform::kCacheTagFileName)
            continue;
        struct stat st { };
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            removed(errno == ENOENT); // gone meanwhile: nothing left to delete
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            platform::UniqueFd sub(depth >= kMaxDepth
                    ? -1
                    : ::openat(
                        folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub) {
                removed(false);
                continue;
            }
            EmptyFolderAt(sub.Get(), depth + 1, false, result);
            sub.Close();
            removed(::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0);
        } else {
            removed(::unlinkat(folderFd, name.c_str(), 0) == 0);
        }
    }
}

} // namespace

TClearFolderResult ClearFolder(const std::string& path)
{
    TClearFolderResult result;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return result;
    // The tag is looked for in the folder that is then emptied, not in whatever the path
    // names a moment later.
    platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        result.status
            = errno == ENOENT ? TClearFolderResult::Missing : TClearFolderResult::NotCache;
        return result;
    }
    if (!platform::HasCacheTagAt(fd.Get())) {
        result.status = TClearFolderResult::NotCache;
        return result;
    }
    result.status = TClearFolderResult::Emptied;
    EmptyFolderAt(fd.Get(), 0, true, result);
    return result;
}
