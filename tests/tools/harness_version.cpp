#include <cstdio>

#include "U_VersionInfo.h"
#include "harness.h"

// version [FILE]: the file version read from the version data of FILE, by default of this
// program's own file. Fails when the file carries none.
int HarnessVersion(int argc, char** argv)
{
    TVersionInfo info;
    if (argc > 0)
        info.SetFileName(argv[0]);
    else
        info.GetProcessInfos();
    if (!info.InfoLoaded() || info.FileVersion().empty()) {
        std::fprintf(stderr, "albarix-harness: no version data in %s\n", info.FileName().c_str());
        return 1;
    }
    std::printf("%s\n", info.FileVersion().c_str());
    return 0;
}
