#include "KivoScrollPanel.h"

#include <cmath>

#include <QPainter>
#include <QScrollBar>

#include "Dispatcher.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_Listener.h"

namespace {
constexpr float kSquareAspect = 1.0f;

void CollectListeners(TKivo_Node* node, TKivoScrollPanel& panel)
{
    if (node == nullptr)
        return;
    panel.AddNode(node);
    for (int i = 0; i < node->ChildCount(); ++i)
        CollectListeners(node->GetChild(i), panel);
}
} // namespace

TKivoScrollPanel::TKivoScrollPanel(
    QWidget* parent, const QString& name, std::shared_ptr<const sound::SoundClock> clock)
    : TKivoCustomPanel(parent)
    , FSwitch(New<TKivo_Switch>())
{
    setObjectName(name);
    FVScrollBar = new QScrollBar(Qt::Vertical, this);
    FVScrollBar->setObjectName("sbv_" + name);
    FVScrollBar->hide();
    FHScrollBar = new QScrollBar(Qt::Horizontal, this);
    FHScrollBar->setObjectName("sbh_" + name);
    FHScrollBar->hide();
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
    FKivoPanel->SetOnResetedD3D([this](TKivoPanel*, IKivoDevice*) {
        FKivoPanel->PostRender(PRL_HIGH);
        FKivoPanel->PreRender(nullptr);
    });
    Layout();
}

TKivoScrollPanel::~TKivoScrollPanel()
{
    FAlive.reset();
    // The render panel's threads end before the switch they pass through goes; the listeners
    // go back to their projects untouched.
    FKivoPanel->StopThreads();
    FKivoPanel->SetProject(nullptr);
    while (FSwitch->ChildCount() > 0)
        FSwitch->Extract(FSwitch->GetChild(0)).release();
}

void TKivoScrollPanel::PostToPanel(std::function<void()> fn) const
{
    platform::dispatcher::Post([alive = std::weak_ptr<int>(FAlive), fn = std::move(fn)] {
        if (alive.lock())
            fn();
    });
}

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
            if (alive.lock() && FSwitch->Children().IndexOf(sender) >= 0)
                ListenerChangeMode(sender);
        });
    });
    listener->SetOnBeginDrag([this](TKivo_Node* sender, TShiftState shift, int x, int y) {
        FKivoPanel->DoBeginDrag(sender, shift, x, y);
    });
    std::unique_ptr<TKivo_Node> held(listener);
    std::lock_guard guard(*FKivoPanel);
    if (!FSwitch->Add(held))
        held.release();
}

void TKivoScrollPanel::AddListeners(TKivo_Node* Project)
{
    if (Project == nullptr)
        return;
    for (int i = 0; i < Project->ChildCount(); ++i)
        CollectListeners(Project->GetChild(i), *this);
}

void TKivoScrollPanel::ExtractNode(TKivo_Node* node)
{
    if (dynamic_cast<TKivo_Listener*>(node) == nullptr)
        return;
    std::lock_guard guard(*FKivoPanel);
    FSwitch->Extract(node).release();
}

void TKivoScrollPanel::BindNode(TKivo_Node* node)
{
    std::lock_guard guard(*FKivoPanel);
    FSwitch->SetWhichChoice(FSwitch->Children().IndexOf(node));
}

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

int TKivoScrollPanel::BarMaximum(const QScrollBar& bar)
{
    // Qt's maximum is the last position of the page's top; the view's is the far end.
    return bar.maximum() + bar.pageStep();
}

void TKivoScrollPanel::UpdateBar(QScrollBar& bar, int virtualSize, int panelSize, int viewSize)
{
    const QSignalBlocker quiet(bar);
    const int page = std::max(0, std::min(virtualSize, viewSize));
    bar.setMinimum(0);
    bar.setPageStep(page);
    bar.setMaximum(std::max(0, virtualSize - page));
    // The small step stays one pixel of the view.
    bar.setSingleStep(1);
    bar.setVisible(panelSize < virtualSize);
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

void TKivoScrollPanel::Resize()
{
    Layout();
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

float TKivoScrollPanel::OffsetOf(const QScrollBar& bar)
{
    const int range = BarMaximum(bar) - bar.minimum();
    if (bar.isHidden() || range <= 0)
        return 0.0f;
    return static_cast<float>(bar.value()) / static_cast<float>(range);
}

void TKivoScrollPanel::ScrollBarChange()
{
    FUpdatingScrollPos = true;
    FKivoPanel->SetOffsetX(OffsetOf(*FHScrollBar));
    FKivoPanel->SetOffsetY(OffsetOf(*FVScrollBar));
    FKivoPanel->Idle();
    FUpdatingScrollPos = false;
    Invalidate();
}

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

void TKivoScrollPanel::SetBarPositions(int horizontal, int vertical)
{
    FHScrollBar->setValue(horizontal);
    FVScrollBar->setValue(vertical);
}

void TKivoScrollPanel::SetMessageTextVisible(bool value)
{
    FMessageTextVisible = value;
    Invalidate();
}

void TKivoScrollPanel::SetMessageText(const std::string& value)
{
    FMessageText = value;
    Invalidate();
}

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

bool TKivoScrollPanel::Focused() const
{
    return hasFocus() || FHScrollBar->hasFocus() || FVScrollBar->hasFocus()
        || FKivoPanel->hasFocus();
}
