// How the program sets up its update checker, and the "co" switch that writes the control file
// of a release. The update folder's address and the download page are settings of the user
// (values "WebBaseForUpdateFiles" and "DownloadPage" under the checker's settings key); no
// address is built in, and without an update folder no check is made.
#pragma once

class TNetUpdater;

namespace updater {

// The settings key of the program's update check.
constexpr const char* kProgramSaveKey = "Software\\Corvantis\\Albarix\\Update";

// Gives the checker the program's control file, settings key, interval and version file, and
// the two addresses from the settings (empty when not set).
void ConfigureForProgram(TNetUpdater& updater);

// The "co" switch: writes the program's control file beside the executable (see
// TNetUpdater::WriteUpdateFile) without any window. The process exit code: 0 when the file is
// up to date, 1 when it cannot be written.
int WriteProgramControlFile();

} // namespace updater
