/*
 * Joins a render panel, two scroll bars, a switch of borrowed listeners and two shapes of its own
 * into one scrolling view. A listener's mode change sets the virtual size; Resize then lays out
 * the children, sets the bars' ranges and the aspect ratio, and ends in ScrollBarChange, which
 * turns bar positions into offsets. Scrolling that starts in the scene comes back through
 * KivoUpdate, which queues new bar positions for the main thread. AddNode, ExtractNode and
 * BindNode change the switch under the render panel's lock. Work that runs later tests FAlive
 * first, so it does nothing once destruction has begun.
 */
#include "KivoScrollPanel.h"

#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include "Dispatcher.h"
#include "U_Bitmap32.h"
#include "U_Kivo_Bitmap.h"
#include "U_Kivo_Config.h"
#include "U_Kivo_Geometry.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_Listener.h"
#include "U_Kivo_Matrixf.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_Shape.h"

namespace {
constexpr float kSquareAspect = 1.0f;

// Offers each node before its children, so listeners enter the switch in preorder. AddNode drops
// what is not a listener, so the walk needs no type test, and it goes on below a listener to find
// nested ones.
void CollectListeners(TKivo_Node* node, TKivoScrollPanel& panel)
{
    if (node == nullptr)
        return;
    panel.AddNode(node);
    for (int i = 0; i < node->ChildCount(); ++i)
        CollectListeners(node->GetChild(i), panel);
}

// A shape of an image texture on a plane; the shape owns both.
std::unique_ptr<TKivo_Shape> PictureShape(TKivo_ImageTexture*& texture, TKivo_Plane*& plane)
{
    auto shape = New<TKivo_Shape>();
    auto ownedTexture = New<TKivo_ImageTexture>();
    // The raw pointer is taken before the move empties its owner; it is valid only while the shape
    // keeps the texture. The plane below follows the same order.
    texture = ownedTexture.get();
    shape->SetTexture(std::move(ownedTexture));
    auto ownedPlane = New<TKivo_Plane>();
    plane = ownedPlane.get();
    shape->SetGeometry(std::move(ownedPlane));
    return shape;
}

// Picks the events for which eventFilter asks for a repaint; other types, such as the wheel, pass
// without one.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return true;
    default:
        return false;
    }
}
} // namespace

TKivoScrollPanel::TKivoScrollPanel(
    QWidget* parent, const QString& name, std::shared_ptr<const sound::SoundClock> clock)
    : TKivoCustomPanel(parent)
    , FBackground(std::make_unique<TBitmap32>())
    , FPictureImage(std::make_unique<TBitmap32>())
    , FInvalidPictureImage(std::make_unique<TBitmap32>())
    , FSwitch(New<TKivo_Switch>())
{
    setObjectName(name);
    FBackgroundShape = PictureShape(FBackgroundTexture, FBackgroundGeometry);
    FMessageTextShape = PictureShape(FMessageTextTexture, FMessageTextGeometry);
    FVScrollBar = new QScrollBar(Qt::Vertical, this);
    FVScrollBar->setObjectName("sbv_" + name);
    FVScrollBar->hide();
    FHScrollBar = new QScrollBar(Qt::Horizontal, this);
    FHScrollBar->setObjectName("sbh_" + name);
    FHScrollBar->hide();
    // Qt's default range is 0 to 99; with 0 to 0 a bar cannot move until UpdateBar gives it a
    // range. The slot ignores the value sent, since ScrollBarChange reads both bars itself.
    for (QScrollBar* bar : { FVScrollBar, FHScrollBar }) {
        bar->setMinimum(0);
        bar->setMaximum(0);
        QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollBarChange(); });
    }
    FKivoPanel = new TKivoRenderPanel(this, std::move(clock));
    FKivoPanel->setObjectName("kivop_" + name);
    FKivoPanel->SetKivoParent(this);
    FKivoPanel->SetAspectRatio(kSquareAspect);
    FKivoPanel->SetZBuffer(false);
    FKivoPanel->SetProject(FSwitch.get());
    FKivoPanel->SetOnBeforeDXPaint(
        [this](TKivoPanel*, IKivoDevice* device) { RenderBackground(device); });
    // PostRender has to come first: PreRenderShapes skips a shape that still counts as
    // prerendered, so without it the shapes would keep what they held before the reset.
    FKivoPanel->SetOnResetedD3D([this](TKivoPanel*, IKivoDevice*) {
        PostRender(PRL_HIGH);
        PreRender(nullptr);
    });
    // The handler is looked up at each click, so SetOnDblClick may replace it at any time without
    // connecting again.
    FKivoPanel->SetOnDblClick([this](TKivoPanel* sender) {
        if (FOnDblClick)
            FOnDblClick(sender);
    });
    FKivoPanel->installEventFilter(this);
    Layout();
}

