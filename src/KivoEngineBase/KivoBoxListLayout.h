// The arithmetic of the two box-list layouts, kept apart from the renderer nodes so that each
// rule can be checked on its own: the grid (rows of cells filling the viewport's width, the
// view scrolling vertically) and the strip (one row along the bottom edge, scrolling
// horizontally).
//
// The scene's unit is one viewport pixel, x to the right from the left edge and y upwards from
// the top edge (cells below the top have negative y). Scroll offsets are fractions of the ideal
// content size. Round goes half to even, div truncates toward zero, as the stored layouts and
// the published pages expect.
#pragma once

#include <cstdint>
#include <vector>

#include "IKivoDevice.h"
#include "U_Kivo_Node.h"

namespace boxlayout {

// A cell's size and the spacing to its neighbours; the pitches are size plus spacing.
struct Cell {
    float Width = 64, Height = 96, DeltaX = 32, DeltaY = 32;
    double PitchX() const { return double(Width) + DeltaX; }
    double PitchY() const { return double(Height) + DeltaY; }
};

// What the view looks at: the viewport and the scroll offsets.
struct View {
    kivo3d::Viewport Port;
    float OffsetX = 0, OffsetY = 0;
};

// Round half to even.
double Round(double v);
// The cell a coordinate (in pitches) falls in: the whole part for a value with a positive
// fraction, else the value rounded.
int CellNumber(double v);

// ---- Grid
// Columns that fit the viewport's width, at least one.
int GridColumns(const Cell& cell, const kivo3d::Viewport& port);
// Rows for n items in c columns (n / c rounded up).
int GridRows(int n, int c);
// The content height in pixels for n items.
int GridIdealHeight(const Cell& cell, int n, const kivo3d::Viewport& port);
// The centre of item k's cell.
TVector3f GridPosition(const Cell& cell, int k, int columns);
// The vertical offset that shows the focused item's row, starting from `offsetY`; unchanged
// when `focused` is not an item.
float GridClampOffset(const Cell& cell, int n, int focused, const View& view);
// First and last item in view; first > last when there is no item.
void GridVisibleRange(const Cell& cell, int n, const View& view, int& first, int& last);
// The item under a point (x from the left, y down from the top edge of the view); the last
// item for the empty end of the last row; -1 outside the columns and below the rows.
int GridPick(const Cell& cell, int n, const View& view, float x, float y);
// The items a rectangle of the scene covers (X, Y its lower left corner), row by row; -1 for
// a cell that holds no item.
std::vector<int> GridPickRect(const Cell& cell, int n, const kivo3d::Viewport& port, float X,
    float Y, float Width, float Height);
// The focus after a cursor key (37 left, 38 up, 39 right, 40 down) on the grid; `focused` for
// another key. Clamped to the items (-1 without items).
int GridKey(int n, int columns, int focused, std::uint16_t key);
// The offset after dragging near the top or bottom edge at pointer height y.
float GridEdgeScroll(
    const Cell& cell, int n, const View& view, float deltaDrag, float forceDrag, int y);

// ---- Strip
int StripIdealWidth(const Cell& cell, int n);
TVector3f StripPosition(const Cell& cell, int k, const kivo3d::Viewport& port);
float StripClampOffset(const Cell& cell, int n, int focused, const View& view);
int StripPick(const Cell& cell, int n, const View& view, float x);
// Left and right step, Up to the last item, Down to the first.
int StripKey(int n, int focused, std::uint16_t key);
float StripEdgeScroll(
    const Cell& cell, int n, const View& view, float deltaDrag, float forceDrag, int x);

// The key codes the layouts answer.
enum : std::uint16_t { VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40 };

} // namespace boxlayout
