// The window control the engine draws on. It owns a drawing device whose frame image follows
// the panel's size (the device is made at the first resize once the window exists and is kept
// across resizes), a streaming sound buffer, and it takes lists of files dropped on it and
// drags the files of its items out.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPoint>

#include "IKivoDevice.h"
#include "KivoCustomPanel.h"
#include "U_Kivo_StateVar.h"

namespace kivo3d {
class TPainterDevice;
}
namespace sound {
class SoundClock;
class SoundDevice;
class SoundBuffer;
} // namespace sound

class TKivoPanel;
using TKivoNotifyEvent = std::function<void(TKivoPanel* Sender, IKivoDevice* Device)>;
using TKivoOnDropFileEvent = std::function<void(TKivoPanel* Sender,
    const std::vector<std::string>& Files, Qt::DropAction DropEffect, int index, bool over)>;
using TKivoOnDragFileEvent
    = std::function<void(TKivoPanel* Sender, std::vector<std::string>& Files, std::string& Path)>;
using TKivoPrerenderLevelEvent = TKivoStateLevelEvent;

namespace kivopanel {
// The effect a drop of files gets: always a copy, never a move, whatever keys are held. A
// move would let the file manager that offered the files delete the user's originals once
// the album took them. Qt::IgnoreAction when the source does not allow copying.
Qt::DropAction ChooseDropEffect(Qt::KeyboardModifiers keys, Qt::DropActions allowed);
} // namespace kivopanel

class TKivoPanel : public TKivoCustomPanel {
public:
    // The panels' sound buffer: one second of 16-bit stereo sound at 44100 Hz.
    static constexpr std::uint32_t kSoundBufferBytes = 176400;
    // How the device was lost; a lost device is rebuilt at the next paint.
    enum class EDeviceLoss { None, Lost, NotReset };

    // Without a clock the sound buffer follows std::chrono::steady_clock.
    explicit TKivoPanel(
        QWidget* parent = nullptr, std::shared_ptr<const sound::SoundClock> clock = nullptr);
    ~TKivoPanel() override;

    IKivoDevice* Direct3DDevice() const;
    // The frame the device drew last (straight alpha); a null image without a device.
    QImage FrameImage() const;
    sound::SoundBuffer* SoundBuffer() const { return FDSB.get(); }
    bool IsDragging() const { return FIsDragging; }

    void SetOnDXPaint(TKivoNotifyEvent value) { FOnPaint = std::move(value); }
    void SetOnCreatedD3D(TKivoNotifyEvent value) { FOnCreatedD3D = std::move(value); }
    void SetOnResetedD3D(TKivoNotifyEvent value) { FOnResetedD3D = std::move(value); }
    const TKivoOnDropFileEvent& OnDropFile() const { return FOnDropFile; }
    void SetOnDropFile(TKivoOnDropFileEvent value);
    const TKivoOnDragFileEvent& OnDragFile() const { return FOnDragFile; }
    void SetOnDragFile(TKivoOnDragFileEvent value) { FOnDragFile = std::move(value); }

    // Marks the device as lost as a display change would; the next paint rebuilds it and its
    // nodes' resources and calls OnResetedD3D.
    void LoseDevice(EDeviceLoss how);
    // Releases device, sound buffer and sound object, then makes them again at the panel's size.
    void ResetD3D();

    // Begins a drag of the files OnDragFile names (the box lists' begin-drag handler).
    void DoBeginDrag(TKivo_Node* Sender, TShiftState Shift, int X, int Y);
    // Drags the files OnDragFile names out of the panel, offered as a copy only.
    void StartFileDrag(TShiftState Shift);

    virtual void DragMouseOver(TShiftState Shift, int X, int Y);
    // Where a drop at `point` (client coordinates) lands among the shown items.
    virtual void GetDropPosition(QPoint point, int& index, bool& over);
    virtual void PreRender(const TKivoPrerenderLevelEvent& OnLevel);
    virtual void Render();
    virtual void PostRender(KIVO_POSTRENDER_LEVEL level);

protected:
    // Rebuilds the device's frame for the panel's size, or makes the device at the first
    // resize after the window exists.
    virtual void Resize();
    // The paint of the window: rebuilds a lost device, else renders.
    virtual void Paint();
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Runs fn on the main thread later, unless the panel is gone by then. Any thread.
    void PostToPanel(std::function<void()> fn) const;
    // The panel's size as the last resize left it: safe to read from the render threads
    // under the panel's lock.
    int PanelWidthLocked() const { return FWidth; }
    int PanelHeightLocked() const { return FHeight; }
    // Stores the size from the widget (main thread; the caller holds the panel's lock).
    void TakeSize();

    const TKivoNotifyEvent& OnDXPaint() const { return FOnPaint; }

    bool initializing = true;
    IKivoD3D* FD3D = nullptr;
    QPoint FDragStartPos;

private:
    void InitDS();
    void CreateD3D();
    void ReleaseAll();

    std::shared_ptr<const sound::SoundClock> FClock;
    TKivoNotifyEvent FOnPaint;
    std::unique_ptr<kivo3d::TPainterDevice> FD3DD;
    std::unique_ptr<sound::SoundDevice> FDS;
    std::unique_ptr<sound::SoundBuffer> FDSB;
    std::uint32_t FDSBSize = 0;
    TKivoNotifyEvent FOnCreatedD3D;
    TKivoNotifyEvent FOnResetedD3D;
    TKivoOnDropFileEvent FOnDropFile;
    TKivoOnDragFileEvent FOnDragFile;
    bool FIsDragging = false;
    EDeviceLoss FDeviceLoss = EDeviceLoss::None;
    int FWidth = 0;
    int FHeight = 0;
    // Posted calls hold a weak reference: one that runs after the panel went does nothing.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};
