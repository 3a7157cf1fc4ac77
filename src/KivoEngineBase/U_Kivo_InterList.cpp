/*
 * Wraps one black plane in a private transform so that it can be drawn and moved as a single node.
 * The constructor builds plane and colour, moves both into a shape and the shape into the
 * transform. After that, render and position calls go to the transform, while height calls reach
 * the plane through a borrowed pointer.
 */
#include "U_Kivo_InterList.h"

#include "U_Kivo_Geometry.h"
#include "U_Kivo_Material.h"
#include "U_Kivo_Shape.h"

TKivo_InterList::TKivo_InterList()
    : FTransform(New<TKivo_Transform>())
{
    auto plane = New<TKivo_Plane>();
    plane->SetWidth(10);
    plane->SetHeight(10);
    // Taken before the move below, which leaves `plane` empty; the pointer is good for as long as
    // FTransform keeps the shape.
    FPlane = plane.get();
    auto color = New<TKivo_Color>();
    color->SetColor(MakeColor4b(0, 0, 0, 255));
    auto shape = New<TKivo_Shape>();
    shape->SetGeometry(std::move(plane));
    shape->SetMaterial(std::move(color));
    std::unique_ptr<TKivo_Node> node = std::move(shape);
    FTransform->Add(node);
}

TKivo_InterList::~TKivo_InterList() = default;

void TKivo_InterList::InitInfo()
{
    MakeNodeInfo("InterList");
}

std::unique_ptr<TKivo_Node> TKivo_InterList::Clone() const
{
    auto node = New<TKivo_InterList>();
    node->Assign(*this);
    return node;
}

bool TKivo_InterList::GetFullyPrerendered() const
{
    return FTransform->GetFullyPrerendered();
}

void TKivo_InterList::PreRender(const TKivo_StateVar& state)
{
    FTransform->PreRender(state);
}

void TKivo_InterList::Render(const TKivo_StateVar& state)
{
    FTransform->Render(state);
}

void TKivo_InterList::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    FTransform->PostRender(level);
}

void TKivo_InterList::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    FTransform->PreRender(state, level);
}

TVector3f TKivo_InterList::Translation() const
{
    return FTransform->Translation();
}

void TKivo_InterList::SetTranslation(const TVector3f& value)
{
    FTransform->SetTranslation(value);
}

double TKivo_InterList::Height() const
{
    return FPlane->Height();
}

void TKivo_InterList::SetHeight(double value)
{
    FPlane->SetHeight(value);
    // Replaces the width of 10 from the constructor, so a bar whose height was never set is 10 by
    // 10.
    FPlane->SetWidth(2);
}
