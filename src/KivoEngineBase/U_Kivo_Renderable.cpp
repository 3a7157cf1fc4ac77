/*
 * Supplies the neutral defaults of the renderable protocol: render, audio and input calls do
 * nothing here, so a derived class overrides just those it needs. The real work is the step
 * counter, which PreRenderStepDone advances and GetFullyPrerendered compares with the maximum.
 */
#include "U_Kivo_Renderable.h"

TKivo_Renderable::TKivo_Renderable() = default;

TKivo_Renderable::~TKivo_Renderable() = default;

void TKivo_Renderable::InitInfo()
{
    MakeNodeInfo("Renderable");
}

std::unique_ptr<TKivo_Node> TKivo_Renderable::Clone() const
{
    auto node = New<TKivo_Renderable>();
    node->Assign(*this);
    return node;
}

// A node whose maximum was left at 0 counts as fully prerendered from the start, since 0 >= 0.
bool TKivo_Renderable::GetFullyPrerendered() const
{
    return PreRenderedLevel() >= PreRenderedMaxLevel();
}

void TKivo_Renderable::PreRender(const TKivo_StateVar&) { }

void TKivo_Renderable::Render(const TKivo_StateVar&) { }

void TKivo_Renderable::PostRender(KIVO_POSTRENDER_LEVEL) { }

void TKivo_Renderable::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar&)
{
    // This is a virtual call, so a class that overrides just the plain PreRender still works for
    // callers that pass progress.
    PreRender(state);
}

void TKivo_Renderable::RenderLightON(const TKivo_StateVar&) { }

void TKivo_Renderable::RenderLightOFF(const TKivo_StateVar&) { }

void TKivo_Renderable::PreRenderAudio(const TKivo_StateVar&) { }

int TKivo_Renderable::RenderAudio(const TKivo_StateVar&)
{
    return 0;
}

void TKivo_Renderable::PostRenderAudio(const TKivo_StateVar&) { }

void TKivo_Renderable::KeyDown(TKivo_StateVar&, std::uint16_t, TShiftState) { }

void TKivo_Renderable::KeyUp(TKivo_StateVar&, std::uint16_t, TShiftState) { }

void TKivo_Renderable::KeyPress(TKivo_StateVar&, char16_t) { }

void TKivo_Renderable::MouseDown(TKivo_StateVar&, int, TShiftState, int, int) { }

void TKivo_Renderable::MouseMove(TKivo_StateVar&, TShiftState, int, int) { }

void TKivo_Renderable::MouseUp(TKivo_StateVar&, int, TShiftState, int, int) { }

void TKivo_Renderable::MouseLeave(TKivo_StateVar&, int, int) { }

void TKivo_Renderable::MouseWheel(TKivo_StateVar&, TShiftState, float, int, int) { }

void TKivo_Renderable::DragMouseOver(TKivo_StateVar&, TShiftState, int, int) { }

void TKivo_Renderable::DragMouseOver(TKivo_StateVar&, TShiftState, int, int, int&, bool&) { }

void TKivo_Renderable::PreRenderStepDone()
{
    std::int32_t level = PreRenderedLevel();
    if (level < KIVO_MAX_LEVEL)
        ++level;
    // With a maximum of 3 the level goes 0, 1, 2, KIVO_MAX_LEVEL. The jump makes PreRenderAllowed
    // refuse further steps for requests up to KIVO_MAX_LEVEL.
    if (level >= PreRenderedMaxLevel())
        level = KIVO_MAX_LEVEL;
    SetPreRenderedLevel(level);
}
