// The editor frames of the main window's parameter panel: made once, at the window's first
// activation, and registered in the order the panel offers them a node (a slide show is also
// a photo album, so its frame comes first).
//
// Main thread only.
#pragma once

#include "U_KivoW_AttributeFrame.h"

class TKivo_AlbarixTemplateList;

namespace editorframes {

// The window's parameter panel "p_Parameters", empty.
TKivoWAPanel* MakeParameterPanel(QWidget* parent);
// Makes the parameter panel's frames on it, registers them in order and puts their translated
// texts on them; each frame with pages shows its first page.
void RegisterEditorFrames(TKivoWAPanel& panel);
// Hands a copy of the engine's templates to the frames whose chooser the window fills (the
// album frames but the 3D wall's, and the video album's).
void SetEditorFrameTemplates(TKivoWAPanel& panel, const TKivo_AlbarixTemplateList& templates);

} // namespace editorframes
