/*
 * Drives a panel's idle logic and its sound from two renderers that change state and position
 * together. The constructor ties their passes to the virtual Idle, RenderTick, AudioTick and
 * AudioSeek, which derived panels fill in. SetRun and SetSeek pass one value to both, while Run
 * and Seek answer from the render thread alone. The start, stop and pause callbacks of the audio
 * renderer hold AudioMutex around the sound buffer, as SetAudio does. After StopThreads, Run
 * reports a stop and Seek 0.
 */
#include "KivoTimedPanel.h"

#include "KivoSoundDevice.h"
#include "U_Kivo_Renderer.h"

namespace {
constexpr std::uint32_t kPassSleepMilliseconds = 10;

// A value outside the enumeration gives -1, which SetRun ignores.
int ThreadState(KIVOTP_STATE value)
{
    switch (value) {
    case KIVOTP_STOP:
        return TKivo_Renderer::RS_STOP;
    case KIVOTP_PAUSE:
        return TKivo_Renderer::RS_PAUSE;
    case KIVOTP_RUN:
        return TKivo_Renderer::RS_RUN;
    }
    return -1;
}
} // namespace

TKivoTimedPanel::TKivoTimedPanel(QWidget* parent, std::shared_ptr<const sound::SoundClock> clock)
    : TKivoPanel(parent, clock)
{
    FRenderThread = std::make_unique<TKivo_Renderer>(clock);
    FRenderThread->SetSleepTime(kPassSleepMilliseconds);
    FRenderThread->SetOnIdle([this](TKivo_Renderer*) {
        // Idle comes before the tick, so that a repaint asked for there follows the state this
        // pass has set.
        Idle();
        RenderTick();
        if (FOnSeek)
            FOnSeek(this, Seek());
    });
    FRenderThread->SetOnSeek([this](TKivo_Renderer* sender) {
        if (FOnSeek)
            FOnSeek(this, sender->Seek());
    });

    FRenderAudioThread = std::make_unique<TKivo_Renderer>(clock);
    FRenderAudioThread->SetSleepTime(kPassSleepMilliseconds);
    FRenderAudioThread->SetOnIdle([this](TKivo_Renderer*) { AudioTick(); });
    FRenderAudioThread->SetOnSeek([this](TKivo_Renderer* sender) {
        AudioSeek();
        AudioTick();
        if (FOnSeek)
            FOnSeek(this, sender->Seek());
    });
    FRenderAudioThread->SetOnStart([this](TKivo_Renderer*) {
        std::lock_guard guard(AudioMutex);
        // The tick runs before playback starts, so a derived panel can fill the buffer before it
        // is heard.
        AudioTick();
        if (sound::SoundBuffer* buffer = SoundBuffer()) {
            buffer->SetCurrentPosition(0);
            buffer->PlayLooping();
        }
    });
    // A pause stops the buffer as well: it plays in a loop and would repeat its last contents once
    // the ticks cease.
    const auto stopSound = [this](TKivo_Renderer*) {
        std::lock_guard guard(AudioMutex);
        if (sound::SoundBuffer* buffer = SoundBuffer())
            buffer->Stop();
    };
    FRenderAudioThread->SetOnStop(stopSound);
    FRenderAudioThread->SetOnPause(stopSound);
    FAudio = true;
}

TKivoTimedPanel::~TKivoTimedPanel()
{
    StopThreads();
}

void TKivoTimedPanel::StopThreads()
{
    // Each thread's pass may set the state of both renderers (an idle pass that stops the
    // panel): both renderers stay until both threads have ended.
    if (FRenderAudioThread)
        FRenderAudioThread->Terminate();
    if (FRenderThread)
        FRenderThread->Terminate();
    // Null pointers make later calls do nothing. Both renderers are made and dropped together, so
    // the other methods test only FRenderThread.
    FRenderAudioThread.reset();
    FRenderThread.reset();
}

// With these two names the panel itself works with std::lock_guard.
void TKivoTimedPanel::lock()
{
    AudioMutex.lock();
    Mutex.lock();
}

void TKivoTimedPanel::unlock()
{
    Mutex.unlock();
    AudioMutex.unlock();
}

KIVOTP_STATE TKivoTimedPanel::Run() const
{
    if (!FRenderThread)
        return KIVOTP_STOP;
    switch (FRenderThread->State()) {
    case TKivo_Renderer::RS_RUN:
        return KIVOTP_RUN;
    case TKivo_Renderer::RS_PAUSE:
        return KIVOTP_PAUSE;
    default:
        return KIVOTP_STOP;
    }
}

void TKivoTimedPanel::SetRun(KIVOTP_STATE Value)
{
    const int state = ThreadState(Value);
    if (state < 0 || !FRenderThread)
        return;
    FRenderThread->SetState(state);
    FRenderAudioThread->SetState(state);
}

double TKivoTimedPanel::Seek() const
{
    return FRenderThread ? FRenderThread->Seek() : 0.0;
}

void TKivoTimedPanel::SetSeek(double Value)
{
    if (!FRenderThread)
        return;
    FRenderThread->SetSeek(Value);
    FRenderAudioThread->SetSeek(Value);
}

// Mutes through the volume and keeps the old one for later, so the looping playback goes on.
// Without a buffer only the flag changes.
void TKivoTimedPanel::SetAudio(bool Value)
{
    std::lock_guard guard(AudioMutex);
    FAudio = Value;
    sound::SoundBuffer* buffer = SoundBuffer();
    if (buffer == nullptr)
        return;
    if (Value) {
        buffer->SetVolume(FCuttedVolume);
    } else {
        FCuttedVolume = buffer->GetVolume();
        buffer->SetVolume(sound::kVolumeMin);
    }
}

// The wrapper turns the renderer's event into one with the panel as sender. It needs the renderer,
// so it must be called before StopThreads.
void TKivoTimedPanel::SetOnStart(TKivoPanelNotifyEvent value)
{
    FRenderThread->SetOnStart([this, value = std::move(value)](TKivo_Renderer*) {
        if (value)
            value(this);
    });
}

void TKivoTimedPanel::SetOnStop(TKivoPanelNotifyEvent value)
{
    // The handler is kept twice, for RaiseStop and for the renderer; the copy must be made before
    // the move below empties it.
    FOnStop = value;
    FRenderThread->SetOnStop([this, value = std::move(value)](TKivo_Renderer*) {
        if (value)
            value(this);
    });
}

void TKivoTimedPanel::SetOnPause(TKivoPanelNotifyEvent value)
{
    FRenderThread->SetOnPause([this, value = std::move(value)](TKivo_Renderer*) {
        if (value)
            value(this);
    });
}

void TKivoTimedPanel::RaiseStop()
{
    if (FOnStop)
        FOnStop(this);
}
