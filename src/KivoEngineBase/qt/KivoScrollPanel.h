// The control that shows the photo grids: an embedded render panel, a horizontal and a
// vertical scroll bar, a background picture drawn behind the grid, an optional message text at
// the bottom-left corner, and one switch that collects the listeners of the projects and shows
// one of them. The listener shown sets the size of the whole view, which sets the bars; the
// bars and the listener's own scrolling stay in step. Only the main thread touches the panel:
// the render thread reaches it through queued calls.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "KivoRenderPanel.h"

class QScrollBar;
class TBitmap32;
class TKivo_ImageTexture;
class TKivo_Node;
class TKivo_Plane;
class TKivo_Shape;
class TKivo_Switch;
class TKivo_Listener;

class TKivoScrollPanel : public TKivoCustomPanel {
public:
    explicit TKivoScrollPanel(QWidget* parent = nullptr, const QString& name = QString(),
        std::shared_ptr<const sound::SoundClock> clock = nullptr);
    ~TKivoScrollPanel() override;

    TKivoRenderPanel* RenderPanel() const { return FKivoPanel; }
    QScrollBar* HScrollBar() const { return FHScrollBar; }
    QScrollBar* VScrollBar() const { return FVScrollBar; }
    TKivo_Switch& Switch() const { return *FSwitch; }

    int VirtualWidth() const { return FVirtualWidth; }
    void SetVirtualWidth(int value);
    int VirtualHeight() const { return FVirtualHeight; }
    void SetVirtualHeight(int value);
    // A bar's range as the view counts it: 0 to the virtual size, the page inside it.
    static int BarMaximum(const QScrollBar& bar);

    // The picture stretched behind the grid; an empty one leaves the panel's colour. The
    // setter copies, and the next prerender shows the new picture.
    const TBitmap32& Background() const { return *FBackground; }
    void SetBackground(const TBitmap32& value);
    // Shown for pictures still loading and for pictures that cannot be loaded, once Loaded
    // hands them to the photo items.
    const TBitmap32& PictureImage() const { return *FPictureImage; }
    void SetPictureImage(const TBitmap32& value);
    const TBitmap32& InvalidPictureImage() const { return *FInvalidPictureImage; }
    void SetInvalidPictureImage(const TBitmap32& value);
    // The host calls this once its panel is set up: the two pictures that are not empty
    // become every photo item's wait and invalid pictures.
    void Loaded();

    bool MessageTextVisible() const { return FMessageTextVisible; }
    void SetMessageTextVisible(bool value);
    const std::string& MessageText() const { return FMessageText; }
    // The next prerender draws the new text.
    void SetMessageText(const std::string& value);

    // With a device: the shown listeners, then the background and message shapes that are
    // not ready. Nothing without a device.
    void PreRender(const TKivoPrerenderLevelEvent& OnLevel);
    void PostRender(KIVO_POSTRENDER_LEVEL level);
    // A double click on the grid; Sender is the render panel.
    void SetOnDblClick(TKivoPanelNotifyEvent value) { FOnDblClick = std::move(value); }

    // Adds a listener that is not shown yet; other nodes are ignored.
    void AddNode(TKivo_Node* node);
    // Every listener below the clips of `Project`, in preorder.
    void AddListeners(TKivo_Node* Project);
    // Takes a listener out of the switch (it stays with its project).
    void ExtractNode(TKivo_Node* node);
    // Shows `node`; a node that is not in the switch shows nothing.
    void BindNode(TKivo_Node* node);
    // The shown listener's ideal size becomes the virtual size; the bars follow at once.
    void ListenerChangeMode(TKivo_Node* listener);

    KIVOTP_STATE Run() const { return FKivoPanel->Run(); }
    void SetRun(KIVOTP_STATE Value) { FKivoPanel->SetRun(Value); }
    int PanelWidth() const { return FKivoPanel->width(); }
    int PanelHeight() const { return FKivoPanel->height(); }
    IKivoDevice* D3DD() const { return FKivoPanel->Direct3DDevice(); }

    // From the render panel (any thread): its offsets moved; the bars follow on the main thread.
    void KivoUpdate() override;
    void Invalidate();
    bool Focused() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Input on the render panel repaints this panel before the render panel handles it; what
    // the render panel leaves unhandled reaches this panel as Qt passes it on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Resize();
    void Layout();
    void UpdateHScrollBar();
    void UpdateVScrollBar();
    void UpdateBar(QScrollBar& bar, int virtualSize, int panelSize, int viewSize);
    void ScrollBarChange();
    // Offsets from the bars' positions: a fraction of the range, 0 for a hidden or empty bar.
    static float OffsetOf(const QScrollBar& bar);
    void SetBarPositions(int horizontal, int vertical);
    void PostToPanel(std::function<void()> fn) const;
    // Draws the background and the message text before the grid (render panel's paint).
    void RenderBackground(IKivoDevice* device);
    // A state for the panel's own shapes: the whole render panel, time 0, no offsets.
    TKivo_StateVar ShapeState(IKivoDevice* device) const;
    void BuildMessageBitmap();
    // Prepares the background and message shapes that are not ready; nothing without a device.
    void PreRenderShapes();

    int FVirtualWidth = 0;
    int FVirtualHeight = 0;
    QScrollBar* FVScrollBar = nullptr;
    QScrollBar* FHScrollBar = nullptr;
    // Set while the bars' positions are turned into offsets; the render thread reads it.
    std::atomic<bool> FUpdatingScrollPos { false };
    TKivoRenderPanel* FKivoPanel = nullptr;
    // The pictures and the shapes are the main thread's: only Render and PreRender, both on
    // the main thread, touch the shapes.
    std::unique_ptr<TBitmap32> FBackground;
    std::unique_ptr<TBitmap32> FPictureImage;
    std::unique_ptr<TBitmap32> FInvalidPictureImage;
    std::unique_ptr<TKivo_Shape> FBackgroundShape;
    TKivo_ImageTexture* FBackgroundTexture = nullptr;
    TKivo_Plane* FBackgroundGeometry = nullptr;
    bool FMessageTextVisible = false;
    std::string FMessageText;
    std::unique_ptr<TKivo_Shape> FMessageTextShape;
    TKivo_ImageTexture* FMessageTextTexture = nullptr;
    TKivo_Plane* FMessageTextGeometry = nullptr;
    TKivoPanelNotifyEvent FOnDblClick;
    // Owns the switch, not its children: the listeners belong to their projects.
    std::unique_ptr<TKivo_Switch> FSwitch;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};
