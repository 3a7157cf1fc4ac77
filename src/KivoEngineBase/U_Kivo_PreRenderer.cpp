/*
 * Prepares and releases renderables on one background thread. Callers move a node between three
 * queues: to prerender, to postrender and to free; the thread sleeps until signalled, then runs
 * passes while looping is on and work waits. Each pass takes at most one request of each work
 * kind, works on it with no queue lock held, raises the events and then frees removed nodes. Mutex
 * guards the two work queues, ExtractMutex the removal queue and the items in work; code that
 * needs both takes ExtractMutex first, or two threads could deadlock.
 */
#include "U_Kivo_PreRenderer.h"

#include <algorithm>

#include "Dispatcher.h"
#include "U_ImageLoader.h"
#include "U_Kivo_Group.h"

// ---------------------------------------------------------------------------------------------
// The queue

TKivo_PreRendererNodeList::TKivo_PreRendererNodeList(int Dim, bool AOwnsObjects)
    : FDim(Dim < 1 ? 1 : Dim)
    , FAOwnsObjects(AOwnsObjects)
{
    FList.resize(static_cast<std::size_t>(FDim));
}

TKivo_PreRendererNodeList::~TKivo_PreRendererNodeList()
{
    Clear();
}

// Levels outside 1 to FDim are clamped: with FDim 2, level 0 goes to the first sublist and level 7
// to the second.
void TKivo_PreRendererNodeList::Add(TKivo_PreRendererNode* request)
{
    const std::int32_t level = request->State().PrerenderLevel;
    const int sub = level < 1 ? 1 : (level > FDim ? FDim : level);
    FList[static_cast<std::size_t>(sub - 1)].push_back(request);
    ++FCount;
}

void TKivo_PreRendererNodeList::Clear()
{
    for (auto& sub : FList) {
        if (FAOwnsObjects)
            for (TKivo_PreRendererNode* request : sub)
                delete request;
        sub.clear();
    }
    FCount = 0;
}

template <class Pred> void TKivo_PreRendererNodeList::RemoveIf(Pred pred)
{
    for (auto& sub : FList) {
        // stable_partition keeps the queue order and leaves the matching requests intact at the
        // tail, so they can still be deleted; std::remove_if would not keep their values.
        auto keep = std::stable_partition(sub.begin(), sub.end(),
            [&](const TKivo_PreRendererNode* request) { return !pred(request); });
        for (auto it = keep; it != sub.end(); ++it) {
            if (FAOwnsObjects)
                delete *it;
            --FCount;
        }
        sub.erase(keep, sub.end());
    }
}

void TKivo_PreRendererNodeList::ExtractAll(const TKivo_Renderable* node)
{
    RemoveIf([node](const TKivo_PreRendererNode* request) { return request->Node() == node; });
}

void TKivo_PreRendererNodeList::ExtractAll(const TKivo_Renderable* node, std::int32_t level)
{
    RemoveIf([node, level](const TKivo_PreRendererNode* request) {
        return request->Node() == node && request->State().PrerenderLevel > level;
    });
}

// Takes the request out without deleting it, even from an owning list, so the caller must free it;
// nil when it is not queued.
TKivo_PreRendererNode* TKivo_PreRendererNodeList::ExtractFirst(TKivo_PreRendererNode* request)
{
    for (auto& sub : FList) {
        auto it = std::find(sub.begin(), sub.end(), request);
        if (it != sub.end()) {
            sub.erase(it);
            --FCount;
            return request;
        }
    }
    return nullptr;
}

TKivo_PreRendererNode* TKivo_PreRendererNodeList::ExtractLast(TKivo_PreRendererNode* request)
{
    for (auto sub = FList.rbegin(); sub != FList.rend(); ++sub) {
        auto it = std::find(sub->rbegin(), sub->rend(), request);
        if (it != sub->rend()) {
            // A reverse iterator's base() points one element past it, so the step by one makes
            // erase hit the found request and not its neighbour.
            sub->erase(std::next(it).base());
            --FCount;
            return request;
        }
    }
    return nullptr;
}

TKivo_PreRendererNode* TKivo_PreRendererNodeList::First() const
{
    for (const auto& sub : FList)
        if (!sub.empty())
            return sub.front();
    return nullptr;
}

TKivo_PreRendererNode* TKivo_PreRendererNodeList::Last() const
{
    for (auto sub = FList.rbegin(); sub != FList.rend(); ++sub)
        if (!sub->empty())
            return sub->back();
    return nullptr;
}

