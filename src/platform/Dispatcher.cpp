#include "Dispatcher.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace platform::dispatcher {
namespace {

struct Queue {
    std::mutex mutex; // guards everything below; any thread
    std::condition_variable changed; // signalled on every Post and Send
    std::deque<std::function<void()>> calls; // queued calls, run by the main thread only
    std::function<void()> wake; // set by the user interface at start-up
    WaitHook waitHook; // likewise
    // Set by the process's start-up. Until then no thread is the main thread: the first thread
    // that happens to touch the queue must not take the role.
    std::thread::id mainThread;
};

Queue& TheQueue()
{
    static Queue queue;
    return queue;
}

void Enqueue(std::function<void()> fn)
{
    Queue& q = TheQueue();
    std::function<void()> wake;
    {
        std::lock_guard lock(q.mutex);
        q.calls.push_back(std::move(fn));
        wake = q.wake;
    }
    q.changed.notify_all();
    if (wake)
        wake();
}

} // namespace

void SetMainThread()
{
    std::lock_guard lock(TheQueue().mutex);
    TheQueue().mainThread = std::this_thread::get_id();
}

bool HasMainThread()
{
    std::lock_guard lock(TheQueue().mutex);
    return TheQueue().mainThread != std::thread::id();
}

bool IsMainThread()
{
    std::lock_guard lock(TheQueue().mutex);
    return TheQueue().mainThread == std::this_thread::get_id();
}

void Post(std::function<void()> fn)
{
    if (fn)
        Enqueue(std::move(fn));
}

void Send(std::function<void()> fn)
{
    if (!fn)
        return;
    if (IsMainThread() || !HasMainThread()) {
        // On the main thread, or before start-up named one: nobody else would run it.
        fn();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr error;
    Enqueue([&] {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
    if (error)
        std::rethrow_exception(error);
}

size_t Pump()
{
    if (!IsMainThread())
        return 0;
    Queue& q = TheQueue();
    // Only what is queued now runs: a call that queues another (a refresh that re-arms
    // itself) leaves it for the next pump instead of keeping this one busy forever.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        batch.swap(q.calls);
    }
    size_t count = 0;
    while (!batch.empty()) {
        std::function<void()> fn = std::move(batch.front());
        batch.pop_front();
        try {
            fn();
        } catch (...) {
            // The calls behind the failing one stay queued, ahead of anything newer.
            std::lock_guard lock(q.mutex);
            q.calls.insert(q.calls.begin(), std::make_move_iterator(batch.begin()),
                std::make_move_iterator(batch.end()));
            throw;
        }
        ++count;
    }
    return count;
}

void WaitPumping(const std::function<bool()>& done, std::chrono::milliseconds recheck)
{
    Queue& q = TheQueue();
    WaitHook hook;
    {
        std::lock_guard lock(q.mutex);
        hook = q.waitHook;
    }
    if (hook && IsMainThread()) {
        hook(done, recheck);
        return;
    }
    while (true) {
        Pump();
        if (done())
            return;
        std::unique_lock lock(q.mutex);
        q.changed.wait_for(lock, recheck, [&] { return !q.calls.empty(); });
    }
}

void SetWaitHook(WaitHook hook)
{
    std::lock_guard lock(TheQueue().mutex);
    TheQueue().waitHook = std::move(hook);
}

void SetWakeHook(std::function<void()> wake)
{
    std::lock_guard lock(TheQueue().mutex);
    TheQueue().wake = std::move(wake);
}

} // namespace platform::dispatcher
