/*
 * Turns an origin such as SP_APPDATA into a full path, describes the running system, reads version
 * texts, expands templates and rounds numbers. GetSpecialPath picks a base folder by origin,
 * mostly through GetShellFolder, and then joins the parts; an empty base ends the call with an
 * empty path. BuildOSDescription combines an os-release file with uname, and SysUtilsInit stores
 * its result in OSDescription, the one piece of shared state here. Call SysUtilsInit before
 * OSDescription is read, and SysUtilsDone after the last reader, since no lock guards it.
 */
#include "U_SysUtils.h"

#include "StrUtils.h"
#include "U_UniFile.h"
#include "U_VersionInfo.h"
#include "XdgFolders.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

std::string OSDescription;

namespace {

std::string EnvOrEmpty(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null. The
    // copy also keeps the result independent of later changes to the environment.
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

// Appends "/" when missing; an empty text becomes "/".
void AddSlash(std::string& s)
{
    // The empty test has to come first, because back() on an empty string is undefined.
    if (s.empty() || s.back() != '/')
        s += '/';
}

// The value of KEY= in an os-release file: unquoted, or in double quotes (with backslash
// escapes) or single quotes.
std::string OsReleaseValue(const std::string& path, std::string_view key)
{
    // A file that cannot be opened makes the first getline fail, so it gives the same empty result
    // as a missing key.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The size test makes line[key.size()] a valid read. Matching from the line start up to
        // "=" keeps NAME from finding PRETTY_NAME, and VERSION from finding VERSION_ID.
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0
            || line[key.size()] != '=')
            continue;
        std::string_view raw = std::string_view(line).substr(key.size() + 1);
        std::string value;
        if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
            const char quote = raw[0];
            // Text after the closing quote is ignored; without a closing quote the rest of the
            // line is the value.
            for (size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
                // Skipping the backslash takes the next character literally, so \" adds a quote
                // instead of ending the value.
                if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size())
                    ++i;
                value += raw[i];
            }
        } else {
            value = std::string(raw);
        }
        // The first line with the key decides, even when its value is empty.
        return value;
    }
    return {};
}

} // namespace

std::string GetShellFolder(int csidl)
{
    switch (csidl) {
    case CSIDL_PERSONAL:
        return platform::DocumentsFolder();
    case CSIDL_FONTS:
        return platform::SystemFontsFolder();
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        return platform::AppDataFolder();
    case CSIDL_COMMON_APPDATA:
        return platform::SharedDataFolder();
    // CSIDL_COMMON_DOCUMENTS also ends here, which is why SP_COMMONDOCUMENTS gives an empty path.
    default:
        return {};
    }
}

std::string GetMyDocumentsFolder()
{
    return GetShellFolder(CSIDL_PERSONAL);
}
std::string GetAppDataFolder()
{
    return GetShellFolder(CSIDL_APPDATA);
}
std::string GetFontsFolder()
{
    return GetShellFolder(CSIDL_FONTS);
}
std::string GetWindowsFolder()
{
    return {};
}
std::string GetSystemFolder()
{
    return EnvOrEmpty("system");
}
std::string GetModuleFilePath()
{
    return platform::ExecutablePath();
}

std::string GetSpecialPath(Tspecial_Path origin, std::string_view folder, std::string_view fileName)
{
    std::string base;
    switch (origin) {
    case SP_ABSOLUTE:
        // Returns before the empty-base test below, so an empty folder gives "/" plus the file
        // name.
        base = std::string(folder);
        AddSlash(base);
        return base.append(fileName);
    case SP_NONE:
        base = platform::CurrentFolder();
        break;
    case SP_EXELOCATION:
        base = UniExtractFileDir(platform::ExecutablePath());
        break;
    case SP_MYDOCUMENTS:
        base = GetShellFolder(CSIDL_PERSONAL);
        break;
    case SP_COMMONDOCUMENTS:
        base = GetShellFolder(CSIDL_COMMON_DOCUMENTS);
        break;
    case SP_APPDATA:
        base = GetShellFolder(CSIDL_APPDATA);
        break;
    case SP_COMMONAPPDATA:
        base = GetShellFolder(CSIDL_COMMON_APPDATA);
        break;
    case SP_WINDOWS:
        base = GetWindowsFolder();
        break;
    case SP_SYSTEM:
        base = GetSystemFolder();
        break;
    default:
        return {};
    }
    if (base.empty())
        return {}; // no such folder here: never a path under the root folder instead
    AddSlash(base);
    // An empty folder adds nothing, and the second AddSlash then finds the slash already there:
    // "/home/u", "" and "a.txt" give "/home/u/a.txt".
    base.append(folder);
    AddSlash(base);
    return base.append(fileName);
}

std::string InsertBeforeExt(std::string_view path, std::string_view text)
{
    std::string s(path);
    const size_t dot = s.rfind('.');
    if (dot == std::string::npos)
        return s.append(text);
    // "a/b.txt" with "_1" becomes "a/b_1.txt".
    return s.insert(dot, text);
}

bool GetFileVersionString(const std::string& fileName, std::string& version)
{
    TVersionBlock block;
    // Translations are asked for only after a successful Load, and element 0 below exists only
    // because the empty list returns here.
    if (!block.Load(fileName.empty() ? platform::ExecutablePath() : fileName)
        || block.Translations().empty())
        return false;
    const std::uint32_t t = block.Translations()[0];
    char base[40];
    // The low 16 bits come first: 0x04B00409 gives "040904b0". The text needs 25 bytes with its
    // terminator, so it fits in base.
    std::snprintf(base, sizeof base, "StringFileInfo\\%.4x%.4x\\", t & 0xFFFF, t >> 16);
    auto value = block.QueryString(std::string(base) + "FileVersion");
    version = value.value_or(std::string());
    return value.has_value();
}

