// The frames of the main window's view-mode panel above the thumbnail panel: the cell size of
// the current album's grid and of its preview strip.
//
// Main thread only.
#pragma once

class TKivoWAPanel;

namespace viewmodeframes {

// Makes the view-mode panel's frames on it and registers them in order, translated. (The web
// preview's frame is shown by its position, the second.)
void RegisterViewModeFrames(TKivoWAPanel& panel);
// The translated "Size" of the thumbnail-size frames (again whenever the language changes).
void LocaliseViewModeFrames(TKivoWAPanel& panel);

} // namespace viewmodeframes
