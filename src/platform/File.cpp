/*
 * Reads whole files under a size cap and replaces files by rename, on plain POSIX calls. A read
 * opens the path, checks on the descriptor that it is a regular file, then loops to the end or the
 * cap. A replacement settles its target, fills a uniquely named temporary beside it, sets
 * attributes and mode, flushes, closes and only then renames. The temporary's name carries the
 * writer's process id, which the sweep parses to find what dead processes left, so building and
 * parsing that name must change together. The low-level loops report through errno, which callers
 * save or convert before another call can change it.
 */
#include "File.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

constexpr std::size_t kChunk = 65536;
// TemporaryFileName passes this to snprintf as a C string, so it must stay a null-terminated
// literal.
constexpr std::string_view kTemporaryMark = ".albarix-tmp-";
// Room for the mark, a process id and the random part within a file name's 255 bytes.
constexpr std::size_t kMaxNameInTemporary = 200;

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A long name is cut at a character boundary, so that the temporary's name stays valid
// UTF-8 and fits the file system.
std::string ShortenedName(std::string name)
{
    if (name.size() <= kMaxNameInTemporary)
        return name;
    std::size_t cut = kMaxNameInTemporary;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character fills bytes
    // 199 and 200, the cut moves from 200 back to 199 and the whole character is dropped.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    name.resize(cut);
    return name;
}

// When the system has no random bytes ready, the process id and a counter stand in, so calls
// within one process still differ. A clash is harmless to ReplaceFile, whose exclusive open fails
// and tries another name.
std::uint32_t RandomNumber()
{
    static std::atomic<std::uint32_t> counter { 0 };
    std::uint32_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value)
        value = static_cast<std::uint32_t>(::getpid()) * 2654435761u + counter.fetch_add(1);
    return value;
}

