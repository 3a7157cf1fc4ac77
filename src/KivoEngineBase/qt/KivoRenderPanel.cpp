/*
 * Connects a scene to a window: it gives the scene time, a device, a sound buffer and input, and
 * puts the result on screen. Paints, input and setters run on the main thread, Idle on the render
 * thread and AudioTick on the audio thread. The scene pointers and the panel size are written with
 * both mutexes held, so a reader needs just one of them: Render takes Mutex, RenderAudioPass takes
 * AudioMutex. Input and idle passes fill a TKivo_StateVar from the panel's fields, hand it to the
 * scene and let TakeState bring changed offsets back. A mouse move that starts an animation sets
 * the panel running, and Idle stops it again.
 */
#include "KivoRenderPanel.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include "KivoSoundDevice.h"
#include "U_Kivo_AudioBuffer.h"
#include "U_Kivo_Config.h"
#include "U_Kivo_Matrixf.h"
#include "U_Kivo_Renderable.h"

namespace {

constexpr int kMouseLeaveIntervalMs = 10;
// Opaque dark grey for the bars beside or above and below the letterboxed picture.
constexpr kivo3d::Color kOutsideColor = 0xFF141414;

// The panel lock for a scope: AudioMutex, then Mutex.
class TPanelLock {
public:
    explicit TPanelLock(TKivoTimedPanel& panel)
        : FPanel(panel)
    {
        FPanel.lock();
    }
    ~TPanelLock() { FPanel.unlock(); }
    // A copy would unlock the panel a second time when it went out of scope.
    TPanelLock(const TPanelLock&) = delete;
    TPanelLock& operator=(const TPanelLock&) = delete;

private:
    TKivoTimedPanel& FPanel;
};

// Key events leave `buttons` at its default, so their result holds modifiers only. Flags add up:
// Ctrl held during a left-button drag gives shift::Ctrl | shift::Left.
TShiftState ShiftOf(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons = Qt::NoButton)
{
    TShiftState result = 0;
    if (keys & Qt::ShiftModifier)
        result |= shift::Shift;
    if (keys & Qt::ControlModifier)
        result |= shift::Ctrl;
    if (keys & Qt::AltModifier)
        result |= shift::Alt;
    if (buttons & Qt::LeftButton)
        result |= shift::Left;
    if (buttons & Qt::RightButton)
        result |= shift::Right;
    if (buttons & Qt::MiddleButton)
        result |= shift::Middle;
    return result;
}

// The scene's button numbers: left 0, right 1, middle 2.
int ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    // The left button and any button without a case above, such as a side button, come out as 0.
    default:
        return 0;
    }
}

// The scene's key codes are the virtual-key numbers of the keyboard.
std::uint16_t VirtualKeyOf(int key)
{
    // For letters and digits Qt's codes equal the virtual-key numbers, so they pass unchanged:
    // Qt::Key_A is 0x41 in both.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<std::uint16_t>(key);
    // The function keys are consecutive in both sets, so the distance from F1 carries over: F5
    // becomes 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<std::uint16_t>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Shift:
        return 0x10;
    case Qt::Key_Control:
        return 0x11;
    case Qt::Key_Alt:
        return 0x12;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    default:
        // Zero means the key has no code here; the key handlers then skip KeyDown and KeyUp.
        return 0;
    }
}

} // namespace

TKivoRenderPanel::TKivoRenderPanel(QWidget* parent, std::shared_ptr<const sound::SoundClock> clock)
    : TKivoTimedPanel(parent, std::move(clock))
    , FBuffer(std::make_unique<TKivo_AudioBuffer>())
{
    // The timer is a child of the panel and goes with it. It stays idle until a mouse move or a
    // drag reaches the scene.
    FTimer = new QTimer(this);
    FTimer->setInterval(kMouseLeaveIntervalMs);
    QObject::connect(FTimer, &QTimer::timeout, this, [this] { CheckMouseLeave(); });
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and the scene would get no
    // hover.
    setMouseTracking(true);
}