// Leaves the requests pointing at freed nodes, so Clear must follow at once. A node must be listed
// only once, which Remove ensures by extracting it before adding.
void TKivo_PreRendererNodeList::FreeNodes()
{
    for (const auto& sub : FList)
        for (const TKivo_PreRendererNode* request : sub)
            delete request->Node();
}

// ---------------------------------------------------------------------------------------------
// The thread

TKivo_PreRenderer::TKivo_PreRenderer() = default;

TKivo_PreRenderer::~TKivo_PreRenderer()
{
    // Each setter waits for a handler that is running, so after these three no handler is called
    // again.
    SetOnPreRender(nullptr);
    SetOnPreRendered(nullptr);
    SetOnPostRendered(nullptr);
    if (FStarted.load()) {
        // Set before the wake-up: a signal still pending makes WaitForWork answer true, and then
        // only this flag ends the loop.
        FTerminated.store(true);
        {
            std::lock_guard<std::mutex> guard(FWakeLock);
            DoneEvt = true;
        }
        FWake.notify_all();
        // An item's work may send to the main thread: keep its queue moving while we wait.
        if (platform::dispatcher::IsMainThread())
            platform::dispatcher::WaitPumping([this] { return FEnded.load(); });
        FThread.join();
    }
    // The thread has ended, so no lock is needed. Removed nodes are owned here and freed; nodes in
    // the two work queues belong to others and are left alone.
    FToPrerender.Clear();
    FToPostRender.Clear();
    FToRemove.FreeNodes();
    FToRemove.Clear();
}

void TKivo_PreRenderer::StartThread()
{
    if (FStarted.load())
        return;
    FStarted.store(true);
    FThread = std::thread([this] { Execute(); });
}

// The flag stays set until WaitForWork takes it, so a signal sent while the thread is busy is not
// lost, and several merge into one wake-up.
void TKivo_PreRenderer::Signal()
{
    {
        std::lock_guard<std::mutex> guard(FWakeLock);
        UnlockEvt = true;
    }
    FWake.notify_all();
}

void TKivo_PreRenderer::ClearInWorkFlags(const TKivo_Renderable* node)
{
    // Caller holds ExtractMutex. An item in work that was removed and is now wanted again (or
    // withdrawn for someone else to keep) must not be freed when its work ends.
    if (nodeToPrerender && nodeToPrerender->Node() == node)
        deleteNodeToPrerender = false;
    if (nodeToPostRender && nodeToPostRender->Node() == node)
        deleteNodeToPostrender = false;
}

void TKivo_PreRenderer::PreRender(TKivo_Renderable* node, const TKivo_StateVar& state)
{
    TKivo_StateVar copy = state;
    if (copy.PrerenderLevel < 0)
        copy.PrerenderLevel = KIVO_MAX_LEVEL;
    if (node->PreRenderedLevel() >= copy.PrerenderLevel)
        return;
    {
        std::lock_guard<TKivo_Mutex> guard(ExtractMutex);
        FToRemove.ExtractAll(node);
        ClearInWorkFlags(node);
    }
    {
        std::lock_guard<TKivo_Mutex> guard(Mutex);
        FToPostRender.ExtractAll(node);
        FToPrerender.ExtractAll(node, copy.PrerenderLevel);
        // Asked again because the thread may have raised the node's level since the test above.
        if (node->PreRenderedLevel() < copy.PrerenderLevel)
            FToPrerender.Add(new TKivo_PreRendererNode(node, copy));
    }
    StartThread();
    Signal();
}

void TKivo_PreRenderer::PostRender(TKivo_Renderable* node, const TKivo_StateVar& state)
{
    {
        std::lock_guard<TKivo_Mutex> guard(ExtractMutex);
        FToRemove.ExtractAll(node);
        ClearInWorkFlags(node);
    }
    {
        std::lock_guard<TKivo_Mutex> guard(Mutex);
        FToPostRender.ExtractAll(node);
        FToPrerender.ExtractAll(node);
        if (node->PreRenderedLevel() > 0)
            FToPostRender.Add(new TKivo_PreRendererNode(node, state));
    }
    StartThread();
    Signal();
}

