// The program's entry. Until the main window exists it tells its name and version, both read
// from the version data of its own file.
#include <cstdio>

#include "AlbarixStartup.h"
#include "U_VersionInfo.h"

int main()
{
    AlbarixInit();
    TVersionInfo info;
    info.GetProcessInfos();
    const std::string name = info.ProductName().empty() ? "Albarix" : info.ProductName();
    std::printf("%s %s\n", name.c_str(), info.FileVersion().c_str());
    AlbarixDone();
    return 0;
}
