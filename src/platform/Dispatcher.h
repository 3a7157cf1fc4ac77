// The main-thread dispatcher: work that must run on the main thread is queued here by any
// thread. With the user interface running, a wake hook set by it makes the GUI loop pump the
// queue; without it (unit tests, command-line tools) the main thread pumps it itself.
#pragma once

#include <chrono>
#include <functional>

namespace platform::dispatcher {

// Makes the calling thread the main thread (called once at start-up; tests may call it again).
// Before it no thread is the main thread.
void SetMainThread();
bool IsMainThread();
// Whether start-up named a main thread yet.
bool HasMainThread();

// Queues fn to run on the main thread; returns at once. Safe from any thread.
void Post(std::function<void()> fn);
// Runs fn on the main thread and waits for it to finish. On the main thread, and before
// start-up named one, it runs at once. An exception thrown by fn is rethrown in the caller.
void Send(std::function<void()> fn);

// Runs every call queued so far (main thread only; elsewhere it does nothing). Returns how many
// ran.
size_t Pump();
// On the main thread: pumps the queue until done() is true, sleeping on the queue between
// checks so that waiting for a worker never blocks calls the worker sends to the main thread.
void WaitPumping(const std::function<bool()>& done,
    std::chrono::milliseconds recheck = std::chrono::milliseconds(10));

// Replaces how WaitPumping waits on the main thread: a GUI loop runs a local event loop there
// (which still pumps the queue through the wake hook) so that windows keep painting while user
// input waits. Empty restores the plain wait.
using WaitHook
    = std::function<void(const std::function<bool()>& done, std::chrono::milliseconds recheck)>;
void SetWaitHook(WaitHook hook);

// Called after each Post and Send with the queue's lock released, so that a GUI loop can
// schedule a Pump on its own thread. Empty by default.
void SetWakeHook(std::function<void()> wake);

} // namespace platform::dispatcher
