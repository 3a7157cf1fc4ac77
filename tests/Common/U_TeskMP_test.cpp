/*
 * Checks the worker pool from outside: how a processor mask becomes workers, how a requested count
 * becomes tasks, which thread runs them, and what exceptions, an early stop and competing callers
 * do. Most tests build a pool from a fixed mask, so their results do not depend on the machine.
 * They rely on Process returning only after its tasks ended, which is why results are read right
 * after it. JobLog gathers index, count and thread under a mutex, while simpler tests count with
 * atomics. The last test uses the shared default pool and must leave it running.
 */
#include "U_TeskMP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// What one job did: every (index, count) a task saw, and the thread that ran it.
struct JobLog {
    std::mutex m;
    std::vector<std::pair<int, int>> calls;
    std::vector<std::thread::id> threads;

    // The returned function keeps a pointer to this log, so the log must outlive the job. Both
    // vectors grow under one lock, which makes calls[i] and threads[i] describe the same task.
    TMpThreadProc Proc()
    {
        return [this](int index, int count) {
            std::lock_guard<std::mutex> lock(m);
            calls.emplace_back(index, count);
            threads.push_back(std::this_thread::get_id());
        };
    }
    // Tasks may finish in any order, so the pairs are sorted before a test compares them with a
    // fixed list.
    std::vector<std::pair<int, int>> Sorted()
    {
        std::lock_guard<std::mutex> lock(m);
        auto c = calls;
        std::sort(c.begin(), c.end());
        return c;
    }
};

} // namespace

TEST(TeskMP, AffinityMaskGivesOneWorkerPerSetBit)
{
    // Bits 0, 2 and 5 are set, so the affinity list holds the single-bit masks 1, 4 and 32, in
    // rising order.
    TTeskMP pool(0b100101u);
    EXPECT_EQ(pool.ProcessMask(), 0b100101u);
    EXPECT_EQ(pool.ProcessAffinity(), (std::vector<std::uint32_t> { 1, 4, 32 }));
    EXPECT_EQ(pool.UsableProcessorCount(), 3);
    EXPECT_EQ(pool.AvailableProcessorCount(), 3);
    EXPECT_EQ(pool.wait_timeout(), 1800u);
    EXPECT_FALSE(pool.Initialized());
    ASSERT_TRUE(pool.Init());
    EXPECT_TRUE(pool.Init()); // a second call on a ready pool
    EXPECT_TRUE(pool.Done());
    EXPECT_FALSE(pool.Done());
}

TEST(TeskMP, ProcessMaskOfTheRunningProcess)
{
    TTeskMP pool;
    EXPECT_GE(pool.UsableProcessorCount(), 1);
    EXPECT_EQ(pool.UsableProcessorCount(), pool.AvailableProcessorCount());
    EXPECT_EQ(static_cast<int>(pool.ProcessAffinity().size()), pool.UsableProcessorCount());
}

TEST(TeskMP, FewerThanTwoProcessorsRunNothing)
{
    // No bit, the lowest bit and the highest bit: each leaves fewer than two processors, so Init
    // fails and both forms of Process return false without calling the task.
    for (std::uint32_t mask : { 0u, 1u, 0x80000000u }) {
        TTeskMP pool(mask);
        EXPECT_FALSE(pool.Init()) << mask;
        bool called = false;
        EXPECT_FALSE(pool.Process([&](int, int) { called = true; }, 4));
        EXPECT_FALSE(pool.Process([&](ITeskMP&, int, int) { called = true; }, 4));
        EXPECT_FALSE(called);
        EXPECT_FALSE(pool.Done());
    }
}

// With four workers, a count of 0 or one above four becomes four tasks, 2 to 4 are taken as given,
// and 1 or a negative count becomes a single task on the caller's own thread.
TEST(TeskMP, TaskCountTable)
{
    TTeskMP pool(0b1111u);
    ASSERT_TRUE(pool.Init());
    struct Case {
        int nb_task;
        int tasks;
        bool on_caller;
    } cases[] = {
        { 0, 4, false },
        { 9, 4, false },
        { 4, 4, false },
        { 3, 3, false },
        { 2, 2, false },
        { 1, 1, true },
        { -3, 1, true },
    };
    for (const Case& c : cases) {
        JobLog log;
        ASSERT_TRUE(pool.Process(log.Proc(), c.nb_task));
        std::vector<std::pair<int, int>> expected;
        for (int i = 0; i < c.tasks; ++i)
            expected.emplace_back(i, c.tasks);
        EXPECT_EQ(log.Sorted(), expected) << "nb_task " << c.nb_task;
        const bool all_on_caller = std::all_of(log.threads.begin(), log.threads.end(),
            [](std::thread::id id) { return id == std::this_thread::get_id(); });
        // Tested apart from all_on_caller, because a job split between the caller and the workers
        // would make both false and must fail either way.
        const bool none_on_caller = std::none_of(log.threads.begin(), log.threads.end(),
            [](std::thread::id id) { return id == std::this_thread::get_id(); });
        EXPECT_TRUE(c.on_caller ? all_on_caller : none_on_caller) << "nb_task " << c.nb_task;
        EXPECT_FALSE(pool.processing());
    }
}