// Leaving this to a base destructor would be too late: by then FBuffer is destroyed and the
// overrides the threads run, such as Idle and AudioTick, are gone.
TKivoRenderPanel::~TKivoRenderPanel()
{
    // The threads go before the buffer and the scene they pass through.
    StopThreads();
}

// Fits the largest rectangle of the given ratio into the panel and centres it. With a ratio of
// 4:3, a panel of 800 x 400 is too wide, so the height stays 400, the width becomes 533 and X is
// (800 - 533) / 2 = 133. A panel of 400 x 400 is too narrow, so the width stays 400, the height
// becomes 300 and Y is 50.
kivo3d::Viewport TKivoRenderPanel::LetterboxViewport(int W, int H, float aspectRatio)
{
    kivo3d::Viewport viewport;
    viewport.MinZ = -100.0f;
    viewport.MaxZ = 100.0f;
    if (aspectRatio < 0) {
        viewport.Width = static_cast<std::uint32_t>(std::max(W, 0));
        viewport.Height = static_cast<std::uint32_t>(std::max(H, 0));
        return viewport;
    }
    // A panel without height keeps this 1 x 1 size, which also avoids the division by H below.
    int width = 1, height = 1;
    if (H > 0 && W >= 0) {
        if (aspectRatio < static_cast<float>(W) / static_cast<float>(H)) {
            width = static_cast<int>(std::nearbyint(aspectRatio * static_cast<float>(H)));
            height = H;
        } else {
            width = W;
            height = static_cast<int>(std::nearbyint(static_cast<float>(W) / aspectRatio));
        }
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    viewport.Width = static_cast<std::uint32_t>(width);
    viewport.Height = static_cast<std::uint32_t>(height);
    // The fields are unsigned, so a negative margin has to be cut to 0 before the cast or it would
    // wrap to a huge offset.
    viewport.X = static_cast<std::uint32_t>(std::max((W - width) / 2, 0));
    viewport.Y = static_cast<std::uint32_t>(std::max((H - height) / 2, 0));
    return viewport;
}

// Works from the size stored at the last resize, not from the widget, because the render and audio
// threads come through here too. The caller holds at least one of the panel's mutexes.
kivo3d::Viewport TKivoRenderPanel::Viewport() const
{
    return LetterboxViewport(PanelWidthLocked(), PanelHeightLocked(), FAspectRatio);
}

bool TKivoRenderPanel::CanRoute() const
{
    return Direct3DDevice() != nullptr && FProject != nullptr;
}

// Besides filling the state this sets the device's own viewport to the letterbox, so it belongs
// under the panel lock. Without a device the state still comes back, with a null D3DD that Idle
// tests for.
TKivo_StateVar TKivoRenderPanel::BaseState(float aspectRatio, std::int32_t prerenderLevel)
{
    TKivo_StateVar state;
    state.ViewPort = Viewport();
    if (IKivoDevice* device = Direct3DDevice())
        device->SetViewport(state.ViewPort);
    state.Alpha = 1.0f;
    state.Buffer = FBuffer.get();
    state.D3D = FD3D;
    state.D3DD = Direct3DDevice();
    state.Synchronize = false;
    state.Time = Seek();
    state.Font.Family = "Arial";
    state.Font.Size = 20;
    state.Font.Color = TColor4b { 0, 0, 0, 255 };
    state.AspectRatio = aspectRatio;
    state.PrerenderLevel = prerenderLevel;
    return state;
}

void TKivoRenderPanel::MakeState(TKivo_StateVar& state)
{
    const int W = PanelWidthLocked(), H = PanelHeightLocked();
    // The ratio given here is the panel's own, not FAspectRatio: a panel of 800 x 400 gives 2. A
    // panel without height gives 1 instead of dividing by zero.
    state = BaseState(H > 0 ? static_cast<float>(W) / static_cast<float>(H) : 1.0f, KIVO_MAX_LEVEL);
    state.OffsetX = FOffsetX;
    state.OffsetY = FOffsetY;
    // Animated and Refresh are answers from the scene. They start cleared so that Idle and the
    // mouse handlers can tell what this one pass set.
    state.Animated = 0;
    state.Refresh = false;
    state.LightOn = 0;
    state.MouseX = FMouseX;
    state.MouseY = FMouseY;
}

// Scroll offsets changed by the scene are kept only when a parent panel is set; without one they
// are dropped. The comparison spares the parent a KivoUpdate after each pass that moved nothing.
void TKivoRenderPanel::TakeState(const TKivo_StateVar& state)
{
    if (FKivoParent == nullptr)
        return;
    if (state.OffsetX != FOffsetX || state.OffsetY != FOffsetY) {
        FOffsetX = state.OffsetX;
        FOffsetY = state.OffsetY;
        FKivoParent->KivoUpdate();
    }
}

// Null is accepted and leaves the panel without a scene. The old scene gets its PostRender before
// the new one gets its PreRender, all under one lock, so the other threads never meet a scene
// halfway through the exchange. Nothing is deleted here; the panel only borrows the pointer.
void TKivoRenderPanel::SetProject(TKivo_Renderable* value)
{
    TPanelLock guard(*this);
    if (value == FProject)
        return;
    const TKivo_StateVar state = BaseState(FAspectRatio, 0);
    if (FProject)
        FProject->PostRender(PRL_HIGH);
    FProject = value;
    if (FProject)
        FProject->PreRender(state);
    update();
}

void TKivoRenderPanel::SetLoader(TKivo_Renderable* value)
{
    TPanelLock guard(*this);
    // Without a device the call changes nothing and the earlier loader stays set.
    if (value == FLoader || Direct3DDevice() == nullptr)
        return;
    const int W = PanelWidthLocked(), H = PanelHeightLocked();
    const TKivo_StateVar state
        = BaseState(H > 0 ? static_cast<float>(W) / static_cast<float>(H) : 1.0f, 0);
    if (FLoader)
        FLoader->PostRender(PRL_HIGH);
    FLoader = value;
    if (FLoader)
        FLoader->PreRender(state, TKivo_LevelVar {});
    update();
}

// Meant for a main thread that is busy loading: repaint() paints before it returns, while update()
// would wait for the event loop. The lock covers only the prerender, since the paint takes it
// again for itself.
void TKivoRenderPanel::UpdateLoader()
{
    {
        TPanelLock guard(*this);
        if (Direct3DDevice() == nullptr || !FLoading || FLoader == nullptr)
            return;
        const int W = PanelWidthLocked(), H = PanelHeightLocked();
        TKivo_StateVar state = BaseState(
            H > 0 ? static_cast<float>(W) / static_cast<float>(H) : 1.0f, KIVO_MAX_LEVEL);
        state.Synchronize = true;
        FLoader->PreRender(state);
    }
    repaint();
}

void TKivoRenderPanel::PreRender(const TKivoPrerenderLevelEvent& OnLevel)
{
    if (Direct3DDevice() == nullptr)
        return;
    TKivo_StateVar state;
    MakeState(state);
    if (FProject == nullptr)
        return;
    {
        // The audio thread fills this buffer and moves sound out of it under the same mutex, so
        // the old sound may only be dropped while holding it.
        std::lock_guard audio(AudioMutex);
        FBuffer->reset();
    }
    // An empty OnLevel takes the plain call; otherwise the callback travels to the scene inside
    // the level variable.
    if (!OnLevel) {
        FProject->PreRender(state);
        return;
    }
    TKivo_LevelVar level;
    level.OnLevel = OnLevel;
    FProject->PreRender(state, level);
}

void TKivoRenderPanel::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    if (FProject)
        FProject->PostRender(level);
}