// Hands the node over to be freed. It leaves the work queues first, so that the thread cannot take
// it up after the in-work check. If it is in work, the flag makes Pass free it; otherwise it goes
// to FToRemove. Never both, or it would be deleted twice.
void TKivo_PreRenderer::Remove(TKivo_Renderable* node)
{
    {
        std::lock_guard<TKivo_Mutex> guard(Mutex);
        FToPostRender.ExtractAll(node);
        FToPrerender.ExtractAll(node);
    }
    {
        std::lock_guard<TKivo_Mutex> guard(ExtractMutex);
        FToRemove.ExtractAll(node);
        bool inWork = false;
        if (nodeToPrerender && nodeToPrerender->Node() == node) {
            deleteNodeToPrerender = true;
            inWork = true;
        }
        if (nodeToPostRender && nodeToPostRender->Node() == node) {
            deleteNodeToPostrender = true;
            inWork = true;
        }
        if (!inWork)
            FToRemove.Add(new TKivo_PreRendererNode(node, TKivo_StateVar()));
    }
    if (FStarted.load())
        Signal();
}

// Cancels everything queued for the node, its removal too, then waits until no pass holds it. On
// the prerender thread itself it does not wait, since that would be for its own pass. A caller
// must hold no lock that the node's work or an event handler needs.
void TKivo_PreRenderer::Extract(TKivo_Renderable* node)
{
    {
        std::unique_lock<TKivo_Mutex> extractGuard(ExtractMutex);
        {
            std::lock_guard<TKivo_Mutex> guard(Mutex);
            FToPostRender.ExtractAll(node);
            FToRemove.ExtractAll(node);
            ClearInWorkFlags(node);
            FToPrerender.ExtractAll(node);
        }
        // The caller takes the item back and may free it: wait for a pass still drawing it.
        if (std::this_thread::get_id() != FThread.get_id())
            FWorkDone.wait(extractGuard, [this, node] {
                return !(nodeToPrerender && nodeToPrerender->Node() == node)
                    && !(nodeToPostRender && nodeToPostRender->Node() == node);
            });
    }
    if (FLoop.load() && FStarted.load())
        Signal();
}

void TKivo_PreRenderer::Extract(TKivo_Group* group, int first, int last)
{
    // For 5 children, -1 to 10 becomes 0 to 4; an empty group gives last = -1 and the loop does
    // not run.
    first = std::max(first, 0);
    last = std::min(last, group->GetChildCount() - 1);
    for (int i = first; i <= last; ++i)
        if (TKivo_Renderable* child = AsRenderable(group->GetChild(i)))
            Extract(child);
}

void TKivo_PreRenderer::Clear()
{
    std::lock_guard<TKivo_Mutex> extractGuard(ExtractMutex);
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FToPostRender.Clear();
    FToPrerender.Clear();
    FToRemove.FreeNodes();
    FToRemove.Clear();
}

// Switching off needs no signal: the running pass ends, UpdateLooping sees the flag and the
// requests stay queued until looping is on again.
void TKivo_PreRenderer::SetLoop(bool Value)
{
    FLoop.store(Value);
    if (Value && FStarted.load())
        Signal();
}

void TKivo_PreRenderer::SetOnPreRender(TOnPrerenderedEvent value)
{
    SetEvent(&TKivo_PreRenderer::FOnPreRender, std::move(value));
}

void TKivo_PreRenderer::SetOnPreRendered(TOnPrerenderedEvent value)
{
    SetEvent(&TKivo_PreRenderer::FOnPreRendered, std::move(value));
}

void TKivo_PreRenderer::SetOnPostRendered(TOnPrerenderedEvent value)
{
    SetEvent(&TKivo_PreRenderer::FOnPostRendered, std::move(value));
}

void TKivo_PreRenderer::SetEvent(
    TOnPrerenderedEvent TKivo_PreRenderer::*event, TOnPrerenderedEvent value)
{
    std::unique_lock<std::mutex> lock(FEventLock);
    // Stored before the wait, so new events already use the new handler. Once the wait is over,
    // the former one has finished and what it uses can be destroyed.
    this->*event = std::move(value);
    // A handler that sets a handler runs on the prerender thread itself: it must not wait for
    // its own call.
    if (std::this_thread::get_id() != FThread.get_id())
        FRaised.wait(lock, [this] { return FRaising == 0; });
}

int TKivo_PreRenderer::PrerenderCount()
{
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    return FToPrerender.Count();
}

int TKivo_PreRenderer::PostRenderCount()
{
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    return FToPostRender.Count();
}

int TKivo_PreRenderer::RemoveCount()
{
    std::lock_guard<TKivo_Mutex> guard(ExtractMutex);
    return FToRemove.Count();
}

bool TKivo_PreRenderer::Started()
{
    return FStarted.load();
}

