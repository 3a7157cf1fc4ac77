// Saved publish targets in the application option data for one test: added by the test,
// removed again (with any the test's code added) when it ends.
#pragma once

#include <memory>
#include <string>

#include "U_AlbarixData.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_Kivo_Server.h"

namespace uitest {

// Has no constructor, so a test can name just the fields that matter to it in braces and take the
// defaults for the others.
struct SavedServer {
    std::string name;
    int serverType = 0;
    bool isTemplate = false;
    std::string user = "ann";
    std::string host = "ftp.example.org";
    int port = 2121;
    std::string link = {};
    std::string linkLabel = {};
};

class SavedServers {
public:
    // Clearing at the start as well makes positions in At() count from this test's first entry.
    SavedServers() { Clear(); }
    ~SavedServers() { Clear(); }
    // A copy's destructor would empty the option list while the original is still in use.
    SavedServers(const SavedServers&) = delete;
    SavedServers& operator=(const SavedServers&) = delete;

    TKivo_Server* Add(const SavedServer& entry)
    {
        std::unique_ptr<TKivo_Node> node = New<TKivo_Server>();
        // Taken before the node goes to the list. The pointer stays usable after this function
        // only because the list keeps the entry, and only until that entry is removed.
        auto* server = static_cast<TKivo_Server*>(node.get());
        server->SetName(entry.name);
        server->SetServerName(entry.name + " server");
        server->SetServerType(entry.serverType);
        server->SetTemplate(entry.isTemplate);
        server->SetHost(entry.host);
        server->SetPort(entry.port);
        server->SetUser(entry.user);
        server->SetPasswd("pw-" + entry.name);
        server->SetFolder("/www/" + entry.name);
        server->SetWebUrl("http://www.example.org/" + entry.name);
        server->SetAutoMenu(false);
        server->SetServerLink(entry.link);
        server->SetServerLinkLabel(entry.linkLabel);
        server->SetPassiveMode(false);
        List().Add(node);
        return server;
    }
    TKivoZarn_FTPServers& List() const { return *AlbarixData()->FTPServers(); }
    int Count() const { return List().GetChildCount(); }
    TKivo_Server* At(int index) const
    {
        // Null when the entry is of another type.
        return dynamic_cast<TKivo_Server*>(List().GetChild(index));
    }

private:
    void Clear()
    {
        // Removes from the front until nothing is left, so no index has to be adjusted.
        while (List().GetChildCount() > 0)
            List().Remove(List().GetChild(0));
    }
};

} // namespace uitest
