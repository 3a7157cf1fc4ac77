/*
 * Lays out a box list as a grid by passing the cell, the child count and the viewport or view to
 * the boxlayout functions. It adds no fields of its own: the focus and the scroll offsets it
 * changes are inherited. Offsets travel both ways, as UpdateOffset takes them over from the state
 * and, when clamping, writes the corrected one back.
 */
#include "U_Kivo_StdBoxListRenderer.h"

#include "U_Kivo_PhotoPosition.h"

void TKivo_StdBoxListRenderer::InitInfo()
{
    MakeNodeInfo("StdBoxListRenderer");
}

std::unique_ptr<TKivo_Node> TKivo_StdBoxListRenderer::Clone() const
{
    auto node = New<TKivo_StdBoxListRenderer>();
    node->Assign(*this);
    return node;
}

void TKivo_StdBoxListRenderer::KeyDown(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift)
{
    if (Shift & shift::Ctrl)
        return;
    const int columns = boxlayout::GridColumns(CellOf(), ViewportOf(state));
    FFocused = boxlayout::GridKey(GetChildCount(), columns, FFocused, Key);
}

void TKivo_StdBoxListRenderer::GetIdealViewPort(
    int& Width, int& Height, const kivo3d::Viewport& viewport)
{
    Height = boxlayout::GridIdealHeight(CellOf(), GetChildCount(), viewport);
}

void TKivo_StdBoxListRenderer::UpdatePosition(const TKivo_StateVar& state)
{
    const boxlayout::Cell cell = CellOf();
    const int columns = boxlayout::GridColumns(cell, ViewportOf(state));
    // A child without a photo position is skipped but still uses up its cell k, so the children
    // after it do not move up.
    for (int k = 0; k < GetChildCount(); ++k)
        if (TKivo_PhotoPosition* position = GetPosition(k))
            position->SetTranslation(boxlayout::GridPosition(cell, k, columns));
}

void TKivo_StdBoxListRenderer::UpdateOffset(TKivo_StateVar& state, bool clamp)
{
    FOffsetX = state.OffsetX;
    FOffsetY = state.OffsetY;
    const int n = GetChildCount();
    // Without a valid focus there is no cell to clamp to, and the offset stays as the state gave
    // it.
    if (clamp && FFocused >= 0 && FFocused < n) {
        FOffsetY = boxlayout::GridClampOffset(CellOf(), n, FFocused, ViewOf(state));
        state.OffsetY = FOffsetY;
    }
}

void TKivo_StdBoxListRenderer::MouseDrag(TKivo_StateVar& state, TShiftState, int, int Y)
{
    const boxlayout::View view = ViewOf(state);
    // Scrolls only while the cursor is within the viewport's width: at width 800, MouseX 0 to 799
    // scrolls and 800 does not.
    if (!FAutoDrag || state.MouseX < 0 || state.MouseX >= int(view.Port.Width))
        return;
    state.OffsetY
        = boxlayout::GridEdgeScroll(CellOf(), GetChildCount(), view, FDeltaDrag, FForceDrag, Y);
}

int TKivo_StdBoxListRenderer::Pick(const TKivo_StateVar& state, float x, float y)
{
    return boxlayout::GridPick(CellOf(), GetChildCount(), ViewOf(state), x, y);
}

void TKivo_StdBoxListRenderer::Pick(const TKivo_StateVar& state, std::vector<int>& nodes, float X,
    float Y, float Width, float Height, const TKivo_Node*)
{
    // Replaces what `nodes` held before instead of adding to it.
    nodes = boxlayout::GridPickRect(
        CellOf(), GetChildCount(), ViewportOf(state), X, Y, Width, Height);
}

void TKivo_StdBoxListRenderer::GetVisibleRange(const TKivo_StateVar& state, int& i, int& j)
{
    boxlayout::GridVisibleRange(CellOf(), GetChildCount(), ViewOf(state), i, j);
}

bool TKivo_StdBoxListRenderer::IncrementOffset(float delta, float, float maxy)
{
    // std::clamp needs a lower bound that is not above the upper one, so a negative `maxy` counts
    // as 0. Offset 90 with delta 20 and maxy 100 stops at 100. The answer tells only whether a
    // step was asked for, so it is true at the end of the range too.
    FOffsetY = std::clamp(FOffsetY + delta, 0.0f, std::max(maxy, 0.0f));
    return delta != 0;
}
