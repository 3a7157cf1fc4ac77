// Replacing a file in one step: the new content goes to a file beside it, is flushed, and is
// renamed over the old one, so a reader or a crash meets the old file or the new one, never a
// half-written one. For every file the program owns (settings, projects, thumbnails, logs).
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct AtomicWriteOptions {
    int mode = -1; // permissions of the new file; -1: the replaced file's, else 0666 less umask
    bool sync = true; // flush the file and its folder to disk before returning
};

// False when the file cannot be written, with errno telling why (the old file, if any, is then
// left as it was and no temporary file stays behind).
bool WriteFileAtomically(
    const std::string& path, std::string_view data, const AtomicWriteOptions& options = {});

} // namespace platform
