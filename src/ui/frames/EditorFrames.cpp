/*
 * Builds the frames that edit the nodes and hands them what they need from outside. The three
 * functions work on one panel: it is made empty, then filled with frames, then walked through
 * Frames() to pass on the templates. Registration has to come before the templates are set,
 * because a panel without frames gives the template loop nothing to visit.
 */
#include "EditorFrames.h"

#include "U_KivoWA_Album.h"
#include "U_KivoWA_AlbumMenu.h"
#include "U_KivoWA_ImageWall.h"
#include "U_KivoWA_PhotoAlbum.h"
#include "U_KivoWA_Piclens.h"
#include "U_KivoWA_Server.h"
#include "U_KivoWA_Slide.h"
#include "U_KivoWA_SlideShow.h"
#include "U_KivoWA_VideoAlbum.h"

namespace editorframes {

TKivoWAPanel* MakeParameterPanel(QWidget* parent)
{
    auto* panel = new TKivoWAPanel(parent);
    panel->setObjectName(QStringLiteral("p_Parameters"));
    return panel;
}

void RegisterEditorFrames(TKivoWAPanel& panel)
{
    // One line per frame, in the order frames are offered a node.
    panel.check(new TKivoWA_SlideShow);
    panel.check(new TKivoWA_Album);
    panel.check(new TKivoWA_AlbumMenu);
    panel.check(new TKivoWA_Server);
    panel.check(new TKivoWA_Slide);
    panel.check(new TKivoWA_ImageWall);
    panel.check(new TKivoWA_VideoAlbum);
    panel.check(new TKivoWA_PhotoAlbum);
    panel.check(new TKivoWA_Piclens);
    // Runs after the last check() because it walks the panel's own list; a frame registered below
    // this loop would miss its LocaliseFrame call.
    for (TKivoW_AttributeFrame* frame : panel.Frames())
        LocaliseFrame(frame);
}

void SetEditorFrameTemplates(TKivoWAPanel& panel, const TKivo_AlbarixTemplateList& templates)
{
    for (TKivoW_AttributeFrame* frame : panel.Frames()) {
        // The window never fills the 3D wall's chooser: its page comes from the viewer folder.
        if (dynamic_cast<TKivoWA_Piclens*>(frame) != nullptr)
            continue;
        // A frame that is neither kind, such as the album menu's or the photo's, fails both casts
        // and is left alone.
        if (auto* album = dynamic_cast<albumparts::AlbumKindFrame*>(frame))
            album->SetTemplates(templates);
        else if (auto* video = dynamic_cast<TKivoWA_VideoAlbum*>(frame))
            video->SetTemplates(templates);
    }
}

} // namespace editorframes
