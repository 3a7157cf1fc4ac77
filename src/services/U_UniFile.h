// The file and path functions every module goes through. Texts are UTF-8; paths are native
// POSIX paths. The path-text functions also split paths made on Windows: they accept "\" as a
// folder delimiter beside "/", and a drive colon ("C:") at the start of a text.
// No function raises; each reports failure by its result (an invalid handle, false, 0, empty).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DateTime.h"

// ---- long paths -----------------------------------------------------------------------------

// The Windows long-path form of a path ("\\?\" or "\\?\UNC\" prefix). A text function kept for
// paths that are handed to Windows-made files; POSIX calls take the plain path.
std::string ToLongPath(std::string_view path);

// ---- files and folders ----------------------------------------------------------------------

constexpr int kInvalidFileHandle = -1;

// Mode bits of UniFileOpen: access in bits 0-1, sharing in bits 4-7.
constexpr unsigned fmOpenRead = 0x0000;
constexpr unsigned fmOpenWrite = 0x0001;
constexpr unsigned fmOpenReadWrite = 0x0002;
constexpr unsigned fmShareCompat = 0x0000;
constexpr unsigned fmShareExclusive = 0x0010;
constexpr unsigned fmShareDenyWrite = 0x0020;
constexpr unsigned fmShareDenyRead = 0x0030;
constexpr unsigned fmShareDenyNone = 0x0040;

// Opens an existing file; a descriptor the caller closes, or kInvalidFileHandle. Refused
// without touching the file system: an empty name, access bits 3, a share index above 4.
// Sharing has no POSIX counterpart and is otherwise not enforced.
int UniFileOpen(std::string_view fileName, unsigned mode);
// Deletes one file (never a folder).
bool UniDeleteFile(std::string_view fileName);

constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// One entry found by UniFindFirstFile / UniFindNextFile.
struct TUniFindData {
    std::uint32_t dwFileAttributes = 0;
    platform::TDateTime ftCreationTime = 0; // local time; the last write where no birth is kept
    platform::TDateTime ftLastAccessTime = 0;
    platform::TDateTime ftLastWriteTime = 0;
    std::uint32_t nFileSizeHigh = 0;
    std::uint32_t nFileSizeLow = 0;
    std::string cFileName; // the entry's name, without its folder
    std::string cAlternateFileName; // always empty: there are no short names here
    std::uint64_t FileSize() const
    {
        return (std::uint64_t { nFileSizeHigh } << 32) | nFileSizeLow;
    }
};

struct UniFindState;
using TUniFindHandle = UniFindState*; // null when nothing was found

// The first entry that a path names; its last part may hold the wildcards "*" and "?"
// (matched without regard to case, "*.*" matching every name; "." and ".." are not listed).
// Null when nothing is found; a handle is closed with UniFindClose.
TUniFindHandle UniFindFirstFile(std::string_view fileName, TUniFindData& findData);
bool UniFindNextFile(TUniFindHandle handle, TUniFindData& findData);
void UniFindClose(TUniFindHandle handle);

// The size in bytes of a file; 0 for a folder or when the file cannot be reached.
std::int64_t UniFileSize(std::string_view fileName);
// True for an existing entry that is not a folder.
bool UniFileExists(std::string_view fileName);
// True for an existing folder.
bool UniDirectoryExists(std::string_view path);
// There are no short (8.3) names here: the path itself when it exists, with its length;
// 0 and an empty text otherwise.
int UniGetShortPathName(std::string_view path, std::string& shortPath);
std::string UniShortPathName(std::string_view path);
// Creates one folder (no parents); RemoveDirectory removes one empty folder.
bool UniCreateDirectory(std::string_view path);
bool UniRemoveDirectory(std::string_view path);

// Opens FileName with the user's preferred program (xdg-open, started from an argv array).
// Operation "open", "explore" or empty; Parameters must be empty (xdg-open takes none);
// Directory, when given, is the working folder of the started program. Returns a value above
// 32 on success, 2 when the name is empty or xdg-open cannot start, 31 for another operation
// or for parameters. Window and ShowCommand are accepted for the callers' sake.
std::intptr_t UniShellExecute(const void* window, std::string_view operation,
    std::string_view fileName, std::string_view parameters, std::string_view directory,
    int showCommand);

// ---- path texts -----------------------------------------------------------------------------

// Empty stays empty; a text ending in "/" is unchanged; otherwise "/" is appended.
std::string UniIncludeTrailingBackslash(std::string_view path);
// The text without one trailing "/" or "\".
std::string UniExcludeTrailingBackslash(std::string_view path);
// The text after the last "/", "\" or drive colon; the whole text when there is none.
std::string UniExtractFileName(std::string_view path);
// The text before the last "/", "\" or drive colon; with keepDelimiter up to and including
// it (a drive colon then followed by "\"). Empty when there is no delimiter.
std::string UniExtractFileDir(std::string_view path, bool keepDelimiter = false);
// The text from the last "." of the file name on (after it when withoutDot); empty when the
// file name has no dot.
std::string UniExtractFileExt(std::string_view path, bool withoutDot = false);
// The file name without the text from its last "." on.
std::string UniExtractFileBaseName(std::string_view path);
// The path with the text from the file name's last "." on replaced by newExt (which carries
// its own dot); newExt appended when the file name has no dot.
std::string UniChangeFileExt(std::string_view path, std::string_view newExt);

// ---- message box ----------------------------------------------------------------------------

// A message box through the installed prompter (see platform/Prompter.h), reading right to
// left when the user interface does; the id of the pressed button. Main thread only.
int CenteredMessageBox(std::string_view text, std::string_view caption, unsigned flags);

// ---- code pages -----------------------------------------------------------------------------

struct TCodePageEntry {
    std::string Text; // "01252 (ANSI - Latin I)"
    int CodePage = 0; // the entry's object
};

// True here: the file functions always take any Unicode name.
extern bool WideFileApiAvailable;

// The code pages this system can convert, sorted by text without regard to case, ending with
// "00000 (No code page)" (object 0) in its sorted place. Filled by UniFileInit.
const std::vector<TCodePageEntry>& SystemCodePageList();
// The entry whose object is codePage, or null.
const TCodePageEntry* FindSystemCodePage(int codePage);

// Module start-up and end (main thread, before any other thread / after every other ended).
void UniFileInit();
void UniFileDone();
