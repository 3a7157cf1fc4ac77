#include "Dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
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
    worker.join();
    EXPECT_TRUE(order.empty());  // nothing runs until the main thread pumps
    EXPECT_EQ(dispatcher::Pump(), 3u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(Dispatcher, SendBlocksUntilTheMainThreadRanIt)
{
    dispatcher::SetMainThread();
    std::atomic<bool> workerDone = false;
    int value = 0;
    std::thread worker([&] {
        dispatcher::Send([&] { value = 42; });
        EXPECT_EQ(value, 42);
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
    size_t pumped = 99;
    std::thread([&] { pumped = dispatcher::Pump(); }).join();
    EXPECT_EQ(pumped, 0u);
    EXPECT_EQ(dispatcher::Pump(), 1u);
}
