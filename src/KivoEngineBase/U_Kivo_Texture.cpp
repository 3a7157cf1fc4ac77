/*
 * Gives the plain texture node its single prerender level, its node info and its cloning.
 */
#include "U_Kivo_Texture.h"

TKivo_Texture::TKivo_Texture()
{
    SetPreRenderedMaxLevel(1);
}

void TKivo_Texture::InitInfo()
{
    MakeNodeInfo("Texture");
}

std::unique_ptr<TKivo_Node> TKivo_Texture::Clone() const
{
    auto node = New<TKivo_Texture>();
    node->Assign(*this);
    return node;
}
