// The strip: one row of cells along the bottom edge of the viewport, scrolling horizontally.
#pragma once

#include "U_Kivo_BoxListRenderer.h"

class TKivo_PreviewBoxListRenderer : public TKivo_BoxListRenderer {
public:
    static constexpr const char* kClassName = "TKivo_PreviewBoxListRenderer";
    const char* ClassName() const override { return kClassName; }

    void InitInfo() override;
    std::string GetNodeType() const override { return "PreviewBoxListRenderer"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    void idle(TKivo_StateVar& state) override { }
    // Left and right step, Up goes to the last picture, Down to the first; nothing with Shift.
    void KeyDown(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift) override;

    // The content width; the height is left as given.
    void GetIdealViewPort(int& Width, int& Height, const kivo3d::Viewport& viewport) override;
    void UpdatePosition(const TKivo_StateVar& state) override;
    void UpdateOffset(TKivo_StateVar& state, bool clamp) override;
    void MouseDrag(TKivo_StateVar& state, TShiftState Shift, int X, int Y) override;
    using TKivo_BoxListRenderer::Pick;
    int Pick(const TKivo_StateVar& state, float x, float y) override;
    // Leaves `nodes` as given: the strip has no rubber band.
    void Pick(const TKivo_StateVar& state, std::vector<int>& nodes, float X, float Y, float Width,
        float Height, const TKivo_Node* group) override
    {
    }
    bool IncrementOffset(float delta, float maxx, float maxy) override;
};
