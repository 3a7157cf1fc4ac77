/*
 * Runs a stoppable clock on its own thread. Setters merely record requests under Mutex; the thread
 * sleeps in Execute until a run request wakes it, then RunLoop applies state and seek requests,
 * fires the collected events and calls the idle handler until the state is no longer running.
 * FEventLock guards the wake and end flags separately, and no method here holds both locks at
 * once.
 */
#include "U_Kivo_Renderer.h"

#include <chrono>
#include <cmath>

#include "KivoSoundDevice.h"
#include "U_ImageLoader.h"

namespace {
constexpr std::int64_t kNanosecondsPerHundredth = 10'000'000;
}

TKivo_Renderer::TKivo_Renderer(std::shared_ptr<const sound::SoundClock> clock)
    : FClock(clock ? std::move(clock) : std::make_shared<sound::SteadySoundClock>())
{
    FThread = std::thread([this] { Execute(); });
}

// A derived class that overrides RunLoop must call Terminate in its own destructor, because its
// members are gone by the time this one runs.
TKivo_Renderer::~TKivo_Renderer()
{
    Terminate();
}

void TKivo_Renderer::Terminate()
{
    {
        // Setting the flag under the lock keeps the thread from missing the notification between
        // testing its condition and going to sleep.
        std::lock_guard guard(FEventLock);
        FDoneEvt = true;
    }
    FEventCond.notify_all();
    if (FThread.joinable())
        FThread.join();
}

std::int64_t TKivo_Renderer::Now() const
{
    // Integer division drops the remainder: 2,509,000,000 ns gives 250, that is 2.50 s.
    return FClock->Nanoseconds() / kNanosecondsPerHundredth;
}

int TKivo_Renderer::State() const
{
    std::lock_guard guard(Mutex);
    return FState;
}

void TKivo_Renderer::SetState(int value)
{
    {
        // The request is stored before the wake-up; the other way round, the thread could wake,
        // find nothing new and go back to waiting.
        std::lock_guard guard(Mutex);
        FStateRequest = value;
    }
    if (value == RS_RUN) {
        {
            std::lock_guard guard(FEventLock);
            FUnlockEvt = true;
        }
        FEventCond.notify_all();
    }
}

double TKivo_Renderer::Seek() const
{
    std::lock_guard guard(Mutex);
    return static_cast<double>(ifseek) / 100.0;
}

void TKivo_Renderer::SetSeek(double seconds)
{
    std::lock_guard guard(Mutex);
    // 1.25 s becomes 125. A negative value reads as "no request" in UpdateTime.
    ifseekrequest = std::llround(seconds * 100.0);
}

std::uint32_t TKivo_Renderer::SleepTime() const
{
    std::lock_guard guard(Mutex);
    return FSleepTime;
}

void TKivo_Renderer::SetSleepTime(std::uint32_t value)
{
    std::lock_guard guard(Mutex);
    FSleepTime = value;
}

void TKivo_Renderer::SetOnIdle(TKivoOnIdleEvent value)
{
    std::lock_guard guard(Mutex);
    FOnIdle = std::move(value);
}
void TKivo_Renderer::SetOnSeek(TKivoOnSeekEvent value)
{
    std::lock_guard guard(Mutex);
    FOnSeek = std::move(value);
}
void TKivo_Renderer::SetOnState(TKivoOnStateEvent value)
{
    std::lock_guard guard(Mutex);
    FOnState = std::move(value);
}
void TKivo_Renderer::SetOnStart(TKivoRendererNotifyEvent value)
{
    std::lock_guard guard(Mutex);
    FOnStart = std::move(value);
}
void TKivo_Renderer::SetOnStop(TKivoRendererNotifyEvent value)
{
    std::lock_guard guard(Mutex);
    FOnStop = std::move(value);
}
void TKivo_Renderer::SetOnPause(TKivoRendererNotifyEvent value)
{
    std::lock_guard guard(Mutex);
    FOnPause = std::move(value);
}

