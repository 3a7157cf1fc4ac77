/*
 * Holds one import flag as a named field, through which the settings store saves and loads it, and
 * copies it in Assign, on which Clone relies.
 */
#include "U_KivoZarn_ImportOption.h"

#include "U_Kivo_Album.h"

TKivoZarn_ImportOption::TKivoZarn_ImportOption()
{
    AddFieldb(
        "SubtitleFromFileName", [this] { return GetSubtitleFromFileName(); },
        [this](const bool& v) { SetSubtitleFromFileName(v); });
}

void TKivoZarn_ImportOption::InitInfo()
{
    MakeNodeInfo("ImportOption", AlbumNodeIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivoZarn_ImportOption::Clone() const
{
    auto node = New<TKivoZarn_ImportOption>();
    node->Assign(*this);
    return node;
}

void TKivoZarn_ImportOption::Assign(const TKivoZarn_ImportOption& source)
{
    // Calls TKivo_Node directly, as this class has no option list between.
    TKivo_Node::Assign(source);
    FSubtitleFromFileName = source.FSubtitleFromFileName;
}
