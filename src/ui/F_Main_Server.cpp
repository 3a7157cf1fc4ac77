// The main window's part of the publish targets: keeping a corrected target among the saved
// targets of the options.
#include "F_Main.h"
#include "F_ServerProperties.h"

#include <memory>

#include "AppEventHub.h"
#include "Prompter.h"
#include "ServerFrameKit.h"
#include "U_AlbarixData.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_Kivo_Server.h"
#include "U_Localise.h"

namespace serverlist {

void OfferToSaveServer(TKivo_Server* server)
{
    if (server == nullptr || AlbarixData() == nullptr)
        return;
    for (const TKivo_Server* saved : serverframes::SavedServers())
        if (saved->GetName() == server->GetName() && !saved->Template())
            return;
    const int answer = platform::CurrentPrompter().MessageBox(
        Localise("Do you want to save server?"), appevents::ApplicationTitle().toStdString(),
        platform::MB_YESNO | platform::MB_ICONWARNING);
    if (answer != platform::IDYES)
        return;
    // The saved entry takes the name and connection values only, never albums.
    std::unique_ptr<TKivo_Node> node = New<TKivo_Server>();
    auto* copy = static_cast<TKivo_Server*>(node.get());
    copy->AssignParameters(*server);
    if (server->Template()) {
        const std::string owner = " (" + server->User() + ")";
        copy->SetName(server->GetName() + owner);
        copy->SetServerName(server->ServerName() + owner);
        copy->SetTemplate(false);
    }
    AlbarixData()->FTPServers()->Add(node);
}

} // namespace serverlist

void TFrmMain::SaveServer(TKivo_Server* Server)
{
    serverlist::OfferToSaveServer(Server);
}
