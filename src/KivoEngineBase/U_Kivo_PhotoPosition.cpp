#include "U_Kivo_PhotoPosition.h"

TKivo_PhotoPosition::TKivo_PhotoPosition()
{
    AddFieldv3f(
        "Center", [this] { return FCenter; }, [this](const TVector3f& v) { FCenter = v; });
    AddFieldrf(
        "Rotation", [this] { return FRotation; }, [this](const TRotationf& v) { FRotation = v; });
    AddFieldv3f(
        "Scale", [this] { return FScale; }, [this](const TVector3f& v) { FScale = v; });
    AddFieldrf(
        "ScaleOrientation", [this] { return FScaleOrientation; },
        [this](const TRotationf& v) { FScaleOrientation = v; });
    AddFieldv3f(
        "Translation", [this] { return FTranslation; },
        [this](const TVector3f& v) { FTranslation = v; });
}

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
    FCenter = source.FCenter;
    FRotation = source.FRotation;
    FScale = source.FScale;
    FScaleOrientation = source.FScaleOrientation;
    FTranslation = source.FTranslation;
}
