// The drawing panel with two timing threads: a render thread that runs the scene's idle logic
// and asks for repaints, and an audio thread that streams sound into the panel's buffer. Both
// sleep 10 ms after each pass while they run and wait when stopped or paused.
#pragma once

#include <memory>

#include "KivoPanel.h"
#include "U_Kivo_Node.h"

class TKivo_Renderer;

enum KIVOTP_STATE { KIVOTP_STOP, KIVOTP_PAUSE, KIVOTP_RUN };
using TKivoNotifySingleEvent = std::function<void(TKivoPanel* Sender, double Value)>;
using TKivoPanelNotifyEvent = std::function<void(TKivoPanel* Sender)>;

class TKivoTimedPanel : public TKivoPanel {
public:
    explicit TKivoTimedPanel(
        QWidget* parent = nullptr, std::shared_ptr<const sound::SoundClock> clock = nullptr);
    ~TKivoTimedPanel() override;

    KIVOTP_STATE Run() const;
    virtual void SetRun(KIVOTP_STATE Value);
    double Seek() const;
    void SetSeek(double Value);
    bool Audio() const { return FAudio; }
    void SetAudio(bool Value);
    void SetOnSeek(TKivoNotifySingleEvent value) { FOnSeek = std::move(value); }
    // The render thread's state events; they run on the render thread.
    void SetOnStart(TKivoPanelNotifyEvent value);
    void SetOnStop(TKivoPanelNotifyEvent value);
    void SetOnPause(TKivoPanelNotifyEvent value);

    // The panel lock: AudioMutex, then Mutex; nothing takes them in the other order.
    void lock();
    void unlock();

    // Ends and waits for both threads. A derived panel calls it first in its destructor, so
    // that no pass reaches a half-destroyed panel; later calls do nothing.
    void StopThreads();

protected:
    virtual void RenderTick() { }
    virtual void AudioTick() { }
    virtual void AudioSeek() { }
    virtual void Idle() { }
    // The render thread's stop event, for a panel that stops itself.
    void RaiseStop();

    TKivo_Mutex Mutex;
    TKivo_Mutex AudioMutex;

private:
    bool FAudio = true;
    std::int32_t FCuttedVolume = 0;
    std::unique_ptr<TKivo_Renderer> FRenderAudioThread;
    std::unique_ptr<TKivo_Renderer> FRenderThread;
    TKivoNotifySingleEvent FOnSeek;
    // Read by the render thread; set on the main thread before the panel runs.
    TKivoPanelNotifyEvent FOnStop;
};