void TKivoRenderPanel::SetRun(KIVOTP_STATE Value)
{
    TKivoTimedPanel::SetRun(Value);
}

void TKivoRenderPanel::Resize()
{
    // Both mutexes are held while the base class replaces the frame and the size, so neither
    // thread works with a new size and an old frame.
    TPanelLock guard(*this);
    TKivoPanel::Resize();
}

void TKivoRenderPanel::Paint()
{
    // The base paint may rebuild a lost device or call Render, which locks Mutex again on this
    // thread. Mutex therefore has to stay recursive.
    TPanelLock guard(*this);
    TKivoPanel::Paint();
}

void TKivoRenderPanel::Render()
{
    std::lock_guard guard(Mutex);
    IKivoDevice* device = Direct3DDevice();
    // Leaving has to happen before BeginScene, so that each scene begun is also ended and
    // presented.
    if (FD3D == nullptr || device == nullptr)
        return;
    const int W = PanelWidthLocked(), H = PanelHeightLocked();
    device->BeginScene();
    kivo3d::Viewport whole;
    // A panel that has no size yet still gets a viewport of at least 1 x 1.
    whole.Width = static_cast<std::uint32_t>(std::max(W, 1));
    whole.Height = static_cast<std::uint32_t>(std::max(H, 1));
    whole.MinZ = -100.0f;
    whole.MaxZ = 100.0f;
    device->SetViewport(whole);
    device->Clear(kivo3d::CLEAR_TARGET, kOutsideColor);

    // The order makes the bars: the whole panel was cleared in the outside colour, then the
    // viewport shrinks to the letterbox and only that part gets the panel's colour.
    const kivo3d::Viewport letterbox = Viewport();
    device->SetViewport(letterbox);
    const QColor colour = palette().color(QPalette::Window);
    const kivo3d::Color panelColour
        = kivo3d::MakeColorARGB(255, static_cast<std::uint8_t>(colour.red()),
            static_cast<std::uint8_t>(colour.green()), static_cast<std::uint8_t>(colour.blue()));
    // The depth test and the depth clear follow the same flag; with FZBuffer off the depth buffer
    // is neither tested nor cleared.
    device->SetRenderState(kivo3d::RS_ZENABLE, FZBuffer ? 1 : 0);
    device->Clear(FZBuffer ? (kivo3d::CLEAR_TARGET | kivo3d::CLEAR_ZBUFFER) : kivo3d::CLEAR_TARGET,
        panelColour, 1.0f);
    if (FOnBeforePaint)
        FOnBeforePaint(this, device);

    // Built by hand instead of through MakeState: the scene is drawn with FAspectRatio rather than
    // the panel's ratio, and nothing is taken back after the draw.
    TKivo_StateVar state;
    state.Alpha = 1.0f;
    state.Buffer = FBuffer.get();
    state.D3D = FD3D;
    state.D3DD = device;
    state.Synchronize = false;
    state.Time = Seek();
    state.OffsetX = FOffsetX;
    state.OffsetY = FOffsetY;
    state.LightOn = 0;
    state.AspectRatio = FAspectRatio;

    kivo3d::Matrix m;
    MatrixIdentity(m);
    device->SetTransform(kivo3d::TS_TEXTURE0, m);
    device->SetTransform(kivo3d::TS_VIEW, m);
    const float a = FAspectRatio > 0
        ? FAspectRatio
        : (H > 0 ? static_cast<float>(W) / static_cast<float>(H) : 1.0f);
    // The picture is 1 unit wide and 1 / a high around the origin. At 4:3 that is -0.5 to 0.5
    // across and -0.375 to 0.375 up and down, which matches the letterbox, so a unit is equally
    // long both ways.
    MatrixOrthoOffCenter(m, -0.5f, 0.5f, -0.5f / a, 0.5f / a, -10.0f, 10.0f);
    device->SetTransform(kivo3d::TS_PROJECTION, m);
    state.ViewPort = letterbox;
    // Set again because the FOnBeforePaint handler had the device in between and may have changed
    // the viewport.
    device->SetViewport(letterbox);

    // The loader shows only while loading and if there is one; otherwise the project is drawn.
    // RenderAudioPass chooses the same way, so picture and sound come from one source.
    TKivo_Renderable* shown = (FLoading && FLoader) ? FLoader : FProject;
    if (shown)
        shown->Render(state);
    device->EndScene();
    // Both handlers run after the scene has ended but before Present, so they still work on the
    // frame about to be shown.
    if (OnDXPaint())
        OnDXPaint()(this, device);
    if (FOnAfterPaint)
        FOnAfterPaint(this, device);
    device->Present();
}

