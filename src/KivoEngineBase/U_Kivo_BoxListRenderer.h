// A box list's layout renderer: where each picture's cell lies, how large the content is,
// which pictures are in view, which cell a point falls in, how the view scrolls and how the
// cursor keys move the focus. It owns the four cell templates the pictures are drawn with
// (focused, standard, hovered drop target, selected) and one position per picture, kept in
// step with the list's items by the list.
//
// The templates are small scenes of their own that only drawing and hit tests need, so they
// are made the first time one is asked for: an album nobody looks at keeps only their values.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "KivoBoxListLayout.h"
#include "U_Kivo_Group.h"

class TKivo_PhotoBoxListTemplate;
class TKivo_PhotoPosition;

using TUpdateParentEvent = std::function<void()>;

class TKivo_BoxListRenderer : public TKivo_Group {
public:
    static constexpr const char* kClassName = "TKivo_BoxListRenderer";
    const char* ClassName() const override { return kClassName; }

    // Cells of 64 x 96 with the templates' spacing of 32; the templates themselves are made
    // when first asked for.
    TKivo_BoxListRenderer();
    ~TKivo_BoxListRenderer() override;

    void InitInfo() override;
    std::string GetNodeType() const override { return "BoxListRenderer"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Positions only.
    bool Accept(const TKivo_Node* node) const override;
    void idle(TKivo_StateVar& state) override { }

    using TKivo_Group::PreRender;
    // The four templates, then the positions' group. Templates not made yet are not prepared;
    // a prerender makes them, a post-render leaves them unmade.
    bool GetFullyPrerendered() const override;
    void PreRender(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override;
    void KeyDown(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift) override { }
    void KeyUp(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift) override { }
    void KeyPress(TKivo_StateVar& state, char16_t Key) override { }

    // The layout operations; the base lays out nothing and shows every picture.
    // The content size in pixels; the base gives 0 x 0.
    virtual void GetIdealViewPort(int& Width, int& Height, const kivo3d::Viewport& viewport);
    // Recomputes every position for the state's viewport.
    virtual void UpdatePosition(const TKivo_StateVar& state) { }
    // Takes the state's offsets; with clamp, scrolls the state just enough to show the focus.
    virtual void UpdateOffset(TKivo_StateVar& state, bool clamp) { }
    // Scrolls the state while pictures are dragged near an edge.
    virtual void MouseDrag(TKivo_StateVar& state, TShiftState Shift, int X, int Y) { }
    // The picture under a view point, -1 for none.
    virtual int Pick(const TKivo_StateVar& state, float x, float y) { return -1; }
    // The pictures a scene rectangle covers (X, Y its lower left corner), -1 for empty cells.
    virtual void Pick(const TKivo_StateVar& state, std::vector<int>& nodes, float X, float Y,
        float Width, float Height, const TKivo_Node* group);
    // The first and last picture in view.
    virtual void GetVisibleRange(const TKivo_StateVar& state, int& i, int& j);
    // Scrolls by delta within [0, max]; true when delta is not 0.
    virtual bool IncrementOffset(float delta, float maxx, float maxy) { return false; }

    // Position i (one per picture), nil outside.
    TKivo_PhotoPosition* GetPosition(int i) const;
    // The group part: name, clones of the positions, alpha, enabled.
    void Assign(const TKivo_BoxListRenderer& source) { TKivo_Group::Assign(source); }

    int Focused() const { return FFocused; }
    void SetFocused(int value) { FFocused = value; }
    // The cell size, spacing and caption switch: read from the focused template, written to
    // all four, and each write tells the list its layout is stale.
    float Width() const;
    void SetWidth(float value);
    float Height() const;
    void SetHeight(float value);
    float DeltaX() const;
    void SetDeltaX(float value);
    float DeltaY() const;
    void SetDeltaY(float value);
    bool ShowText() const;
    void SetShowText(bool value);
    float DefaultBorderWidth() const;
    void SetDefaultBorderWidth(float value);
    TColor4b DefaultBorderColor() const;
    void SetDefaultBorderColor(const TColor4b& value);
    float FocusedBorderWidth() const;
    void SetFocusedBorderWidth(float value);
    TColor4b FocusedBorderColor() const;
    void SetFocusedBorderColor(const TColor4b& value);
    float SelectedBorderWidth() const;
    void SetSelectedBorderWidth(float value);
    TColor4b SelectedBorderColor() const;
    void SetSelectedBorderColor(const TColor4b& value);
    float OverBorderWidth() const;
    void SetOverBorderWidth(float value);
    TColor4b OverBorderColor() const;
    void SetOverBorderColor(const TColor4b& value);
    float OverAlpha() const;
    void SetOverAlpha(float value);
    // The templates, made with the values set so far on the first call from any thread.
    TKivo_PhotoBoxListTemplate* FocusedTemplate() const { return Template(kFocusedCell); }
    TKivo_PhotoBoxListTemplate* StdTemplate() const { return Template(kStdCell); }
    TKivo_PhotoBoxListTemplate* SelectedTemplate() const { return Template(kSelectedCell); }
    TKivo_PhotoBoxListTemplate* OverTemplate() const { return Template(kOverCell); }
    // Whether the templates have been made (tests and diagnostics).
    bool TemplatesMade() const { return FTemplatesMade.load(std::memory_order_acquire); }
    bool AutoDrag() const { return FAutoDrag; }
    void SetAutoDrag(bool value) { FAutoDrag = value; }
    float DeltaDrag() const { return FDeltaDrag; }
    void SetDeltaDrag(float value) { FDeltaDrag = value; }
    float ForceDrag() const { return FForceDrag; }
    void SetForceDrag(float value) { FForceDrag = value; }
    float OffsetX() const { return FOffsetX; }
    float OffsetY() const { return FOffsetY; }
    const kivo3d::Viewport& Viewport() const { return FViewport; }
    void SetViewport(const kivo3d::Viewport& value) { FViewport = value; }
    void SetOnUpdateParent(TUpdateParentEvent value) { FOnUpdateParent = std::move(value); }

    // The viewport a layout works in: the device's when the state has one, else the state's.
    static kivo3d::Viewport ViewportOf(const TKivo_StateVar& state);

protected:
    // The cell the layouts compute with.
    boxlayout::Cell CellOf() const;
    boxlayout::View ViewOf(const TKivo_StateVar& state) const;
    void UpdateParent();

    enum TCellKind { kFocusedCell, kStdCell, kOverCell, kSelectedCell, kCellKinds };
    // What a template is set to, kept for it until it is made and in step with it afterwards.
    struct TCellLook {
        float Width = 64.0f;
        float Height = 64.0f;
        float DeltaX = 32.0f;
        float DeltaY = 32.0f;
        bool ShowText = true;
        float BorderWidth = 3.0f;
        TColor4b BorderColor { 255, 255, 255, 255 };
        float Alpha = 1.0f;
    };
    TKivo_PhotoBoxListTemplate* Template(TCellKind kind) const;
    void MakeTemplates() const;
    // Runs change(look, template or nil while unmade) for the kinds given, under FCellLock.
    template <class F> void ChangeCells(std::initializer_list<TCellKind> kinds, F change);
    template <class F> auto ReadCell(TCellKind kind, F read) const;

    int FFocused = -1;
    // FCellLock guards FLooks and the making of FTemplates, where the setters (main thread) and
    // the first use may meet: the render thread prerendering or drawing the shown grid, the
    // main thread hit-testing it (both under the list's node lock, which is taken first). Only
    // the templates' own locks are taken inside it, and nothing under it calls back into the
    // list. Once FTemplatesMade is set the templates stay until the destructor and are read
    // without the lock.
    mutable std::mutex FCellLock;
    std::array<TCellLook, kCellKinds> FLooks;
    mutable std::array<std::unique_ptr<TKivo_PhotoBoxListTemplate>, kCellKinds> FTemplates;
    mutable std::atomic<bool> FTemplatesMade { false };
    bool FAutoDrag = true;
    float FDeltaDrag = 0.125f;
    float FForceDrag = 1.0f;
    float FOffsetX = 0;
    float FOffsetY = 0;
    kivo3d::Viewport FViewport {};
    TUpdateParentEvent FOnUpdateParent;
};
