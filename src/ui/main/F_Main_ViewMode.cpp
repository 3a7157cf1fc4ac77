// The main window's view-mode panel: above the thumbnail panel, the frame that sets the cell
// size of the current album's layout in the picture list, or the web preview's frame.
#include "F_Main.h"

#include <QAction>
#include <QStackedWidget>

#include "MainNodeViews.h"
#include "U_AlbarixEngine.h"
#include "U_KivoWA_WebPreview.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_BoxListRenderer.h"
#include "ViewModeFrames.h"

void TFrmMain::CreateViewModeFrames()
{
    p_ViewMode->SetEngine(FAlbarix.get());
    p_ViewMode->SetOnUpdateNode([this](QWidget*, TKivo_Node* parent, TKivo_Node* node) {
        if (FViews)
            FViews->DoUpdateNode(TViewSender::ViewModePanel, parent, node);
    });
    if (p_ViewMode->Frames().empty())
        viewmodeframes::RegisterViewModeFrames(*p_ViewMode, FWebPreview);
    FViews->UpdateViewMode = [this] { UpdateViewMode(); };
}

void TFrmMain::UpdateViewMode()
{
    if (p_ViewMode == nullptr || !FViews)
        return;
    TKivo_BoxList* album = FViews->BoxList();
    const bool preview = FViews->EditMode() == 1;
    FActions.ViewPictureList->setEnabled(album != nullptr && preview);
    FActions.ViewPreview->setEnabled(album != nullptr && !preview);
    if (preview) {
        PreviewBrowser();
        pc_main->setCurrentIndex(1);
        p_ViewMode->Bind(1);
        return;
    }
    pc_main->setCurrentIndex(0);
    // Without an album no frame shows: the last one's layout may have gone with its album.
    p_ViewMode->Bind(album != nullptr ? album->GetRenderer() : nullptr);
}