TKivoScrollPanel::~TKivoScrollPanel()
{
    // Goes first: from here on the weak pointers in queued calls and listener callbacks no longer
    // lock, so none of them reaches a panel that is being torn down.
    FAlive.reset();
    // The render panel is a Qt child and is deleted only by the QWidget destructor, after this
    // class's members are gone. Its callbacks capture this panel, so they are cleared here.
    FKivoPanel->removeEventFilter(this);
    FKivoPanel->SetOnBeforeDXPaint(nullptr);
    FKivoPanel->SetOnResetedD3D(nullptr);
    FKivoPanel->SetOnDblClick(nullptr);
    // The render panel's threads end before the switch they pass through goes; the listeners
    // go back to their projects untouched.
    FKivoPanel->StopThreads();
    // The switch is a member and dies before the render panel does, so the panel must not keep a
    // pointer to it.
    FKivoPanel->SetProject(nullptr);
    // The shapes let go of their textures while the render panel's device still exists.
    FBackgroundShape->PostRender(PRL_HIGH);
    FMessageTextShape->PostRender(PRL_HIGH);
    // Extract hands back an owning pointer; release drops it without deleting the listener, which
    // its project owns. Index 0 is taken until the list is empty, as the list shrinks with each
    // step.
    while (FSwitch->ChildCount() > 0)
        FSwitch->Extract(FSwitch->GetChild(0)).release();
}

// Queues `fn` through the dispatcher and runs it only if the panel still exists then. This is why
// the callers may capture a plain `this`.
void TKivoScrollPanel::PostToPanel(std::function<void()> fn) const
{
    platform::dispatcher::Post([alive = std::weak_ptr<int>(FAlive), fn = std::move(fn)] {
        if (alive.lock())
            fn();
    });
}

// Only a listener that is not in the switch yet gets past the first test, so repeated calls leave
// a single entry and do not set the callbacks again.
void TKivoScrollPanel::AddNode(TKivo_Node* node)
{
    auto* listener = dynamic_cast<TKivo_Listener*>(node);
    if (listener == nullptr || FSwitch->Children().IndexOf(listener) >= 0)
        return;
    // The list raises its mode change on the render thread (its idle pass): the bars are
    // the main thread's, so the change is queued there, and dropped should the listener have
    // left the panel meanwhile.
    listener->SetOnChangeMode([this, alive = std::weak_ptr<int>(FAlive)](TKivo_Node* sender) {
        platform::dispatcher::Post([this, alive, sender] {
            // FAlive is tested before the switch is read, as the switch belongs to the panel;
            // membership is tested before the node is used.
            if (alive.lock() && FSwitch->Children().IndexOf(sender) >= 0)
                ListenerChangeMode(sender);
        });
    });
    // The listener may outlive the panel: a drag it begins then does nothing.
    listener->SetOnBeginDrag([this, alive = std::weak_ptr<int>(FAlive)](
                                 TKivo_Node* sender, TShiftState shift, int x, int y) {
        if (alive.lock())
            FKivoPanel->DoBeginDrag(sender, shift, x, y);
    });
    // Add wants an owning pointer, though the project owns the listener. `held` plays the owner
    // for the call only: if Add refuses and leaves it filled, release keeps its destructor from
    // deleting a listener still in use.
    std::unique_ptr<TKivo_Node> held(listener);
    std::lock_guard guard(*FKivoPanel);
    if (!FSwitch->Add(held))
        held.release();
}

