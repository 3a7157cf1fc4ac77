/*
 * Hands the passes of the renderer down to child nodes, adjusting on the way what the children
 * see. Opacity and font travel in a copy of the state, so a change reaches the nodes below but
 * neither siblings nor the caller; the transform works on the device's view matrix instead and
 * must put it back itself. Plain groups, transforms and font styles pass each call to the whole
 * child list, while the switch looks up one child afresh on each call. Alpha, Enabled and the
 * switch's choice are atomics and the font is read under the node lock, so they can change while
 * other threads render.
 */
#include "U_Kivo_Group.h"

#include "U_Kivo_Matrixf.h"
#include "U_Kivo_NodeIcons.h"

bool IsTimerNode(const TKivo_Node* node)
{
    // A group that holds a timer also answers isTimer, but its getTimer returns the child, so the
    // comparison fails for the group itself.
    return node != nullptr && node->isTimer() && node->getTimer() == node;
}

// ---------------------------------------------------------------------------------------------
// Group

TKivo_Group::TKivo_Group()
{
    AddFieldd(
        "Alpha", [this] { return Alpha(); }, [this](const double& v) { SetAlpha(v); });
    AddFieldb(
        "Enabled", [this] { return Enabled(); }, [this](const bool& v) { SetEnabled(v); });
}

void TKivo_Group::InitInfo()
{
    MakeNodeInfo("AudioGroup", KivoNodeIcon("BM_GROUP"));
}

std::unique_ptr<TKivo_Node> TKivo_Group::Clone() const
{
    auto node = New<TKivo_Group>();
    node->Assign(*this);
    return node;
}

bool TKivo_Group::Add(std::unique_ptr<TKivo_Node>& node)
{
    // Accept runs first and a refusal ends the call, so the caller still owns a node that was not
    // accepted.
    return Accept(node.get()) && FChildren.Add(node);
}

bool TKivo_Group::Insert(int index, std::unique_ptr<TKivo_Node>& node)
{
    return Accept(node.get()) && FChildren.Insert(index, node);
}

bool TKivo_Group::isTimer() const
{
    return getTimer() != nullptr;
}

// Looks at direct children only and returns the first timer; a timer inside a nested group does
// not count, as IsTimerNode is false for that group.
TKivo_Node* TKivo_Group::getTimer() const
{
    for (int i = 0; i < FChildren.Count(); ++i)
        if (IsTimerNode(FChildren.Item(i)))
            return FChildren.Item(i);
    return nullptr;
}

bool TKivo_Group::Accept(const TKivo_Node* node) const
{
    return AsRenderable(node) != nullptr || IsTimerNode(node);
}

TKivo_StateVar TKivo_Group::ChildState(const TKivo_StateVar& state) const
{
    TKivo_StateVar child = state;
    // Opacities multiply down the tree: a group at 0.5 inside another at 0.5 gives its children
    // 0.25. The product is not clamped here; a box clamps when it makes its vertex colour.
    child.Alpha = static_cast<float>(state.Alpha * Alpha());
    return child;
}

// Enabled is not asked, so the children of a disabled group are prepared too and can be drawn once
// it is switched on.
void TKivo_Group::PreRender(const TKivo_StateVar& state)
{
    FChildren.PreRender(ChildState(state));
}

void TKivo_Group::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    FChildren.PreRender(ChildState(state), level);
}

void TKivo_Group::Render(const TKivo_StateVar& state)
{
    if (Enabled())
        FChildren.Render(ChildState(state));
}

// The derived kinds call this for their shared part; what they add, such as a font or a choice, is
// copied by their own code.
void TKivo_Group::Assign(const TKivo_Group& source)
{
    TKivo_Node::Assign(source);
    FChildren.Assign(source.FChildren);
    SetAlpha(source.Alpha());
    SetEnabled(source.Enabled());
}

// ---------------------------------------------------------------------------------------------
// Transform

TKivo_Transform::TKivo_Transform() = default;

