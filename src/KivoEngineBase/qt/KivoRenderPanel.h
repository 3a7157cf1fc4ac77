// The timed panel that shows one renderable (a project, or a loader node while loading): it
// builds the render state, letterboxes the picture to its aspect ratio, renders on the main
// thread, runs the scene's idle logic on the render thread, streams the scene's sound on the
// audio thread and routes keyboard, mouse, wheel and drag input to the scene.
#pragma once

#include <atomic>
#include <memory>

#include "KivoTimedPanel.h"

class QTimer;
class TKivo_AudioBuffer;
class TKivo_Renderable;

class TKivoRenderPanel : public TKivoTimedPanel {
public:
    explicit TKivoRenderPanel(
        QWidget* parent = nullptr, std::shared_ptr<const sound::SoundClock> clock = nullptr);
    ~TKivoRenderPanel() override;

    float AspectRatio() const { return FAspectRatio; }
    void SetAspectRatio(float value) { FAspectRatio = value; }
    TKivo_Renderable* Project() const { return FProject; }
    void SetProject(TKivo_Renderable* value);
    TKivo_Renderable* Loader() const { return FLoader; }
    void SetLoader(TKivo_Renderable* value);
    bool Loading() const { return FLoading; }
    void SetLoading(bool value) { FLoading = value; }
    void UpdateLoader();
    float OffsetX() const { return FOffsetX; }
    void SetOffsetX(float value) { FOffsetX = value; }
    float OffsetY() const { return FOffsetY; }
    void SetOffsetY(float value) { FOffsetY = value; }
    TKivoCustomPanel* KivoParent() const { return FKivoParent; }
    void SetKivoParent(TKivoCustomPanel* value) { FKivoParent = value; }
    bool ZBuffer() const { return FZBuffer; }
    void SetZBuffer(bool value) { FZBuffer = value; }
    void SetOnBeforeDXPaint(TKivoNotifyEvent value) { FOnBeforePaint = std::move(value); }
    void SetOnAfterDXPaint(TKivoNotifyEvent value) { FOnAfterPaint = std::move(value); }
    void SetOnDblClick(TKivoPanelNotifyEvent value) { FOnDblClick = std::move(value); }
    TKivo_AudioBuffer& Buffer() const { return *FBuffer; }

    // The letterboxed rectangle of the picture in the panel (depth -100 to 100).
    kivo3d::Viewport Viewport() const;
    // The same for a panel of width x height; a negative aspect ratio takes the whole panel.
    static kivo3d::Viewport LetterboxViewport(int width, int height, float aspectRatio);

    void PreRender(const TKivoPrerenderLevelEvent& OnLevel) override;
    void Render() override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    void SetRun(KIVOTP_STATE Value) override;
    void DragMouseOver(TShiftState Shift, int X, int Y) override;
    void GetDropPosition(QPoint point, int& index, bool& over) override;
    void Idle() override;

    virtual void MakeState(TKivo_StateVar& state);
    virtual void TakeState(const TKivo_StateVar& state);

    // The mouse-leave check the 10 ms timer runs while the cursor was last inside.
    void CheckMouseLeave();
    bool MouseLeaveTimerActive() const;

protected:
    void Resize() override;
    void Paint() override;
    void RenderTick() override;
    void AudioTick() override;
    void AudioSeek() override;

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Input reaches the scene with a device and a scene; it does not wait for a sound buffer.
    bool CanRoute() const;
    // Under the panel lock: a state for `pass`, which hands an input to the scene, and the
    // offsets it left taken back. False when the panel cannot route.
    template <class Pass> bool Route(Pass pass);
    void RenderAudioPass();
    TKivo_StateVar BaseState(float aspectRatio, std::int32_t prerenderLevel);

    float FAspectRatio = 4.0f / 3.0f;
    // The scene and the loader: set on the main thread under the panel lock, read by the
    // render and audio threads under it.
    TKivo_Renderable* FProject = nullptr;
    TKivo_Renderable* FLoader = nullptr;
    std::unique_ptr<TKivo_AudioBuffer> FBuffer; // under AudioMutex
    std::atomic<bool> FLoading { false };
    // Written by the input and idle passes under the panel lock, read by the host's bars.
    std::atomic<float> FOffsetX { 0 };
    std::atomic<float> FOffsetY { 0 };
    TKivoCustomPanel* FKivoParent = nullptr;
    std::uint32_t offset = 0; // write position in the sound buffer; audio thread, AudioMutex
    std::int32_t WriteBufferSpaceSize = 0;
    TKivoNotifyEvent FOnBeforePaint;
    TKivoNotifyEvent FOnAfterPaint;
    TKivoPanelNotifyEvent FOnDblClick;
    QTimer* FTimer = nullptr;
    bool FZBuffer = true;
    // The cursor as the last mouse event left it: the render thread reads it for its state.
    std::atomic<int> FMouseX { 0 };
    std::atomic<int> FMouseY { 0 };
};