// Starts at the children, so `Project` itself is not offered to the switch even if it is a
// listener.
void TKivoScrollPanel::AddListeners(TKivo_Node* Project)
{
    if (Project == nullptr)
        return;
    for (int i = 0; i < Project->ChildCount(); ++i)
        CollectListeners(Project->GetChild(i), *this);
}

// The returned owner is released, not destroyed, because the project still owns the listener. A
// mode change already queued for it is dropped by the membership test in AddNode's callback.
void TKivoScrollPanel::ExtractNode(TKivo_Node* node)
{
    if (dynamic_cast<TKivo_Listener*>(node) == nullptr)
        return;
    std::lock_guard guard(*FKivoPanel);
    FSwitch->Extract(node).release();
}

// A node that is not in the switch has a negative index, which chooses no child. The lock keeps
// the choice from changing while another holder of the panel lock works with the switch.
void TKivoScrollPanel::BindNode(TKivo_Node* node)
{
    std::lock_guard guard(*FKivoPanel);
    FSwitch->SetWhichChoice(FSwitch->Children().IndexOf(node));
}

// `w` and `h` go in as the panel's own size and come back as the listener's ideal size. If the
// listener leaves them alone, the virtual size equals the panel and neither bar is needed. The
// fields are set directly, not through the setters, so that a single Resize handles both
// directions together.
void TKivoScrollPanel::ListenerChangeMode(TKivo_Node* node)
{
    auto* listener = dynamic_cast<TKivo_Listener*>(node);
    if (listener == nullptr)
        return;
    int w = width(), h = height();
    kivo3d::Viewport viewport;
    viewport.Width = static_cast<std::uint32_t>(std::max(w, 0));
    viewport.Height = static_cast<std::uint32_t>(std::max(h, 0));
    listener->GetIdealViewPort(w, h, viewport);
    FVirtualWidth = w;
    FVirtualHeight = h;
    // The bars follow through the resize handling, after the events now in the queue.
    PostToPanel([this] { Resize(); });
}

void TKivoScrollPanel::SetVirtualWidth(int value)
{
    FVirtualWidth = value;
    UpdateHScrollBar();
}

void TKivoScrollPanel::SetVirtualHeight(int value)
{
    FVirtualHeight = value;
    UpdateVScrollBar();
}

// With a virtual size of 1000 and a view of 400, UpdateBar sets the maximum to 600 and the page to
// 400, and the sum gives 1000 again. With a virtual size of 300 it is 0 + 300.
int TKivoScrollPanel::BarMaximum(const QScrollBar& bar)
{
    // Qt's maximum is the last position of the page's top; the view's is the far end.
    return bar.maximum() + bar.pageStep();
}

// `panelSize` is the whole panel and decides whether the bar shows, by the same test as in Layout;
// `viewSize` is what the bars leave to the render panel and sets the page. Both tests must stay
// alike, or Layout would reserve room for a hidden bar.
void TKivoScrollPanel::UpdateBar(QScrollBar& bar, int virtualSize, int panelSize, int viewSize)
{
    // Changing the range can clamp the value and emit valueChanged, which would run
    // ScrollBarChange on a half-updated bar. Resize calls it once itself when both bars are done.
    const QSignalBlocker quiet(bar);
    const int page = std::max(0, std::min(virtualSize, viewSize));
    bar.setMinimum(0);
    bar.setPageStep(page);
    bar.setMaximum(std::max(0, virtualSize - page));
    // The small step stays one pixel of the view.
    bar.setSingleStep(1);
    bar.setVisible(panelSize < virtualSize);
    // isVisibleTo is true for a bar that would show with its parent, so the value is also clamped
    // while the panel itself is not on screen yet.
    if (bar.isVisibleTo(this))
        bar.setValue(std::min(bar.value(), bar.maximum()));
}

void TKivoScrollPanel::UpdateHScrollBar()
{
    UpdateBar(*FHScrollBar, FVirtualWidth, width(), FKivoPanel->width());
}