void TKivo_Transform::InitInfo()
{
    MakeNodeInfo("Transform", KivoNodeIcon("BM_TRANSFORM"));
}

std::unique_ptr<TKivo_Node> TKivo_Transform::Clone() const
{
    auto node = New<TKivo_Transform>();
    node->Assign(*this);
    // Assign covers the group part only; without this call the copy would keep the transform
    // values it was constructed with.
    node->AssignTransformValues(*this);
    return node;
}

void TKivo_Transform::Render(const TKivo_StateVar& state)
{
    IKivoDevice* device = state.D3DD;
    if (device == nullptr) {
        // With no device there is no view matrix to change, but the children still get their
        // render call.
        TKivo_Group::Render(state);
        return;
    }
    kivo3d::Matrix saved, m;
    // Saved as a whole and set back at the end rather than undone by an inverse, which a scale of
    // 0 would not have. Nested transforms build on each other because each multiplies into the
    // view it finds.
    device->GetTransform(kivo3d::TS_VIEW, saved);
    // Each matrix goes in front of the ones before it, so a point meets them in the reverse
    // order: the translation first, the move off the centre last.
    MatrixTranslation(m, -FCenter.x, -FCenter.y, -FCenter.z);
    // Traced with centre (1, 0, 0), scale 2 on each axis, translation (0, 0, 5) and no rotation:
    // the point (2, 0, 0) becomes (2, 0, 5), then (3, 0, 5), then (6, 0, 10) and last (5, 0, 10).
    // The translation is therefore scaled and turned as well.
    device->MultiplyTransform(kivo3d::TS_VIEW, m);
    // This rotation and its opposite below enclose the scaling, so that FScale acts along axes
    // turned by FScaleOrientation. With the same scale on all three axes the two cancel out.
    MatrixRotationAxis(
        m, FScaleOrientation.x, FScaleOrientation.y, FScaleOrientation.z, -FScaleOrientation.a);
    device->MultiplyTransform(kivo3d::TS_VIEW, m);
    MatrixScaling(m, FScale.x, FScale.y, FScale.z);
    device->MultiplyTransform(kivo3d::TS_VIEW, m);
    MatrixRotationAxis(
        m, FScaleOrientation.x, FScaleOrientation.y, FScaleOrientation.z, FScaleOrientation.a);
    device->MultiplyTransform(kivo3d::TS_VIEW, m);
    MatrixRotationAxis(m, FRotation.x, FRotation.y, FRotation.z, FRotation.a);
    device->MultiplyTransform(kivo3d::TS_VIEW, m);
    MatrixTranslation(m, FCenter.x, FCenter.y, FCenter.z);
    device->MultiplyTransform(kivo3d::TS_VIEW, m);
    MatrixTranslation(m, FTranslation.x, FTranslation.y, FTranslation.z);
    device->MultiplyTransform(kivo3d::TS_VIEW, m);
    // The group checks Enabled, so a disabled transform changes the view and restores it without
    // drawing.
    TKivo_Group::Render(state);
    device->SetTransform(kivo3d::TS_VIEW, saved);
}

// ---------------------------------------------------------------------------------------------
// Font style

TKivo_FontStyle::TKivo_FontStyle()
{
    FFont.Family = "Arial";
    FFont.Size = 10;
    FFont.FontStyle = 0;
    FFont.Color = MakeColor4b(255, 255, 255, 255);
    FFont.OutlineSize = 0;
    FFont.OutLineColor = MakeColor4b(0, 0, 0, 0);
    AddFields(
        "Family", [this] { return Font().Family; }, [this](const std::string& v) { SetFamily(v); });
    AddFieldi(
        "Size", [this] { return Font().Size; }, [this](const std::int32_t& v) { SetSize(v); });
    AddFieldi(
        "FontStyle", [this] { return Font().FontStyle; },
        [this](const std::int32_t& v) { SetFontStyle(v); });
    AddFieldc4b(
        "Color", [this] { return Font().Color; }, [this](const TColor4b& v) { SetColor(v); });
    AddFieldd(
        "OutlineSize", [this] { return static_cast<double>(Font().OutlineSize); },
        [this](const double& v) { SetOutlineSize(v); });
    AddFieldc4b(
        "OutLineColor", [this] { return Font().OutLineColor; },
        [this](const TColor4b& v) { SetOutLineColor(v); });
}