void TKivoRenderPanel::Idle()
{
    TPanelLock guard(*this);
    TKivo_StateVar state;
    MakeState(state);
    // While loading, the project gets no idle call and cannot stop the panel, and offsets the
    // loader changes are not taken back.
    if (FLoading) {
        if (FLoader)
            FLoader->idle(state);
        return;
    }
    if (state.D3DD == nullptr || FProject == nullptr)
        return;
    const double duration = FProject->Duration();
    // Runs with the panel lock held, so nothing SetRun or RaiseStop leads to may wait for a thread
    // that needs this lock.
    const auto stop = [this] {
        SetRun(KIVOTP_STOP);
        RaiseStop();
    };
    // A duration of 0 or more is a fixed end: with 10, the panel still runs at 10 and stops at the
    // first tick past it. A negative duration means no fixed end: the panel stops at the first
    // tick where the scene's idle leaves Animated at 0.
    if (duration >= 0) {
        if (Seek() > duration)
            stop();
        FProject->idle(state);
    } else {
        FProject->idle(state);
        if (state.Animated == 0)
            stop();
    }
    TakeState(state);
}

// Qt merges pending update() calls into one paint, so ticks that come faster than paints do not
// queue up.
void TKivoRenderPanel::RenderTick()
{
    // The render thread never touches the widget: the main thread repaints.
    PostToPanel([this] { update(); });
}