void TKivoScrollPanel::UpdateVScrollBar()
{
    UpdateBar(*FVScrollBar, FVirtualHeight, height(), FKivoPanel->height());
}

// A bar gets room when the panel is smaller than the virtual size in its direction. Both tests use
// the full panel, so the strip one bar takes does not call up the other: a 500 by 400 panel with a
// virtual size of 500 by 1000 gets only the vertical bar. The render panel takes the rest, held at
// 0 when the panel is smaller than a bar.
void TKivoScrollPanel::Layout()
{
    const bool h = width() < FVirtualWidth;
    const bool v = height() < FVirtualHeight;
    const int barH = h ? FHScrollBar->sizeHint().height() : 0;
    const int barV = v ? FVScrollBar->sizeHint().width() : 0;
    FVScrollBar->setGeometry(width() - barV, 0, barV, height() - barH);
    FHScrollBar->setGeometry(0, height() - barH, width() - barV, barH);
    FKivoPanel->setGeometry(0, 0, std::max(0, width() - barV), std::max(0, height() - barH));
}

// The order matters: the pages and the aspect ratio are read from the render panel, so Layout must
// size it first, and the offsets depend on the new ranges, so ScrollBarChange comes last.
void TKivoScrollPanel::Resize()
{
    Layout();
    // The projection of the background spans one unit each way: the plane covers the panel.
    FBackgroundGeometry->SetWidth(1);
    FBackgroundGeometry->SetHeight(1);
    UpdateHScrollBar();
    UpdateVScrollBar();
    const int h = FKivoPanel->height();
    // A panel with no height keeps a square picture rather than dividing by zero.
    FKivoPanel->SetAspectRatio(
        h > 0 ? static_cast<float>(FKivoPanel->width()) / static_cast<float>(h) : kSquareAspect);
    ScrollBarChange();
}

void TKivoScrollPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Resize();
}

// The divisor includes the page, so a bar at its end does not give 1: with a range of 1000 and a
// page of 400 the last position is 600 and the offset 0.6. A hidden bar gives 0, which takes the
// view back to its start.
float TKivoScrollPanel::OffsetOf(const QScrollBar& bar)
{
    const int range = BarMaximum(bar) - bar.minimum();
    if (bar.isHidden() || range <= 0)
        return 0.0f;
    return static_cast<float>(bar.value()) / static_cast<float>(range);
}

// The flag covers both offset changes and the idle pass, so a KivoUpdate raised meanwhile returns
// early instead of sending the same positions back to the bars.
void TKivoScrollPanel::ScrollBarChange()
{
    FUpdatingScrollPos = true;
    FKivoPanel->SetOffsetX(OffsetOf(*FHScrollBar));
    FKivoPanel->SetOffsetY(OffsetOf(*FVScrollBar));
    FKivoPanel->Idle();
    FUpdatingScrollPos = false;
    Invalidate();
}

// May run on the render thread, so it only reads the offsets here and leaves the bars to the
// queued call. Rounding undoes OffsetOf: 0.25 of a range of 1000 gives 250, and a float just below
// a whole number does not lose a pixel.
void TKivoScrollPanel::KivoUpdate()
{
    if (FUpdatingScrollPos)
        return;
    const float x = FKivoPanel->OffsetX();
    const float y = FKivoPanel->OffsetY();
    PostToPanel([this, x, y] {
        SetBarPositions(
            static_cast<int>(std::lround((BarMaximum(*FHScrollBar) - FHScrollBar->minimum()) * x)),
            static_cast<int>(std::lround((BarMaximum(*FVScrollBar) - FVScrollBar->minimum()) * y)));
    });
}

// Signals are not blocked: a bar that really moves runs ScrollBarChange, which sets the offsets to
// the whole-pixel position. setValue emits nothing for an unchanged value, so the exchange ends
// there.
void TKivoScrollPanel::SetBarPositions(int horizontal, int vertical)
{
    FHScrollBar->setValue(horizontal);
    FVScrollBar->setValue(vertical);
}

