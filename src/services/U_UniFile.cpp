/*
 * Carries a Windows-style file interface on POSIX calls, together with path splitting, a message
 * box call and a table of code pages. The path functions work on the text alone and share one rule
 * for delimiters, so name, folder and extension are cut at the same places. A search begins with
 * UniFindFirstFile, which hands out a heap-allocated state that UniFindNextFile advances and
 * UniFindClose frees; UniFileSize goes through the same search. The code page list is shared
 * module state: UniFileInit fills it, the lookups read it and UniFileDone empties it.
 */
#include "U_UniFile.h"

#include "File.h"
#include "Format.h"
#include "Process.h"
#include "Prompter.h"
#include "StrUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/ucnv.h>

#include <algorithm>
#include <cctype>
#include <memory>

bool WideFileApiAvailable = true;

namespace {

// ---- path texts ----

// "/" and "\" separate folders; a colon is a delimiter only as the drive colon of a path made
// on Windows ("C:"), since names here may hold colons ("12:30.jpg").
bool IsPathDelimiter(std::string_view path, size_t i)
{
    const char c = path[i];
    if (c == '/' || c == '\\')
        return true;
    // The colon must be at index 1 after a letter: "C:a.txt" splits there, while "1:30.jpg" does
    // not. The cast matters because UTF-8 bytes above 127 may be negative as char, which isalpha
    // does not accept.
    return c == ':' && i == 1 && std::isalpha(static_cast<unsigned char>(path[0])) != 0;
}

// Index of the last delimiter, or npos.
size_t LastDelimiter(std::string_view path)
{
    // Testing before decrementing lets the unsigned index stop after 0 and makes an empty path
    // fall straight through to npos.
    for (size_t i = path.size(); i-- > 0;)
        if (IsPathDelimiter(path, i))
            return i;
    return std::string_view::npos;
}

// Index of the file name's last ".", or npos.
size_t ExtensionDot(std::string_view path)
{
    const size_t delim = LastDelimiter(path);
    const size_t dot = path.rfind('.');
    // A dot before the last delimiter belongs to a folder: in "disc.1/track" the dot is at 4 and
    // the delimiter at 6, so there is no extension.
    if (dot == std::string_view::npos || (delim != std::string_view::npos && dot < delim))
        return std::string_view::npos;
    return dot;
}

std::string PathText(std::string_view p)
{
    return std::string(p);
}

// ---- find ----

platform::TDateTime ToDateTime(const timespec& t)
{
    return platform::DateTimeFromUnix(t.tv_sec, t.tv_nsec, true);
}

void FillFindData(
    const std::string& name, const struct stat& st, const timespec& created, TUniFindData& data)
{
    // Starts from a blank record, because callers reuse one across a search and the attributes
    // below are added with |=.
    data = TUniFindData {};
    data.cFileName = name;
    if (S_ISDIR(st.st_mode))
        data.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only means that no write bit is set for owner, group or others; it does not tell
    // whether the current user may write.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.')
        data.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    // NORMAL stands only alone, so it is set after the other attributes have had their chance.
    if (data.dwFileAttributes == 0)
        data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    data.ftCreationTime = ToDateTime(created);
    data.ftLastAccessTime = ToDateTime(st.st_atim);
    data.ftLastWriteTime = ToDateTime(st.st_mtim);
    // Folders report size 0, which UniFileSize relies on. The size is then split into two 32-bit
    // halves: 5368709120 bytes gives high 1 and low 1073741824, and FileSize() joins them again.
    const std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<std::uint32_t>(size >> 32);
    data.nFileSizeLow = static_cast<std::uint32_t>(size);
}

bool HasWildcards(std::string_view name)
{
    // Only "*" and "?" turn a name into a search; "[" does not, so "[a].jpg" is looked up as a
    // plain name.
    return name.find_first_of("*?") != std::string_view::npos;
}

} // namespace

// What a search keeps between calls. The handle owns the open folder stream, so deleting the state
// closes it.
struct UniFindState {
    DIR* dir = nullptr; // null for a search without wildcards (one entry, already returned)
    std::string folder; // with a trailing "/"
    std::string pattern;
    ~UniFindState()
    {
        if (dir != nullptr)
            ::closedir(dir);
    }
};

std::string ToLongPath(std::string_view path)
{
    if (!path.empty() && path[0] == '.')
        return PathText(path);
    // Anything not starting with two backslashes gets the plain prefix: "C:\a" becomes "\\?\C:\a".
    if (path.size() < 2 || path[0] != '\\' || path[1] != '\\')
        return "\\\\?\\" + PathText(path);
    // Already in long form, so a second call leaves the text as it is.
    if (path.size() > 2 && path[2] == '?')
        return PathText(path);
    // A network path loses its own two backslashes first: "\\srv\x" becomes "\\?\UNC\srv\x".
    return "\\\\?\\UNC\\" + PathText(path.substr(2));
}

