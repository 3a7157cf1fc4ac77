/*
 * Keeps the saved-target list to publish targets: Accept asks IsPublishTarget, whose dynamic_cast
 * passes TKivo_Server and classes derived from it, and fails null.
 */
#include "U_KivoZarn_FTPServers.h"

#include "U_Kivo_Album.h"
#include "U_Kivo_Album_Reg.h"

void TKivoZarn_FTPServers::InitInfo()
{
    MakeNodeInfo("AudioFTPServers", AlbumNodeIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivoZarn_FTPServers::Clone() const
{
    auto node = New<TKivoZarn_FTPServers>();
    node->Assign(*this);
    return node;
}

bool TKivoZarn_FTPServers::Accept(const TKivo_Node* node) const
{
    return IsPublishTarget(node);
}
