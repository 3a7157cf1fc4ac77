/*
 * Draws and drives a selection rectangle made of a frame box and a translucent plane under one
 * transform. MouseDown stores the anchor, MouseMove turns the pointer into a signed extent from
 * it, and the setters end in FitWidth or FitHeight, which derive the transform's translation and
 * the sizes of both shapes. The transform's enabled flag is the one switch for showing the band:
 * MouseDown sets it, MouseMove and Render obey it, MouseUp and Reset clear it.
 */
#include "U_Kivo_Selecter.h"

#include <cmath>

#include "IKivoDevice.h"
#include "KivoSystemColors.h"
#include "U_Kivo_Geometry.h"
#include "U_Kivo_Material.h"
#include "U_Kivo_Shape.h"

namespace {

// A shape of `geometry` drawn in one colour, whatever the shape drawn before left set.
std::unique_ptr<TKivo_Shape> ColouredShape(
    std::unique_ptr<TKivo_Geometry> geometry, const TColor4b& colour)
{
    // The geometry has to be coloured before the move into the shape below, which leaves this
    // pointer empty.
    geometry->SetDiffuse(colour);
    auto material = New<TKivo_Color>();
    material->SetColor(colour);
    auto shape = New<TKivo_Shape>();
    shape->SetGeometry(std::move(geometry));
    shape->SetMaterial(std::move(material));
    return shape;
}

} // namespace

TKivo_Selecter::TKivo_Selecter()
    : FTransform(New<TKivo_Transform>())
{
    TColor4b frame = syscolors::clActiveCaption;
    frame.a = 255;
    TColor4b fill = syscolors::clActiveCaption;
    fill.a = 128;

    auto box = New<TKivo_Box>();
    // Taken before the move empties `box`; the shape then owns the box, and FitWidth and FitHeight
    // resize it through this pointer.
    FBox = box.get();
    auto boxShape = ColouredShape(std::move(box), frame);
    FBoxShape = boxShape.get();
    std::unique_ptr<TKivo_Node> node = std::move(boxShape);
    FTransform->Add(node);

    auto plane = New<TKivo_Plane>();
    FPlane = plane.get();
    auto planeShape = ColouredShape(std::move(plane), fill);
    FPlaneShape = planeShape.get();
    node = std::move(planeShape);
    FTransform->Add(node);
    FTransform->SetEnabled(false);

    AddFieldd(
        "Height", [this] { return Height(); }, [this](const double& v) { SetHeight(v); });
    AddFieldd(
        "Width", [this] { return Width(); }, [this](const double& v) { SetWidth(v); });
    AddFieldd(
        "X", [this] { return X(); }, [this](const double& v) { SetX(v); });
    AddFieldd(
        "Y", [this] { return Y(); }, [this](const double& v) { SetY(v); });
}

TKivo_Selecter::~TKivo_Selecter() = default;

void TKivo_Selecter::InitInfo()
{
    MakeNodeInfo("Selecter");
}

std::unique_ptr<TKivo_Node> TKivo_Selecter::Clone() const
{
    auto node = New<TKivo_Selecter>();
    node->Assign(*this);
    return node;
}

void TKivo_Selecter::Assign(const TKivo_Selecter& source)
{
    TKivo_Renderable::Assign(source);
    FTransform->SetTranslation(source.FTransform->Translation());
    FTransform->SetEnabled(source.FTransform->Enabled());
}

void TKivo_Selecter::PreRender(const TKivo_StateVar& state)
{
    FTransform->PreRender(state);
}

void TKivo_Selecter::Render(const TKivo_StateVar& state)
{
    IKivoDevice* device = state.D3DD;
    if (!FTransform->Enabled() || device == nullptr)
        return;
    // The fill is translucent: the cells under the band stay visible through it.
    device->SetRenderState(kivo3d::RS_ALPHABLENDENABLE, 1);
    // Source alpha weighs the colours: the fill's 128 of 255 lets about half of the background
    // through, the frame's 255 none of it.
    device->SetRenderState(kivo3d::RS_SRCBLEND, kivo3d::BLEND_SRCALPHA);
    device->SetRenderState(kivo3d::RS_DESTBLEND, kivo3d::BLEND_INVSRCALPHA);
    FTransform->Render(state);
}

void TKivo_Selecter::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    FTransform->PostRender(level);
}

bool TKivo_Selecter::Showing() const
{
    return FTransform->Enabled();
}

// The shapes get the absolute size, so the sign of the extent only moves the centre. Anchor 10
// with width 40 puts the centre at 30, with width -40 at -10; the frame is 40 wide both times, its
// opening and the fill 38, which leaves one pixel on each side.
void TKivo_Selecter::FitWidth()
{
    TVector3f t = FTransform->Translation();
    t.x = float(FX + FWidth / 2);
    FTransform->SetTranslation(t);
    FBox->SetWidth(std::fabs(FWidth));
    FBox->SetCutWidth(FBox->Width() - 2);
    FPlane->SetWidth(FBox->CutWidth());
}

void TKivo_Selecter::FitHeight()
{
    TVector3f t = FTransform->Translation();
    t.y = float(FY + FHeight / 2);
    FTransform->SetTranslation(t);
    FBox->SetHeight(std::fabs(FHeight));
    FBox->SetCutHeight(FBox->Height() - 2);
    FPlane->SetHeight(FBox->CutHeight());
}

void TKivo_Selecter::SetX(double value)
{
    FX = value;
    FitWidth();
}

void TKivo_Selecter::SetY(double value)
{
    FY = value;
    FitHeight();
}

void TKivo_Selecter::SetWidth(double value)
{
    FWidth = value;
    FitWidth();
}

void TKivo_Selecter::SetHeight(double value)
{
    FHeight = value;
    FitHeight();
}

// Pixel y runs down and scene y up, hence the negated sum: pixel 20 at offset 100 gives Y = -120.
void TKivo_Selecter::Reset(TKivo_StateVar& state, int X, int Y)
{
    SetX(X + state.OffsetX);
    SetY(-(Y + state.OffsetY));
    SetWidth(0);
    SetHeight(0);
    FTransform->SetEnabled(false);
}

void TKivo_Selecter::MouseDown(TKivo_StateVar& state, int, TShiftState, int X, int Y)
{
    Reset(state, X, Y);
    FTransform->SetEnabled(true);
}

void TKivo_Selecter::MouseMove(TKivo_StateVar& state, TShiftState, int X, int Y)
{
    if (!FTransform->Enabled())
        return;
    // The offset is added here as it was for the anchor, so the anchor keeps its place in the
    // content when the list scrolls during a drag. With Y = -120, pixel 60 at offset 100 gives the
    // height -160 + 120 = -40, a band that reaches downwards.
    SetWidth(X + state.OffsetX - FX);
    SetHeight(-(Y + state.OffsetY) - FY);
}

void TKivo_Selecter::MouseUp(TKivo_StateVar&, int, TShiftState, int, int)
{
    FTransform->SetEnabled(false);
}