void TKivo_PreRenderer::Raise(
    const TOnPrerenderedEvent TKivo_PreRenderer::*event, TKivo_Renderable* node)
{
    TOnPrerenderedEvent handler;
    {
        std::lock_guard<std::mutex> guard(FEventLock);
        // Copied so that the call runs without FEventLock and a handler may set handlers itself.
        handler = this->*event;
        if (!handler || node == nullptr)
            return;
        ++FRaising;
    }
    // The call is counted until it returns, by a throw too, so that a setter knows when the
    // previous handler no longer runs.
    struct Done {
        TKivo_PreRenderer& self;
        ~Done()
        {
            {
                std::lock_guard<std::mutex> guard(self.FEventLock);
                --self.FRaising;
            }
            self.FRaised.notify_all();
        }
    } done { *this };
    handler(node);
}

bool TKivo_PreRenderer::WaitForWork()
{
    std::unique_lock<std::mutex> lock(FWakeLock);
    FWake.wait(lock, [this] { return UnlockEvt || DoneEvt; });
    if (UnlockEvt) {
        UnlockEvt = false;
        return true;
    }
    return false;
}

// Looping needs FLoop, no termination and a request in one of the two work queues; FToRemove does
// not count.
void TKivo_PreRenderer::UpdateLooping()
{
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FLooping.store(
        FLoop.load() && !FTerminated.load() && (!FToPrerender.Empty() || !FToPostRender.Empty()));
}

void TKivo_PreRenderer::Execute()
{
    ImagingThreadInit();
    TKivo_PreRendererNodeList toDelete(2, false);
    while (!FTerminated.load()) {
        if (!WaitForWork())
            break;
        UpdateLooping();
        while (FLooping.load())
            Pass(toDelete);
    }
    ImagingThreadDone();
    // Set last, because the destructor pumps the main queue until this is true and then joins.
    FEnded.store(true);
}

void TKivo_PreRenderer::Pass(TKivo_PreRendererNodeList& toDelete)
{
    TKivo_PreRendererNode* pre = nullptr;
    TKivo_PreRendererNode* post = nullptr;
    {
        std::lock_guard<TKivo_Mutex> extractGuard(ExtractMutex);
        std::lock_guard<TKivo_Mutex> guard(Mutex);
        if (!FToPrerender.Empty())
            pre = FToPrerender.ExtractFirst(FToPrerender.First());
        if (!FToPostRender.Empty())
            post = FToPostRender.ExtractFirst(FToPostRender.First());
        // Recorded under the same locks that emptied the queues, so Remove and Extract find a node
        // either queued or in work, with no gap between.
        nodeToPrerender = pre;
        deleteNodeToPrerender = false;
        nodeToPostRender = post;
        deleteNodeToPostrender = false;
    }

    // The drawing device is never lost, so a request with a device is always worked on; one
    // without is dropped without work and without events.
    if (pre && pre->State().D3D && pre->State().D3DD) {
        pre->Node()->PreRender(pre->State());
        Raise(&TKivo_PreRenderer::FOnPreRender, pre->Node());
        Raise(&TKivo_PreRenderer::FOnPreRendered, pre->Node());
    }
    if (post && post->State().D3DD) {
        post->Node()->PostRender(PRL_HIGH);
        Raise(&TKivo_PreRenderer::FOnPostRendered, post->Node());
    }

    TKivo_Renderable* freeAfterWork[2] = { nullptr, nullptr };
    {
        std::lock_guard<TKivo_Mutex> extractGuard(ExtractMutex);
        if (pre && deleteNodeToPrerender)
            freeAfterWork[0] = pre->Node();
        // When both requests name one node, only the first slot takes it, so it is deleted once.
        if (post && deleteNodeToPostrender && post->Node() != freeAfterWork[0])
            freeAfterWork[1] = post->Node();
        deleteNodeToPrerender = deleteNodeToPostrender = false;
        // Deleted and cleared under ExtractMutex, because Remove, Extract and ClearInWorkFlags
        // read these pointers under it.
        delete pre;
        delete post;
        nodeToPrerender = nodeToPostRender = nullptr;
        // Moved to a local list so that the nodes' destructors run outside the locks.
        while (TKivo_PreRendererNode* request = FToRemove.Last())
            toDelete.Add(FToRemove.ExtractLast(request));
    }
    // Sent after the pointers are cleared, so a waiting Extract finds its node out of work.
    FWorkDone.notify_all();

    // Freed last-taken first, which is the order the deletions were asked for.
    while (TKivo_PreRendererNode* request = toDelete.Last()) {
        toDelete.ExtractLast(request);
        delete request->Node();
        delete request;
    }
    for (TKivo_Renderable* node : freeAfterWork)
        delete node;

    UpdateLooping();
}