// Sound is made for the current Seek() time. The state is filled here and not by BaseState,
// because that would set the device's viewport, and this pass does not hold Mutex, which guards
// the drawing.
void TKivoRenderPanel::RenderAudioPass()
{
    std::lock_guard guard(AudioMutex);
    TKivo_StateVar state;
    state.ViewPort = Viewport();
    state.Alpha = 1.0f;
    state.Buffer = FBuffer.get();
    state.D3D = FD3D;
    state.D3DD = Direct3DDevice();
    state.Synchronize = false;
    state.Time = Seek();
    TKivo_Renderable* source = (FLoading && FLoader) ? FLoader : FProject;
    if (source) {
        source->PreRenderAudio(state);
        source->RenderAudio(state);
    }
}

// One audio pass prepares sound, the middle part moves as much as fits into the device's ring
// buffer, and the second pass refills what was taken. The mutex is released between the parts, so
// the sound buffer is fetched and tested again.
void TKivoRenderPanel::AudioTick()
{
    {
        std::lock_guard guard(AudioMutex);
        if (Direct3DDevice() == nullptr || FProject == nullptr || SoundBuffer() == nullptr)
            return;
    }
    RenderAudioPass();
    {
        std::lock_guard guard(AudioMutex);
        sound::SoundBuffer* buffer = SoundBuffer();
        if (buffer == nullptr)
            return;
        const std::uint32_t size = buffer->Size();
        std::uint32_t play = 0, write = 0;
        if (size == 0 || !buffer->GetCurrentPosition(play, write))
            return;
        if (offset != play)
            offset %= size;
        // Free bytes from `offset` up to the play cursor, going round the end where needed. In a
        // ring of 1000 bytes with play at 500 and write at 600, offset 100 has 500 - 100 - 1 = 399
        // bytes, and offset 700 has 1000 + 500 - 700 = 800. The one byte held back keeps `offset`
        // behind the play cursor. Signed 64-bit arithmetic avoids unsigned wrap-around.
        std::int64_t space = 0;
        if (offset < play && write >= play)
            space = std::int64_t(play) - offset - 1;
        else if (offset >= play && offset >= write)
            space = std::int64_t(size) + play - offset;
        else if (offset < play && offset >= write)
            space = std::int64_t(play) - offset - 1;
        // Otherwise the write position lies between the play and the write cursor: the
        // device is about to play those bytes, so nothing is written this pass.
        space = std::min<std::int64_t>(space, size);
        // Only whole sample frames are written, or the channels would slip against each other.
        // With 4 bytes per 16-bit stereo frame, 399 free bytes become 396.
        space -= space % buffer->Format().blockAlign;
        WriteBufferSpaceSize = static_cast<std::int32_t>(space);
        if (space > 0) {
            sound::LockedRegions regions;
            // A range that runs past the end comes back as two parts. In a buffer of 176400 bytes,
            // 1000 bytes from 176000 split into 400 and 600, and `offset` goes on at 600. If the
            // lock fails, `offset` and the prepared sound stay for the next tick.
            if (buffer->Lock(offset, static_cast<std::uint32_t>(space), regions)) {
                // `move` gets copies of the sizes, so the new `offset` and Unlock still use the
                // sizes that were locked.
                std::uint32_t size1 = regions.bytes1, size2 = regions.bytes2;
                FBuffer->move(regions.part1, size1, regions.part2, size2);
                offset = (offset + regions.bytes1 + regions.bytes2) % size;
                buffer->Unlock(regions);
                FBuffer->invalidate(0);
            }
        }
    }
    RenderAudioPass();
}

