/*
 * A Qt widget that renders into an image through a software device, paints that image, and lets
 * local files be dragged in and out. Paint events drive the drawing: Paint renders a frame or,
 * after a noted device loss, rebuilds the resources first, and paintEvent then copies the frame to
 * the widget. The device is made by the first resize that finds a native window, and the sound
 * buffer waits for that window too. Drops and drags are passed to callbacks, and without a drop
 * callback a drop is ignored.
 */
#include "KivoPanel.h"

#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include "Dispatcher.h"
#include "KivoPainterDevice.h"
#include "KivoSoundDevice.h"
#include "U_Kivo_Config.h"

namespace {

constexpr kivo3d::Color kBackgroundColor = 0xFF141414;

// The local files a drop offers, in the order of the drop data.
std::vector<std::string> DroppedFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // Other links are left out, so a mixed drop yields its local files and a drop of web links
        // alone yields an empty list.
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

} // namespace

namespace kivopanel {
Qt::DropAction ChooseDropEffect(Qt::KeyboardModifiers keys, Qt::DropActions allowed)
{
    (void)keys;
    // The keys have no influence. A source that allows only moving gets IgnoreAction, which the
    // drag handlers turn into a refusal.
    return (allowed & Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction;
}
} // namespace kivopanel

TKivoPanel::TKivoPanel(QWidget* parent, std::shared_ptr<const sound::SoundClock> clock)
    : TKivoCustomPanel(parent)
    , FClock(std::move(clock))
{
    // While this is set, Resize only stores the size and asks for a repaint, and ResetD3D returns
    // at once, so no device is built before FD3D is set.
    initializing = true;
    // The device draws every pixel of the panel; Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InitDS();
    FD3D = EngineD3D();
    initializing = false;
    FIsDragging = false;
}

TKivoPanel::~TKivoPanel()
{
    // Reset first, so functions still queued by PostToPanel find their weak pointer expired and
    // are dropped.
    FAlive.reset();
    ReleaseAll();
}

IKivoDevice* TKivoPanel::Direct3DDevice() const
{
    return FD3DD.get();
}

QImage TKivoPanel::FrameImage() const
{
    return FD3DD ? FD3DD->Image() : QImage();
}

void TKivoPanel::ReleaseAll()
{
    // The buffer goes before the sound device that created it.
    FDSB.reset();
    FDSBSize = 0;
    FDS.reset();
    FD3DD.reset();
}

void TKivoPanel::PostToPanel(std::function<void()> fn) const
{
    platform::dispatcher::Post([alive = std::weak_ptr<int>(FAlive), fn = std::move(fn)] {
        if (alive.lock())
            fn();
    });
}

void TKivoPanel::TakeSize()
{
    FWidth = width();
    FHeight = height();
}

void TKivoPanel::InitDS()
{
    // May be called repeatedly, since each part is made only when absent: the sound device can
    // exist before the native window does, and the buffer follows on a later call.
    const bool hasWindow = testAttribute(Qt::WA_WState_Created);
    if (hasWindow)
        setAcceptDrops(true);
    // A clock given to the constructor selects a NullSoundDevice running on it; otherwise
    // CreateSoundDevice supplies the device.
    if (!FDS)
        FDS = FClock ? std::make_unique<sound::NullSoundDevice>(FClock)
                     : sound::CreateSoundDevice();
    if (FDS && !FDSB && hasWindow) {
        FDSB = FDS->CreateBuffer(sound::WaveFormat {}, kSoundBufferBytes);
        FDSBSize = FDSB ? FDSB->Size() : 0;
    }
}

void TKivoPanel::CreateD3D()
{
    // Dropped before the checks, so FD3DD stays null when there is no engine object to work with.
    FD3DD.reset();
    if (FD3D == nullptr || EngineD3D() == nullptr)
        return;
    kivo3d::DisplayMode mode;
    EngineLog(kivo3d::Succeeded(FD3D->GetAdapterDisplayMode(kivo3d::kDefaultAdapter, mode))
            ? "GetAdapterDisplayMode : OK"
            : "GetAdapterDisplayMode : ERROR");
    kivo3d::Format depth = kivo3d::FMT_UNKNOWN, adapter = kivo3d::FMT_UNKNOWN;
    SelectDepthStencilFormat(depth, adapter);
    // The device draws on the processor.
    EngineLog("D3DCREATE_SOFTWARE_VERTEXPROCESSING");
    FD3DD = std::make_unique<kivo3d::TPainterDevice>(std::max(1, width()), std::max(1, height()));
    EngineLog("D3D Optimized Device Created");
}

void TKivoPanel::Resize()
{
    TakeSize();
    if (initializing || !testAttribute(Qt::WA_WState_Created)) {
        update();
        return;
    }
    if (FD3DD) {
        FD3DD->Resize(std::max(1, width()), std::max(1, height()));
        update();
        return;
    }
    CreateD3D();
    InitDS();
    // Runs even when CreateD3D made no device, so the callback has to accept a null pointer.
    if (FOnCreatedD3D)
        FOnCreatedD3D(this, FD3DD.get());
    update();
}

void TKivoPanel::ResetD3D()
{
    if (initializing || !testAttribute(Qt::WA_WState_Created))
        return;
    ReleaseAll();
    CreateD3D();
    InitDS();
    // Finds the device just created and only adapts its size, so FOnCreatedD3D is not called
    // again; Paint reports through FOnResetedD3D instead.
    Resize();
}

// Only notes the loss; the next Paint does the work. A second call before then replaces the first.
void TKivoPanel::LoseDevice(EDeviceLoss how)
{
    FDeviceLoss = how;
    update();
}

void TKivoPanel::Paint()
{
    if (FD3D == nullptr || !FD3DD)
        return;
    if (FDeviceLoss == EDeviceLoss::None) {
        Render();
        return;
    }
    // Every node lets go of what it built on the old device; the next prerender pass
    // builds it again on the new one.
    const EDeviceLoss how = FDeviceLoss;
    // Cleared before the rebuild, so the paint events requested below render normally instead of
    // starting another recovery.
    FDeviceLoss = EDeviceLoss::None;
    PostRender(PRL_HIGH);
    // FD3DD is set at this point, so Lost merely resizes the existing device, while the other kind
    // releases graphics and sound and makes both anew.
    if (how == EDeviceLoss::Lost)
        Resize();
    else
        ResetD3D();
    if (FOnResetedD3D)
        FOnResetedD3D(this, FD3DD.get());
    PreRender(nullptr);
    // This pass renders no frame; the paint event requested here does.
    update();
}

void TKivoPanel::Render()
{
    if (!FD3DD)
        return;
    FD3DD->BeginScene();
    kivo3d::Viewport viewport;
    viewport.Width = static_cast<std::uint32_t>(std::max(1, width()));
    viewport.Height = static_cast<std::uint32_t>(std::max(1, height()));
    viewport.MinZ = -100.0f;
    viewport.MaxZ = 100.0f;
    FD3DD->SetViewport(viewport);
    FD3DD->Clear(kivo3d::CLEAR_TARGET, kBackgroundColor);
    FD3DD->EndScene();
    // The callback draws on the cleared target, after the clearing scene has ended and before
    // Present finishes the frame.
    if (FOnPaint)
        FOnPaint(this, FD3DD.get());
    FD3DD->Present();
}

void TKivoPanel::PreRender(const TKivoPrerenderLevelEvent&) { }

void TKivoPanel::PostRender(KIVO_POSTRENDER_LEVEL) { }

void TKivoPanel::DragMouseOver(TShiftState, int, int)
{
    update();
}

void TKivoPanel::GetDropPosition(QPoint, int& index, bool& over)
{
    index = -1;
    over = false;
}

void TKivoPanel::SetOnDropFile(TKivoOnDropFileEvent value)
{
    FOnDropFile = std::move(value);
    // Before the native window exists this is left to InitDS, which turns drops on once there is
    // one.
    if (testAttribute(Qt::WA_WState_Created))
        setAcceptDrops(true);
}

void TKivoPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Resize();
}

