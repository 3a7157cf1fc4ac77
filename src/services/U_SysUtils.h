// The folders the program takes for granted (on the XDG folders of the user), the one-line
// description of the running system that opens every log, file version texts, formatting
// that never raises, a byte-size text, power-of-two rounding and a byte-block comparison.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "Format.h"

// The origin folder of a path: SP_NONE the current folder, SP_EXELOCATION the executable's,
// SP_MYDOCUMENTS, SP_COMMONDOCUMENTS (none here), SP_APPDATA, SP_COMMONAPPDATA, SP_WINDOWS
// (none here), SP_SYSTEM (the environment variable "system"), SP_ABSOLUTE.
enum Tspecial_Path : std::uint8_t {
    SP_NONE,
    SP_EXELOCATION,
    SP_MYDOCUMENTS,
    SP_COMMONDOCUMENTS,
    SP_APPDATA,
    SP_COMMONAPPDATA,
    SP_WINDOWS,
    SP_SYSTEM,
    SP_ABSOLUTE,
};

// The shell folder numbers that GetShellFolder knows.
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_FONTS = 20;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_LOCAL_APPDATA = 28;
constexpr int CSIDL_COMMON_APPDATA = 35;
constexpr int CSIDL_COMMON_DOCUMENTS = 46;

// The running system, written once by SysUtilsInit, read afterwards by any thread.
extern std::string OSDescription;

// ---- folders (empty when the system cannot tell) ----

std::string GetShellFolder(int csidl);
std::string GetMyDocumentsFolder();
std::string GetAppDataFolder();
std::string GetFontsFolder();
// No Windows folder exists here: empty.
std::string GetWindowsFolder();
// The environment variable "system"; empty when unset.
std::string GetSystemFolder();
// The running executable's full path.
std::string GetModuleFilePath();

// Origin folder, "/", Folder, "/" (each "/" only when missing), FileName. For SP_ABSOLUTE the
// Folder, a "/" when missing, FileName. Empty for an origin that has no folder here (rather
// than a path at the root of the file system) and for an unknown origin.
std::string GetSpecialPath(
    Tspecial_Path origin, std::string_view folder, std::string_view fileName);
// Text inserted before the last "." of the whole path; appended when there is none.
std::string InsertBeforeExt(std::string_view path, std::string_view text);

// ---- versions and the system ----

// The FileVersion text of a file's embedded version data (the executable's for an empty name).
// True when it could be queried; false with Version empty when the value is missing; false
// with Version untouched when the file has no version data or no translation.
bool GetFileVersionString(const std::string& fileName, std::string& version);
// "<PRETTY_NAME of os-release> (<kernel> <release> <machine>)".
std::string BuildOSDescription(const std::string& osReleasePath = {});

// ---- formatting ----

// The formatted text; Fmt itself when the arguments do not fit (never raises).
std::string FormatSafe(std::string_view fmt, std::initializer_list<platform::TVarRec> args);
std::string FormatSafe(std::string_view fmt, std::span<const platform::TVarRec> args);
// A template "{a,b}text": the text with every "{a}" replaced by args[0], every "{b}" by
// args[1] (a name without an argument by nothing). Unchanged without "{" or with no name;
// empty with "{" but no "}".
std::string FormatComposed(std::string_view tmpl, std::span<const std::string> args);
std::string FormatComposed(std::string_view tmpl, std::initializer_list<std::string> args);
// Bytes in megabytes: "0.5 Mb." (two significant digits) below 1 MiB, "3072 Mb." above.
std::string FormatByteSize(std::uint64_t bytes);

// ---- numbers and memory ----

// Value rounded up to a multiple of Alignment, a power of two.
std::int32_t AlignUp(std::int32_t value, std::int32_t alignment);
std::int64_t AlignUp64(std::int64_t value, std::int32_t alignment);
// True when the Count bytes at A and B are equal; true for Count 0 or less.
bool SameBytes(const void* a, const void* b, int count);

// Module start-up (computes OSDescription) and end.
void SysUtilsInit();
void SysUtilsDone();
