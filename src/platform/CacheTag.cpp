#include "CacheTag.h"

#include <fcntl.h>
#include <unistd.h>

#include "File.h"

namespace platform {

bool HasCacheTag(const std::string& folder)
{
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir && HasCacheTagAt(dir.Get());
}

bool HasCacheTagAt(int folderFd)
{
    const std::string name(kCacheTagFileName);
    // A link named like the tag does not count: the tag must be the folder's own file.
    UniqueFd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return false;
    char head[kCacheTagSignature.size()];
    std::size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = ::read(fd.Get(), head + got, sizeof head - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got == sizeof head && std::string_view(head, sizeof head) == kCacheTagSignature;
}

FileResult WriteCacheTag(const std::string& folder)
{
    const std::string text = std::string(kCacheTagSignature)
        + "\n# This file is a cache directory tag created by Albarix.\n"
          "# For information about cache directory tags, see https://bford.info/cachedir/\n";
    ReplaceOptions options;
    options.sync = false; // the tag can always be written again
    return ReplaceFile(folder + "/" + std::string(kCacheTagFileName), text, options);
}

} // namespace platform
