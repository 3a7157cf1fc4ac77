// The prerender thread with items whose prerender can be held on a latch, so that a test
// decides exactly which request is in work while it queues, removes and withdraws others.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KivoPainterDevice.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_PreRenderer.h"

namespace {

// What the items did, in order, and the latch one item's prerender waits on.
struct Journal {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> lines;
    std::string holdTag; // the item whose prerender waits for Release
    bool holding = false; // that item is inside its prerender
    bool released = false;

    void Add(std::string line)
    {
        {
            std::lock_guard<std::mutex> lock(m);
            lines.push_back(std::move(line));
        }
        cv.notify_all();
    }
    // Waits (at most a few seconds) until `line` has been written.
    bool WaitFor(const std::string& line)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10),
            [&] { return std::find(lines.begin(), lines.end(), line) != lines.end(); });
    }
    bool WaitHolding()
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return holding; });
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            released = true;
        }
        cv.notify_all();
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m);
        return lines;
    }
    int CountOf(const std::string& line)
    {
        auto all = Lines();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
};

class TLatchItem : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TLatchItem";
    const char* ClassName() const override { return kClassName; }

    TLatchItem(std::string tag, std::shared_ptr<Journal> journal)
        : FTag(std::move(tag))
        , FJournal(std::move(journal))
    {
        // Two steps: a quick level 1, then everything.
        SetPreRenderedMaxLevel(2);
    }
    ~TLatchItem() override { FJournal->Add("free " + FTag); }

    using TKivo_Renderable::PreRender;
    void PreRender(const TKivo_StateVar& state) override
    {
        {
            std::unique_lock<std::mutex> lock(FJournal->m);
            if (FJournal->holdTag == FTag) {
                FJournal->holding = true;
                FJournal->cv.notify_all();
                FJournal->cv.wait(lock, [&] { return FJournal->released; });
                FJournal->holdTag.clear();
                FJournal->holding = false;
                FJournal->released = false;
            }
        }
        while (PreRenderAllowed(state) && !GetFullyPrerendered())
            PreRenderStepDone();
        FJournal->Add("pre " + FTag + " " + std::to_string(state.PrerenderLevel));
    }
    void PostRender(KIVO_POSTRENDER_LEVEL) override
    {
        SetPreRenderedLevel(0);
        FJournal->Add("post " + FTag);
    }

private:
    std::string FTag;
    std::shared_ptr<Journal> FJournal;
};

class PreRendererTest : public ::testing::Test {
protected:
    PreRendererTest()
    {
        state.D3D = &d3d;
        state.D3DD = &device;
    }
    // A new item the test owns until it hands it to the thread with Remove.
    TLatchItem* Item(const std::string& tag)
    {
        items.push_back(New<TLatchItem>(tag, journal));
        return items.back().get();
    }
    // The test no longer frees the item: the thread does.
    void GiveUp(TLatchItem* item)
    {
        for (auto& owned : items)
            if (owned.get() == item)
                owned.release();
    }
    TKivo_StateVar At(std::int32_t level)
    {
        TKivo_StateVar s = state;
        s.PrerenderLevel = level;
        return s;
    }
    // Holds `tag`'s next prerender; returns once the thread is inside it.
    void Hold(const std::string& tag)
    {
        std::lock_guard<std::mutex> lock(journal->m);
        journal->holdTag = tag;
    }
    // The pre lines in the order the thread wrote them.
    std::vector<std::string> Prerenders()
    {
        std::vector<std::string> out;
        for (const auto& line : journal->Lines())
            if (line.rfind("pre ", 0) == 0)
                out.push_back(line);
        return out;
    }

    kivo3d::TPainterD3D d3d;
    kivo3d::TPainterDevice device { 4, 4 };
    TKivo_StateVar state;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::vector<std::unique_ptr<TLatchItem>> items;
    // Declared last: destroyed first, while the items it may free or touch are still owned.
    std::unique_ptr<TKivo_PreRenderer> thread = std::make_unique<TKivo_PreRenderer>();
};

