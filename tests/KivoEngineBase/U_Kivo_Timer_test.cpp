// The timer: which children it takes, its duration, clones and its file form.
#include <gtest/gtest.h>

#include "KivoSampleNodes.h"
#include "KivoTimingFixtures.h"
#include "U_Kivo_Interpolator.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_StateVar.h"
#include "U_Kivo_Timer.h"

namespace {

using KivoTimer = KivoBaseTypesTest;

// Makes an interpolator with one value per key, so that the two lists match in length. The values
// themselves do not matter to the callers, which look at keys and counts.
std::unique_ptr<TKivo_Node> Keys(std::initializer_list<double> keys)
{
    auto node = New<TKivo_Interpolatorv3fv>();
    node->SetKey(keys);
    node->SetValue(AOV3F(keys.size()));
    return node;
}

TEST_F(KivoTimer, NewTimerIsAnEnabledEmptyTimer)
{
    auto timer = New<TKivo_Timer>();
    EXPECT_EQ(timer->Name(), "Timer");
    EXPECT_EQ(timer->GetNodeType(), "Timer");
    EXPECT_EQ(timer->NodeInfo()->objectName, "Timer");
    EXPECT_EQ(timer->NodeInfo()->icon32x32, KivoNodeIcon("BM_TIMER"));
    // The typed interpolators share the timer's picture, while their plain base has none.
    EXPECT_EQ(New<TKivo_Interpolatorc4bv>()->NodeInfo()->icon32x32, KivoNodeIcon("BM_TIMER"));
    EXPECT_EQ(New<TKivo_Interpolator>()->NodeInfo()->icon32x32, nullptr);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->ChildCount(), 0);
    // -1 marks a timer without children, which keeps it apart from one whose latest key is at 0.
    EXPECT_DOUBLE_EQ(timer->Duration(), -1.0);
    EXPECT_TRUE(timer->isTimer());
    // A timer answers with itself; a clip, in contrast, hands out the timer among its children.
    EXPECT_EQ(timer->getTimer(), timer.get());
    // The children are not a field, although the saved form has an item for them.
    ASSERT_EQ(timer->FieldCount(), 2);
    EXPECT_EQ(timer->GetFieldName(1), "Enabled");
}

TEST_F(KivoTimer, TakesTimablesOnly)
{
    auto timer = New<TKivo_Timer>();
    std::unique_ptr<TKivo_Node> leaf = New<TKivoTest_Leaf>();
    // An empty owner, to show that adding nothing is refused and not stored as a null child.
    std::unique_ptr<TKivo_Node> none;
    std::unique_ptr<TKivo_Node> interpolator = New<TKivo_Interpolatorc4bv>();
    std::unique_ptr<TKivo_Node> plain = New<TKivo_Timable>();

    EXPECT_FALSE(timer->Accept(leaf.get()));
    EXPECT_FALSE(timer->Accept(nullptr));
    EXPECT_TRUE(timer->Accept(interpolator.get()));
    EXPECT_FALSE(timer->Add(leaf));
    EXPECT_NE(leaf, nullptr) << "a refused node stays with the caller";
    EXPECT_FALSE(timer->Add(none));
    // An index may be at most the current count. The refusal leaves the node with its owner, which
    // is what allows the same node to be added below.
    EXPECT_FALSE(timer->Insert(1, interpolator)) << "no index 1 in an empty timer";
    ASSERT_NE(interpolator, nullptr);
    // The address is noted beforehand because a successful Add or Insert empties the owner passed
    // to it.
    TKivo_Node* second = interpolator.get();
    EXPECT_TRUE(timer->Add(interpolator));
    TKivo_Node* first = plain.get();
    // Inserting at 0 pushes the child already there to index 1, so the node added later comes
    // first.
    EXPECT_TRUE(timer->Insert(0, plain));
    ASSERT_EQ(timer->ChildCount(), 2);
    EXPECT_EQ(timer->GetChild(0), first);
    EXPECT_EQ(timer->GetChild(1), second);
    EXPECT_EQ(timer->GetChild(2), nullptr);
    EXPECT_EQ(timer->GetChild(-1), nullptr);
}

