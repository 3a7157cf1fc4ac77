// Reading a whole file that comes from outside (a project, a side-car, a picture): only a
// regular file is read, and only up to a size the caller can afford. A FIFO would block the
// reader for ever and a device never ends, so both are refused at once.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace platform {

enum class FileReadResult {
    Ok,
    CannotOpen, // errno tells why
    NotRegularFile, // a folder, FIFO, device or socket
    TooLarge, // above maxBytes
    ReadError, // errno tells why
};

// Replaces `out` with the file's bytes. On failure `out` is empty.
FileReadResult ReadRegularFile(const std::string& path, std::string& out,
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// Appends everything from the descriptor's current position to its end; false (errno set) on a
// read error. For files the caller has already opened and locked.
bool ReadToEnd(int fd, std::string& out);

} // namespace platform