// Switches the drawing only; PreRenderShapes prepares the text whether it is visible or not.
void TKivoScrollPanel::SetMessageTextVisible(bool value)
{
    FMessageTextVisible = value;
    Invalidate();
}

// Equal text keeps its texture. New text is built at once if there is a device, otherwise by a
// later PreRender.
void TKivoScrollPanel::SetMessageText(const std::string& value)
{
    if (value == FMessageText)
        return;
    FMessageText = value;
    // A shape that stayed prerendered would go on showing the old text.
    FMessageTextShape->PostRender(PRL_HIGH);
    PreRenderShapes();
    Invalidate();
}

void TKivoScrollPanel::SetBackground(const TBitmap32& value)
{
    // A copy that fails leaves an empty picture, so RenderBackground falls back to the panel's
    // colour instead of showing the old one.
    if (!FBackground->Assign(value))
        FBackground->SetSize(0, 0);
    FBackgroundShape->PostRender(PRL_HIGH);
    PreRenderShapes();
    Invalidate();
}

// Only stores the picture; Loaded hands it on. A failed copy leaves it empty, and Loaded skips an
// empty picture.
void TKivoScrollPanel::SetPictureImage(const TBitmap32& value)
{
    if (!FPictureImage->Assign(value))
        FPictureImage->SetSize(0, 0);
}

void TKivoScrollPanel::SetInvalidPictureImage(const TBitmap32& value)
{
    if (!FInvalidPictureImage->Assign(value))
        FInvalidPictureImage->SetSize(0, 0);
}

void TKivoScrollPanel::Loaded()
{
    if (!FPictureImage->Empty())
        SetWaitPicture(FPictureImage.get());
    if (!FInvalidPictureImage->Empty())
        SetInvalidPicture(FInvalidPictureImage.get());
}

// Besides filling the state, this sets the device's viewport to the render panel's, so a call
// affects whatever is drawn next.
TKivo_StateVar TKivoScrollPanel::ShapeState(IKivoDevice* device) const
{
    TKivo_StateVar state;
    state.ViewPort = FKivoPanel->Viewport();
    device->SetViewport(state.ViewPort);
    state.Alpha = 1.0f;
    state.Buffer = nullptr;
    state.D3D = EngineD3D();
    state.D3DD = device;
    state.Synchronize = false;
    state.Time = 0;
    state.OffsetX = 0;
    state.OffsetY = 0;
    state.PrerenderLevel = KIVO_MAX_LEVEL;
    return state;
}

void TKivoScrollPanel::BuildMessageBitmap()
{
    TKivo_Font font;
    const QFont& panelFont = this->font();
    font.Family = panelFont.family().toStdString();
    // pointSize is -1 for a font whose size was set in pixels; the pixel size then stands in.
    font.Size = panelFont.pointSize() > 0 ? panelFont.pointSize() : panelFont.pixelSize();
    font.Color = MakeColor4b(0, 0, 0, 255);
    font.OutlineSize = 0;
    int textWidth = 0, textHeight = 0;
    TKivo_Bitmap::TextExtent(FMessageText, font, textWidth, textHeight);
    // The sides are rounded up to powers of two: a text of 100 by 20 gets a bitmap of 128 by 32,
    // transparent outside the letters. The plane takes the bitmap's size, not the text's, so the
    // letters are not stretched.
    TKivo_Bitmap bitmap(
        texturing::CeilPowerOfTwo(textWidth), texturing::CeilPowerOfTwo(textHeight));
    bitmap.Clear(MakeColor4b(0, 0, 0, 0));
    bitmap.RenderText(0, 0, bitmap.Width(), bitmap.Height(), FMessageText, font, KIVO_ALIGN_NEAR,
        KIVO_ALIGN_NEAR, 0);
    FMessageTextGeometry->SetWidth(bitmap.Width());
    FMessageTextGeometry->SetHeight(bitmap.Height());
    FMessageTextTexture->SetBitmap(&bitmap);
}