TEST_F(KivoTimer, ExtractAndRemoveOnlyTheirOwnChildren)
{
    auto timer = New<TKivo_Timer>();
    auto stranger = New<TKivo_Interpolator>();
    std::unique_ptr<TKivo_Node> child = New<TKivo_Interpolator>();
    TKivo_Node* taken = child.get();
    ASSERT_TRUE(timer->Add(child));

    // A node that is not a child gives null and changes nothing, even though its type is one the
    // timer would take.
    EXPECT_EQ(timer->Extract(stranger.get()), nullptr);
    EXPECT_EQ(timer->Extract(nullptr), nullptr);
    EXPECT_FALSE(timer->Remove(stranger.get()));
    EXPECT_EQ(timer->ChildCount(), 1);

    // Extract hands the same object back with its ownership, so it can be added again. Remove only
    // reports whether it took the child out.
    std::unique_ptr<TKivo_Node> back = timer->Extract(taken);
    EXPECT_EQ(back.get(), taken);
    EXPECT_EQ(timer->ChildCount(), 0);
    ASSERT_TRUE(timer->Add(back));
    EXPECT_TRUE(timer->Remove(taken));
    EXPECT_EQ(timer->ChildCount(), 0);
}

// A timable that counts the idle passes it receives, as an animation would.
class Ticker : public TKivo_Timable {
public:
    static constexpr const char* kClassName = "Ticker";
    const char* ClassName() const override { return kClassName; }
    // The counter belongs to the test. It must be set before the first idle pass, as idle writes
    // through it unchecked, and it must outlive the ticker.
    int* ticks = nullptr;
    void idle(TKivo_StateVar& state) override
    {
        ++*ticks;
        // Written through the reference, so the total shows in the caller's state only if the
        // timer passes on that state and not a copy.
        ++state.Animated;
    }
};

TEST_F(KivoTimer, IdlesEveryChildWhateverEnabledHolds)
{
    auto timer = New<TKivo_Timer>();
    int ticks = 0;
    for (int i = 0; i < 3; ++i) {
        auto ticker = New<Ticker>();
        ticker->ticks = &ticks;
        // Add takes a reference to a base-class owner, to which an owner of a Ticker cannot bind,
        // hence the move into one first.
        std::unique_ptr<TKivo_Node> node = std::move(ticker);
        ASSERT_TRUE(timer->Add(node));
    }
    TKivo_StateVar state;
    timer->idle(state);
    timer->SetEnabled(false);
    timer->idle(state);
    // Three children times two passes. Had the disabled timer skipped its pass, both totals would
    // stop at 3.
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(state.Animated, 6) << "the children get the caller's state";
}

TEST_F(KivoTimer, LastsAsLongAsItsLatestKey)
{
    auto timer = New<TKivo_Timer>();
    // The longest child is in the middle and the one without keys comes last, so neither the first
    // nor the last child decides. The result is the maximum of 3.0 and 7.25, not their sum.
    for (auto keys : { std::initializer_list<double> { 0.5, 3.0 },
             std::initializer_list<double> { 7.25 }, std::initializer_list<double> {} }) {
        auto node = Keys(keys);
        ASSERT_TRUE(timer->Add(node));
    }
    EXPECT_DOUBLE_EQ(timer->Duration(), 7.25);
}

TEST_F(KivoTimer, CloneIsATimerWithCopiesOfItsChildren)
{
    auto timer = New<TKivo_Timer>();
    timer->SetName("Fade");
    timer->SetDisplayName("Fade in");
    // A new timer is enabled, so only the value false can show that the flag is copied.
    timer->SetEnabled(false);
    auto child = Keys({ 1.0, 2.0 });
    TKivo_Node* original = child.get();
    ASSERT_TRUE(timer->Add(child));

    std::unique_ptr<TKivo_Node> copy = timer->Clone();
    auto* clone = dynamic_cast<TKivo_Timer*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Name(), "Fade");
    EXPECT_EQ(clone->DisplayName(), "Fade in");
    EXPECT_FALSE(clone->Enabled());
    ASSERT_EQ(clone->ChildCount(), 1);
    // The copy needs a child of its own: each timer owns its children, and a shared one would have
    // two owners.
    EXPECT_NE(clone->GetChild(0), original);
    auto* keys = dynamic_cast<TKivo_Interpolatorv3fv*>(clone->GetChild(0));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->Key(), (AOD { 1.0, 2.0 }));
    EXPECT_EQ(keys->Value().size(), 2u);
}

