// The cross-fade between two layout modes of a box list: the old layout fades out during the
// first half of the duration, the new one fades in during the second. The list's timer idles
// it; it hands the current mode and the fade factor to the list on every idle call while it
// plays.
#pragma once

#include <functional>

#include "U_Kivo_BoxListRenderMode.h"
#include "U_Kivo_Timer.h"

class TKivo_BoxListAnimation;
using TOnBoxListAnimEvent = std::function<void(TKivo_BoxListAnimation* Animation)>;

class TKivo_BoxListAnimation : public TKivo_Timable {
public:
    static constexpr const char* kClassName = "TKivo_BoxListAnimation";
    const char* ClassName() const override { return kClassName; }

    void InitInfo() override;
    std::string GetNodeType() const override { return "BoxListAnimation"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    double GetDuration() const override { return FDuration; }
    // Advances the fade by the state's Time (seconds); raises Animated while it plays.
    void idle(TKivo_StateVar& state) override;

    bool Playing() const { return FPlaying; }
    // Starting or stopping forgets the start time: the next idle call starts the clock.
    void SetPlaying(bool value);
    double Fraction() const { return FFraction; }
    double Alpha() const { return FAlpha; }
    double Duration() const { return FDuration; }
    void SetDuration(double value) { FDuration = value; }
    // The mode shown now; writing it names the mode to switch to.
    EKivo_RenderMode Renderer() const { return FRenderer; }
    void SetRenderer(EKivo_RenderMode value) { FNextRenderer = value; }
    EKivo_RenderMode NextRenderer() const { return FNextRenderer; }
    void SetOnChangeMode(TOnBoxListAnimEvent value) { FOnChangeMode = std::move(value); }

private:
    // Main thread (idle pass) only.
    bool FPlaying = false;
    double FFraction = 0;
    double FAlpha = 0;
    double FBeginTime = -1.0;
    double FDuration = 0;
    EKivo_RenderMode FRenderer = EKIVO_DEFAULT;
    EKivo_RenderMode FNextRenderer = EKIVO_DEFAULT;
    TOnBoxListAnimEvent FOnChangeMode;
};
