// Files on disk, for every unit of the program: a descriptor that closes itself, reading a
// whole file from outside with a size cap, writing a buffer whole, and replacing a file in one
// step. Every file the program rewrites goes through ReplaceFile, and only ReplaceFile renames:
// a reader or a crash meets the old file or the new one, never a half-written one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "FileResult.h"

namespace platform {

// Owns one file descriptor (or socket) and closes it once, however its owner leaves.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fd_(fd)
    {
    }
    ~UniqueFd() { Close(); }
    UniqueFd(UniqueFd&& other) noexcept
        : fd_(other.Release())
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    // The descriptor, -1 when none is held.
    int Get() const { return fd_; }
    // True while a descriptor is held.
    explicit operator bool() const { return fd_ >= 0; }
    // Hands the descriptor to the caller, who closes it from now on.
    int Release();
    // Closes the descriptor now; safe to call twice. False (errno set) when close reports an
    // error, which for a written file may mean lost data.
    bool Close();
    // Closes the held descriptor and holds `fd` instead.
    void Reset(int fd = -1);

private:
    int fd_ = -1;
};

// The folder part of a path: "/a/b" gives "/a", "/a" gives "/", "b" gives ".".
std::string ParentFolder(std::string_view path);

// When a file was made: its birth time where the file system keeps one, else its last
// modification, never its status change (a rename or a chmod moves that). `dirFd`, `path` and
// `flags` (0 or AT_SYMLINK_NOFOLLOW) name the file as fstatat does; `st` is its stat, which
// the caller already has.
timespec CreationTime(int dirFd, const char* path, int flags, const struct stat& st);

// Opens a file that must be a regular file. Non-blocking while it opens, so that a FIFO
// without a writer is refused at once instead of waited on; `flags` are the access flags
// (O_RDONLY, O_RDWR, ...). NotRegularFile for a folder, FIFO, device or socket.
FileResult OpenRegularFile(const std::string& path, int flags, UniqueFd& out);

// Replaces `out` with the file's bytes: only a regular file, only up to maxBytes (TooLarge
// above it, also when the file grows while it is read). On failure `out` is empty.
FileResult ReadRegularFile(const std::string& path, std::string& out,
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// Replaces `out` with everything from the descriptor's position to its end. False on a read
// error, or with errno EFBIG when more than maxBytes are there; `out` is then empty.
bool ReadAll(
    int fd, std::string& out, std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// Reads up to `count` bytes at `offset` into `buffer`, going on after interrupted and short
// reads; fewer only at the end of the file. The bytes read, or -1 (errno set) on a read error.
std::int64_t ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t count);

// Writes every byte, going on after interrupted and short writes. False (errno set) when the
// system refuses a write.
bool WriteAll(int fd, std::string_view bytes);

// True when the file exists and its owner made it read-only (no write permission for
// anyone, which the administrator is held to as well), this process may not write it, or it
// lies on a read-only file system.
bool IsReadOnlyFile(const std::string& path);

struct ReplaceOptions {
    // Permissions of the new file; -1 keeps the replaced file's (a new file gets 0666 less the
    // umask).
    int mode = -1;
    // Flushes the new file, and after the rename its folder, to the disk before returning.
    bool sync = true;
    // Copies the replaced file's user.* extended attributes (the program's own stream).
    bool keepUserAttributes = false;
    // Through a symbolic link, replaces the file it points to and keeps the link; otherwise
    // the link itself is replaced by the new file.
    bool followLinks = false;
    // Leaves a file that has no write permission alone and reports ReadOnly.
    bool refuseReadOnly = false;
};

// For a user's own file (a picture, its side-car): replaced where a link points, keeping its
// attributes and permissions, and never when its owner made it read-only.
inline constexpr ReplaceOptions kReplaceUserFile { .mode = -1,
    .sync = true,
    .keepUserAttributes = true,
    .followLinks = true,
    .refuseReadOnly = true };

// Replaces (or creates) the file at `path` with `bytes` in one step: a temporary file in the
// same folder (TemporaryFileName) takes the bytes and is renamed over the old file. On any
// failure the old file is left as it was and no temporary file stays behind.
FileResult ReplaceFile(
    const std::string& path, std::string_view bytes, const ReplaceOptions& options = {});

// The name of a temporary file for replacing `path`, in its folder:
// ".<name>.albarix-tmp-<pid>-<random>". A process killed while it replaces a file leaves one
// behind, which SweepStaleTemporaries removes once that process has gone.
std::string TemporaryFileName(const std::string& path);

// Removes the temporary files of ReplaceFile in `folder` whose process no longer runs; the
// temporaries of running processes stay. Returns how many were removed.
int SweepStaleTemporaries(const std::string& folder);

} // namespace platform
