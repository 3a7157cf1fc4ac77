// Where the main window and the publish window stand on the screen: the publish window's place
// from the window option, and the main window fitted into the screen's work area at start-up.
#pragma once

#include <QRect>

class TKivoZarn_WindowsEditorOption;

namespace mainwindow {

// The publish window's rectangle: its stored width and height where they are not negative (else
// `current`'s), at its stored place when X and Y are both not negative, otherwise centred over
// the main window (halves rounded toward zero).
QRect PublishWindowPlace(
    const QRect& main, const QRect& current, const TKivoZarn_WindowsEditorOption& option);

// The main window fitted into a work area: no wider than the work area (a narrowed window starts
// at its left edge, so none of it is off the screen); a work area lower than the window makes it
// as high as the work area, at its top, centred horizontally.
QRect FitToWorkArea(const QRect& window, const QRect& workArea);

} // namespace mainwindow
