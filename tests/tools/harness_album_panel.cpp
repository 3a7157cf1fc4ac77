// The panel path of render-album: the album shown as the main window's thumbnail grid shows
// it, in a scroll panel on a real window, over a background picture with the album's name as
// the message text.
#include "harness_album_panel.h"

#include <chrono>
#include <thread>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "Dispatcher.h"
#include "KivoScrollPanel.h"
#include "U_Bitmap32.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_PhotoBoxList.h"

namespace {

constexpr int kMaxPasses = 8;
constexpr auto kExposeTimeout = std::chrono::seconds(10);

// Qt's events and the calls queued for the main thread, until both are quiet.
void Settle()
{
    for (int round = 0; round < 50; ++round) {
        QApplication::processEvents();
        if (platform::dispatcher::Pump() == 0)
            break;
    }
}

} // namespace

bool HarnessDrawAlbumOnPanel(TKivo_Node& project, TKivo_BoxList& list, int width, int height,
    bool screenshot, TAlbumPanelDrawing& out, std::string& error)
{
    TKivoScrollPanel panel(nullptr, "KivoScrollPanel1");
    panel.setWindowTitle("albarix-harness render-album");
    panel.move(0, 0);
    panel.resize(width, height);
    panel.show();
    const auto deadline = std::chrono::steady_clock::now() + kExposeTimeout;
    while (!(panel.windowHandle() && panel.windowHandle()->isExposed() && panel.D3DD())) {
        if (std::chrono::steady_clock::now() > deadline) {
            error = "the panel's window was not shown";
            return false;
        }
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    TBitmap32 background(1, 1);
    background.Clear(kHarnessPanelBackground);
    panel.SetBackground(background);
    panel.SetMessageText(list.GetName());
    panel.SetMessageTextVisible(true);
    panel.AddListeners(&project);
    panel.BindNode(&list);
    panel.ListenerChangeMode(&list);
    Settle();

    // Every picture prepared here, as far as it goes, so that the drawing does not depend on
    // the prerender thread.
    list.SetPrerendering(false);
    panel.PreRender(nullptr);
    panel.RenderPanel()->MakeState(out.state);
    list.UpdateLayout(out.state);
    for (int i = 0; i < list.GetChildCount(); ++i)
        if (auto* item = dynamic_cast<TKivo_PhotoBoxList*>(list.GetChild(i)))
            for (int pass = 0; pass < kMaxPasses && !item->GetFullyPrerendered(); ++pass)
                item->PreRender(out.state);
    panel.Invalidate();
    Settle();
    out.picture = panel.grab().toImage();
    // The state outlives the panel: only its viewport and offsets are used.
    out.state.D3DD = nullptr;
    out.state.Buffer = nullptr;
    out.origin = panel.RenderPanel()->mapToGlobal(QPoint(0, 0));
    if (screenshot) {
        // What the display shows: the window as the X server holds it.
        panel.RenderPanel()->repaint();
        Settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Settle();
        out.screen = panel.screen()->grabWindow(0).toImage();
        if (out.screen.isNull()) {
            error = "the screen could not be grabbed";
            return false;
        }
    }
    return true;
}