TEST(PreRendererNodeList, FilesByLevelKeepsOrderAndExtracts)
{
    auto a = New<TLatchItem>("a", std::make_shared<Journal>());
    auto b = New<TLatchItem>("b", std::make_shared<Journal>());
    TKivo_StateVar s;
    auto req = [&](TKivo_Renderable* n, std::int32_t level) {
        s.PrerenderLevel = level;
        return new TKivo_PreRendererNode(n, s);
    };
    EXPECT_EQ(TKivo_PreRendererNodeList(0, true).Dim(), 1);
    EXPECT_EQ(TKivo_PreRendererNodeList(-3, true).Dim(), 1);

    TKivo_PreRendererNodeList list(2, true);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.First(), nullptr);
    auto* a5 = req(a.get(), 5);
    auto* b1 = req(b.get(), 1);
    auto* a0 = req(a.get(), -7); // below 1 files with the quick ones
    auto* b9 = req(b.get(), 9);
    for (auto* r : { a5, b1, a0, b9 })
        list.Add(r);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.First(), b1);
    EXPECT_EQ(list.Last(), b9);

    list.ExtractAll(a.get(), 4); // only a5 is above 4
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.ExtractFirst(b1), b1);
    EXPECT_EQ(list.ExtractFirst(b1), nullptr);
    delete b1;
    EXPECT_EQ(list.First(), a0);
    list.ExtractAll(b.get());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.ExtractLast(a0), a0);
    delete a0;
    EXPECT_TRUE(list.Empty());
}

TEST_F(PreRendererTest, StartsWithTheFirstRequestAndPrerendersQuickLevelsFirst)
{
    EXPECT_FALSE(thread->Started());
    auto* a = Item("a");
    auto* b = Item("b");
    auto* c = Item("c");
    thread->SetLoop(false); // queue everything before the first pass
    thread->PreRender(a, At(-1)); // everything
    thread->PreRender(b, At(2));
    thread->PreRender(c, At(1));
    EXPECT_TRUE(thread->Started());
    EXPECT_EQ(thread->PrerenderCount(), 3);
    thread->SetLoop(true);
    ASSERT_TRUE(journal->WaitFor("pre b 2"));
    EXPECT_EQ(
        Prerenders(), (std::vector<std::string> { "pre c 1", "pre a 2147483647", "pre b 2" }));
    EXPECT_EQ(a->PreRenderedLevel(), KIVO_MAX_LEVEL);
    EXPECT_EQ(c->PreRenderedLevel(), 1);
}

TEST_F(PreRendererTest, RequeueRules)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> levels; // queued in this order while the thread waits
        int alreadyAt; // the item's level before queueing
        std::vector<std::int32_t> waiting; // the levels left waiting
    };
    const Case cases[] = {
        { "lower level replaces the higher", { 2, 1 }, 0, { 1 } },
        { "higher level comes after the lower", { 1, 2 }, 0, { 1, 2 } },
        { "same level twice", { 2, 2 }, 0, { 2, 2 } },
        { "everything asked of a finished item", { -1 }, KIVO_MAX_LEVEL, {} },
        { "level already reached", { 1, 1 }, 1, {} },
        { "negative asks for everything", { -1 }, 1, { KIVO_MAX_LEVEL } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The item outlives the thread, which may still be working on it when the case ends.
        auto item = New<TLatchItem>("x", journal);
        TKivo_PreRenderer pr;
        pr.SetLoop(false);
        item->SetPreRenderedLevel(c.alreadyAt);
        for (std::int32_t level : c.levels)
            pr.PreRender(item.get(), At(level));
        EXPECT_EQ(pr.PrerenderCount(), static_cast<int>(c.waiting.size()));
        pr.SetLoop(true);
        for (std::int32_t level : c.waiting)
            EXPECT_TRUE(journal->WaitFor("pre x " + std::to_string(level)));
        pr.Clear();
    }
}

TEST_F(PreRendererTest, PostRenderReplacesPrerenderAndNeedsSomethingPrepared)
{
    auto* a = Item("a");
    auto* b = Item("b");
    thread->SetLoop(false);
    thread->PreRender(a, At(1));
    thread->PostRender(a, state); // nothing prepared yet: withdrawn, nothing queued
    EXPECT_EQ(thread->PrerenderCount(), 0);
    EXPECT_EQ(thread->PostRenderCount(), 0);
    b->SetPreRenderedLevel(1);
    thread->PostRender(b, state);
    EXPECT_EQ(thread->PostRenderCount(), 1);
    thread->PreRender(b, At(2)); // queueing again drops the post-render
    EXPECT_EQ(thread->PostRenderCount(), 0);
    EXPECT_EQ(thread->PrerenderCount(), 1);
    thread->PostRender(b, state);
    thread->SetLoop(true);
    ASSERT_TRUE(journal->WaitFor("post b"));
    EXPECT_EQ(b->PreRenderedLevel(), 0);
    EXPECT_TRUE(Prerenders().empty());
}

