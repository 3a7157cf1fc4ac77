// The frames of the main window's view-mode panel above the thumbnail panel: the cell size of
// the current album's grid and of its preview strip.
//
// Main thread only.
#pragma once

class TKivoW_AttributeFrame;
class TKivoWAPanel;

namespace viewmodeframes {

// Makes the view-mode panel's frames on it and registers them in order, translated, with the
// web preview's frame (when given) second: it is shown by that position.
void RegisterViewModeFrames(TKivoWAPanel& panel, TKivoW_AttributeFrame* webPreview = nullptr);
// The translated "Size" of the thumbnail-size frames (again whenever the language changes).
void LocaliseViewModeFrames(TKivoWAPanel& panel);

} // namespace viewmodeframes
