/*
 * Sets an update checker up from fixed names and two user settings, for use as it is or to write a
 * release's control file. Both go through ConfigureForProgram, so the written file and the later
 * check share one configuration.
 */
#include "NetUpdaterSetup.h"

#include "C_NetUpdater.h"
#include "Registry.h"

namespace updater {

namespace {

std::string ReadSetting(platform::Registry& registry, const char* name)
{
    try {
        return registry.ReadString(name).value_or("");
    } catch (const platform::RegistryError&) {
        return {}; // not a text: not an address
    }
}

} // namespace

void ConfigureForProgram(TNetUpdater& updater)
{
    updater.SetControlFile("albarix.htm");
    updater.SetDaysBetweenCheck(3);
    updater.SetSaveKey(kProgramSaveKey);
    updater.SetVersionFileName("albarix");
    platform::Registry registry;
    // One failed open leaves both addresses empty, and neither value is read.
    const bool open = registry.OpenKeyReadOnly(kProgramSaveKey);
    updater.SetWebBaseForUpdateFiles(open ? ReadSetting(registry, "WebBaseForUpdateFiles") : "");
    updater.SetDownloadPage(open ? ReadSetting(registry, "DownloadPage") : "");
}

int WriteProgramControlFile()
{
    TNetUpdater updater("NetUpdater");
    ConfigureForProgram(updater);
    return updater.WriteUpdateFile() ? 0 : 1;
}

} // namespace updater