// The slot moves on by the number of tasks and wraps at four workers: 0 + 4 gives 0 again, then 0
// + 2 gives 2, and 2 + 2 gives 0. The second job of two therefore lands on workers 2 and 3.
TEST(TeskMP, SuccessiveJobsStartOnTheNextWorker)
{
    TTeskMP pool(0b1111u);
    ASSERT_TRUE(pool.Init());
    // A job of four tasks from slot 0 gives task i to worker i: learn the workers' threads.
    JobLog all;
    ASSERT_TRUE(pool.Process(all.Proc(), 4));
    std::map<int, std::thread::id> worker;
    for (std::size_t i = 0; i < all.calls.size(); ++i)
        worker[all.calls[i].first] = all.threads[i];
    ASSERT_EQ(worker.size(), 4u);
    EXPECT_EQ(pool.CurrentSlot(), 0);

    JobLog first, second;
    ASSERT_TRUE(pool.Process(first.Proc(), 2));
    EXPECT_EQ(pool.CurrentSlot(), 2);
    ASSERT_TRUE(pool.Process(second.Proc(), 2));
    EXPECT_EQ(pool.CurrentSlot(), 0);
    auto ran_on = [&](JobLog& log) {
        std::set<std::thread::id> s(log.threads.begin(), log.threads.end());
        return s;
    };
    EXPECT_EQ(ran_on(first), (std::set<std::thread::id> { worker[0], worker[1] }));
    EXPECT_EQ(ran_on(second), (std::set<std::thread::id> { worker[2], worker[3] }));
}

TEST(TeskMP, CallbackFormPassesThePool)
{
    TTeskMP pool(0b11u);
    ASSERT_TRUE(pool.Init());
    std::atomic<int> sum { 0 };
    std::atomic<bool> sender_ok { true };
    ASSERT_TRUE(pool.Process(
        [&](ITeskMP& sender, int index, int count) {
            if (&sender != static_cast<ITeskMP*>(&pool) || count != 2)
                sender_ok = false;
            // The requested count of 0 becomes two tasks here, so the sum is 1 + 2 = 3.
            sum += index + 1;
        },
        0));
    EXPECT_TRUE(sender_ok);
    EXPECT_EQ(sum.load(), 3);
    // An empty callback is refused even though the pool is ready.
    EXPECT_FALSE(pool.Process(TMpThreadCallback(), 2));
}

TEST(TeskMP, ThrowingTaskStillEndsTheJob)
{
    TTeskMP pool(0b111u);
    ASSERT_TRUE(pool.Init());
    std::atomic<int> ran { 0 };
    EXPECT_TRUE(pool.Process(
        [&](int index, int) {
            // Counted before the throw, so the failing task is included in the expected three. Its
            // exception stays on the worker, and Process still returns true.
            ++ran;
            if (index == 1)
                throw std::runtime_error("task failed");
        },
        3));
    EXPECT_EQ(ran.load(), 3);
    EXPECT_FALSE(pool.processing());

    // On the caller's thread the exception reaches the caller; the pool stays usable.
    EXPECT_THROW(
        pool.Process([](int, int) { throw std::runtime_error("inline"); }, 1), std::runtime_error);
    EXPECT_FALSE(pool.processing());
    JobLog log;
    EXPECT_TRUE(pool.Process(log.Proc(), 3));
    EXPECT_EQ(log.Sorted(), (std::vector<std::pair<int, int>> { { 0, 3 }, { 1, 3 }, { 2, 3 } }));
}

