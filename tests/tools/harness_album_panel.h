// render-album's panel path: the album drawn by the thumbnail grid's scroll panel in a window.
#pragma once

#include <string>

#include <QImage>
#include <QPoint>

#include "U_Kivo_StateVar.h"

class TKivo_Node;
class TKivo_BoxList;

// The background picture's one colour (opaque, 0xAARRGGBB): a dark blue that neither the
// frames nor the black message text take.
constexpr std::uint32_t kHarnessPanelBackground = 0xFF000060;

struct TAlbumPanelDrawing {
    QImage picture; // the panel as it paints itself
    QImage screen; // the whole screen, when asked for
    QPoint origin; // the grid's top-left corner on the screen
    TKivo_StateVar state; // the grid's render state, for the cells' rectangles
};

// Shows `list` of `project` in a scroll panel of width x height at the screen's top-left
// corner. False with a message when the window does not appear or the screen cannot be read.
bool HarnessDrawAlbumOnPanel(TKivo_Node& project, TKivo_BoxList& list, int width, int height,
    bool screenshot, TAlbumPanelDrawing& out, std::string& error);
