/*
 * Turns the clip into a container by handing the child calls to its group's list, so that a walk
 * over the option tree, such as saving or loading, reaches the option nodes.
 */
#include "U_KivoZarn_Options.h"

#include "U_Kivo_Album.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_NodeInfo.h"

void TKivoZarn_Options::AfterConstruction()
{
    TKivo_Clip::AfterConstruction();
    // The writer and the reader both build this node's key from its name, so options stored under
    // another name would not be found.
    SetName("Options");
}

void TKivoZarn_Options::InitInfo()
{
    MakeNodeInfo("Options", AlbumNodeIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivoZarn_Options::Clone() const
{
    auto node = New<TKivoZarn_Options>();
    node->Assign(*this);
    return node;
}

int TKivoZarn_Options::GetChildCount() const
{
    return Group()->Children().Count();
}

TKivo_Node* TKivoZarn_Options::GetChild(int index) const
{
    return Group()->Children().Item(index);
}

bool TKivoZarn_Options::Add(std::unique_ptr<TKivo_Node>& node)
{
    return Group()->Children().Add(node);
}

bool TKivoZarn_Options::Insert(int index, std::unique_ptr<TKivo_Node>& node)
{
    return Group()->Children().Insert(index, node);
}

std::unique_ptr<TKivo_Node> TKivoZarn_Options::Extract(TKivo_Node* node)
{
    return Group()->Children().Extract(node);
}

bool TKivoZarn_Options::Accept(const TKivo_Node* node) const
{
    return node != nullptr;
}
