// A timing thread: it keeps a clock in hundredths of a second that can be stopped, run, paused
// and seeked, and while it runs it calls its idle event every pass, sleeping SleepTime
// milliseconds after each. The panels drive their scene's animation and their sound with two
// of these. A stopped or paused thread sleeps on its wake event and costs nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sound {
class SoundClock;
}

class TKivo_Renderer;
using TKivoOnIdleEvent = std::function<void(TKivo_Renderer* Sender)>;
using TKivoOnSeekEvent = std::function<void(TKivo_Renderer* Sender)>;
using TKivoOnStateEvent = std::function<void(TKivo_Renderer* Sender)>;
using TKivoRendererNotifyEvent = std::function<void(TKivo_Renderer* Sender)>;

class TKivo_Renderer {
public:
    enum : int { RS_STOP = 0, RS_RUN = 1, RS_PAUSE = 2 };

    // The thread starts at once, stopped. Without a clock it follows std::chrono::steady_clock;
    // tests hand it a clock they move themselves.
    explicit TKivo_Renderer(std::shared_ptr<const sound::SoundClock> clock = nullptr);
    // Ends the thread and waits for it.
    virtual ~TKivo_Renderer();
    // Ends the thread and waits for it, leaving the renderer in place: requests made after
    // that are kept and never applied. Later calls do nothing. Not from the renderer's thread.
    void Terminate();
    TKivo_Renderer(const TKivo_Renderer&) = delete;
    TKivo_Renderer& operator=(const TKivo_Renderer&) = delete;

    // The applied state (RS_*). Setting it only requests: a running thread applies it within
    // one pass; a waiting one when a run request wakes it.
    int State() const;
    void SetState(int value);
    // The current time in seconds; setting requests a seek, applied at the next pass.
    double Seek() const;
    void SetSeek(double seconds);
    std::uint32_t SleepTime() const;
    void SetSleepTime(std::uint32_t value);

    // Events run on the renderer's own thread, never with its lock held: the panels' handlers
    // take the panel's locks, and the main thread reads the clock while it holds them.
    void SetOnIdle(TKivoOnIdleEvent value);
    void SetOnSeek(TKivoOnSeekEvent value);
    void SetOnState(TKivoOnStateEvent value);
    void SetOnStart(TKivoRendererNotifyEvent value);
    void SetOnStop(TKivoRendererNotifyEvent value);
    void SetOnPause(TKivoRendererNotifyEvent value);

protected:
    // The passes while running; back to waiting once a stop or pause is applied.
    virtual void RunLoop();

private:
    void Execute();
    void UpdateTime(); // Mutex held
    void UpdateState(); // Mutex held
    std::int64_t Now() const; // the clock in hundredths of a second
    // Events due from a state change or a seek are collected under the lock and run after it.
    void Raise(const TKivoRendererNotifyEvent& event); // Mutex held
    void FireRaised();
    bool Ending();

    const std::shared_ptr<const sound::SoundClock> FClock;
    // Guards every member below and the events; the renderer's thread and any caller.
    mutable std::recursive_mutex Mutex;
    std::int64_t istart = 0;
    std::int64_t ifseek = 0;
    std::int64_t ifseekrequest = -1;
    int FState = RS_STOP;
    int FStateRequest = RS_STOP;
    std::uint32_t FSleepTime = 0;
    TKivoOnIdleEvent FOnIdle;
    TKivoOnSeekEvent FOnSeek;
    TKivoOnStateEvent FOnState;
    TKivoRendererNotifyEvent FOnStart, FOnStop, FOnPause;
    std::vector<TKivoRendererNotifyEvent> FRaised;

    // The wake event (auto-reset) and the end event (manual), under FEventLock.
    std::mutex FEventLock;
    std::condition_variable FEventCond;
    bool FUnlockEvt = false;
    bool FDoneEvt = false;
    std::thread FThread;
};
