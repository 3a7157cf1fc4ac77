/*
 * Feeds hand-set clock times to the mode-switch animation through idle and checks which mode and
 * opacity its change handler sees, then checks the size and place of the drop marker. The setters
 * only store the wish; SetPlaying arms the fade, the first idle after it fixes the start time, and
 * later calls measure from there. A caller must therefore keep calling idle with a rising
 * state.Time until Playing turns false.
 */
#include <gtest/gtest.h>

#include <vector>

#include "U_Kivo_BoxListAnimation.h"
#include "U_Kivo_InterList.h"
#include "U_Kivo_StateVar.h"

namespace {

struct Seen {
    EKivo_RenderMode mode;
    double alpha;
};

TEST(BoxListAnimation, CrossFadeHandsTheNewModeOverAtHalfTime)
{
    auto anim = New<TKivo_BoxListAnimation>();
    EXPECT_FALSE(anim->Playing());
    EXPECT_EQ(anim->Renderer(), EKIVO_DEFAULT);
    EXPECT_EQ(anim->GetNodeType(), "BoxListAnimation");

    std::vector<Seen> seen;
    // Mode and opacity are read inside the handler, so each entry shows what a listener would find
    // at that very call.
    anim->SetOnChangeMode([&](TKivo_BoxListAnimation* a) {
        seen.push_back({ a->Renderer(), a->Alpha() });
    });
    anim->SetDuration(1.0);
    anim->SetRenderer(EKIVO_PREVIEW_LIST);
    TKivo_StateVar state;
    state.Time = 10.0;
    anim->idle(state); // not playing yet: nothing
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(state.Animated, 0);

    anim->SetPlaying(true);
    struct Step {
        double time;
        EKivo_RenderMode mode;
        double alpha;
        bool playing;
    } steps[] = {
        { 10.0, EKIVO_DEFAULT, 1.0, true }, // the clock starts
        { 10.25, EKIVO_DEFAULT, 0.5, true }, // the old layout half faded out
        { 10.75, EKIVO_PREVIEW_LIST, 0.5, true }, // the new one half faded in
        { 11.0, EKIVO_PREVIEW_LIST, 1.0, false }, // done
    };
    for (const auto& s : steps) {
        state.Time = s.time;
        anim->idle(state);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().mode, s.mode) << s.time;
        EXPECT_DOUBLE_EQ(seen.back().alpha, s.alpha) << s.time;
        EXPECT_EQ(anim->Playing(), s.playing) << s.time;
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(state.Animated, 5); // one per call, one more for the first
    // Once finished, a further call with the same time reports nothing, so the count stays at 4.
    anim->idle(state);
    EXPECT_EQ(seen.size(), 4u);
}

TEST(BoxListAnimation, AZeroDurationSwitchesOnTheSecondCall)
{
    auto anim = New<TKivo_BoxListAnimation>();
    anim->SetRenderer(EKIVO_SORTED_LIST);
    anim->SetPlaying(true);
    // The clock never moves between the two calls: the first only starts it and still shows the
    // old mode, the second ends the fade.
    TKivo_StateVar state;
    anim->idle(state);
    EXPECT_EQ(anim->Renderer(), EKIVO_DEFAULT);
    anim->idle(state);
    EXPECT_EQ(anim->Renderer(), EKIVO_SORTED_LIST);
    EXPECT_FALSE(anim->Playing());
}

TEST(InterList, MarkerIsABarTwoPixelsWide)
{
    auto marker = New<TKivo_InterList>();
    EXPECT_EQ(marker->GetNodeType(), "InterList");
    EXPECT_DOUBLE_EQ(marker->Height(), 10.0);
    marker->SetHeight(96);
    EXPECT_DOUBLE_EQ(marker->Height(), 96.0);
    marker->SetTranslation(MakeVector3f(192, -64, 1));
    EXPECT_EQ(marker->Translation().x, 192.0f);
    EXPECT_EQ(marker->Translation().z, 1.0f);
}

} // namespace
