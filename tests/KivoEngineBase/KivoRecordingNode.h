// A renderable for container tests: it writes every call it receives, with its tag, into a
// shared journal, and keeps the state it saw last.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "U_Kivo_Renderable.h"

// Logs the calls a container makes, as "tag:call" strings in one journal that several recorders
// can share, so the order of calls across nodes can be read back. Calls that bring a state pass
// through Note, which also copies that state into lastState. PreRender takes at most one
// preparation step per call, and PostRender puts the level back to 0.
class TKivoTest_Recorder : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivoTest_Recorder";
    const char* ClassName() const override { return kClassName; }

    TKivoTest_Recorder(
        std::string tag, std::shared_ptr<std::vector<std::string>> journal, int steps = 1)
        : FTag(std::move(tag))
        , FJournal(std::move(journal))
    {
        SetPreRenderedMaxLevel(steps);
    }
    std::unique_ptr<TKivo_Node> Clone() const override
    {
        // The copy writes to the same journal under a tag with an added apostrophe: "A" becomes
        // "A'", and a copy of that "A''".
        auto node = New<TKivoTest_Recorder>(FTag + "'", FJournal, PreRenderedMaxLevel());
        node->Assign(*this);
        return node;
    }
    double GetDuration() const override { return duration; }

    void PreRender(const TKivo_StateVar& state) override
    {
        Note("PreRender", state);
        // The call is in the journal by now, so refused or surplus calls show up there too; only
        // the step depends on these conditions.
        if (!GetFullyPrerendered() && PreRenderAllowed(state))
            PreRenderStepDone();
    }
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override
    {
        Note("PreRenderLevel", state);
        lastLevel = level.Level;
        lastScale = level.LevelScale;
        // Ends in the plain overload, so one levelled call leaves two entries: "A:PreRenderLevel",
        // then "A:PreRender".
        PreRender(state);
    }
    void Render(const TKivo_StateVar& state) override { Note("Render", state); }
    void RenderLightON(const TKivo_StateVar& state) override { Note("LightON", state); }
    void RenderLightOFF(const TKivo_StateVar& state) override { Note("LightOFF", state); }
    void PostRender(KIVO_POSTRENDER_LEVEL) override
    {
        // No state arrives here, so Note is bypassed and lastState keeps its earlier value.
        FJournal->push_back(FTag + ":PostRender");
        SetPreRenderedLevel(0);
    }
    void PreRenderAudio(const TKivo_StateVar& state) override { Note("PreRenderAudio", state); }
    int RenderAudio(const TKivo_StateVar& state) override
    {
        Note("RenderAudio", state);
        return 7;
    }
    void PostRenderAudio(const TKivo_StateVar& state) override { Note("PostRenderAudio", state); }
    void KeyDown(TKivo_StateVar& state, std::uint16_t, TShiftState) override
    {
        Note("KeyDown", state);
        // Set after Note, so lastState holds Refresh as the caller passed it, while the caller
        // sees the change.
        state.Refresh = true;
    }
    void MouseMove(TKivo_StateVar& state, TShiftState, int, int) override
    {
        Note("MouseMove", state);
        // Adds one per recorder reached, so two recorders given the same state raise it by 2.
        ++state.Animated;
    }

    TKivo_StateVar lastState;
    float lastLevel = -1, lastScale = -1;
    double duration = 3.5;

private:
    void Note(const char* what, const TKivo_StateVar& state)
    {
        FJournal->push_back(FTag + ":" + what);
        lastState = state;
    }

    std::string FTag;
    std::shared_ptr<std::vector<std::string>> FJournal;
};

// A timer as the containers see one: it answers isTimer with itself.
class TKivoTest_Timer : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivoTest_Timer";
    const char* ClassName() const override { return kClassName; }
    bool isTimer() const override { return true; }
    TKivo_Node* getTimer() const override { return const_cast<TKivoTest_Timer*>(this); }
};