// The process id in a temporary name of ours; false for every other name.
bool ParseTemporaryName(std::string_view name, pid_t& pid)
{
    if (name.size() < 2 || name[0] != '.')
        return false;
    // The last mark counts, since the replaced file's own name may contain one. TemporaryFileName
    // puts a dot before the name, so in its results the mark never starts at 0.
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0)
        return false;
    std::string_view rest = name.substr(mark + kTemporaryMark.size());
    const std::size_t dash = rest.find('-');
    // At most nine digits keep the process id within an int. In "4242-0000beef" the dash is at 4
    // and 13 - 4 - 1 = 8 characters follow, within the 1 to 16 accepted.
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == rest.size()
        || rest.size() - dash - 1 > 16)
        return false;
    long long value = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return false;
        value = value * 10 + (rest[i] - '0');
    }
    for (char c : rest.substr(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    // Zero must not reach kill, where it means the caller's whole process group instead of one
    // process.
    if (value <= 0)
        return false;
    pid = static_cast<pid_t>(value);
    return true;
}

bool ProcessRuns(pid_t pid)
{
    // Signal 0 delivers nothing and only checks that the process exists. EPERM means that it does,
    // but belongs to another user.
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

// Copies the user attributes of one file to another (the program's own stream lives there);
// a file system without them simply has none to copy.
void CopyUserAttributes(const std::string& from, int to)
{
    const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    if (got <= 0)
        return;
    // The list may have shrunk since its size was asked, so only the bytes really returned are
    // walked.
    names.resize(static_cast<std::size_t>(got));
    // The names lie end to end, each closed by a null byte. For "user.a" and "user.bc" pos goes 0,
    // 7, 15, and 15 is the list's size.
    for (std::size_t pos = 0; pos < names.size();) {
        const std::string name = names.c_str() + pos;
        pos += name.size() + 1;
        if (name.rfind("user.", 0) != 0)
            continue;
        const ssize_t length = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (length < 0)
            continue;
        std::string value(static_cast<std::size_t>(length), '\0');
        const ssize_t read = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        // An attribute that cannot be read or set is passed over, and the replacement goes on
        // without it.
        if (read >= 0)
            ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(read), 0);
    }
}

// No write permission at all (the owner's "read-only"), or none for this process, or a
// read-only file system. The mode is asked first: the administrator may write anything.
bool IsReadOnly(const std::string& path, const struct stat& st)
{
    // 0222 holds the write bits of owner, group and others: mode 0444 leaves 0 and is read-only,
    // 0644 leaves 0200 and goes on to the access check.
    if ((st.st_mode & 0222) == 0)
        return true;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0
        && (errno == EACCES || errno == EROFS);
}

// Flushing a file does not flush its entry in the folder, so the rename itself needs this second
// flush to survive a power loss.
void SyncFolder(const std::string& path)
{
    // A file system that cannot flush a folder still has the renamed file; nothing to report.
    UniqueFd folder(::open(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        ::fsync(folder.Get());
}

} // namespace

// The source gives up its descriptor before the held one is closed, so two objects never own the
// same number.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int UniqueFd::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// Holding nothing counts as success. The member is cleared before the close, so the destructor
// finds nothing left to close.
bool UniqueFd::Close()
{
    const int fd = Release();
    // Linux frees the descriptor even when close reports EINTR: never close it twice.
    return fd < 0 || ::close(fd) == 0;
}

void UniqueFd::Reset(int fd)
{
    // In Reset(::open(...)) the open runs first. Closing the old descriptor must not overwrite the
    // errno by which the caller judges that open.
    const int why = errno;
    Close();
    errno = why;
    fd_ = fd;
}

std::string ParentFolder(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

timespec CreationTime(int dirFd, const char* path, int flags, const struct stat& st)
{
    struct statx sx { };
    // statx can succeed without supplying a birth time, so the returned mask has to be checked as
    // well.
    if (::statx(dirFd, path, flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0)
        return { static_cast<time_t>(sx.stx_btime.tv_sec),
            static_cast<long>(sx.stx_btime.tv_nsec) };
    return st.st_mtim;
}

// Follows links. A path that cannot be examined, such as a missing file, gives false.
bool IsReadOnlyFile(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && IsReadOnly(path, st);
}

FileResult OpenRegularFile(const std::string& path, int flags, UniqueFd& out)
{
    // Emptied first, so that after any failure `out` holds no descriptor.
    out.Close();
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int why = errno;
        // A FIFO or device opened for writing without a reader on the other side.
        if (why == ENXIO || why == ENODEV)
            return FileResult::Failure(FileCode::NotRegularFile, path, "not a regular file");
        return FileResult::FromErrno(why, FileCode::ReadError, path, "cannot open the file");
    }
    UniqueFd file(fd);
    struct stat st { };
    // Asking the descriptor instead of the path checks the very file that was opened, even if the
    // path is renamed meanwhile.
    if (::fstat(fd, &st) != 0)
        return FileResult::FromErrno(errno, FileCode::ReadError, path, "cannot open the file");
    if (!S_ISREG(st.st_mode))
        return FileResult::Failure(FileCode::NotRegularFile, path, "not a regular file");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out = std::move(file);
    return FileResult::Success();
}

bool ReadAll(int fd, std::string& out, std::size_t maxBytes)
{
    out.clear();
    char buf[kChunk];
    // Exactly maxBytes is accepted. With a cap of 100000, a block of 65536 and one of 34464 pass,
    // while one byte more gives EFBIG.
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            out.clear();
            return false;
        }
        if (got == 0)
            return true;
        // The file may grow while it is read: the cap holds for what is read, too.
        if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
            out.clear();
            errno = EFBIG;
            return false;
        }
        out.append(buf, static_cast<std::size_t>(got));
    }
}

// pread leaves the descriptor's own position alone. An error gives -1 even after earlier reads
// succeeded, so the buffer may then be partly filled.
std::int64_t ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, bytes + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(got);
}

FileResult ReadRegularFile(const std::string& path, std::string& out, std::size_t maxBytes)
{
    out.clear();
    UniqueFd fd;
    if (FileResult opened = OpenRegularFile(path, O_RDONLY, fd); !opened)
        return opened;
    struct stat st { };
    // The size serves for an early refusal and for reserving memory. ReadAll still reads to the
    // real end and applies the cap to the bytes it gets, because the size can change or, as under
    // /proc, be reported as 0.
    if (::fstat(fd.Get(), &st) == 0) {
        if (static_cast<unsigned long long>(st.st_size) > maxBytes)
            return FileResult::Failure(FileCode::TooLarge, path,
                "the file is larger than " + std::to_string(maxBytes) + " bytes");
        out.reserve(static_cast<std::size_t>(st.st_size));
    }
    if (!ReadAll(fd.Get(), out, maxBytes)) {
        if (errno == EFBIG)
            return FileResult::Failure(FileCode::TooLarge, path,
                "the file is larger than " + std::to_string(maxBytes) + " bytes");
        return FileResult::FromErrno(errno, FileCode::ReadError, path, "cannot read the file");
    }
    return FileResult::Success();
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A write that takes nothing without an error would repeat forever, so it is turned into
        // EIO.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The temporary shares the target's folder because rename cannot cross file systems. For
// "/a/pic.jpg", process 4242 and the number 0xbeef, the result is
// "/a/.pic.jpg.albarix-tmp-4242-0000beef".
std::string TemporaryFileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder
        = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    char tail[48];
    std::snprintf(tail, sizeof tail, "%s%d-%08x", kTemporaryMark.data(),
        static_cast<int>(::getpid()), static_cast<unsigned>(RandomNumber()));
    return folder + "." + ShortenedName(NameOf(path)) + tail;
}

