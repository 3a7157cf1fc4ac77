/*
 * Creates a default node of each listed class and hands it over to the node type registry under
 * one group name, adding up the answers.
 */
#include "AlbumKindTypes.h"

#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Server.h"
#include "U_Kivo_VideoAlbum.h"

// An answer of 0 lowers the total but does not stop the registrations after it, so a caller can
// detect a shortfall only by comparing the sum.
int publishing::RegisterAlbumKinds()
{
    constexpr const char* kGroup = "Albarix";
    int registered = 0;
    registered += RegisterNodeType(New<TKivo_Album>(), kGroup);
    registered += RegisterNodeType(New<TKivo_Slide>(), kGroup);
    registered += RegisterNodeType(New<TKivo_ImageWall>(), kGroup);
    registered += RegisterNodeType(New<TKivo_PhotoAlbum>(), kGroup);
    registered += RegisterNodeType(New<TKivo_BoxList>(), kGroup);
    registered += RegisterNodeType(New<TKivo_PhotoBoxList>(), kGroup);
    registered += RegisterNodeType(New<TKivo_Server>(), kGroup);
    registered += RegisterNodeType(New<TKivo_VideoAlbum>(), kGroup);
    registered += RegisterNodeType(New<TKivo_MediaChannel>(), kGroup);
    registered += RegisterNodeType(New<TKivo_PicLens>(), kGroup);
    registered += RegisterNodeType(New<TKivo_AlbarixProjectProperties>(), kGroup);
    return registered;
}
