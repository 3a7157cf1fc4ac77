// The prerender thread of a box list: it prepares the list's items (thumbnails, captions) away
// from the main and render threads by calling each item's PreRender, quick levels first, and it
// frees the items the list removed once it can no longer be using them.
//
// Threads: the main thread queues, withdraws, removes, clears and destroys; the prerender
// thread works and frees. The thread never holds a lock of its own while it calls an item or
// frees one: the items guard their resources with their own node locks. Where both locks are
// held, ExtractMutex is taken before Mutex.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "U_Kivo_Renderable.h"

class TKivo_Group;

// One request: an item and a copy of the state it was queued with. The item is not owned.
class TKivo_PreRendererNode {
public:
    TKivo_PreRendererNode(TKivo_Renderable* node, const TKivo_StateVar& state)
        : FNode(node)
        , FState(state)
    {
    }
    TKivo_Renderable* Node() const { return FNode; }
    const TKivo_StateVar& State() const { return FState; }

private:
    TKivo_Renderable* FNode;
    TKivo_StateVar FState;
};

// A queue split by level: a request of level L waits in sub-list min(L, Dim) (a level below 1 in
// the first), so every waiting request of a lower sub-list comes before any of a higher one.
// Within a sub-list requests keep their order. Not locked: its owner guards it.
class TKivo_PreRendererNodeList {
public:
    TKivo_PreRendererNodeList(int Dim, bool AOwnsObjects);
    ~TKivo_PreRendererNodeList();
    TKivo_PreRendererNodeList(const TKivo_PreRendererNodeList&) = delete;
    TKivo_PreRendererNodeList& operator=(const TKivo_PreRendererNodeList&) = delete;

    int Dim() const { return FDim; }
    int Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }

    // Files the request by its level; an owning list takes ownership.
    void Add(TKivo_PreRendererNode* request);
    // Empties every sub-list, freeing the requests when the list owns them.
    void Clear();
    // Removes every request of the node (freed when owned).
    void ExtractAll(const TKivo_Renderable* node);
    // Removes the node's requests whose level is above `level` (freed when owned).
    void ExtractAll(const TKivo_Renderable* node, std::int32_t level);
    // Takes the request out of the first sub-list holding it, searching from the first (or, for
    // ExtractLast, from the last) sub-list; never frees it. Nil when it is not queued.
    TKivo_PreRendererNode* ExtractFirst(TKivo_PreRendererNode* request);
    TKivo_PreRendererNode* ExtractLast(TKivo_PreRendererNode* request);
    // The first request of the first non-empty sub-list, the last of the last; nil when empty.
    TKivo_PreRendererNode* First() const;
    TKivo_PreRendererNode* Last() const;
    // Frees the item of every request; the requests stay.
    void FreeNodes();

private:
    template <class Pred> void RemoveIf(Pred pred);

    std::vector<std::vector<TKivo_PreRendererNode*>> FList;
    int FDim;
    bool FAOwnsObjects;
    int FCount = 0;
};

using TOnPrerenderedEvent = std::function<void(TKivo_Renderable* Node)>;

class TKivo_PreRenderer {
public:
    // The thread itself starts with the first request: a list that never shows its items (a
    // prototype, a list kept for undo) costs no thread.
    TKivo_PreRenderer();
    // Unassigns the events, stops the thread after the pass in work (its deletions included),
    // then frees every item still waiting for deletion. Waiting requests are dropped.
    ~TKivo_PreRenderer();
    TKivo_PreRenderer(const TKivo_PreRenderer&) = delete;
    TKivo_PreRenderer& operator=(const TKivo_PreRenderer&) = delete;

