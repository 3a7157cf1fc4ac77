// The one result of a file-level operation (open, load, save, a publication step): a code the
// caller can act on and a message for the user that names the file and the cause. Tested like
// a bool: `if (FileResult r = Load(...)) ... else Show(r.message);`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class FileCode : std::uint8_t {
    Ok, // the operation did what it was asked
    NotFound, // the file, or a folder on its path, does not exist
    AccessDenied, // the system refused access (permissions, an ownership rule)
    ReadOnly, // the file or its file system is read-only; the file was left as it was
    NotRegularFile, // a folder, pipe, device or socket stands where a file was expected
    TooLarge, // the file is larger than the caller's size cap
    ReadError, // reading failed part-way (an I/O error, a file cut short)
    WriteError, // writing failed (disk full, an I/O error); the old file is left whole
    BadFormat, // the bytes are not what the file's format requires
    Unsupported, // a sound file of a kind or version this program does not handle
    OutOfMemory, // the content does not fit in memory
};

struct FileResult {
    FileCode code = FileCode::Ok; // what happened
    int systemError = 0; // errno of the failing system call; 0 when the system did not fail
    std::string message; // "<file>: <cause>", for the log and the user; empty on success

    // True on success, so that a result reads like a bool.
    explicit operator bool() const { return code == FileCode::Ok; }

    // A success.
    static FileResult Success() { return {}; }
    // A failure with `code`, its message "<path>: <cause>".
    static FileResult Failure(FileCode code, std::string_view path, std::string_view cause);
    // A failed system call: the code follows `error` (ENOENT is NotFound, EACCES AccessDenied,
    // EROFS ReadOnly, EFBIG TooLarge, ...), `fallback` for errors without a code of their own;
    // the message is "<path>: <action> (<system text>)".
    static FileResult FromErrno(
        int error, FileCode fallback, std::string_view path, std::string_view action);
};

// The code's name ("NotFound"), for logs and test output.
const char* FileCodeName(FileCode code);

} // namespace platform
