// The grid: rows of cells filling the viewport's width, scrolling vertically.
#pragma once

#include "U_Kivo_BoxListRenderer.h"

class TKivo_StdBoxListRenderer : public TKivo_BoxListRenderer {
public:
    static constexpr const char* kClassName = "TKivo_StdBoxListRenderer";
    const char* ClassName() const override { return kClassName; }

    void InitInfo() override;
    std::string GetNodeType() const override { return "StdBoxListRenderer"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    void idle(TKivo_StateVar& state) override { }
    // Cursor keys move the focus by a cell or a row; nothing with Ctrl held.
    void KeyDown(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift) override;

    // The content height; the width is left as given.
    void GetIdealViewPort(int& Width, int& Height, const kivo3d::Viewport& viewport) override;
    void UpdatePosition(const TKivo_StateVar& state) override;
    void UpdateOffset(TKivo_StateVar& state, bool clamp) override;
    void MouseDrag(TKivo_StateVar& state, TShiftState Shift, int X, int Y) override;
    using TKivo_BoxListRenderer::Pick;
    int Pick(const TKivo_StateVar& state, float x, float y) override;
    void Pick(const TKivo_StateVar& state, std::vector<int>& nodes, float X, float Y, float Width,
        float Height, const TKivo_Node* group) override;
    void GetVisibleRange(const TKivo_StateVar& state, int& i, int& j) override;
    bool IncrementOffset(float delta, float maxx, float maxy) override;
};