void TKivo_FontStyle::InitInfo()
{
    MakeNodeInfo("FontStyle", KivoNodeIcon("BM_FONTSTYLE"));
}

std::unique_ptr<TKivo_Node> TKivo_FontStyle::Clone() const
{
    auto node = New<TKivo_FontStyle>();
    node->Assign(*this);
    // The font is not part of Assign. It is read into a local first, so this node's lock is free
    // again before the copy's is taken.
    const TKivo_Font font = Font();
    std::lock_guard guard(*node);
    node->FFont = font;
    return node;
}

// Returns the whole record by value, so a caller works on one consistent font while the setters go
// on changing this one.
TKivo_Font TKivo_FontStyle::Font() const
{
    std::lock_guard guard(*this);
    return FFont;
}

void TKivo_FontStyle::SetFamily(const std::string& value)
{
    std::lock_guard guard(*this);
    FFont.Family = value;
}

void TKivo_FontStyle::SetSize(int value)
{
    std::lock_guard guard(*this);
    FFont.Size = value;
}

void TKivo_FontStyle::SetFontStyle(int value)
{
    std::lock_guard guard(*this);
    FFont.FontStyle = value;
}

void TKivo_FontStyle::SetColor(const TColor4b& value)
{
    std::lock_guard guard(*this);
    FFont.Color = value;
}

void TKivo_FontStyle::SetOutlineSize(double value)
{
    std::lock_guard guard(*this);
    // Kept as a float though the field is a double: 0.1 reads back as about 0.1000000015.
    FFont.OutlineSize = static_cast<float>(value);
}

void TKivo_FontStyle::SetOutLineColor(const TColor4b& value)
{
    std::lock_guard guard(*this);
    FFont.OutLineColor = value;
}

// The incoming font is replaced, not merged, so with nested font styles the innermost one decides.
// The opacity still multiplies as in any group.
TKivo_StateVar TKivo_FontStyle::FontState(const TKivo_StateVar& state) const
{
    TKivo_StateVar child = ChildState(state);
    child.Font = Font();
    return child;
}

// Overridden because ChildState is not virtual: the group's own version would pass on the outer
// font. All three passes must use FontState, or text would be prepared in one font and drawn in
// another.
void TKivo_FontStyle::PreRender(const TKivo_StateVar& state)
{
    FChildren.PreRender(FontState(state));
}

void TKivo_FontStyle::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    FChildren.PreRender(FontState(state), level);
}

void TKivo_FontStyle::Render(const TKivo_StateVar& state)
{
    if (Enabled())
        FChildren.Render(FontState(state));
}

// ---------------------------------------------------------------------------------------------
// Switch

TKivo_Switch::TKivo_Switch()
{
    AddFieldi(
        "Switch", [this] { return WhichChoice(); },
        [this](const std::int32_t& v) { SetWhichChoice(v); });
}

void TKivo_Switch::InitInfo()
{
    MakeNodeInfo("Switch", KivoNodeIcon("BM_SWITCH"));
}

std::unique_ptr<TKivo_Node> TKivo_Switch::Clone() const
{
    auto node = New<TKivo_Switch>();
    node->Assign(*this);
    return node;
}

void TKivo_Switch::Assign(const TKivo_Switch& source)
{
    TKivo_Group::Assign(source);
    // Any number is stored here; Chosen checks the range at each use, so a choice may be set
    // before its child has been added.
    SetWhichChoice(source.WhichChoice());
}

TKivo_Renderable* TKivo_Switch::Chosen() const
{
    // Read once, so the range check and the lookup use the same number even if another thread
    // changes the choice in between.
    const int choice = WhichChoice();
    if (choice < 0 || choice >= FChildren.Count())
        return nullptr;
    return AsRenderable(FChildren.Item(choice));
}

