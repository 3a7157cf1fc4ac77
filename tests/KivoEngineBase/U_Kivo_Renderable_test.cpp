/*
 * Checks how a renderable node counts its preparation, from level 0 up to KIVO_MAX_LEVEL, and that
 * the base class's event and audio methods leave the caller's values alone. TStepper stands in for
 * a real node: each PreRender call takes at most one step, and PostRender drops the level back to
 * 0. The tests run passes by hand with a chosen PrerenderLevel, then read the level reached.
 */
#include <vector>

#include <gtest/gtest.h>

#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Renderable.h"
#include "U_Kivo_Texture.h"

namespace {

// A renderable with `steps` prerender steps that records what it is asked to do.
class TStepper : public TKivo_Renderable {
public:
    explicit TStepper(int steps) { SetPreRenderedMaxLevel(steps); }
    using TKivo_Renderable::PreRender;
    void PreRender(const TKivo_StateVar& state) override
    {
        // Counted before the checks, so a pass that is refused or has nothing left to do still
        // shows up in calls.
        ++calls;
        if (!GetFullyPrerendered() && PreRenderAllowed(state))
            PreRenderStepDone();
    }
    void PostRender(KIVO_POSTRENDER_LEVEL) override { SetPreRenderedLevel(0); }
    int calls = 0;
};

} // namespace

TEST(KivoRenderable, NewNodesStartUnprepared)
{
    auto renderable = New<TKivo_Renderable>();
    EXPECT_EQ(renderable->PreRenderedLevel(), 0);
    EXPECT_EQ(renderable->PreRenderedMaxLevel(), 0);
    EXPECT_TRUE(renderable->FullyPrerendered()); // 0 >= 0
    EXPECT_EQ(renderable->GetNodeType(), "TKivo_Renderable");

    auto texture = New<TKivo_Texture>();
    EXPECT_EQ(texture->PreRenderedMaxLevel(), 1);
    EXPECT_FALSE(texture->FullyPrerendered());
    EXPECT_EQ(texture->GetNodeType(), "TKivo_Texture");
    EXPECT_EQ(texture->NodeInfo()->objectName, "Texture");
    EXPECT_EQ(texture->NodeInfo()->icon32x32, nullptr);
    texture->SetName("Mine");
    auto clone = texture->Clone();
    EXPECT_STREQ(clone->ClassName(), "TKivo_Texture");
    EXPECT_EQ(clone->GetName(), "Mine");
}

TEST(KivoRenderable, StepsRiseToTheMaximumWithinTheRequestedLevel)
{
    struct Case {
        int steps;
        int requested;
        int passes;
        int wantLevel;
    };
    // With three steps, two passes leave level 2, and the third reports KIVO_MAX_LEVEL instead of
    // 3. With a request of 1, the second to fifth passes are refused, so the level stays at 1. In
    // the last row a request of 2 is enough to finish a node of two steps.
    const Case cases[] = {
        { 1, 0, 3, 0 }, // a pass that may reach level 0 prepares nothing
        { 1, KIVO_MAX_LEVEL, 1, KIVO_MAX_LEVEL },
        { 3, KIVO_MAX_LEVEL, 2, 2 },
        { 3, KIVO_MAX_LEVEL, 3, KIVO_MAX_LEVEL },
        { 3, 1, 5, 1 }, // paced: one step per pass up to the requested level
        { 2, 2, 5, KIVO_MAX_LEVEL },
    };
    for (const Case& c : cases) {
        auto node = New<TStepper>(c.steps);
        TKivo_StateVar state;
        state.PrerenderLevel = c.requested;
        for (int i = 0; i < c.passes; ++i)
            node->PreRender(state);
        EXPECT_EQ(node->PreRenderedLevel(), c.wantLevel)
            << c.steps << " steps, level " << c.requested << ", " << c.passes << " passes";
        EXPECT_EQ(node->FullyPrerendered(), c.wantLevel == KIVO_MAX_LEVEL);
        // The node may be full, partly prepared or still at 0 here; PostRender must bring each
        // case to 0.
        node->PostRender(PRL_HIGH);
        EXPECT_EQ(node->PreRenderedLevel(), 0);
    }
}

TEST(KivoRenderable, LevelAwarePrerenderFallsBackToThePlainOne)
{
    auto node = New<TStepper>(1);
    std::vector<float> reports;
    TKivo_LevelVar level;
    level.OnLevel = [&](float v) { reports.push_back(v); };
    // Called through the base class, the two-argument overload must reach TStepper's one-argument
    // override by virtual dispatch. That path has no progress to report, so OnLevel stays silent.
    TKivo_Renderable& base = *node;
    base.PreRender(TKivo_StateVar {}, level);
    EXPECT_EQ(node->calls, 1);
    EXPECT_TRUE(node->FullyPrerendered());
    EXPECT_TRUE(reports.empty());
}

TEST(KivoRenderable, BaseProtocolDoesNothing)
{
    auto node = New<TKivo_Renderable>();
    TKivo_StateVar state;
    // Recognisable values go in, so that a handler writing to the state would be noticed below.
    state.Animated = 3;
    state.Refresh = false;
    node->KeyDown(state, 13, shift::Ctrl);
    node->KeyPress(state, u'a');
    node->MouseDown(state, 0, shift::Left, 1, 2);
    node->MouseWheel(state, 0, 120.0f, 1, 2);
    int index = 7;
    bool over = true;
    node->DragMouseOver(state, 0, 1, 2, index, over);
    EXPECT_EQ(node->RenderAudio(state), 0);
    EXPECT_EQ(state.Animated, 3);
    EXPECT_FALSE(state.Refresh);
    EXPECT_EQ(index, 7); // the drop position is left as the caller set it
    EXPECT_TRUE(over);
}
