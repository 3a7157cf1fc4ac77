// The main window's current project, its command state, saving under a new name and the
// hand-over import: the first forms that the window's start-up and end rely on.
#include "F_Main.h"

#include "FileResult.h"
#include "Prompter.h"
#include "U_AlbarixEngine.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_Project.h"
#include "U_Localise.h"

void TFrmMain::SetCurrentProject(TKivo_Project* project)
{
    FProject = project;
    FProperties = project != nullptr
        ? dynamic_cast<TKivo_AlbarixProjectProperties*>(project->Properties())
        : nullptr;
    if (project != nullptr && FAlbarix)
        FAlbarix->BindProject(project);
}

void TFrmMain::UpdateCommands() { }

void TFrmMain::ImportDepotFile() { }

bool TFrmMain::SaveProjectAs()
{
    if (!FAlbarix || FProperties == nullptr || FProperties->FileName().empty())
        return false;
    platform::FileResult result;
    if (!FAlbarix->Save(FProperties->FileName(), &result)) {
        platform::CurrentPrompter().MessageBox(
            result.message, Localise("Albarix"), platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    FAlbarix->SetModified(false);
    return true;
}
