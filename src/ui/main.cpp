// The program's entry. Until the main window exists it tells its name and version, both read
// from the version data of its own file. With the switch "co" it writes the update control file
// of a release beside itself and ends, showing no window.
#include <cstdio>

#include "AlbarixStartup.h"
#include "NetUpdaterSetup.h"
#include "U_CmdLine.h"
#include "U_VersionInfo.h"

int main()
{
    AlbarixInit();
    if (TCmdLine().FindSwitch("co")) {
        const int result = updater::WriteProgramControlFile();
        AlbarixDone();
        return result;
    }
    TVersionInfo info;
    info.GetProcessInfos();
    const std::string name = info.ProductName().empty() ? "Albarix" : info.ProductName();
    std::printf("%s %s\n", name.c_str(), info.FileVersion().c_str());
    AlbarixDone();
    return 0;
}
