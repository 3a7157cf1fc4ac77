// What the log needs of the running system: where its files go, the system description, the
// command line, memory figures, the default languages, and the name guard that tells whether
// another running process owns a crash-log name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The origin folder of a log file's path.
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

namespace logsys {

// The origin folder, "/", folder, "/" (each "/" only when missing), file name; for SP_ABSOLUTE
// the folder with a trailing "/" and the file name. Empty for an origin that has no folder here.
std::string SpecialPath(Tspecial_Path origin, std::string_view folder, std::string_view file);
// `text` inserted before the last "." of `path` (appended when there is none).
std::string InsertBeforeExt(std::string_view path, std::string_view text);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolders(const std::string& path);

// One line naming the running system ("Debian GNU/Linux 12 (bookworm), Linux 6.1.0 x86_64").
std::string OSDescription();
// The executable's full path.
std::string ExeName();
// The program's version text; false when it is not known.
bool ExeVersion(std::string& version);
// The process's arguments, the executable first.
std::vector<std::string> CommandLine();
// Display names of the user's and the system's default language ("English (United States)").
std::string UserLanguageName();
std::string SystemLanguageName();
// A byte count as "0.5 Mb." or "3072 Mb.".
std::string FormatByteSize(std::uint64_t bytes);
// A template "{a,b}text" with every "{a}" and "{b}" in the text replaced by args[0] and args[1].
std::string FormatComposed(std::string_view tmpl, std::span<const std::string> args);

// A process-wide name that at most one running process holds (an abstract local socket, so the
// system releases it when the process ends, however it ends). -1 when another process holds it.
int AcquireProcessName(std::string_view name);
void ReleaseProcessName(int handle);

}  // namespace logsys