TEST_F(PreRendererTest, RequestWithoutDeviceIsDroppedWithoutEvents)
{
    auto* a = Item("a");
    auto* b = Item("b");
    thread->SetOnPreRendered([this](TKivo_Renderable*) { journal->Add("event"); });
    TKivo_StateVar none = At(1);
    none.D3DD = nullptr;
    thread->PreRender(a, none);
    thread->PreRender(b, At(1));
    ASSERT_TRUE(journal->WaitFor("event"));
    EXPECT_EQ(Prerenders(), std::vector<std::string> { "pre b 1" });
    EXPECT_EQ(journal->CountOf("event"), 1);
    EXPECT_EQ(a->PreRenderedLevel(), 0);
}

TEST_F(PreRendererTest, RemovedInWorkIsFreedAfterItsWorkAndEvents)
{
    auto* a = Item("a");
    thread->SetOnPreRender([this](TKivo_Renderable*) { journal->Add("event 1"); });
    thread->SetOnPreRendered([this](TKivo_Renderable*) { journal->Add("event 2"); });
    Hold("a");
    thread->PreRender(a, At(1));
    ASSERT_TRUE(journal->WaitHolding());
    GiveUp(a);
    thread->Remove(a);
    EXPECT_EQ(thread->RemoveCount(), 0); // marked in work, not queued
    journal->Release();
    ASSERT_TRUE(journal->WaitFor("free a"));
    EXPECT_EQ(
        journal->Lines(), (std::vector<std::string> { "pre a 1", "event 1", "event 2", "free a" }));
}