double TKivo_Switch::GetDuration() const
{
    const TKivo_Renderable* chosen = Chosen();
    return chosen ? chosen->GetDuration() : -1.0;
}

// With nothing to show the switch counts as prepared. The answer can fall back to false when the
// choice moves to a child that has not been prerendered yet.
bool TKivo_Switch::GetFullyPrerendered() const
{
    const TKivo_Renderable* chosen = Chosen();
    return chosen == nullptr || chosen->GetFullyPrerendered();
}

void TKivo_Switch::PreRender(const TKivo_StateVar& state)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->PreRender(ChildState(state));
}

void TKivo_Switch::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->PreRender(ChildState(state), level);
}

void TKivo_Switch::Render(const TKivo_StateVar& state)
{
    // Held in a local so that the light calls and the render reach the same child even if the
    // choice changes meanwhile. They go straight to the child, not through FChildren, so the light
    // calls are made here.
    TKivo_Renderable* chosen = Chosen();
    if (!Enabled() || chosen == nullptr)
        return;
    const TKivo_StateVar child = ChildState(state);
    chosen->RenderLightON(child);
    chosen->Render(child);
    chosen->RenderLightOFF(child);
}

// Unlike a plain group, the switch passes audio on only while Enabled. The state goes through as
// it is, without the group's Alpha.
void TKivo_Switch::PreRenderAudio(const TKivo_StateVar& state)
{
    if (TKivo_Renderable* chosen = Chosen(); chosen && Enabled())
        chosen->PreRenderAudio(state);
}

int TKivo_Switch::RenderAudio(const TKivo_StateVar& state)
{
    if (TKivo_Renderable* chosen = Chosen(); chosen && Enabled())
        chosen->RenderAudio(state);
    // The result is 0 in every case; the child's own return value is not passed on.
    return 0;
}

void TKivo_Switch::PostRenderAudio(const TKivo_StateVar& state)
{
    // The choice may have changed since a child's audio was prepared, so the call goes to the
    // whole list, not just the current child.
    FChildren.PostRenderAudio(state);
}

// Input handlers pass the caller's own state rather than a ChildState copy, so what the child
// writes into it reaches the caller. With no valid choice the event is dropped.
void TKivo_Switch::KeyDown(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->KeyDown(state, Key, Shift);
}

void TKivo_Switch::KeyUp(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->KeyUp(state, Key, Shift);
}

void TKivo_Switch::KeyPress(TKivo_StateVar& state, char16_t Key)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->KeyPress(state, Key);
}

// X and Y go on unchanged, as the switch has no frame of its own.
void TKivo_Switch::MouseDown(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->MouseDown(state, Button, Shift, X, Y);
}

void TKivo_Switch::MouseMove(TKivo_StateVar& state, TShiftState Shift, int X, int Y)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->MouseMove(state, Shift, X, Y);
}

void TKivo_Switch::MouseUp(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->MouseUp(state, Button, Shift, X, Y);
}

void TKivo_Switch::MouseLeave(TKivo_StateVar& state, int X, int Y)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->MouseLeave(state, X, Y);
}

void TKivo_Switch::MouseWheel(
    TKivo_StateVar& state, TShiftState Shift, float WheelDelta, int X, int Y)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->MouseWheel(state, Shift, WheelDelta, X, Y);
}

void TKivo_Switch::DragMouseOver(TKivo_StateVar& state, TShiftState Shift, int X, int Y)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->DragMouseOver(state, Shift, X, Y);
}

// Without a valid choice index and over keep the values the caller gave them, so the caller must
// set them beforehand.
void TKivo_Switch::DragMouseOver(
    TKivo_StateVar& state, TShiftState Shift, int X, int Y, int& index, bool& over)
{
    if (TKivo_Renderable* chosen = Chosen())
        chosen->DragMouseOver(state, Shift, X, Y, index, over);
}