void TKivoPanel::paintEvent(QPaintEvent*)
{
    // Comes first, so the image copied below is the frame just rendered. Without a device the
    // background is filled by hand, because Qt does not clear a widget that has
    // WA_OpaquePaintEvent.
    Paint();
    QPainter painter(this);
    if (FD3DD)
        painter.drawImage(0, 0, FD3DD->Frame());
    else
        painter.fillRect(rect(), QColor::fromRgb(kBackgroundColor));
}

void TKivoPanel::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        FDragStartPos = event->position().toPoint();
}

void TKivoPanel::dragEnterEvent(QDragEnterEvent* event)
{
    // Only lists of local files are taken.
    if (DroppedFiles(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    const Qt::DropAction effect
        = kivopanel::ChooseDropEffect(event->modifiers(), event->possibleActions());
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

void TKivoPanel::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Called before the effect is chosen, so the panel learns the position even when the drop is
    // then refused.
    DragMouseOver(0, point.x(), point.y());
    // dragEnterEvent does not ask for the callback, so its absence is caught here and again in
    // dropEvent.
    const Qt::DropAction effect = FOnDropFile
        ? kivopanel::ChooseDropEffect(event->modifiers(), event->possibleActions())
        : Qt::IgnoreAction;
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

void TKivoPanel::dropEvent(QDropEvent* event)
{
    if (!FOnDropFile) {
        event->ignore();
        return;
    }
    const std::vector<std::string> files = DroppedFiles(event->mimeData());
    const Qt::DropAction effect
        = kivopanel::ChooseDropEffect(event->modifiers(), event->possibleActions());
    if (files.empty() || effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    int index = -1;
    bool over = false;
    GetDropPosition(event->position().toPoint(), index, over);
    event->setDropAction(effect);
    event->accept();
    // GetDropPosition reports -1 for no position; the callback gets 0 in that case.
    FOnDropFile(this, files, effect, std::max(index, 0), over);
}

void TKivoPanel::DoBeginDrag(TKivo_Node*, TShiftState Shift, int, int)
{
    StartFileDrag(Shift);
}

void TKivoPanel::StartFileDrag(TShiftState)
{
    if (!FOnDragFile)
        return;
    std::vector<std::string> files;
    std::string path;
    FOnDragFile(this, files, path);
    if (files.empty())
        return;
    QList<QUrl> urls;
    for (const std::string& file : files) {
        QString name = QString::fromStdString(file);
        // With the path /photos, a.jpg becomes /photos/a.jpg; absolute names are kept, and with an
        // empty path a relative name stays relative.
        if (QFileInfo(name).isRelative() && !path.empty())
            name = QString::fromStdString(path) + "/" + name;
        urls.push_back(QUrl::fromLocalFile(name));
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    auto* drag = new QDrag(this);
    // The drag object takes ownership of the data.
    drag->setMimeData(data);
    // exec returns only when the drag has ended, so the flag is also set for events handled in the
    // meantime.
    FIsDragging = true;
    // The files are the user's originals: a file manager is offered a copy, never a move
    // that would take them out of their folder, whatever keys are held.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    FIsDragging = false;
}
