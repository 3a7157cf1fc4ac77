/*
 * Fills the view-mode panel with the two size frames, the web preview between them if given, and
 * translates their size labels.
 */
#include "ViewModeFrames.h"

#include <QLabel>

#include "U_KivoWA_AlbumRenderer.h"
#include "U_Localise.h"

namespace viewmodeframes {

void RegisterViewModeFrames(TKivoWAPanel& panel, TKivoW_AttributeFrame* webPreview)
{
    // One line per frame, in the order they are registered.
    panel.check(new TKivoWA_StdAlbumRenderer);
    if (webPreview != nullptr)
        panel.check(webPreview);
    panel.check(new TKivoWA_PreviewAlbumRenderer);
    // Comes last because it reaches only the frames already on the panel.
    LocaliseViewModeFrames(panel);
}

void LocaliseViewModeFrames(TKivoWAPanel& panel)
{
    for (TKivoW_AttributeFrame* frame : panel.Frames())
        if (auto* renderer = dynamic_cast<TKivoWA_AlbumRendererBase*>(frame))
            renderer->lb_size->setText(QString::fromStdString(Localise("Size")));
}

} // namespace viewmodeframes
