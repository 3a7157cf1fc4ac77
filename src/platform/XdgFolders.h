// The user's and the system's folders, after the XDG base-directory rules. Every function reads
// the environment when it is called, so tests can point them into a temporary folder.
// Results carry no trailing "/" (except the root itself); empty when nothing can tell.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

// $HOME, else the home folder of the password database.
std::string HomeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigFolder();
// XDG_DOCUMENTS_DIR of user-dirs.dirs in the configuration folder, else the home folder.
std::string DocumentsFolder();
// $XDG_DATA_HOME, else ~/.local/share: where the program keeps its per-user data.
std::string AppDataFolder();
// $XDG_CACHE_HOME, else ~/.cache.
std::string CacheFolder();
// The first entry of $XDG_DATA_DIRS, else /usr/local/share: data shared by every user.
std::string SharedDataFolder();
// The system's font folder.
std::string SystemFontsFolder();
// The running executable's full path (/proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();
// The current working folder.
std::string CurrentFolder();

// Creates a folder and every missing parent with `mode`; true when the folder exists afterwards.
bool CreateFolders(const std::string& path, mode_t mode = 0755);
// A per-user folder, created on demand readable by its owner only; empty when it cannot be made.
std::string EnsureUserFolder(const std::string& path);

} // namespace platform
