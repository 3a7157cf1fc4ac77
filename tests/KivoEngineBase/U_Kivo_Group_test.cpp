/*
 * Checks how the container nodes pass render, audio and input calls to their children, and what
 * they change on the way. Recorder children write each call as "tag:method" into a shared journal
 * and keep the last state they were given, so a test can compare both the order of calls and the
 * state that arrived. The transform tests instead draw on a real painter device and probe pixels.
 * The last tests look at the registered descriptors, the field order and the icons. Nodes are
 * handed over by unique_ptr reference, so tests take a raw pointer before adding a child they want
 * to inspect later.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KivoRecordingNode.h"
#include "KivoRenderTestSupport.h"
#include "U_Bitmap32.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_NodeInfo.h"

using testing::ElementsAre;

namespace {

using Journal = std::shared_ptr<std::vector<std::string>>;

// The journal is shared, so the recorders of one test write into a single list and their calls can
// be compared in one sequence.
Journal NewJournal()
{
    return std::make_shared<std::vector<std::string>>();
}

// Adds a recorder to `parent` and returns it.
TKivoTest_Recorder* AddRecorder(
    TKivo_Node& parent, const std::string& tag, const Journal& j, int steps = 1)
{
    std::unique_ptr<TKivo_Node> node = New<TKivoTest_Recorder>(tag, j, steps);
    // Taken before Add, which empties node when it accepts the child. The parent owns the recorder
    // from then on, so the pointer lasts only as long as the parent keeps it.
    auto* raw = static_cast<TKivoTest_Recorder*>(node.get());
    EXPECT_TRUE(parent.Add(node));
    return raw;
}

std::unique_ptr<TKivo_Node> Plain()
{
    return New<TKivo_Node>();
}

} // namespace

TEST(KivoRenderables, RenderSweepsLightsAroundTheChildrenAndSkipsOtherNodes)
{
    auto j = NewJournal();
    TKivo_Renderables list;
    std::unique_ptr<TKivo_Node> a = New<TKivoTest_Recorder>("a", j), plain = Plain(),
                                b = New<TKivoTest_Recorder>("b", j);
    list.Add(a);
    list.Add(plain);
    list.Add(b);
    // The lights go on for every child before the first one draws, so a light also reaches the
    // children listed ahead of it. They go off in reverse order, like nested scopes.
    list.Render(TKivo_StateVar {});
    EXPECT_THAT(*j,
        ElementsAre("a:LightON", "b:LightON", "a:Render", "b:Render", "b:LightOFF", "a:LightOFF"));
    j->clear();
    list.PostRender(PRL_LOW);
    EXPECT_EQ(list.RenderAudio(TKivo_StateVar {}), 0);
    EXPECT_THAT(*j, ElementsAre("a:PostRender", "b:PostRender", "a:RenderAudio", "b:RenderAudio"));
}

TEST(KivoRenderables, ProgressGivesEachChildItsShare)
{
    auto j = NewJournal();
    TKivo_Renderables list;
    std::vector<TKivoTest_Recorder*> children;
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<TKivo_Node> node = New<TKivoTest_Recorder>(std::to_string(i), j);
        children.push_back(static_cast<TKivoTest_Recorder*>(node.get()));
        list.Add(node);
    }
    std::vector<float> reports;
    TKivo_LevelVar level;
    // A recorder with one step reports once, at the end of its share, so four children give four
    // reports.
    level.OnLevel = [&](float v) { reports.push_back(v); };
    list.PreRender(TKivo_StateVar {}, level);
    EXPECT_THAT(reports, ElementsAre(0.25f, 0.5f, 0.75f, 1.0f));
    // A child starts at Level + LevelScale * index / count, here 0 + 1 * 2 / 4 = 0.5, and its
    // scale is LevelScale / count = 0.25.
    EXPECT_FLOAT_EQ(children[2]->lastLevel, 0.5f);
    EXPECT_FLOAT_EQ(children[2]->lastScale, 0.25f);
    EXPECT_TRUE(list.isFullyPrerendered());

    // A share of a share, and non-renderable entries report nothing.
    TKivo_Renderables mixed;
    std::unique_ptr<TKivo_Node> plain = Plain(), r = New<TKivoTest_Recorder>("r", j);
    auto* recorder = static_cast<TKivoTest_Recorder*>(r.get());
    mixed.Add(plain);
    mixed.Add(r);
    reports.clear();
    level.Level = 0.5f;
    level.LevelScale = 0.5f;
    mixed.PreRender(TKivo_StateVar {}, level);
    EXPECT_THAT(reports, ElementsAre(1.0f));
    // The plain node still counts in the division: two entries share 0.5, so it silently uses up
    // 0.5 to 0.75 and the recorder starts at 0.75 with a scale of 0.25.
    EXPECT_FLOAT_EQ(recorder->lastLevel, 0.75f);
    EXPECT_FLOAT_EQ(recorder->lastScale, 0.25f);
}

TEST(KivoRenderables, ListOperationsOwnTheirNodes)
{
    auto j = NewJournal();
    TKivo_Renderables list;
    std::unique_ptr<TKivo_Node> none;
    // An empty pointer is refused, so a list never gains a null entry this way.
    EXPECT_FALSE(list.Add(none));
    std::unique_ptr<TKivo_Node> a = New<TKivoTest_Recorder>("a", j);
    std::unique_ptr<TKivo_Node> b = New<TKivoTest_Recorder>("b", j);
    TKivo_Node* rawA = a.get();
    TKivo_Node* rawB = b.get();
    EXPECT_TRUE(list.Add(a));
    EXPECT_FALSE(list.Insert(3, b)); // beyond the end: refused, still the caller's
    ASSERT_TRUE(b);
    EXPECT_TRUE(list.Insert(0, b));
    EXPECT_EQ(list.Item(0), rawB);
    // The list holds two nodes, so index 2 is just past the end and gives null instead of failing.
    EXPECT_EQ(list.Item(2), nullptr);
    // Extract gives ownership back to the caller without destroying the node; asking for the same
    // node again finds nothing.
    std::unique_ptr<TKivo_Node> out = list.Extract(rawB);
    EXPECT_EQ(out.get(), rawB);
    EXPECT_EQ(list.Extract(rawB), nullptr);
    EXPECT_FALSE(list.Remove(rawB));

    TKivo_Renderables copy;
    // The copy gets a node of its own first, so that the count of 1 after Assign shows the old
    // content was replaced and not added to.
    copy.Add(out);
    copy.Assign(list);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_NE(copy.Item(0), rawA);
    EXPECT_STREQ(copy.Item(0)->ClassName(), TKivoTest_Recorder::kClassName);
    // Remove comes last because it gives up the node for good, and rawA must not be followed after
    // it.
    EXPECT_TRUE(list.Remove(rawA));
    EXPECT_EQ(list.Count(), 0);
}

// Nested groups multiply their opacity; a box there would get round(255 × 0.25) = 64.
TEST(KivoGroup, ChildrenSeeTheProductOfTheAlphas)
{
    auto j = NewJournal();
    auto outer = New<TKivo_Group>();
    outer->SetAlpha(0.5);
    std::unique_ptr<TKivo_Node> innerNode = New<TKivo_Group>();
    auto* inner = static_cast<TKivo_Group*>(innerNode.get());
    inner->SetAlpha(0.5);
    // The leaf goes into the inner group before that group joins the outer one; the raw pointer
    // inner stays good because only ownership moves.
    TKivoTest_Recorder* leaf = AddRecorder(*inner, "leaf", j);
    ASSERT_TRUE(outer->Add(innerNode));
    TKivo_StateVar state;
    outer->PreRender(state);
    EXPECT_FLOAT_EQ(leaf->lastState.Alpha, 0.25f);
    // Reset so that the 0.25 below must come from Render and cannot be left over from PreRender.
    leaf->lastState.Alpha = 1;
    outer->Render(state);
    EXPECT_FLOAT_EQ(leaf->lastState.Alpha, 0.25f);
    EXPECT_FLOAT_EQ(state.Alpha, 1.0f); // the caller's state is untouched
}

TEST(KivoGroup, DisabledGroupPrerendersAndPlaysButDoesNotDraw)
{
    auto j = NewJournal();
    auto group = New<TKivo_Group>();
    AddRecorder(*group, "a", j);
    group->SetEnabled(false);
    TKivo_StateVar state;
    // Leaves no trace in the journal, not even the light calls, while the five calls after it all
    // reach the child. A disabled switch differs: it holds back audio too.
    group->Render(state);
    group->PreRender(state);
    group->PreRenderAudio(state);
    EXPECT_EQ(group->RenderAudio(state), 0);
    group->PostRenderAudio(state);
    group->PostRender(PRL_HIGH);
    EXPECT_THAT(*j,
        ElementsAre("a:PreRender", "a:PreRenderAudio", "a:RenderAudio", "a:PostRenderAudio",
            "a:PostRender"));
}

TEST(KivoGroup, TakesRenderablesAndTimersOnly)
{
    auto j = NewJournal();
    auto group = New<TKivo_Group>();
    std::unique_ptr<TKivo_Node> plain = Plain();
    EXPECT_FALSE(group->Accept(plain.get()));
    EXPECT_FALSE(group->Add(plain));
    EXPECT_TRUE(plain); // refused: still the caller's
    EXPECT_FALSE(group->isTimer());
    EXPECT_EQ(group->getTimer(), nullptr);

    AddRecorder(*group, "a", j);
    std::unique_ptr<TKivo_Node> timer = New<TKivoTest_Timer>();
    TKivo_Node* rawTimer = timer.get();
    // The timer goes in ahead of the recorder, so the group now holds one child of each accepted
    // kind.
    ASSERT_TRUE(group->Insert(0, timer));
    EXPECT_TRUE(group->isTimer());
    EXPECT_EQ(group->getTimer(), rawTimer);
    // A group that holds a timer is no timer itself to its parent.
    EXPECT_FALSE(IsTimerNode(group.get()));
    EXPECT_TRUE(IsTimerNode(rawTimer));

    // Prerendered state counts the renderables only.
    EXPECT_FALSE(group->FullyPrerendered());
    group->PreRender(TKivo_StateVar {});
    EXPECT_TRUE(group->FullyPrerendered());
}

TEST(KivoGroup, CloneCopiesChildrenAndValues)
{
    auto j = NewJournal();
    auto group = New<TKivo_Group>();
    group->SetAlpha(0.3);
    group->SetEnabled(false);
    group->SetName("Mine");
    AddRecorder(*group, "a", j);
    auto clone = group->Clone();
    // Clone returns the base type, so the cast also proves that the copy is a real group and not a
    // plain node.
    auto* copy = dynamic_cast<TKivo_Group*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Mine");
    // Compared as a double: an alpha that had passed through a float would no longer match 0.3
    // this closely.
    EXPECT_DOUBLE_EQ(copy->Alpha(), 0.3);
    EXPECT_FALSE(copy->Enabled());
    ASSERT_EQ(copy->GetChildCount(), 1);
    // Different addresses mean that the child was cloned as well, so each group owns its own.
    EXPECT_NE(copy->GetChild(0), group->GetChild(0));
}

TEST(KivoSwitch, ShowsOnlyAValidChoice)
{
    struct Case {
        int choice;
        bool enabled;
        std::vector<std::string> rendered;
    };
    // With two children the valid choices are 0 and 1, so 2 is one past the end and -1 chooses
    // none. The last case has a valid choice but a disabled switch.
    const Case cases[] = {
        { 2, true, {} },
        { -1, true, {} },
        { 1, true, { "b:LightON", "b:Render", "b:LightOFF" } },
        { 0, false, {} },
    };
    for (const Case& c : cases) {
        auto j = NewJournal();
        auto sw = New<TKivo_Switch>();
        AddRecorder(*sw, "a", j);
        AddRecorder(*sw, "b", j);
        sw->SetWhichChoice(c.choice);
        sw->SetEnabled(c.enabled);
        sw->Render(TKivo_StateVar {});
        EXPECT_EQ(*j, c.rendered) << "choice " << c.choice;
        j->clear();
        // Post-rendering reaches both, whatever the choice.
        sw->PostRender(PRL_HIGH);
        EXPECT_THAT(*j, ElementsAre("a:PostRender", "b:PostRender"));
    }
}

TEST(KivoSwitch, PrerendersPlaysAndForwardsInputToTheChoiceOnly)
{
    auto j = NewJournal();
    auto sw = New<TKivo_Switch>();
    TKivoTest_Recorder* a = AddRecorder(*sw, "a", j);
    TKivoTest_Recorder* b = AddRecorder(*sw, "b", j);
    // Only b gets a duration, so a result of 9 can come from no other child.
    b->duration = 9;
    EXPECT_DOUBLE_EQ(sw->GetDuration(), -1);
    EXPECT_TRUE(sw->FullyPrerendered()); // nothing to show, nothing to prepare

    sw->SetWhichChoice(1);
    EXPECT_DOUBLE_EQ(sw->GetDuration(), 9);
    EXPECT_FALSE(sw->FullyPrerendered());
    sw->PreRender(TKivo_StateVar {});
    EXPECT_TRUE(sw->FullyPrerendered());
    // The child that was not chosen stays unprepared, so changing the choice later means another
    // PreRender before the switch is ready again.
    EXPECT_FALSE(a->FullyPrerendered());

    // Input reaches the chosen child with the caller's record, enabled or not.
    sw->SetEnabled(false);
    TKivo_StateVar state;
    sw->KeyDown(state, 13, 0);
    sw->MouseMove(state, 0, 1, 2);
    // The changes show up in this very record, so the switch hands on a reference; a copy would
    // lose the child's request.
    EXPECT_TRUE(state.Refresh);
    EXPECT_EQ(state.Animated, 1);
    j->clear();
    // Audio only while enabled.
    sw->PreRenderAudio(state);
    // Both audio calls end at the switch while it is disabled, and 0 is returned without asking
    // the child.
    EXPECT_EQ(sw->RenderAudio(state), 0);
    EXPECT_TRUE(j->empty());
    sw->SetEnabled(true);
    sw->RenderAudio(state);
    sw->PostRenderAudio(state);
    // Playing goes to the choice only, but the call afterwards reaches both children, so one that
    // was played before the choice changed still gets its PostRenderAudio.
    EXPECT_THAT(*j, ElementsAre("b:RenderAudio", "a:PostRenderAudio", "b:PostRenderAudio"));

    auto clone = sw->Clone();
    EXPECT_EQ(static_cast<TKivo_Switch*>(clone.get())->WhichChoice(), 1);
}

TEST(KivoFontStyle, ChildrenDrawInTheNodesFont)
{
    auto j = NewJournal();
    auto style = New<TKivo_FontStyle>();
    style->SetFamily("DejaVu Sans");
    style->SetSize(14);
    style->SetOutlineSize(1.5);
    TKivoTest_Recorder* child = AddRecorder(*style, "a", j);
    TKivo_StateVar state;
    // A different family in the incoming state shows that the node's font replaces the inherited
    // one for its children.
    state.Font.Family = "Arial";
    style->Render(state);
    EXPECT_EQ(child->lastState.Font.Family, "DejaVu Sans");
    EXPECT_EQ(child->lastState.Font.Size, 14);
    EXPECT_FLOAT_EQ(child->lastState.Font.OutlineSize, 1.5f);
    // Cleared so that PreRender has to supply the font again by itself.
    child->lastState = TKivo_StateVar {};
    style->PreRender(state, TKivo_LevelVar {});
    EXPECT_EQ(child->lastState.Font.Family, "DejaVu Sans");
    EXPECT_EQ(state.Font.Family, "Arial");
    // Defaults of a new node.
    auto fresh = New<TKivo_FontStyle>();
    EXPECT_EQ(fresh->Font().Family, "Arial");
    EXPECT_EQ(fresh->Font().Size, 10);
    EXPECT_TRUE(Color4bEqual(fresh->Font().Color, MakeColor4b(255, 255, 255, 255)));
}

// The transform's matrices go in front of the view one after the other, so a child meets
// the translation first and the rotation after it: a quad at the origin moved a quarter to
// the right and turned a quarter round lands a quarter above the centre.
TEST(KivoTransform, TranslationComesBeforeTheRotation)
{
    kivo3d::TPainterDevice device(100, 100);
    const TKivo_StateVar state = kivotest::UnitSceneState(device, 100, 100);

    // A child that draws a small white quad about its origin.
    class TDot : public TKivo_Renderable {
    public:
        void Render(const TKivo_StateVar& s) override
        {
            // The scene maps x to pixel 50 + 100x and y to pixel 50 - 100y, so this quad is ten
            // pixels wide and undrawn pixels stay black.
            const kivotest::Quad q = kivotest::MakeQuad(-0.05f, -0.05f, 0.05f, 0.05f, 0xFFFFFFFF);
            s.D3DD->DrawPrimitiveUP(kivo3d::PT_TRIANGLEFAN, 2, q.v, sizeof(kivo3d::Vertex));
        }
    };
    auto transform = New<TKivo_Transform>();
    transform->SetTranslation(MakeVector3f(0.25f, 0, 0));
    // The axis comes first and the angle, in radians, last: a quarter turn about z takes (0.25, 0)
    // to (0, 0.25).
    transform->SetRotation(MakeRotationf(0, 0, 1, 3.14159265f / 2));
    std::unique_ptr<TKivo_Node> dot = New<TDot>();
    ASSERT_TRUE(transform->Add(dot));
    transform->Render(state);
    const QImage image = device.Image();
    EXPECT_EQ(kivotest::Probe(image, 50, 25), 0xFFFFFFFFu); // (0, 0.25)
    // In the opposite order the turn would leave the quad at the origin and the move would then
    // bring it here.
    EXPECT_EQ(kivotest::Probe(image, 75, 50), 0xFF000000u); // not (0.25, 0)
    EXPECT_EQ(kivotest::Probe(image, 50, 50), 0xFF000000u);
    // The view transform is put back.
    kivo3d::Matrix view, ident;
    device.GetTransform(kivo3d::TS_VIEW, view);
    MatrixIdentity(ident);
    // A comparison byte by byte, so the old matrix has to come back exactly. Undoing the changes
    // by calculation could leave a rounding error or a negative zero, which would count as a
    // difference.
    EXPECT_EQ(std::memcmp(&view, &ident, sizeof view), 0);
}

// In the same order a point is moved onto the centre, scaled, and moved back: with centre c
// and scale 2, x becomes 2(x + c) - c.
TEST(KivoTransform, CentreAndScaleComposeInTheDeviceOrder)
{
    kivo3d::TPainterDevice device(100, 100);
    const TKivo_StateVar state = kivotest::UnitSceneState(device, 100, 100);
    class TSquare : public TKivo_Renderable {
    public:
        void Render(const TKivo_StateVar& s) override
        {
            const kivotest::Quad q = kivotest::MakeQuad(0.0f, 0.0f, 0.1f, 0.1f, 0xFFFF0000);
            s.D3DD->DrawPrimitiveUP(kivo3d::PT_TRIANGLEFAN, 2, q.v, sizeof(kivo3d::Vertex));
        }
    };
    auto transform = New<TKivo_Transform>();
    // With c = 0.1 and scale 2, the edge at 0 goes to 2 * 0.1 - 0.1 = 0.1 and the edge at 0.1 goes
    // to 2 * 0.2 - 0.1 = 0.3.
    transform->SetCenter(MakeVector3f(0.1f, 0.1f, 0));
    transform->SetScale(MakeVector3f(2, 2, 1));
    std::unique_ptr<TKivo_Node> square = New<TSquare>();
    transform->Add(square);
    transform->Render(state);
    // [0, 0.1] becomes [0.1, 0.3]: pixels 60 to 79 across, 20 to 39 down.
    const QImage image = device.Image();
    // This probe and the next lie just inside two opposite corners, so together they check both
    // position and size.
    EXPECT_EQ(kivotest::Probe(image, 61, 38), 0xFFFF0000u);
    EXPECT_EQ(kivotest::Probe(image, 78, 21), 0xFFFF0000u);
    EXPECT_EQ(kivotest::Probe(image, 58, 30), 0xFF000000u);
    // Moving by -c first and back by +c afterwards would spread the square over -0.1 to 0.1 and
    // cover this pixel, and so would no transform at all.
    EXPECT_EQ(kivotest::Probe(image, 55, 45), 0xFF000000u);
    auto clone = transform->Clone();
    EXPECT_FLOAT_EQ(static_cast<TKivo_Transform*>(clone.get())->Scale().x, 2);
}

TEST(KivoGroupTypes, RegisteredWithTheirDescriptors)
{
    // Has to run before the lookups, which search the registered types.
    kivotest::FreshBaseRegistry();
    struct Case {
        const char* type;
        const char* className;
        const char* objectName;
        const char* category;
    };
    const Case cases[] = {
        { "Group", "TKivo_Group", "AudioGroup", "Object" },
        { "Transform", "TKivo_Transform", "Transform", "Object" },
        { "Switch", "TKivo_Switch", "Switch", "Object" },
        { "FontStyle", "TKivo_FontStyle", "FontStyle", "Text" },
    };
    for (const Case& c : cases) {
        const TKivo_NodeInfo* info = FindNodeInfo(c.type);
        ASSERT_NE(info, nullptr) << c.type;
        // The same address is expected, so the type name and the class name lead to one descriptor
        // and not to two equal ones.
        EXPECT_EQ(info, FindNodeInfo(c.className));
        EXPECT_EQ(info->objectName, c.objectName);
        EXPECT_EQ(info->entry, c.category);
        auto node = TKivo_Node::GenInstance(info);
        EXPECT_EQ(node->GetNodeType(), c.type);
        // A node made from a descriptor starts out with its type as its name, not with the object
        // name: "Group", not "AudioGroup".
        EXPECT_EQ(node->GetName(), c.type);
    }
}

TEST(KivoGroupTypes, FieldsInFileOrder)
{
    struct Case {
        // The unique_ptr makes a case impossible to copy, so the loop below has to go through the
        // array by reference.
        std::unique_ptr<TKivo_Node> node;
        std::vector<std::string> fields;
    };
    Case cases[] = {
        { New<TKivo_Group>(), { "Name", "Alpha", "Enabled" } },
        { New<TKivo_Transform>(),
            { "Name", "Alpha", "Enabled", "Center", "Rotation", "Scale", "ScaleOrientation",
                "Translation" } },
        { New<TKivo_FontStyle>(),
            { "Name", "Alpha", "Enabled", "Family", "Size", "FontStyle", "Color", "OutlineSize",
                "OutLineColor" } },
        { New<TKivo_Switch>(), { "Name", "Alpha", "Enabled", "Switch" } },
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (int i = 0; i < c.node->GetFieldCount(); ++i)
            got.push_back(c.node->GetFieldName(i));
        // The whole list is compared, so a missing, extra or misplaced field fails. The three
        // fields of the group come first and each class adds its own after them.
        EXPECT_EQ(got, c.fields) << c.node->ClassName();
    }
}

TEST(KivoNodeIcons, LoadedAtStartUpForEveryName)
{
    for (const char* name : { "BM_VIDEO", "BM_Menu", "BM_GROUP", "BM_TRANSFORM",
             "BM_TEXTURETRANSFORM", "BM_SHAPE", "BM_TEXTURE", "BM_BOX", "BM_PLANE", "BM_SWITCH",
             "BM_AUDIO", "BM_TIMER", "BM_FONTSTYLE", "BM_TEXT" }) {
        // The pointer is only looked at and never freed here; the icon belongs to the icon table.
        const TBitmap32* icon = KivoNodeIcon(name);
        ASSERT_NE(icon, nullptr) << name;
        EXPECT_EQ(icon->Width(), 32);
        EXPECT_EQ(icon->Height(), 32);
        // A tile on a transparent background.
        EXPECT_EQ(icon->Pixel(0, 0) >> 24, 0u) << name;
        // The top byte of a pixel is its alpha: 0 in the corner and 255 here, near the left edge
        // at half height.
        EXPECT_EQ(icon->Pixel(4, 16) >> 24, 255u) << name;
    }
    // An unknown name gives null, so a caller has to test the result before using it.
    EXPECT_EQ(KivoNodeIcon("BM_NONE"), nullptr);
    // A new node's descriptor carries its class's icon.
    EXPECT_EQ(New<TKivo_Switch>()->NodeInfo()->icon32x32, KivoNodeIcon("BM_SWITCH"));
}
