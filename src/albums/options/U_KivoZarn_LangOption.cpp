/*
 * Clone can rely on the inherited Assign, because this class adds no value of its own.
 */
#include "U_KivoZarn_LangOption.h"

#include "U_Kivo_Album.h"

void TKivoZarn_LangOption::InitInfo()
{
    MakeNodeInfo("LangOption", AlbumNodeIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivoZarn_LangOption::Clone() const
{
    auto node = New<TKivoZarn_LangOption>();
    node->Assign(*this);
    return node;
}