    // Queues the item for prerendering up to the state's level (a negative level asks for
    // everything). Nothing when the item is already there. An item waiting for deletion is
    // kept instead.
    void PreRender(TKivo_Renderable* node, const TKivo_StateVar& state);
    // Queues the item for a post-render at PRL_HIGH when it has something prepared.
    void PostRender(TKivo_Renderable* node, const TKivo_StateVar& state);
    // Deferred deletion: the thread frees the item after its work on it, at the end of its next
    // working pass, or Clear or the destructor does. The caller gives up the item.
    void Remove(TKivo_Renderable* node);
    // Forgets every request of the item, deletion included. Work in progress on it finishes
    // first: called from another thread, this returns only once the prerender thread no longer
    // touches the item, so that the caller may free it.
    void Extract(TKivo_Renderable* node);
    // The same for the group's children first to last, both included.
    void Extract(TKivo_Group* group, int first, int last);
    // Drops every waiting request and frees the items waiting for deletion.
    void Clear();

    // With Loop false the thread stops after the request in work and keeps its queues.
    bool Loop() const { return FLoop.load(); }
    void SetLoop(bool Value);
    bool Looping() const { return FLooping.load(); }

    void Lock() { Mutex.lock(); }
    void Unlock() { Mutex.unlock(); }
    void LockExtract() { ExtractMutex.lock(); }
    void UnlockExtract() { ExtractMutex.unlock(); }

    // Raised on the prerender thread: a handler that touches the user interface hands its work
    // to the main thread. Setting a handler from another thread returns only once no call of
    // the previous one is running, so its owner may go right after clearing it.
    void SetOnPreRender(TOnPrerenderedEvent value);
    void SetOnPreRendered(TOnPrerenderedEvent value);
    void SetOnPostRendered(TOnPrerenderedEvent value);

    // How many requests wait in each queue (tests and diagnostics).
    int PrerenderCount();
    int PostRenderCount();
    int RemoveCount();
    // Whether the thread has been started.
    bool Started();

private:
    void StartThread();
    void Signal();
    void Execute();
    bool WaitForWork();
    void Pass(TKivo_PreRendererNodeList& toDelete);
    void UpdateLooping();
    void ClearInWorkFlags(const TKivo_Renderable* node);
    void Raise(const TOnPrerenderedEvent TKivo_PreRenderer::*event, TKivo_Renderable* node);
    void SetEvent(TOnPrerenderedEvent TKivo_PreRenderer::*event, TOnPrerenderedEvent value);

    TKivo_Mutex Mutex; // guards FToPrerender, FToPostRender and FLooping's decision
    TKivo_Mutex ExtractMutex; // guards FToRemove, the two requests in work and their flags
    // Mutex; main thread queues and withdraws, the prerender thread takes.
    TKivo_PreRendererNodeList FToPrerender { 2, true };
    TKivo_PreRendererNodeList FToPostRender { 2, true };
    // ExtractMutex; main thread adds and drops, the prerender thread takes and frees.
    TKivo_PreRendererNodeList FToRemove { 2, true };
    // FEventLock; set by the main thread, read by the prerender thread.
    std::mutex FEventLock;
    TOnPrerenderedEvent FOnPreRender;
    TOnPrerenderedEvent FOnPreRendered;
    TOnPrerenderedEvent FOnPostRendered;
    int FRaising = 0; // FEventLock; handler calls running on the prerender thread
    std::condition_variable FRaised;
    std::atomic<bool> FLoop { true };
    std::atomic<bool> FLooping { false };
    // ExtractMutex; set by the prerender thread at the start of a pass, read and flagged by the
    // main thread.
    TKivo_PreRendererNode* nodeToPrerender = nullptr;
    bool deleteNodeToPrerender = false;
    TKivo_PreRendererNode* nodeToPostRender = nullptr;
    bool deleteNodeToPostrender = false;
    // ExtractMutex; notified when a pass ends its work on the requests it took.
    std::condition_variable_any FWorkDone;
    // FWakeLock; UnlockEvt resets when the thread wakes on it, DoneEvt stays set.
    std::mutex FWakeLock;
    std::condition_variable FWake;
    bool UnlockEvt = false;
    bool DoneEvt = false;
    std::atomic<bool> FTerminated { false };
    std::atomic<bool> FEnded { false };
    // Main thread only: the thread is started by the first request and joined by the destructor.
    std::atomic<bool> FStarted { false };
    std::thread FThread;
};