// Shapes that are ready are skipped, so repeated calls cost little, but a caller that changed the
// content must call PostRender on the shape first.
void TKivoScrollPanel::PreRenderShapes()
{
    IKivoDevice* device = FKivoPanel->Direct3DDevice();
    if (device == nullptr)
        return;
    if (!FBackgroundShape->FullyPrerendered()) {
        const TKivo_StateVar state = ShapeState(device);
        FBackgroundTexture->SetBitmap(FBackground.get());
        FBackgroundShape->PreRender(state);
    }
    if (!FMessageTextShape->FullyPrerendered()) {
        const TKivo_StateVar state = ShapeState(device);
        BuildMessageBitmap();
        FMessageTextShape->PreRender(state);
    }
}

void TKivoScrollPanel::PreRender(const TKivoPrerenderLevelEvent& OnLevel)
{
    if (FKivoPanel->Direct3DDevice() == nullptr)
        return;
    FKivoPanel->PreRender(OnLevel);
    PreRenderShapes();
}

void TKivoScrollPanel::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    FBackgroundShape->PostRender(level);
    FMessageTextShape->PostRender(level);
    FKivoPanel->PostRender(level);
}

void TKivoScrollPanel::RenderBackground(IKivoDevice* device)
{
    if (device == nullptr)
        return;
    const TKivo_StateVar state = ShapeState(device);
    kivo3d::Matrix identity, m;
    MatrixIdentity(identity);
    device->SetTransform(kivo3d::TS_TEXTURE0, identity);
    device->SetTransform(kivo3d::TS_VIEW, identity);
    device->SetTransform(kivo3d::TS_WORLD, identity);
    // Without a picture the panel's colour, cleared before, stays.
    if (!FBackground->Empty()) {
        // The view is one unit wide and high around the origin, like the plane set in Resize, so
        // the picture is stretched over the viewport whatever its proportions.
        MatrixOrthoOffCenter(m, -0.5f, 0.5f, -0.5f, 0.5f, -10.0f, 10.0f);
        device->SetTransform(kivo3d::TS_PROJECTION, m);
        FBackgroundShape->Render(state);
    }
    if (!FMessageTextVisible)
        return;
    device->SetTransform(kivo3d::TS_TEXTURE0, identity);
    // Pixel coordinates with (0, 0) at the bottom-left: the text one pixel in from the corner.
    const int w = static_cast<int>(std::lround(FMessageTextGeometry->Width()));
    const int h = static_cast<int>(std::lround(FMessageTextGeometry->Height()));
    MatrixTranslation(m, static_cast<float>(w / 2 + 1), static_cast<float>(h / 2 + 1), 0.0f);
    device->SetTransform(kivo3d::TS_VIEW, m);
    MatrixOrthoOffCenter(m, -static_cast<float>(FKivoPanel->width()), 0.0f,
        -static_cast<float>(FKivoPanel->height()), 0.0f, -10.0f, 10.0f);
    device->SetTransform(kivo3d::TS_PROJECTION, m);
    FMessageTextShape->Render(state);
}

// Returns the base's answer and not true, so asking for a repaint does not itself swallow the
// input.
bool TKivoScrollPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FKivoPanel && IsInput(event->type()))
        Invalidate();
    return TKivoCustomPanel::eventFilter(watched, event);
}

// Draws nothing; it brings the offsets in line with the bars again, which also picks up values
// that UpdateBar changed while signals were blocked.
void TKivoScrollPanel::paintEvent(QPaintEvent*)
{
    FKivoPanel->SetOffsetX(OffsetOf(*FHScrollBar));
    FKivoPanel->SetOffsetY(OffsetOf(*FVScrollBar));
}

void TKivoScrollPanel::Invalidate()
{
    FKivoPanel->update();
    FHScrollBar->update();
    FVScrollBar->update();
    update();
}

// Qt gives the focus to a single widget, often a child, so the panel counts as focused when any of
// its parts is.
bool TKivoScrollPanel::Focused() const
{
    return hasFocus() || FHScrollBar->hasFocus() || FVScrollBar->hasFocus()
        || FKivoPanel->hasFocus();
}
