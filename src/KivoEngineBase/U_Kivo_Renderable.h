// Every visible or audible object of the engine is a TKivo_Renderable: a node that can be
// prerendered (its device resources built, possibly on a worker thread), rendered,
// post-rendered (its resources released), asked for audio, and given keyboard, mouse and drag
// input. Prerendering is counted in steps: PreRenderedLevel rises by one per step and jumps to
// KIVO_MAX_LEVEL when it reaches PreRenderedMaxLevel; a post-render sets it back to 0.
//
// A class that overrides one PreRender or one DragMouseOver brings the other into scope with
// `using TKivo_Renderable::PreRender;` (C++ hides the overloads it does not override).
#pragma once

#include <atomic>
#include <cstdint>

#include "U_Kivo_Node.h"
#include "U_Kivo_StateVar.h"

class TKivo_Renderable : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivo_Renderable";
    const char* ClassName() const override { return kClassName; }

    TKivo_Renderable();
    ~TKivo_Renderable() override;

    void InitInfo() override;
    std::unique_ptr<TKivo_Node> Clone() const override;

    // The renderable protocol, in this order. The prerender, render, post-render and audio
    // calls get the caller's state as a value (a node that changes it hands its children a
    // copy); input calls get the caller's record, whose Animated, Refresh, OffsetX and OffsetY
    // the panel reads back. The base class does nothing (RenderAudio answers 0).
    // PreRenderedLevel >= PreRenderedMaxLevel.
    virtual bool GetFullyPrerendered() const;
    virtual void PreRender(const TKivo_StateVar& state);
    virtual void Render(const TKivo_StateVar& state);
    virtual void PostRender(KIVO_POSTRENDER_LEVEL level);
    // Prerender with progress; the base calls the plain PreRender and reports nothing.
    virtual void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level);
    virtual void RenderLightON(const TKivo_StateVar& state);
    virtual void RenderLightOFF(const TKivo_StateVar& state);
    virtual void PreRenderAudio(const TKivo_StateVar& state);
    virtual int RenderAudio(const TKivo_StateVar& state);
    virtual void PostRenderAudio(const TKivo_StateVar& state);
    virtual void KeyDown(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift);
    virtual void KeyUp(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift);
    virtual void KeyPress(TKivo_StateVar& state, char16_t Key);
    virtual void MouseDown(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TKivo_StateVar& state, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y);
    virtual void MouseLeave(TKivo_StateVar& state, int X, int Y);
    virtual void MouseWheel(
        TKivo_StateVar& state, TShiftState Shift, float WheelDelta, int X, int Y);
    virtual void DragMouseOver(TKivo_StateVar& state, TShiftState Shift, int X, int Y);
    // Where files dropped at X, Y would land: a scene that takes drops fills index and over.
    virtual void DragMouseOver(
        TKivo_StateVar& state, TShiftState Shift, int X, int Y, int& index, bool& over);

    // The node's lock: guards what the prerender thread, the render thread and the main
    // thread hand to each other (textures, bitmaps, vertex data, out-of-date flags).
    void lock() const { Mutex.lock(); }
    void unlock() const { Mutex.unlock(); }

    std::int32_t PreRenderedLevel() const { return FPreRenderedLevel.load(); }
    void SetPreRenderedLevel(std::int32_t value) { FPreRenderedLevel.store(value); }
    std::int32_t PreRenderedMaxLevel() const { return FPreRenderedMaxLevel.load(); }
    void SetPreRenderedMaxLevel(std::int32_t value) { FPreRenderedMaxLevel.store(value); }
    bool FullyPrerendered() const { return GetFullyPrerendered(); }

    // Copies the node part.
    void Assign(const TKivo_Renderable& source) { TKivo_Node::Assign(source); }

protected:
    // Whether a prerender pass may do another step: the level is below the requested one.
    bool PreRenderAllowed(const TKivo_StateVar& state) const
    {
        return PreRenderedLevel() < state.PrerenderLevel;
    }
    // One step done: the level rises by one, to KIVO_MAX_LEVEL once it reaches the maximum.
    void PreRenderStepDone();

    mutable TKivo_Mutex Mutex;

private:
    std::atomic<std::int32_t> FPreRenderedLevel { 0 };
    std::atomic<std::int32_t> FPreRenderedMaxLevel { 0 };
};

// A node the child lists hand renderable calls to; nil for any other node.
inline TKivo_Renderable* AsRenderable(TKivo_Node* node)
{
    return dynamic_cast<TKivo_Renderable*>(node);
}
inline const TKivo_Renderable* AsRenderable(const TKivo_Node* node)
{
    return dynamic_cast<const TKivo_Renderable*>(node);
}