void TKivoRenderPanel::AudioSeek()
{
    {
        TPanelLock guard(*this);
        // The write position and the device's cursor go back to 0 together, because AudioTick
        // works out the free space from the distance between them. The reset drops sound made for
        // the old time.
        offset = 0;
        if (sound::SoundBuffer* buffer = SoundBuffer())
            buffer->SetCurrentPosition(0);
        FBuffer->reset();
    }
    // The scene's prerender belongs to the main thread.
    PostToPanel([this] { PreRender(nullptr); });
}

void TKivoRenderPanel::DragMouseOver(TShiftState Shift, int X, int Y)
{
    TKivoPanel::DragMouseOver(Shift, X, Y);
    FMouseX = X;
    FMouseY = Y;
    // Carries the scene's answer out of the pass, since the state exists only inside Route; the
    // panel is then set running after the lock is released.
    bool animated = false;
    const bool routed = Route([&](TKivo_Renderable& project, TKivo_StateVar& state) {
        project.DragMouseOver(state, Shift, X, Y);
        animated = state.Animated > 0;
    });
    if (animated)
        SetRun(KIVOTP_RUN);
    if (routed && !FTimer->isActive())
        FTimer->start();
}

void TKivoRenderPanel::GetDropPosition(QPoint point, int& index, bool& over)
{
    // These values, no item and not over one, stand when there is no device or no scene.
    index = -1;
    over = false;
    TPanelLock guard(*this);
    if (!CanRoute())
        return;
    TKivo_StateVar state;
    MakeState(state);
    // The state is not taken back here, so asking for a drop position cannot scroll the panel.
    FProject->DragMouseOver(state, 0, point.x(), point.y(), index, over);
}

void TKivoRenderPanel::CheckMouseLeave()
{
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    // While the cursor is inside, the timer keeps running. The far edges count as outside: in a
    // panel 800 wide, x = 799 is inside and 800 is not.
    if (cursor.x() >= 0 && cursor.y() >= 0 && cursor.x() < width() && cursor.y() < height())
        return;
    {
        TPanelLock guard(*this);
        if (CanRoute()) {
            TKivo_StateVar state;
            MakeState(state);
            FProject->MouseLeave(state, cursor.x(), cursor.y());
        }
    }
    // Stops even if no scene could be told; the next routed move or drag starts the timer again.
    FTimer->stop();
}

bool TKivoRenderPanel::MouseLeaveTimerActive() const
{
    return FTimer->isActive();
}

// `pass` runs before Route returns and under both mutexes, so it may capture the event and locals
// by reference, and it never overlaps an idle or audio pass.
template <class Pass> bool TKivoRenderPanel::Route(Pass pass)
{
    TPanelLock guard(*this);
    if (!CanRoute())
        return false;
    TKivo_StateVar state;
    MakeState(state);
    pass(*FProject, state);
    TakeState(state);
    return true;
}

