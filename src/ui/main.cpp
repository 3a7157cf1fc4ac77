// The program's entry. Until the main window exists it tells its name and version, both read
// from the version data of its own file. The application's localiser starts on the first
// activation: it applies the language of the "Lang" folder, and with "-co" or "/co" writes the
// original-strings file for translators there. With the switch "co" (any spelling) the program
// then writes the update control file of a release beside itself and ends, showing no window.
#include <cstdio>
#include <string>

#include "AlbarixStartup.h"
#include "NetUpdaterSetup.h"
#include "U_CmdLine.h"
#include "U_Localiser.h"
#include "U_SysUtils.h"
#include "U_VersionInfo.h"

namespace {

int RunProgram()
{
    components::Application application;
    TLocaliser* localiser = application.Add<TLocaliser>("Localiser1");
    localisation::SetProgramLocaliserSettings(*localiser);
    bool originalWritten = true;
    localiser->OnFileSaved = [&](TLocaliser&, const std::string& fileName) {
        if (!fileName.empty())
            return;
        originalWritten = false;
        std::fprintf(stderr, "%s\n",
            FormatSafe(Localise("Cannot write the original-strings file %s"),
                { localiser->original_file_name() })
                .c_str());
    };
    localiser->Loaded();
    localisation::NotifyApplicationActivated();

    if (TCmdLine().FindSwitch("co")) {
        const int result = updater::WriteProgramControlFile();
        return originalWritten ? result : 1;
    }
    TVersionInfo info;
    info.GetProcessInfos();
    const std::string name = info.ProductName().empty() ? "Albarix" : info.ProductName();
    std::printf("%s %s\n", name.c_str(), info.FileVersion().c_str());
    return 0;
}

} // namespace

int main()
{
    AlbarixInit();
    const int result = RunProgram();
    AlbarixDone();
    return result;
}