int UniFileOpen(std::string_view fileName, unsigned mode)
{
    static constexpr int kAccess[3] = { O_RDONLY, O_WRONLY, O_RDWR };
    // For mode 0x0042 the access is 2 (read and write) and the share index is 4. The access value
    // indexes kAccess, which has three entries, so 3 has to be refused before the table is read.
    const unsigned access = mode & 3;
    const unsigned share = (mode >> 4) & 0xF;
    if (fileName.empty() || access == 3 || share > 4)
        return kInvalidFileHandle;
    // Only files, never a folder or device; a FIFO is refused at once instead of waited on.
    platform::UniqueFd fd;
    if (!platform::OpenRegularFile(std::string(fileName), kAccess[access], fd))
        return kInvalidFileHandle;
    // Release gives up ownership; otherwise the descriptor would be closed on return.
    return fd.Release();
}

bool UniDeleteFile(std::string_view fileName)
{
    const std::string name(fileName);
    struct stat st;
    // lstat looks at a symbolic link itself, so a link to a folder is not taken for a folder: the
    // link is removed and its target stays.
    if (name.empty() || ::lstat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(name.c_str()) == 0;
}

TUniFindHandle UniFindFirstFile(std::string_view fileName, TUniFindData& findData)
{
    if (fileName.empty())
        return nullptr;
    const size_t slash = fileName.rfind('/');
    const std::string_view name
        = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    auto state = std::make_unique<UniFindState>();
    // Without wildcards one stat answers the search. The state returned has no folder stream, so
    // the next UniFindNextFile returns false at once.
    if (!HasWildcards(name)) {
        const std::string path(fileName);
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            return nullptr;
        // The trailing delimiter goes first, so "/music/" is reported as "music" and not as an
        // empty name.
        std::string shown(UniExtractFileName(UniExcludeTrailingBackslash(fileName)));
        FillFindData(shown, st, platform::CreationTime(AT_FDCWD, path.c_str(), 0, st), findData);
        // From here the caller owns the state and must pass it to UniFindClose.
        return state.release();
    }
    state->folder
        = slash == std::string_view::npos ? "./" : std::string(fileName.substr(0, slash + 1));
    // fnmatch would demand a real dot for "*.*" and miss names such as "README", hence the
    // replacement by "*".
    state->pattern = name == "*.*" ? "*" : std::string(name);
    state->dir = ::opendir(state->folder.c_str());
    // The first match comes from the same code as later ones, so folder and pattern must be set
    // before this call. When nothing matches, the unique_ptr frees the state and closes the
    // folder.
    if (state->dir == nullptr || !UniFindNextFile(state.get(), findData))
        return nullptr;
    return state.release();
}

bool UniFindNextFile(TUniFindHandle handle, TUniFindData& findData)
{
    if (handle == nullptr || handle->dir == nullptr)
        return false;
    while (dirent* e = ::readdir(handle->dir)) {
        const std::string entry = e->d_name;
        if (entry == "." || entry == "..")
            continue;
        // FNM_PERIOD is not given, so "*" also matches names that begin with a dot.
        if (::fnmatch(handle->pattern.c_str(), entry.c_str(), FNM_CASEFOLD) != 0)
            continue;
        struct stat st;
        const int dir = ::dirfd(handle->dir);
        int flags = 0;
        // The first try follows symbolic links. If that fails, as for a link whose target is gone,
        // the entry is described as the link itself. The assignment inside the second call leaves
        // flags set, so CreationTime below looks at the same object. An entry that fails both, for
        // instance one deleted meanwhile, is skipped.
        if (::fstatat(dir, entry.c_str(), &st, flags) != 0
            && ::fstatat(dir, entry.c_str(), &st, flags = AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        FillFindData(entry, st, platform::CreationTime(dir, entry.c_str(), flags, st), findData);
        return true;
    }
    return false;
}

void UniFindClose(TUniFindHandle handle)
{
    delete handle;
}

std::int64_t UniFileSize(std::string_view fileName)
{
    TUniFindData data;
    if (TUniFindHandle h = UniFindFirstFile(fileName, data)) {
        UniFindClose(h);
        return static_cast<std::int64_t>(data.FileSize());
    }
    // Reached only when the search finds nothing; the size is then the offset of the file's end.
    const platform::UniqueFd fd(UniFileOpen(fileName, fmOpenRead | fmShareDenyNone));
    if (!fd)
        return 0;
    const off_t end = ::lseek(fd.Get(), 0, SEEK_END);
    return end < 0 ? 0 : end;
}

bool UniFileExists(std::string_view fileName)
{
    const std::string name(fileName);
    struct stat st;
    // stat follows links, so a link with a missing target does not exist here. A FIFO or device
    // does count, although UniFileOpen refuses it.
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool UniDirectoryExists(std::string_view path)
{
    const std::string name(path);
    struct stat st;
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int UniGetShortPathName(std::string_view path, std::string& shortPath)
{
    const std::string name(path);
    struct stat st;
    if (name.empty() || ::stat(name.c_str(), &st) != 0) {
        shortPath.clear();
        return 0;
    }
    shortPath = name;
    return static_cast<int>(name.size());
}

std::string UniShortPathName(std::string_view path)
{
    std::string s;
    UniGetShortPathName(path, s);
    return s;
}

bool UniCreateDirectory(std::string_view path)
{
    const std::string name(path);
    // The process umask reduces mode 0777. A folder that already exists makes mkdir fail, so the
    // result is false then too.
    return !name.empty() && ::mkdir(name.c_str(), 0777) == 0;
}

bool UniRemoveDirectory(std::string_view path)
{
    const std::string name(path);
    return !name.empty() && ::rmdir(name.c_str()) == 0;
}

std::intptr_t UniShellExecute(const void*, std::string_view operation, std::string_view fileName,
    std::string_view parameters, std::string_view directory, int)
{
    constexpr std::intptr_t kFileNotFound = 2, kNoAssociation = 31, kDone = 42;
    const std::string op = platform::LowerCase(operation);
    // The operation is compared in lower case, and "explore" is handled just like "open". The
    // checks run in order, so an unknown operation with an empty file name gives 31, not 2.
    if (!op.empty() && op != "open" && op != "explore")
        return kNoAssociation;
    if (!parameters.empty())
        return kNoAssociation;
    if (fileName.empty())
        return kFileNotFound;
    if (!platform::OpenWithDefaultProgram(std::string(fileName), std::string(directory)))
        return kFileNotFound;
    return kDone;
}

std::string UniIncludeTrailingBackslash(std::string_view path)
{
    // An empty path stays empty because adding "/" would turn it into the root folder.
    if (path.empty() || path.back() == '/')
        return PathText(path);
    return PathText(path) + "/";
}

std::string UniExcludeTrailingBackslash(std::string_view path)
{
    // Removes a single delimiter: "a//" becomes "a/", and "/" alone becomes empty.
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.remove_suffix(1);
    return PathText(path);
}

std::string UniExtractFileName(std::string_view path)
{
    const size_t d = LastDelimiter(path);
    return PathText(d == std::string_view::npos ? path : path.substr(d + 1));
}

std::string UniExtractFileDir(std::string_view path, bool keepDelimiter)
{
    const size_t d = LastDelimiter(path);
    if (d == std::string_view::npos)
        return {};
    if (!keepDelimiter)
        return PathText(path.substr(0, d));
    // "C:a.txt" gives "C:\" here, but just "C" without keepDelimiter.
    if (path[d] == ':')
        return PathText(path.substr(0, d + 1)) + "\\";
    return PathText(path.substr(0, d + 1));
}

std::string UniExtractFileExt(std::string_view path, bool withoutDot)
{
    // The last dot counts, so "a.tar.gz" gives ".gz", and a name like ".profile" is all extension.
    const size_t dot = ExtensionDot(path);
    if (dot == std::string_view::npos)
        return {};
    return PathText(path.substr(withoutDot ? dot + 1 : dot));
}

std::string UniExtractFileBaseName(std::string_view path)
{
    std::string name = UniExtractFileName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string UniChangeFileExt(std::string_view path, std::string_view newExt)
{
    const size_t dot = ExtensionDot(path);
    // Only a dot in the file name is cut: "a.b/c" with ".txt" becomes "a.b/c.txt". An empty newExt
    // just strips the extension.
    return PathText(dot == std::string_view::npos ? path : path.substr(0, dot)) + PathText(newExt);
}

int CenteredMessageBox(std::string_view text, std::string_view caption, unsigned flags)
{
    if (platform::RightToLeftReading())
        flags |= platform::MB_RTLREADING;
    return platform::CurrentPrompter().MessageBox(std::string(text), std::string(caption), flags);
}

// ---- code pages ----

namespace {

struct KnownCodePage {
    int number;
    const char* description;
};

// The code pages that files and subtitle styles name, with a description of our own.
constexpr KnownCodePage kKnownCodePages[] = {
    { 437, "(OEM - United States)" },
    { 737, "(OEM - Greek)" },
    { 775, "(OEM - Baltic)" },
    { 850, "(OEM - Multilingual Latin I)" },
    { 852, "(OEM - Latin II)" },
    { 855, "(OEM - Cyrillic)" },
    { 857, "(OEM - Turkish)" },
    { 860, "(OEM - Portuguese)" },
    { 861, "(OEM - Icelandic)" },
    { 862, "(OEM - Hebrew)" },
    { 863, "(OEM - Canadian French)" },
    { 864, "(OEM - Arabic)" },
    { 865, "(OEM - Nordic)" },
    { 866, "(OEM - Russian)" },
    { 869, "(OEM - Modern Greek)" },
    { 874, "(ANSI/OEM - Thai)" },
    { 932, "(ANSI/OEM - Japanese Shift-JIS)" },
    { 936, "(ANSI/OEM - Simplified Chinese GBK)" },
    { 949, "(ANSI/OEM - Korean)" },
    { 950, "(ANSI/OEM - Traditional Chinese Big5)" },
    { 1250, "(ANSI - Central Europe)" },
    { 1251, "(ANSI - Cyrillic)" },
    { 1252, "(ANSI - Latin I)" },
    { 1253, "(ANSI - Greek)" },
    { 1254, "(ANSI - Turkish)" },
    { 1255, "(ANSI - Hebrew)" },
    { 1256, "(ANSI - Arabic)" },
    { 1257, "(ANSI - Baltic)" },
    { 1258, "(ANSI/OEM - Viet Nam)" },
    { 20866, "(Russian - KOI8-R)" },
    { 21866, "(Ukrainian - KOI8-U)" },
    { 28591, "(ISO 8859-1 Latin I)" },
    { 28592, "(ISO 8859-2 Central Europe)" },
    { 28595, "(ISO 8859-5 Cyrillic)" },
    { 28597, "(ISO 8859-7 Greek)" },
    { 28605, "(ISO 8859-15 Latin 9)" },
    { 65001, "(UTF-8)" },
};

// True when the conversion library here has a converter for the code page.
bool CanConvert(int number)
{
    // Tries up to three spellings, such as "windows-1252", "cp1252" and "ibm-1252", and stops at
    // the first that opens.
    for (const char* prefix : { "windows-", "cp", "ibm-" }) {
        // Must be reset for each name, since ICU calls do nothing when handed a status that
        // already holds a failure.
        UErrorCode status = U_ZERO_ERROR;
        const std::string name = prefix + std::to_string(number);
        UConverter* conv = ucnv_open(name.c_str(), &status);
        if (conv != nullptr)
            ucnv_close(conv);
        // ICU warnings pass U_SUCCESS, so the warning about a default being used is ruled out
        // separately.
        if (U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING)
            return true;
    }
    return false;
}

std::vector<TCodePageEntry>& CodePages()
{
    static std::vector<TCodePageEntry> list; // written by UniFileInit, read afterwards
    return list;
}

void AddSorted(std::vector<TCodePageEntry>& list, TCodePageEntry entry)
{
    // lower_bound finds the first entry whose text is not less than the new one, so an equal text
    // can only be at that spot and one comparison is enough to detect it.
    auto it = std::lower_bound(
        list.begin(), list.end(), entry.Text, [](const TCodePageEntry& e, const std::string& t) {
            return platform::CompareText(e.Text, t) < 0;
        });
    if (it != list.end() && platform::SameText(it->Text, entry.Text))
        return; // duplicates are ignored
    list.insert(it, std::move(entry));
}

} // namespace

const std::vector<TCodePageEntry>& SystemCodePageList()
{
    return CodePages();
}

// Searches by number, since the list is sorted by text. Number 0 finds the "No code page" entry.
// The pointer goes into the list, so it is valid only until UniFileInit or UniFileDone runs again.
const TCodePageEntry* FindSystemCodePage(int codePage)
{
    for (const TCodePageEntry& e : CodePages())
        if (e.CodePage == codePage)
            return &e;
    return nullptr;
}

void UniFileInit()
{
    WideFileApiAvailable = true;
    auto& list = CodePages();
    // Clearing first makes a repeated call rebuild the list.
    list.clear();
    // UTF-8 is listed without asking the converter library. Five padded digits make text order
    // follow number order: 437 becomes "00437 (OEM - United States)" and comes before "01250".
    for (const KnownCodePage& cp : kKnownCodePages)
        if (cp.number == 65001 || CanConvert(cp.number))
            AddSorted(
                list, { platform::Format("%.5d %s", { cp.number, cp.description }), cp.number });
    // Added last, yet it sorts to the front because of its zeros.
    AddSorted(list, { "00000 (No code page)", 0 });
}

void UniFileDone()
{
    CodePages().clear();
}
