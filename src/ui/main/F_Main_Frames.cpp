// The main window's parameter panel: the editor frames are made on it at the first activation,
// take the engine and report their edits to the node views; the template choosers get the
// templates the window loads.
#include "F_Main.h"

#include <QDockWidget>

#include "EditorFrames.h"
#include "MainNodeViews.h"
#include "U_AlbarixEngine.h"
#include "U_KivoW_AttributeFrame.h"

TKivoWAPanel* TFrmMain::ParameterPanel() const
{
    return findChild<TKivoWAPanel*>(QStringLiteral("p_Parameters"));
}

void TFrmMain::SetUpParameterPanel()
{
    TKivoWAPanel* panel = ParameterPanel();
    if (panel == nullptr)
        return;
    panel->hide();
    panel->SetEngine(FAlbarix.get());
    panel->SetOnUpdateNode([this](QWidget*, TKivo_Node* parent, TKivo_Node* node) {
        if (FViews)
            FViews->DoUpdateNode(TViewSender::ParameterPanel, parent, node);
    });
    editorframes::RegisterEditorFrames(*panel);
}

void TFrmMain::SetFrameTemplates()
{
    if (TKivoWAPanel* panel = ParameterPanel(); panel != nullptr && FAlbarix)
        editorframes::SetEditorFrameTemplates(*panel, *FAlbarix->Templates());
    // With their lists filled the frames are as wide as they get: the panel's column opens
    // wide enough for the widest.
    if (auto* dock = findChild<QDockWidget*>(QStringLiteral("dp_Parameters")))
        resizeDocks({ dock }, { dock->widget()->sizeHint().width() }, Qt::Horizontal);
}