TEST_F(KivoTimer, SavedTimerHoldsItsInterpolatorsAndReadsBack)
{
    auto timer = New<TKivo_Timer>();
    timer->SetEnabled(false);
    auto moves = New<TKivo_Interpolatorv3fv>();
    moves->SetKey({ 0.0, 1.5 });
    moves->SetValue({ MakeVector3f(1, 2.5f, 0), MakeVector3f(-1, 0, 3) });
    moves->SetTime(0.25);
    auto colours = New<TKivo_Interpolatorc4bv>();
    colours->SetKey({ 2.0 });
    colours->SetValue({ MakeColor4b(10, 20, 30, 40) });
    // Both typed owners are empty from here on, so their settings had to be complete before this
    // point.
    std::unique_ptr<TKivo_Node> a = std::move(moves), b = std::move(colours);
    ASSERT_TRUE(timer->Add(a));
    ASSERT_TRUE(timer->Add(b));

    auto elem = timer->GenXML(nullptr);
    EXPECT_EQ(elem->Name, "Timer");
    // The order matters here, because the children's element is fetched below by its index 2.
    EXPECT_EQ(ItemNames(*elem), (std::vector<std::string> { "Name", "Enabled", "Children" }));
    const TKivo_XmlElem& children = *elem->Items[2];
    EXPECT_EQ(
        ItemNames(children), (std::vector<std::string> { "Interpolatorv3fv", "Interpolatorc4bv" }));
    // Both kinds write the same four items, whether or not a time was set. None is called Time;
    // the 0.25 set above still has to survive the reading below.
    for (const auto& child : children.Items)
        EXPECT_EQ(
            ItemNames(*child), (std::vector<std::string> { "Name", "Key", "Fraction", "Value" }));

    const std::string bytes = WriteNodeFile(*timer);
    auto read = ReadNodeFile(bytes);
    ASSERT_NE(read, nullptr);
    // Saving the reloaded timer must give the same bytes, which covers whatever the single checks
    // below do not look at.
    EXPECT_EQ(WriteNodeFile(*read), bytes);
    auto* back = dynamic_cast<TKivo_Timer*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->Enabled());
    ASSERT_EQ(back->ChildCount(), 2);
    auto* v = dynamic_cast<TKivo_Interpolatorv3fv*>(back->GetChild(0));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Key(), (AOD { 0.0, 1.5 }));
    EXPECT_DOUBLE_EQ(v->Time(), 0.25);
    ASSERT_EQ(v->Value().size(), 2u);
    EXPECT_FLOAT_EQ(v->Value()[0].y, 2.5f);
    EXPECT_FLOAT_EQ(v->Value()[1].z, 3.0f);
    auto* c = dynamic_cast<TKivo_Interpolatorc4bv*>(back->GetChild(1));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Value().size(), 1u);
    EXPECT_TRUE(Color4bEqual(c->Value()[0], MakeColor4b(10, 20, 30, 40)));
}

TEST_F(KivoTimer, ReadingSkipsChildrenThatAreNotTimables)
{
    // A timer element naming a registered type it does not take keeps its other children.
    auto other = New<TKivo_Timer>();
    auto timer = New<TKivo_Timer>();
    // The saved form of an empty timer serves as the frame, and its children's element is put in
    // by hand, since Add would refuse the wrong type.
    auto elem = timer->GenXML(nullptr);
    auto* children = elem->AddItem(std::make_unique<TKivo_XmlElem>("Children"));
    children->AddItem(other->GenXML(children)); // a timer is not a timable
    children->AddItem(Keys({ 4.0 })->GenXML(children));
    TXMLParserInfo info;
    timer->AssignXML(elem.get(), info);
    // The refused child stands first, so reading has to go on after it. The duration of 4.0 proves
    // that the survivor is the interpolator.
    ASSERT_EQ(timer->ChildCount(), 1);
    EXPECT_DOUBLE_EQ(timer->Duration(), 4.0);
}

} // namespace
