/*
 * Checks the queue that carries calls from worker threads to the main thread. Post queues a call
 * and returns, Send waits until it has run, Pump runs what is waiting, and WaitPumping goes on
 * serving the queue until its condition holds. The queue belongs to the whole process, so each
 * test first declares its own thread the main one and ends with the queue empty, or the next
 * test's counts would be off.
 */
#include "Dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dispatcher = platform::dispatcher;

TEST(Dispatcher, PostedCallsRunOnTheMainThreadInOrder)
{
    dispatcher::SetMainThread();
    const auto mainId = std::this_thread::get_id();
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            dispatcher::Post([&order, i, mainId] {
                EXPECT_EQ(std::this_thread::get_id(), mainId);
                order.push_back(i);
            });
    });
    // Joining before pumping works because Post does not wait. A worker blocked in Send would
    // never end here.
    worker.join();
    EXPECT_TRUE(order.empty()); // nothing runs until the main thread pumps
    EXPECT_EQ(dispatcher::Pump(), 3u);
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
}

TEST(Dispatcher, SendBlocksUntilTheMainThreadRanIt)
{
    dispatcher::SetMainThread();
    std::atomic<bool> workerDone = false;
    // A plain int is enough: the worker reads it after Send has returned, and this thread after
    // the join.
    int value = 0;
    std::thread worker([&] {
        dispatcher::Send([&] { value = 42; });
        EXPECT_EQ(value, 42);
        // The exception is thrown on the main thread but comes out of Send in the worker, not out
        // of WaitPumping.
        EXPECT_THROW(dispatcher::Send([] { throw std::runtime_error("x"); }), std::runtime_error);
        workerDone = true;
    });
    // The main thread waits for the worker while still serving its Send calls.
    dispatcher::WaitPumping([&] { return workerDone.load(); });
    worker.join();
    EXPECT_EQ(value, 42);
}

TEST(Dispatcher, SendOnTheMainThreadRunsAtOnceAndPumpElsewhereDoesNothing)
{
    dispatcher::SetMainThread();
    bool ran = false;
    dispatcher::Send([&] { ran = true; });
    EXPECT_TRUE(ran);
    dispatcher::Post([] {});
    // Starts at a value Pump would not give here, so the 0 below is known to come from the call.
    // The queued call is then still there for the main thread.
    size_t pumped = 99;
    std::thread([&] { pumped = dispatcher::Pump(); }).join();
    EXPECT_EQ(pumped, 0u);
    EXPECT_EQ(dispatcher::Pump(), 1u);
}

TEST(Dispatcher, PumpRunsOnlyWhatWasQueuedBeforeIt)
{
    dispatcher::SetMainThread();
    int runs = 0;
    bool again = true;
    // Declared as std::function and not auto, because the lambda has to name itself to queue
    // itself.
    std::function<void()> rearm = [&] {
        ++runs;
        if (again)
            dispatcher::Post(rearm); // queues itself again, like a periodic refresh
    };
    dispatcher::Post(rearm);
    EXPECT_EQ(dispatcher::Pump(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dispatcher::Pump(), 1u);
    EXPECT_EQ(runs, 2);
    // The call queued by the second run still waits. It runs once more, queues nothing, and the
    // last Pump finds 0.
    again = false;
    EXPECT_EQ(dispatcher::Pump(), 1u);
    EXPECT_EQ(dispatcher::Pump(), 0u);
}

TEST(Dispatcher, AFailingCallKeepsTheCallsBehindIt)
{
    dispatcher::SetMainThread();
    std::vector<int> order;
    dispatcher::Post([&] { order.push_back(1); });
    dispatcher::Post([] { throw std::runtime_error("x"); });
    dispatcher::Post([&] { order.push_back(3); });
    // The exception leaves Pump after the first call ran. The failing call is off the queue and
    // the third still waits, so with the one posted next there are two.
    EXPECT_THROW(dispatcher::Pump(), std::runtime_error);
    dispatcher::Post([&] { order.push_back(4); });
    EXPECT_EQ(dispatcher::Pump(), 2u);
    EXPECT_EQ(order, (std::vector<int> { 1, 3, 4 }));
}

TEST(Dispatcher, ManyWorkersSendWhileTheMainThreadWaits)
{
    dispatcher::SetMainThread();
    const auto mainId = std::this_thread::get_id();
    std::atomic<int> finished = 0;
    int total = 0; // main thread only
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                dispatcher::Send([&] {
                    EXPECT_EQ(std::this_thread::get_id(), mainId);
                    ++total;
                });
            ++finished;
        });
    // The workers must be served before they are joined, since each blocks in Send until this
    // thread runs its call. Eight workers with 50 calls each give the 400 below.
    dispatcher::WaitPumping([&] { return finished.load() == 8; });
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(total, 400);
}

TEST(Dispatcher, WakeHookRunsOnThePostingThreadWithTheQueueFree)
{
    dispatcher::SetMainThread();
    std::atomic<int> wakes = 0;
    // The hook asks the dispatcher something, which needs the queue's lock.
    dispatcher::SetWakeHook([&] {
        EXPECT_FALSE(dispatcher::IsMainThread());
        ++wakes;
    });
    std::thread worker([] {
        dispatcher::Post([] {});
        dispatcher::Post([] {});
    });
    worker.join();
    // The hook refers to the local wakes, so it is removed before that goes out of scope.
    dispatcher::SetWakeHook({});
    // The second Post woke too, although the queue already held a call.
    EXPECT_EQ(wakes.load(), 2);
    EXPECT_EQ(dispatcher::Pump(), 2u);
}
