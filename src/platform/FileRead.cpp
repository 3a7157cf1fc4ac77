#include "FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr std::size_t kChunk = 65536;

} // namespace

bool ReadToEnd(int fd, std::string& out)
{
    char buf[kChunk];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        out.append(buf, static_cast<std::size_t>(got));
    }
}

FileReadResult ReadRegularFile(const std::string& path, std::string& out, std::size_t maxBytes)
{
    out.clear();
    // Non-blocking, so that opening a FIFO with no writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return FileReadResult::CannotOpen;
    struct stat st { };
    FileReadResult result = FileReadResult::Ok;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = FileReadResult::NotRegularFile;
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        result = FileReadResult::TooLarge;
    } else {
        out.reserve(static_cast<std::size_t>(st.st_size));
        char buf[kChunk];
        for (;;) {
            const ssize_t got = ::read(fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result = FileReadResult::ReadError;
                break;
            }
            if (got == 0)
                break;
            // The file may grow while it is read: the cap holds for what is read, too.
            if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
                result = FileReadResult::TooLarge;
                break;
            }
            out.append(buf, static_cast<std::size_t>(got));
        }
    }
    const int why = errno;
    ::close(fd);
    errno = why;
    if (result != FileReadResult::Ok)
        out.clear();
    return result;
}

} // namespace platform