TEST(TeskMP, RepeatedStartSignalRunsNoTaskTwice)
{
    TTeskMP pool(0b1111u);
    ASSERT_TRUE(pool.Init());
    // A value of 2000 is not stored as given but reads back as 10, while 1 is kept.
    pool.set_wait_timeout(2000);
    EXPECT_EQ(pool.wait_timeout(), 10u);
    pool.set_wait_timeout(1);
    EXPECT_EQ(pool.wait_timeout(), 1u);
    // Tasks far slower than the timeout: the caller signals the workers again and again.
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> runs[4] = {};
        ASSERT_TRUE(pool.Process(
            [&](int index, int) {
                // Task 3 sleeps longest, so the other workers have finished while the job is still
                // open and signals go on. A worker that took its task again would raise its count
                // to 2.
                std::this_thread::sleep_for(std::chrono::milliseconds(index == 3 ? 40 : 15));
                ++runs[index];
            },
            4));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "task " << i << " round " << round;
    }
}

TEST(TeskMP, DoneDuringAJobIsRefused)
{
    TTeskMP pool(0b11u);
    ASSERT_TRUE(pool.Init());
    std::atomic<int> refused { 0 };
    ASSERT_TRUE(pool.Process(
        [&](int, int) {
            try {
                pool.Done();
            } catch (const std::logic_error& e) {
                // Only this exact message counts. Another logic_error is swallowed here and shows
                // up as a total below 2.
                if (std::string(e.what()) == "Can't finish MT object if not IDLE")
                    ++refused;
            }
        },
        2));
    EXPECT_EQ(refused.load(), 2);
    EXPECT_TRUE(pool.Initialized());
}

TEST(TeskMP, JobWaitingWhileThePoolStopsRunsNothing)
{
    TTeskMP pool(0b1111u);
    ASSERT_TRUE(pool.Init());
    std::atomic<bool> holding { false };
    // The first caller holds the pool with a job it runs itself, and stops the pool from inside
    // it while a second caller waits for its turn.
    std::thread first([&] {
        pool.Process(
            [&](int, int) {
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                pool.Done();
            },
            1);
    });
    // Waits until the first job is inside its task, so the second caller cannot get the pool
    // before it.
    while (!holding)
        std::this_thread::yield();
    std::atomic<int> runs { 0 };
    // Starts as true, so the false expected below can only come from Process. It is a plain bool,
    // read only after the join.
    bool result = true;
    std::thread second([&] { result = pool.Process([&](int, int) { ++runs; }, 4); });
    first.join();
    second.join();
    EXPECT_FALSE(pool.Initialized());
    EXPECT_FALSE(result);
    EXPECT_EQ(runs.load(), 0);
}

// Task 0 of each job raises `running` on entry and lowers it on exit, so a non-zero earlier value
// means that two jobs ran at once. Each job adds 1 + 2 + 3 + 4 = 10, and three callers with 200
// jobs each give 6000; a lost or repeated task would change that total.
TEST(TeskMP, JobsFromSeveralThreadsAreSerialised)
{
    TTeskMP pool(0b1111u);
    ASSERT_TRUE(pool.Init());
    std::atomic<long> total { 0 };
    std::atomic<int> running { 0 };
    std::atomic<int> overlap { 0 };
    auto caller = [&] {
        for (int job = 0; job < 200; ++job) {
            pool.Process(
                [&](int index, int count) {
                    if (index == 0 && running.fetch_add(1) != 0)
                        ++overlap;
                    total += index + 1;
                    if (index == 0)
                        --running;
                },
                4);
        }
    };
    std::thread a(caller), b(caller), c(caller);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(total.load(), 3L * 200 * (1 + 2 + 3 + 4));
    EXPECT_EQ(overlap.load(), 0);
}

TEST(TeskMP, DefaultPoolLifecycle)
{
    // Start-up made the pool; it can be ended and made again.
    EXPECT_NE(DefaultMP(), nullptr);
    DoneDefaultMP();
    EXPECT_EQ(DefaultMP(), nullptr);
    InitDefaultMP();
    auto pool = DefaultMP();
    ASSERT_NE(pool, nullptr);
    std::atomic<int> ran { 0 };
    // The default pool follows the real machine, and with a single usable processor the right
    // outcome is a refused job.
    if (pool->UsableProcessorCount() >= 2) {
        EXPECT_TRUE(pool->Process([&](int, int) { ++ran; }, 2));
        EXPECT_EQ(ran.load(), 2);
    } else {
        EXPECT_FALSE(pool->Process([&](int, int) { ++ran; }, 2));
    }
    DoneDefaultMP();
    EXPECT_EQ(DefaultMP(), nullptr);
    InitDefaultMP(); // as start-up left it, for the tests after this one
}