FileResult ReplaceFile(
    const std::string& path, std::string_view bytes, const ReplaceOptions& options)
{
    constexpr std::string_view kAction = "cannot write the file";
    if (path.empty() || path.back() == '/')
        return FileResult::Failure(FileCode::NotRegularFile, path, "not a file name");
    // stat follows links, so type and mode are those of the file pointed to. A dangling link
    // counts as absent, and the rename then replaces the link itself.
    struct stat old { };
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return FileResult::FromErrno(errno, FileCode::WriteError, path, kAction);
    if (exists && !S_ISREG(old.st_mode))
        return FileResult::Failure(FileCode::NotRegularFile, path, "not a regular file");
    std::string target = path;
    // With the link resolved, both the temporary and the rename land in the real file's folder,
    // and the link stays. Errors still name the path the caller gave.
    if (exists && options.followLinks) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr)
            return FileResult::FromErrno(errno, FileCode::WriteError, path, kAction);
        target = real;
        std::free(real);
    }
    // Rename needs write permission on the folder, not on the file, so without this check a
    // read-only file would be replaced.
    if (exists && options.refuseReadOnly && IsReadOnly(target, old))
        return FileResult::Failure(FileCode::ReadOnly, path, "the file is read-only");

    // The temporary stays private until it is complete; a brand-new file without a given mode
    // is created with the usual permissions (0666 less the umask) directly.
    const int finalMode = options.mode >= 0 ? options.mode
        : exists                            ? static_cast<int>(old.st_mode & 07777)
                                            : -1;
    UniqueFd fd;
    std::string temp;
    // O_EXCL refuses a name already taken, and only that error leads to another try. Any other
    // ends the call at once.
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        temp = TemporaryFileName(target);
        fd.Reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
            finalMode >= 0 ? 0600 : 0666));
        if (!fd && errno != EEXIST)
            return FileResult::FromErrno(errno, FileCode::WriteError, path, kAction);
    }
    if (!fd)
        return FileResult::FromErrno(EEXIST, FileCode::WriteError, path, kAction);

    bool ok = WriteAll(fd.Get(), bytes);
    // The attributes go on while the new file is still writable: a read-only mode given first
    // would refuse them to its ordinary owner.
    if (ok && exists && options.keepUserAttributes)
        CopyUserAttributes(target, fd.Get());
    // Each step runs only if those before it succeeded, so errno still belongs to the first
    // failure. The flush comes after the mode and attributes so that it covers them too.
    ok = ok && (finalMode < 0 || ::fchmod(fd.Get(), static_cast<mode_t>(finalMode)) == 0);
    ok = ok && (!options.sync || ::fsync(fd.Get()) == 0);
    int why = ok ? 0 : errno;
    // The close happens even after a failure, but its error counts only when nothing failed
    // earlier, so `why` keeps the first cause.
    if (!fd.Close() && ok) {
        ok = false;
        why = errno;
    }
    // The target is untouched until this call, which swaps the new file in as one step.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        why = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return FileResult::FromErrno(why, FileCode::WriteError, path, kAction);
    }
    if (options.sync)
        SyncFolder(target);
    return FileResult::Success();
}

int SweepStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        pid_t pid = 0;
        // A live process may still be writing its temporary, this one included, so those stay.
        if (!ParseTemporaryName(e->d_name, pid) || ProcessRuns(pid))
            continue;
        struct stat st { };
        // Links and folders that happen to bear such a name are left alone, and only a successful
        // removal is counted.
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && ::unlinkat(::dirfd(dir), e->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace platform
