/*
 * Writes the data to a temporary file in the target's own folder, then renames it over the target.
 * Permissions, content and the optional flush come before the rename, which makes the new file
 * visible. Any failure up to then removes the temporary file.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {
namespace {

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        // One call may take only part of the data; the rest goes round again.
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a" gives "/", "/x/a" gives "/x".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool WriteFileAtomically(
    const std::string& path, std::string_view data, const AtomicWriteOptions& options)
{
    static std::atomic<unsigned> counter { 0 };
    int fd = -1;
    std::string tmp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = path + ".tmp" + std::to_string(::getpid()) + "-"
            + std::to_string(counter.fetch_add(1));
        // O_EXCL refuses an existing name, perhaps left by an earlier process with the same pid;
        // the next counter value is then tried.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    int mode = options.mode;
    struct stat st;
    if (mode < 0 && ::stat(path.c_str(), &st) == 0)
        mode = static_cast<int>(st.st_mode & 07777);
    // Unlike open's mode, fchmod's is not cut by the umask.
    bool ok = (mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0) && WriteAll(fd, data)
        && (!options.sync || ::fsync(fd) == 0);
    int why = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        errno = why; // the caller reports why the first failing step failed
        return false;
    }
    if (options.sync) {
        // Flushing the folder makes the rename itself durable; failure here still returns true,
        // the new file being in place.
        const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

} // namespace platform