// Clearing a handler while the prerender thread runs it returns only after that call: the
// handler's owner (the window's views) may be freed right after.
TEST_F(PreRendererTest, ClearingAHandlerWaitsForItsRunningCall)
{
    auto* a = Item("a");
    std::atomic<bool> entered { false };
    std::atomic<bool> left { false };
    thread->SetOnPreRendered([&](TKivo_Renderable*) {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = true;
    });
    thread->PreRender(a, At(1));
    for (int i = 0; i < 5000 && !entered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(entered);
    thread->SetOnPreRendered(nullptr);
    EXPECT_TRUE(left);
}

TEST_F(PreRendererTest, RemovedWhileQueuedWaitsForTheNextWorkingPass)
{
    auto* a = Item("a");
    auto* b = Item("b");
    auto* c = Item("c");
    thread->SetLoop(false);
    thread->PreRender(a, At(1));
    GiveUp(a);
    GiveUp(b);
    thread->Remove(a);
    thread->Remove(b); // never queued
    EXPECT_EQ(thread->PrerenderCount(), 0);
    EXPECT_EQ(thread->RemoveCount(), 2);
    thread->SetLoop(true); // no work: deletions alone start no pass
    thread->PreRender(c, At(1));
    ASSERT_TRUE(journal->WaitFor("free b"));
    EXPECT_EQ(journal->Lines(), (std::vector<std::string> { "pre c 1", "free a", "free b" }));
}

TEST_F(PreRendererTest, RemovedThenQueuedAgainIsKept)
{
    // Both while queued and while in work: the new request wins and the item stays alive
    // through its next prerender.
    for (bool inWork : { false, true }) {
        SCOPED_TRACE(inWork ? "in work" : "queued");
        auto journalBefore = journal->Lines().size();
        auto* a = Item(inWork ? "w" : "q");
        const std::string tag = inWork ? "w" : "q";
        if (inWork) {
            Hold(tag);
            thread->PreRender(a, At(1));
            ASSERT_TRUE(journal->WaitHolding());
        } else {
            thread->SetLoop(false);
            thread->PreRender(a, At(1));
        }
        thread->Remove(a);
        thread->PreRender(a, At(2));
        EXPECT_EQ(thread->RemoveCount(), 0);
        if (inWork) {
            journal->Release();
        } else {
            thread->SetLoop(true);
        }
        ASSERT_TRUE(journal->WaitFor("pre " + tag + " 2"));
        // Another pass to be sure nothing frees it afterwards.
        auto* probe = Item(tag + "probe");
        thread->PreRender(probe, At(1));
        ASSERT_TRUE(journal->WaitFor("pre " + tag + "probe 1"));
        auto lines = journal->Lines();
        EXPECT_EQ(std::count(
                      lines.begin() + static_cast<long>(journalBefore), lines.end(), "free " + tag),
            0);
    }
}

TEST_F(PreRendererTest, ExtractWithdrawsWithoutFreeing)
{
    TKivo_Group* group = nullptr;
    auto owned = New<TKivo_Group>();
    group = owned.get();
    std::vector<TLatchItem*> kids;
    for (int i = 0; i < 7; ++i) {
        auto made = New<TLatchItem>("k" + std::to_string(i), journal);
        kids.push_back(made.get());
        std::unique_ptr<TKivo_Node> kid = std::move(made);
        ASSERT_TRUE(group->Add(kid));
    }
    thread->SetLoop(false);
    for (auto* kid : kids)
        thread->PreRender(kid, At(1));
    thread->Extract(group, 3, 5);
    EXPECT_EQ(thread->PrerenderCount(), 4);

    // An item in work that was removed and is then extracted is not freed either: whoever
    // extracted it keeps it.
    auto* held = Item("h");
    Hold("h");
    thread->Extract(group, 0, 6);
    thread->SetLoop(true);
    thread->PreRender(held, At(1));
    ASSERT_TRUE(journal->WaitHolding());
    thread->Remove(held);
    // Whoever extracts it may free it: the extract returns once the pass lets go of it.
    auto extracted = std::async(std::launch::async, [&] { thread->Extract(held); });
    EXPECT_EQ(extracted.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    journal->Release();
    extracted.get();
    auto* probe = Item("p");
    thread->PreRender(probe, At(1));
    ASSERT_TRUE(journal->WaitFor("pre p 1"));
    EXPECT_EQ(journal->CountOf("free h"), 0);
    EXPECT_EQ(Prerenders(), (std::vector<std::string> { "pre h 1", "pre p 1" }));
    thread.reset();
}

TEST_F(PreRendererTest, StopAndResumeKeepTheQueue)
{
    std::vector<TLatchItem*> waiting;
    auto* first = Item("first");
    Hold("first");
    thread->PreRender(first, At(1));
    ASSERT_TRUE(journal->WaitHolding());
    for (int i = 0; i < 50; ++i) {
        waiting.push_back(Item("w" + std::to_string(i)));
        thread->PreRender(waiting.back(), At(1));
    }
    thread->SetLoop(false);
    journal->Release();
    ASSERT_TRUE(journal->WaitFor("pre first 1"));
    // Once the pass in work is over the thread stops looping and leaves the 50 waiting.
    for (int spin = 0; spin < 1000 && thread->Looping(); ++spin)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(thread->Looping());
    EXPECT_EQ(thread->PrerenderCount(), 50);
    EXPECT_EQ(Prerenders().size(), 1u);
    thread->SetLoop(true);
    ASSERT_TRUE(journal->WaitFor("pre w49 1"));
    EXPECT_EQ(Prerenders().size(), 51u);
}

TEST_F(PreRendererTest, DestroyFreesEveryItemWaitingForDeletion)
{
    // Idle, never started, and with one item in work and others queued.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        auto pr = std::make_unique<TKivo_PreRenderer>();
        auto local = std::make_shared<Journal>();
        std::vector<std::unique_ptr<TLatchItem>> kept;
        if (variant == 1) {
            auto warm = New<TLatchItem>("warm", local);
            pr->PreRender(warm.get(), At(1));
            ASSERT_TRUE(local->WaitFor("pre warm 1"));
            kept.push_back(std::move(warm));
        }
        if (variant == 2) {
            {
                std::lock_guard<std::mutex> lock(local->m);
                local->holdTag = "busy";
            }
            auto busy = New<TLatchItem>("busy", local);
            pr->PreRender(busy.get(), At(1));
            ASSERT_TRUE(local->WaitHolding());
            pr->Remove(busy.release());
        }
        for (int i = 0; i < 100; ++i) {
            auto item = New<TLatchItem>(std::to_string(i), local);
            if (variant == 2)
                pr->PreRender(item.get(), At(2));
            pr->Remove(item.release());
        }
        if (variant == 2)
            local->Release();
        pr.reset();
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(local->CountOf("free " + std::to_string(i)), 1) << i;
        if (variant == 2) {
            EXPECT_EQ(local->CountOf("free busy"), 1);
        }
    }
}

TEST_F(PreRendererTest, ClearDropsRequestsAndFreesRemovedItems)
{
    auto* a = Item("a");
    auto* b = Item("b");
    thread->SetLoop(false);
    thread->PreRender(a, At(1));
    b->SetPreRenderedLevel(1);
    thread->PostRender(b, state);
    auto* gone = Item("gone");
    GiveUp(gone);
    thread->Remove(gone);
    thread->Clear();
    EXPECT_EQ(thread->PrerenderCount(), 0);
    EXPECT_EQ(thread->PostRenderCount(), 0);
    EXPECT_EQ(thread->RemoveCount(), 0);
    EXPECT_EQ(journal->Lines(), std::vector<std::string> { "free gone" });
}

} // namespace
