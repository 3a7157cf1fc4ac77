// A reader-writer lock on file names, so that a thumbnail or picture file is not rewritten
// while it is being read. Readers take shared access to a name, a writer exclusive access,
// waiting while this process has readers of the name. One lock per name (an advisory lock on a
// lock file in the user's runtime folder) makes each step atomic across threads and
// processes; a table of this process counts the readers per name (names compared without
// regard to case).
// The program leaves it switched off: every call then returns at once and callers go on
// unlocked. Begin/End pairs belong in one scope that also ends the access on failure.
#pragma once

#include <atomic>
#include <string_view>

// Off in this program; tests switch it on.
extern std::atomic<bool> FileAccessLockEnabled;

using TFileAccessHandle = int;
constexpr TFileAccessHandle kNoFileAccessHandle = -1;

// A handle to pass to the matching end, or kNoFileAccessHandle when the lock is off (or its
// lock file cannot be made, in which case the caller goes on unlocked).
TFileAccessHandle BeginSharedFileAccess(std::string_view name);
void EndSharedFileAccess(TFileAccessHandle handle, std::string_view name);
// Returns holding the name's lock, once no reader of this process holds the name. The lock is
// not re-entrant: a thread must not begin a second access to a name it holds exclusively.
TFileAccessHandle BeginExclusiveFileAccess(std::string_view name);
void EndExclusiveFileAccess(TFileAccessHandle handle, std::string_view name);

// How many shared accesses this process holds to the name (0 when none).
int FileAccessReaders(std::string_view name);
