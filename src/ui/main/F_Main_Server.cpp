// The main window's part of the publish targets: keeping a corrected target among the saved
// targets of the options, as the server dialog offers it.
#include "F_Main.h"
#include "F_ServerProperties.h"

void TFrmMain::SaveServer(TKivo_Server* Server)
{
    serverlist::OfferToSaveServer(Server);
}