std::string BuildOSDescription(const std::string& osReleasePath)
{
    std::vector<std::string> candidates;
    if (!osReleasePath.empty())
        candidates.push_back(osReleasePath);
    else
        candidates = { "/etc/os-release", "/usr/lib/os-release" };
    std::string d;
    for (const std::string& path : candidates) {
        d = OsReleaseValue(path, "PRETTY_NAME");
        // The version is added only to a name that was found, so a version alone does not count as
        // a description and the next file is tried.
        if (d.empty()) {
            d = OsReleaseValue(path, "NAME");
            const std::string version = OsReleaseValue(path, "VERSION");
            if (!d.empty() && !version.empty())
                d += " " + version;
        }
        if (!d.empty())
            break;
    }
    utsname u {};
    if (::uname(&u) == 0) {
        // Without a name from os-release the kernel name stands in, giving a text like "Linux
        // (Linux ...)". If uname fails, the bracketed part is left out.
        if (d.empty())
            d = u.sysname;
        d += std::string(" (") + u.sysname + " " + u.release + " " + u.machine + ")";
    }
    return d;
}

std::string FormatSafe(std::string_view fmt, std::initializer_list<platform::TVarRec> args)
{
    return FormatSafe(fmt, std::span<const platform::TVarRec>(args.begin(), args.size()));
}

std::string FormatSafe(std::string_view fmt, std::span<const platform::TVarRec> args)
{
    // The regional format is fetched inside the try as well, so a failure there also falls back to
    // fmt.
    try {
        return platform::Format(fmt, args, platform::RegionalNumberFormat());
    } catch (...) {
        return std::string(fmt);
    }
}

namespace {

// Comma text: commas or blanks separate names, double quotes group ("" inside quotes is one ").
std::vector<std::string> CommaText(std::string_view text)
{
    std::vector<std::string> names;
    size_t p = 0;
    // The unsigned cast keeps UTF-8 bytes above 127 from being negative and counting as blanks.
    // The bounds test lets the skipping loops run up to the end of the text.
    const auto isBlank
        = [&](size_t i) { return i < text.size() && static_cast<unsigned char>(text[i]) <= ' '; };
    while (isBlank(p))
        ++p;
    while (p < text.size()) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            while (p < text.size()) {
                if (text[p] == '"') {
                    if (p + 1 < text.size() && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            while (p < text.size() && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',')
                item += text[p++];
        }
        names.push_back(std::move(item));
        while (isBlank(p))
            ++p;
        // Exactly one comma is passed per name, so "a,,b" gives "a", an empty name and "b".
        if (p < text.size() && text[p] == ',') {
            if (p + 1 == text.size())
                names.emplace_back(); // a trailing comma names one more, empty
            do
                ++p;
            while (isBlank(p));
        }
    }
    return names;
}

} // namespace

std::string FormatComposed(std::string_view tmpl, std::span<const std::string> args)
{
    const size_t open = tmpl.find('{');
    if (open == std::string_view::npos)
        return std::string(tmpl);
    const size_t close = tmpl.find('}', open);
    if (close == std::string_view::npos)
        return {};
    const std::vector<std::string> names = CommaText(tmpl.substr(open + 1, close - open - 1));
    if (names.empty())
        return std::string(tmpl);
    // Only the text after the first "}" is kept. "{n,f}{n} files in {f}" with "3" and "tmp" gives
    // "3 files in tmp"; each pass works on the result of the one before.
    std::string text(tmpl.substr(close + 1));
    for (size_t i = 0; i < names.size(); ++i)
        text = platform::ReplaceAll(
            text, "{" + names[i] + "}", i < args.size() ? args[i] : std::string());
    return text;
}

std::string FormatComposed(std::string_view tmpl, std::initializer_list<std::string> args)
{
    return FormatComposed(tmpl, std::span<const std::string>(args.begin(), args.size()));
}

std::string FormatByteSize(std::uint64_t bytes)
{
    const double megabytes = static_cast<double>(bytes) / 1048576.0;
    if (bytes < 1048576)
        return FormatSafe("%1.2g %s", { megabytes, "Mb." });
    // The cast drops the fraction: 2621440 bytes are 2.5 megabytes and print as "2 Mb.".
    return FormatSafe("%u %s", { static_cast<std::uint64_t>(megabytes), "Mb." });
}

std::int32_t AlignUp(std::int32_t value, std::int32_t alignment)
{
    // With 13 and 8 the mask is 7, and 20 with its low three bits cleared is 16; 16 itself stays
    // 16. Unsigned arithmetic avoids signed overflow.
    const auto mask = static_cast<std::uint32_t>(alignment) - 1;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(value) + mask) & ~mask);
}

std::int64_t AlignUp64(std::int64_t value, std::int32_t alignment)
{
    // The mask must be 64 bits wide, or ~mask would clear the upper half of value.
    const auto mask = static_cast<std::uint64_t>(static_cast<std::uint32_t>(alignment)) - 1;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(value) + mask) & ~mask);
}

bool SameBytes(const void* a, const void* b, int count)
{
    // The count is tested first so that a negative one does not become a huge size_t.
    return count <= 0 || std::memcmp(a, b, static_cast<size_t>(count)) == 0;
}

void SysUtilsInit()
{
    OSDescription = BuildOSDescription();
}

void SysUtilsDone()
{
    OSDescription.clear();
}