void TKivo_Renderer::UpdateTime()
{
    // Without a seek, time is the distance from istart. A seek moves istart instead: a request for
    // 250 at clock 1000 sets it to 750, so at clock 1010 the time reads 260.
    if (ifseekrequest < 0) {
        ifseek = Now() - istart;
        return;
    }
    if (ifseekrequest != ifseek) {
        ifseek = ifseekrequest;
        Raise(FOnSeek);
    }
    istart = Now() - ifseek;
    ifseekrequest = -1;
}

void TKivo_Renderer::UpdateState()
{
    if (FStateRequest == FState)
        return;
    const auto notify = [this](const TKivoRendererNotifyEvent& event) { Raise(event); };
    switch (FState) {
    case RS_STOP:
        ifseekrequest = 0;
        notify(FStateRequest == RS_RUN ? FOnStart : FOnPause);
        break;
    case RS_RUN:
        if (FStateRequest == RS_STOP) {
            ifseekrequest = 0;
            notify(FOnStop);
        } else {
            notify(FOnPause);
        }
        break;
    default: // paused
        if (FStateRequest == RS_STOP) {
            ifseekrequest = 0;
            notify(FOnStop);
        } else {
            // Playing resumes where it paused.
            if (ifseekrequest < 0)
                ifseekrequest = ifseek;
            // Rebasing istart here leaves the pause out of the time: paused at 300 and resumed at
            // clock 1500, istart becomes 1200. It also queues a pending OnSeek ahead of OnStart.
            UpdateTime();
            notify(FOnStart);
        }
        break;
    }
    FState = FStateRequest;
    Raise(FOnState);
}

void TKivo_Renderer::Raise(const TKivoRendererNotifyEvent& event)
{
    // Unassigned events are dropped here, as calling an empty std::function throws. A copy is
    // queued, so replacing a handler later does not alter events already due.
    if (event)
        FRaised.push_back(event);
}

void TKivo_Renderer::FireRaised()
{
    std::vector<TKivoRendererNotifyEvent> raised;
    {
        std::lock_guard guard(Mutex);
        // Swapping empties the queue under the lock, so each event fires once and handlers run
        // unlocked, free to call the setters.
        raised.swap(FRaised);
    }
    for (const auto& event : raised)
        event(this);
}

bool TKivo_Renderer::Ending()
{
    std::lock_guard events(FEventLock);
    return FDoneEvt;
}

void TKivo_Renderer::RunLoop()
{
    {
        std::lock_guard guard(Mutex);
        UpdateState();
    }
    FireRaised();
    for (;;) {
        TKivoOnIdleEvent idle;
        std::uint32_t sleep = 0;
        {
            std::lock_guard guard(Mutex);
            // The state is tested before requests are applied, so the pass that applies a stop or
            // pause still updates the time, fires its events and calls idle once more before the
            // loop ends here.
            if (FState != RS_RUN)
                break;
            UpdateState();
            UpdateTime();
            idle = FOnIdle;
            sleep = FSleepTime;
        }
        // Once the end is requested, events still queued are abandoned and idle is not called.
        if (Ending())
            return;
        FireRaised();
        if (idle)
            idle(this);
        if (sleep != 0) {
            std::unique_lock events(FEventLock);
            // Terminate cuts this sleep short; a run request does not, since the predicate looks
            // at FDoneEvt alone.
            FEventCond.wait_for(
                events, std::chrono::milliseconds(sleep), [this] { return FDoneEvt; });
        }
    }
}

void TKivo_Renderer::Execute()
{
    ImagingThreadInit();
    for (;;) {
        {
            std::unique_lock events(FEventLock);
            FEventCond.wait(events, [this] { return FUnlockEvt || FDoneEvt; });
            if (FDoneEvt)
                break;
            // A run request made while already running leaves this flag set. The next wait then
            // returns at once, and RunLoop leaves again if the state is still not running.
            FUnlockEvt = false;
        }
        RunLoop();
    }
    ImagingThreadDone();
}
