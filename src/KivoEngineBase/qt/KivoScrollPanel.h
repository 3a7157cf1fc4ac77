// The control that shows the photo grids: an embedded render panel, a horizontal and a
// vertical scroll bar, and one switch that collects the listeners of the projects and shows
// one of them. The listener shown sets the size of the whole view, which sets the bars; the
// bars and the listener's own scrolling stay in step. Only the main thread touches the panel:
// the render thread reaches it through queued calls.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "KivoRenderPanel.h"

class QScrollBar;
class TKivo_Node;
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

    bool MessageTextVisible() const { return FMessageTextVisible; }
    void SetMessageTextVisible(bool value);
    const std::string& MessageText() const { return FMessageText; }
    void SetMessageText(const std::string& value);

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

    int FVirtualWidth = 0;
    int FVirtualHeight = 0;
    QScrollBar* FVScrollBar = nullptr;
    QScrollBar* FHScrollBar = nullptr;
    // Set while the bars' positions are turned into offsets; the render thread reads it.
    std::atomic<bool> FUpdatingScrollPos { false };
    TKivoRenderPanel* FKivoPanel = nullptr;
    bool FMessageTextVisible = false;
    std::string FMessageText;
    // Owns the switch, not its children: the listeners belong to their projects.
    std::unique_ptr<TKivo_Switch> FSwitch;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};