void TKivoRenderPanel::keyPressEvent(QKeyEvent* event)
{
    Route([event](TKivo_Renderable& project, TKivo_StateVar& state) {
        const TShiftState shiftState = ShiftOf(event->modifiers());
        if (const std::uint16_t key = VirtualKeyOf(event->key()))
            project.KeyDown(state, key, shiftState);
        // Text goes out even when the key has no virtual-key code, so a semicolon gives KeyPress
        // without KeyDown. Each UTF-16 unit is one call; a character outside the basic plane
        // arrives as two.
        for (const QChar c : event->text())
            project.KeyPress(state, c.unicode());
    });
    TKivoTimedPanel::keyPressEvent(event);
}

void TKivoRenderPanel::keyReleaseEvent(QKeyEvent* event)
{
    Route([event](TKivo_Renderable& project, TKivo_StateVar& state) {
        if (const std::uint16_t key = VirtualKeyOf(event->key()))
            project.KeyUp(state, key, ShiftOf(event->modifiers()));
    });
    TKivoTimedPanel::keyReleaseEvent(event);
}

void TKivoRenderPanel::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    // Stored before Route, because MakeState copies these into the state the scene gets.
    FMouseX = point.x();
    FMouseY = point.y();
    Route([&](TKivo_Renderable& project, TKivo_StateVar& state) {
        project.MouseDown(state, ButtonOf(event->button()),
            ShiftOf(event->modifiers(), event->buttons()), point.x(), point.y());
    });
    TKivoTimedPanel::mousePressEvent(event);
}

void TKivoRenderPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    Route([&](TKivo_Renderable& project, TKivo_StateVar& state) {
        // Qt has already removed the released button from buttons(), so the scene learns which one
        // it was only from the button number.
        project.MouseUp(state, ButtonOf(event->button()),
            ShiftOf(event->modifiers(), event->buttons()), point.x(), point.y());
    });
    TKivoTimedPanel::mouseReleaseEvent(event);
}

void TKivoRenderPanel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    FMouseX = point.x();
    FMouseY = point.y();
    bool animated = false, refresh = false;
    const bool routed = Route([&](TKivo_Renderable& project, TKivo_StateVar& state) {
        project.MouseMove(
            state, ShiftOf(event->modifiers(), event->buttons()), point.x(), point.y());
        animated = state.Animated > 0;
        refresh = state.Refresh;
    });
    // Something started to move: the panel runs until nothing animates any more.
    if (animated && Run() != KIVOTP_RUN)
        SetRun(KIVOTP_RUN);
    // The test matters: calling start() on a running timer begins its interval anew, and a steady
    // stream of moves would keep putting off the leave check.
    if (routed && !FTimer->isActive())
        FTimer->start();
    // For a change of looks without animation, one repaint is enough and the panel need not run.
    if (refresh)
        update();
    TKivoTimedPanel::mouseMoveEvent(event);
}

void TKivoRenderPanel::wheelEvent(QWheelEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    Route([event](TKivo_Renderable& project, TKivo_StateVar& state) {
        const QPoint point = event->position().toPoint();
        // Only the vertical turn is passed on, in Qt's eighths of a degree: one notch of a common
        // wheel is 120 or -120.
        project.MouseWheel(state, ShiftOf(event->modifiers(), event->buttons()),
            static_cast<float>(event->angleDelta().y()), point.x(), point.y());
    });
    TKivoTimedPanel::wheelEvent(event);
}

// The release that follows still goes through mouseReleaseEvent, so the scene sees a MouseUp
// without a matching MouseDown. Accepting the event keeps it from the parent widget.
void TKivoRenderPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is no press for the scene.
    if (FOnDblClick)
        FOnDblClick(this);
    event->accept();
}

bool TKivoRenderPanel::focusNextPrevChild(bool)
{
    // The panel keeps the arrow and tab keys for the scene.
    return false;
}
