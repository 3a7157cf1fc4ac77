/*
 * Lays out and scrolls a single row of pictures, leaving the geometry to the boxlayout strip
 * functions and keeping the focus and the scroll offsets itself. UpdateOffset takes the offsets
 * from the state and may write a clamped one back, while MouseDrag changes only the state.
 */
#include "U_Kivo_previewBoxListRenderer.h"

#include "U_Kivo_PhotoPosition.h"

void TKivo_PreviewBoxListRenderer::InitInfo()
{
    MakeNodeInfo("PreviewBoxListRenderer");
}

std::unique_ptr<TKivo_Node> TKivo_PreviewBoxListRenderer::Clone() const
{
    auto node = New<TKivo_PreviewBoxListRenderer>();
    node->Assign(*this);
    return node;
}

void TKivo_PreviewBoxListRenderer::KeyDown(TKivo_StateVar&, std::uint16_t Key, TShiftState Shift)
{
    if (Shift & shift::Shift)
        return;
    FFocused = boxlayout::StripKey(GetChildCount(), FFocused, Key);
}

void TKivo_PreviewBoxListRenderer::GetIdealViewPort(int& Width, int&, const kivo3d::Viewport&)
{
    Width = boxlayout::StripIdealWidth(CellOf(), GetChildCount());
}

void TKivo_PreviewBoxListRenderer::UpdatePosition(const TKivo_StateVar& state)
{
    const boxlayout::Cell cell = CellOf();
    const kivo3d::Viewport port = ViewportOf(state);
    // A child without a position is skipped but still counts in k, so the others keep their cells.
    for (int k = 0; k < GetChildCount(); ++k)
        if (TKivo_PhotoPosition* position = GetPosition(k))
            position->SetTranslation(boxlayout::StripPosition(cell, k, port));
}

void TKivo_PreviewBoxListRenderer::UpdateOffset(TKivo_StateVar& state, bool clamp)
{
    FOffsetX = state.OffsetX;
    FOffsetY = state.OffsetY;
    const int n = GetChildCount();
    // Without a valid focused index the offset is taken over unclamped.
    if (clamp && FFocused >= 0 && FFocused < n) {
        FOffsetX = boxlayout::StripClampOffset(CellOf(), n, FFocused, ViewOf(state));
        state.OffsetX = FOffsetX;
    }
}

void TKivo_PreviewBoxListRenderer::MouseDrag(TKivo_StateVar& state, TShiftState, int X, int)
{
    if (!FAutoDrag)
        return;
    state.OffsetX = boxlayout::StripEdgeScroll(
        CellOf(), GetChildCount(), ViewOf(state), FDeltaDrag, FForceDrag, X);
}

int TKivo_PreviewBoxListRenderer::Pick(const TKivo_StateVar& state, float x, float)
{
    return boxlayout::StripPick(CellOf(), GetChildCount(), ViewOf(state), x);
}

bool TKivo_PreviewBoxListRenderer::IncrementOffset(float delta, float maxx, float)
{
    // std::clamp needs an upper bound not below the lower one: a maxx of -50 becomes 0, and the
    // offset is then 0.
    FOffsetX = std::clamp(FOffsetX + delta, 0.0f, std::max(maxx, 0.0f));
    // Tells whether a step was asked for, not whether the offset moved: at the end of the range
    // the result is still true.
    return delta != 0;
}
