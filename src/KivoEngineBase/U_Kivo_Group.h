// The grouping nodes: a group of renderables and timers with an opacity and an on/off switch,
// and its kinds: the transform, the font style and the switch that shows one child.
#pragma once

#include <atomic>

#include "KivoTransformValues.h"
#include "U_Kivo_Renderable.h"
#include "U_Kivo_Renderables.h"

// True for a timer node itself (a node that answers isTimer with itself as its timer), not
// for a container that only holds one.
bool IsTimerNode(const TKivo_Node* node);

class TKivo_Group : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_Group";
    const char* ClassName() const override { return kClassName; }

    TKivo_Group();

    void InitInfo() override;
    std::string GetNodeType() const override { return "Group"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    int GetChildCount() const override { return FChildren.Count(); }
    TKivo_Node* GetChild(int index) const override { return FChildren.Item(index); }
    // Add and Insert take only what Accept takes.
    bool Add(std::unique_ptr<TKivo_Node>& node) override;
    bool Insert(int index, std::unique_ptr<TKivo_Node>& node) override;
    bool Remove(TKivo_Node* node) override { return FChildren.Remove(node); }
    std::unique_ptr<TKivo_Node> Extract(TKivo_Node* node) override
    {
        return FChildren.Extract(node);
    }
    bool isTimer() const override;
    TKivo_Node* getTimer() const override;
    // Renderables and timers.
    bool Accept(const TKivo_Node* node) const override;

    using TKivo_Renderable::PreRender;
    bool GetFullyPrerendered() const override { return FChildren.isFullyPrerendered(); }
    // The children see the state's Alpha times the group's.
    void PreRender(const TKivo_StateVar& state) override;
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override;
    // Only while Enabled.
    void Render(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override { FChildren.PostRender(level); }
    // Audio plays whether the group is enabled or not.
    void PreRenderAudio(const TKivo_StateVar& state) override { FChildren.PreRenderAudio(state); }
    int RenderAudio(const TKivo_StateVar& state) override { return FChildren.RenderAudio(state); }
    void PostRenderAudio(const TKivo_StateVar& state) override { FChildren.PostRenderAudio(state); }

    // Node part, clones of the children, Alpha and Enabled.
    void Assign(const TKivo_Group& source);

    double Alpha() const { return FAlpha.load(); }
    void SetAlpha(double value) { FAlpha.store(value); }
    bool Enabled() const { return FEnabled.load(); }
    void SetEnabled(bool value) { FEnabled.store(value); }
    TKivo_Renderables& Children() { return FChildren; }
    const TKivo_Renderables& Children() const { return FChildren; }

protected:
    // The state the children see: Alpha multiplied by the group's.
    TKivo_StateVar ChildState(const TKivo_StateVar& state) const;

    TKivo_Renderables FChildren;
    // Set by the main thread, read by the prerender and render threads.
    std::atomic<double> FAlpha { 1.0 };
    std::atomic<bool> FEnabled { true };
};

// A group drawn in a frame of its own: moved, turned and scaled about a centre.
class TKivo_Transform : public kivo::TransformValues<TKivo_Group> {
public:
    static constexpr const char* kClassName = "TKivo_Transform";
    const char* ClassName() const override { return kClassName; }

    TKivo_Transform();

    void InitInfo() override;
    std::string GetNodeType() const override { return "Transform"; }
    // A copy with the children and the transform's own values.
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Multiplies its frame into the device's view transform around the group's render and
    // puts the view transform back afterwards.
    void Render(const TKivo_StateVar& state) override;

    // The group part only.
    void Assign(const TKivo_Transform& source) { TKivo_Group::Assign(source); }
};

// A group whose children draw their text in the node's font.
class TKivo_FontStyle : public TKivo_Group {
public:
    static constexpr const char* kClassName = "TKivo_FontStyle";
    const char* ClassName() const override { return kClassName; }

    TKivo_FontStyle();

    void InitInfo() override;
    std::string GetNodeType() const override { return "FontStyle"; }
    // A copy with the children and the font.
    std::unique_ptr<TKivo_Node> Clone() const override;
    void PreRender(const TKivo_StateVar& state) override;
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override;
    void Render(const TKivo_StateVar& state) override;

    // The group part only.
    void Assign(const TKivo_FontStyle& source) { TKivo_Group::Assign(source); }

    // The font record, read and changed under the node lock.
    TKivo_Font Font() const;
    void SetFamily(const std::string& value);
    void SetSize(int value);
    void SetFontStyle(int value);
    void SetColor(const TColor4b& value);
    void SetOutlineSize(double value);
    void SetOutLineColor(const TColor4b& value);

private:
    // The children's state: the group's, with this node's font.
    TKivo_StateVar FontState(const TKivo_StateVar& state) const;

    // Guarded by the node lock: the main thread sets it while a prerender thread reads it.
    TKivo_Font FFont;
};

// Shows at most one child: WhichChoice, counted from 0; -1 shows none.
class TKivo_Switch : public TKivo_Group {
public:
    static constexpr const char* kClassName = "TKivo_Switch";
    const char* ClassName() const override { return kClassName; }

    TKivo_Switch();

    void InitInfo() override;
    std::string GetNodeType() const override { return "Switch"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // -1 without a valid choice, else the chosen child's.
    double GetDuration() const override;

    // The chosen child is prerendered alone, and the switch is as prepared as it is.
    bool GetFullyPrerendered() const override;
    void PreRender(const TKivo_StateVar& state) override;
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override;
    // The chosen child only, while Enabled.
    void Render(const TKivo_StateVar& state) override;
    void PreRenderAudio(const TKivo_StateVar& state) override;
    int RenderAudio(const TKivo_StateVar& state) override;
    // Post-rendering reaches every child.
    void PostRenderAudio(const TKivo_StateVar& state) override;
    // Input goes to the chosen child, enabled or not.
    void KeyDown(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift) override;
    void KeyUp(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift) override;
    void KeyPress(TKivo_StateVar& state, char16_t Key) override;
    void MouseDown(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TKivo_StateVar& state, TShiftState Shift, int X, int Y) override;
    void MouseUp(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y) override;
    void MouseLeave(TKivo_StateVar& state, int X, int Y) override;
    void MouseWheel(
        TKivo_StateVar& state, TShiftState Shift, float WheelDelta, int X, int Y) override;
    void DragMouseOver(TKivo_StateVar& state, TShiftState Shift, int X, int Y) override;
    void DragMouseOver(
        TKivo_StateVar& state, TShiftState Shift, int X, int Y, int& index, bool& over) override;

    // The group part and WhichChoice.
    void Assign(const TKivo_Switch& source);

    int WhichChoice() const { return FWhichChoice.load(); }
    void SetWhichChoice(int value) { FWhichChoice.store(value); }
    // The chosen child when the choice is valid (in range and a renderable), else nil.
    TKivo_Renderable* Chosen() const;

private:
    std::atomic<int> FWhichChoice { -1 };
};
