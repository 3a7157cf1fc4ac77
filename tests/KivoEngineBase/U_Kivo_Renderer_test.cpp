/*
 * Drives a renderer whose own thread makes the passes, using a hand-moved clock so that the
 * expected times are exact. The idle and seek events arrive on that thread and are counted in
 * atomics, which the tests poll. A check therefore has a fixed order: apply a state and wait for
 * it, advance the clock, wait for passes, then read Seek().
 */
#include "U_Kivo_Renderer.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "KivoSoundDevice.h"

namespace {

// The clock counts in nanoseconds.
constexpr std::int64_t kSecond = 1'000'000'000;

// Waits (at most two seconds) until the condition holds.
template <class F> bool Eventually(F condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct RendererFixture : testing::Test {
    // Declared before the renderer because members are built in declaration order and the
    // renderer's initializer reads it.
    std::shared_ptr<sound::ManualSoundClock> clock = std::make_shared<sound::ManualSoundClock>();
    TKivo_Renderer renderer { clock };
    std::atomic<int> passes { 0 };
    std::atomic<int> seeks { 0 };

    void SetUp() override
    {
        renderer.SetSleepTime(1);
        renderer.SetOnIdle([this](TKivo_Renderer*) { ++passes; });
        renderer.SetOnSeek([this](TKivo_Renderer*) { ++seeks; });
    }
    // Lets the thread make a few passes at the clock's present time.
    void Passes()
    {
        const int now = passes.load();
        // One more pass is not enough, since it may have read the clock before the caller moved
        // it. With 5 passes counted, the wait is for 7, and the seventh began after the call.
        ASSERT_TRUE(Eventually([&] { return passes.load() >= now + 2; }));
    }
    void Apply(int state)
    {
        renderer.SetState(state);
        // The thread takes the new state over in its own time, so the test must wait before it
        // moves the clock; otherwise the advance could fall into the old state.
        ASSERT_TRUE(Eventually([&] { return renderer.State() == state; }));
    }
};

TEST_F(RendererFixture, RunPauseStopAndSeekFollowTheClock)
{
    clock->Advance(7 * kSecond); // time 0 is where the run starts, not where the clock is
    Apply(TKivo_Renderer::RS_RUN);
    clock->Advance(3 * kSecond);
    Passes();
    EXPECT_DOUBLE_EQ(renderer.Seek(), 3.0);

    // Pause keeps the time; the clock moving meanwhile does not count.
    Apply(TKivo_Renderer::RS_PAUSE);
    clock->Advance(5 * kSecond);
    Apply(TKivo_Renderer::RS_RUN);
    Passes();
    EXPECT_DOUBLE_EQ(renderer.Seek(), 3.0);
    clock->Advance(kSecond);
    Passes();
    EXPECT_DOUBLE_EQ(renderer.Seek(), 4.0);

    // A seek is applied at the next pass and reported once.
    const int seeksBefore = seeks.load();
    renderer.SetSeek(2.5);
    // Waiting twice gives at least four passes, enough for a seek that was wrongly reported on
    // each pass to raise the count by more than one.
    Passes();
    Passes();
    EXPECT_DOUBLE_EQ(renderer.Seek(), 2.5);
    EXPECT_EQ(seeks.load(), seeksBefore + 1);
    clock->Advance(kSecond / 2);
    Passes();
    EXPECT_DOUBLE_EQ(renderer.Seek(), 3.0);

    // Stop, then run: back at 0.
    Apply(TKivo_Renderer::RS_STOP);
    // This second passes while stopped and must not appear in the new run's time.
    clock->Advance(kSecond);
    Apply(TKivo_Renderer::RS_RUN);
    Passes();
    EXPECT_DOUBLE_EQ(renderer.Seek(), 0.0);
}

TEST_F(RendererFixture, StoppedThreadMakesNoPassesAndStateEventsComeInOrder)
{
    std::vector<std::string> events;
    std::mutex eventsLock;
    const auto note = [&](const char* name) {
        // The name is captured by copy because the parameter is gone once note returns, while the
        // event fires later. The list and its lock are locals of the test and are captured by
        // reference.
        return [&, name](TKivo_Renderer*) {
            std::lock_guard guard(eventsLock);
            events.push_back(name);
        };
    };
    renderer.SetOnStart(note("start"));
    renderer.SetOnPause(note("pause"));
    renderer.SetOnStop(note("stop"));
    // With a sleep time of 1, a running thread would make passes in this interval, so a count of 0
    // shows it is waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(passes.load(), 0);
    Apply(TKivo_Renderer::RS_RUN);
    Passes();
    Apply(TKivo_Renderer::RS_PAUSE);
    const int paused = passes.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(passes.load(), paused);
    Apply(TKivo_Renderer::RS_RUN);
    Apply(TKivo_Renderer::RS_STOP);
    std::lock_guard guard(eventsLock);
    // Resuming from pause reports "start" again, just as a run from stop does.
    EXPECT_EQ(events, (std::vector<std::string> { "start", "pause", "start", "stop" }));
}

TEST(Renderer, DestroyedWhileRunningOrWaitingEndsItsThread)
{
    // The stopped renderer is destroyed while its thread waits, the running one while its thread
    // is looping.
    for (const int state : { TKivo_Renderer::RS_STOP, TKivo_Renderer::RS_RUN }) {
        // Lives outside the inner block so that it outlasts the renderer, whose thread increments
        // it.
        std::atomic<int> passes { 0 };
        {
            TKivo_Renderer renderer;
            renderer.SetSleepTime(1);
            renderer.SetOnIdle([&](TKivo_Renderer* sender) {
                ++passes;
                (void)sender->Seek(); // the clock is free to read from the idle event
            });
            renderer.SetState(state);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The running case has no check on the count, since 5 ms does not guarantee that a pass
        // took place.
        if (state == TKivo_Renderer::RS_STOP) {
            EXPECT_EQ(passes.load(), 0);
        }
    }
}

} // namespace
