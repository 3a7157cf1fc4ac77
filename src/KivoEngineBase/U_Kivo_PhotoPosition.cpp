#include "U_Kivo_PhotoPosition.h"

TKivo_PhotoPosition::TKivo_PhotoPosition() = default;

void TKivo_PhotoPosition::AfterConstruction()
{
    TKivo_Node::AfterConstruction();
    // Its type is that of a transform, but a position is named after what it is.
    SetName("PhotoPosition");
}

void TKivo_PhotoPosition::InitInfo()
{
    MakeNodeInfo("PhotoPosition");
}

std::unique_ptr<TKivo_Node> TKivo_PhotoPosition::Clone() const
{
    auto node = New<TKivo_PhotoPosition>();
    node->Assign(*this);
    return node;
}

void TKivo_PhotoPosition::Assign(const TKivo_PhotoPosition& source)
{
    TKivo_Node::Assign(source);
    AssignTransformValues(source);
}
