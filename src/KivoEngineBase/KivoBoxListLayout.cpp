/*
 * Places equally sized cells in a grid or strip and answers the reverse questions: which cell a
 * point or rectangle hits, and where focus and scrolling go next. The functions keep no state, so
 * the caller passes the cell, item count, viewport and offsets each time. Grid scrolling and
 * picking build on GridColumns and GridIdealHeight, the strip's on StripIdealWidth; an offset
 * becomes pixels when multiplied by that rounded content size. The arithmetic runs in double and
 * is narrowed only for the result.
 */
#include "KivoBoxListLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace boxlayout {

namespace {

// A real value as an Integer: out-of-range values are held at the ends, NaN is 0, so that a
// far scroll offset or an empty layout never turns into undefined arithmetic.
int ToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

int Trunc(double v)
{
    return ToInt(std::trunc(v));
}

// v / pitch, or v itself for a zero pitch (every cell then sits at one place).
double InPitches(double v, double pitch)
{
    return pitch != 0 ? v / pitch : v;
}

// The upper bound is applied last, so n = 0 gives -1 whatever the value.
int Clamp(int value, int n)
{
    return std::min(std::max(value, 0), n - 1);
}

} // namespace

double Round(double v)
{
    // nearbyint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(v);
}

int CellNumber(double v)
{
    // 2.7 gives 2. A negative value has no positive fraction and is rounded, so -0.3 still counts
    // as cell 0 while -0.7 gives -1.
    const double whole = std::trunc(v);
    return v - whole > 0 ? ToInt(whole) : ToInt(Round(v));
}

// ---- Grid

int GridColumns(const Cell& cell, const kivo3d::Viewport& port)
{
    const double pX = cell.PitchX();
    if (pX == 0)
        return 1;
    // The spacing after a cell counts as part of it: width 800 at pitch 96 is 8.33, so 8 columns.
    return std::max(Trunc(port.Width / pX), 1);
}

int GridRows(int n, int c)
{
    // Rounding can land below the true quotient: 10 items in 4 columns give 2.5, rounded to 2, and
    // as 2 * 4 < 10 a third row is added. c must not be 0, which GridColumns guarantees.
    int r = ToInt(Round(double(n) / c));
    if (static_cast<long long>(r) * c < n)
        ++r;
    return r;
}

int GridIdealHeight(const Cell& cell, int n, const kivo3d::Viewport& port)
{
    return ToInt(Round(cell.PitchY() * GridRows(n, GridColumns(cell, port))));
}

TVector3f GridPosition(const Cell& cell, int k, int columns)
{
    const double pX = cell.PitchX(), pY = cell.PitchY();
    // With pitches 96 and 128 and 4 columns, item 6 is in row 1, column 2, so its centre is at x =
    // 48 + 192 = 240 and y = -(64 + 128) = -192.
    const int row = k / columns, col = k % columns;
    // The first cell's centre lies half a pitch from the top left corner, on an even pixel.
    const double x = 2 * (ToInt(Round(pX / 2)) / 2) + pX * col;
    const double y = -(2 * (ToInt(Round(pY / 2)) / 2) + pY * row);
    return MakeVector3f(float(x), float(y), 0);
}

float GridClampOffset(const Cell& cell, int n, int focused, const View& view)
{
    if (focused < 0 || focused >= n)
        return view.OffsetY;
    const int c = GridColumns(cell, view.Port);
    const double h = GridIdealHeight(cell, n, view.Port);
    if (h == 0)
        return view.OffsetY;
    const double pY = cell.PitchY();
    const double top = pY * (focused / c);
    double offset = view.OffsetY;
    if (top / h < view.OffsetY)
        offset = top / h;
    // This test works on the offset the first may have changed, so a row taller than the view ends
    // up aligned at its bottom. Example: content 384, view 256, row at 256 to 384; the shown part
    // is 0.667, so offset 0 becomes 1 - 0.667 = 0.333.
    const double shown = (double(view.Port.Height) - view.Port.Y) / h;
    if (shown + offset < (top + pY) / h)
        offset = (top + pY) / h - shown;
    return float(offset);
}

void GridVisibleRange(const Cell& cell, int n, const View& view, int& first, int& last)
{
    const int c = GridColumns(cell, view.Port);
    const double pY = cell.PitchY();
    const double top = GridIdealHeight(cell, n, view.Port) * double(view.OffsetY);
    const double bottom = top + view.Port.Height;
    first = std::max(std::min(Trunc(InPitches(top, pY)) * c, n - 1), 0);
    // One row start below the last row in view.
    const long long below = static_cast<long long>(ToInt(Round(InPitches(bottom, pY) + 1))) * c;
    // The cap at n - 1 comes last, so without items last is -1 while first is 0.
    last = int(std::min<long long>(std::max<long long>(below, 0), n - 1));
}

int GridPick(const Cell& cell, int n, const View& view, float x, float y)
{
    const int c = GridColumns(cell, view.Port);
    const double h = GridIdealHeight(cell, n, view.Port);
    const int row = CellNumber(InPitches(h * view.OffsetY + y, cell.PitchY()));
    const int col = CellNumber(InPitches(x, cell.PitchX()));
    if (col >= c)
        return -1;
    // With 10 items in 4 columns, row 2 and column 3 would be item 11, and the min gives 9.
    if (row < GridRows(n, c))
        return std::min(col + c * row, n - 1);
    return -1;
}

std::vector<int> GridPickRect(const Cell& cell, int n, const kivo3d::Viewport& port, float X,
    float Y, float Width, float Height)
{
    const int c = GridColumns(cell, port);
    const double pX = cell.PitchX(), pY = cell.PitchY();
    // Scene y grows upwards but rows count downwards, so the upper edge is Y + Height, or Y itself
    // for a negative Height. Y = -300 and Height = 100 at pitch 128 start at 200 / 128 = 1.56 and
    // end at 2.34, which is rows 1 to 2.
    const double row0 = Height >= 0 ? InPitches(-double(Y) - Height, pY) : InPitches(-Y, pY);
    const double col0 = InPitches(X, pX);
    const int rowEnd = CellNumber(row0 + InPitches(std::fabs(Height), pY));
    const int rowFirst = std::min(CellNumber(row0), rowEnd);
    const int colEnd = std::min(CellNumber(col0 + InPitches(Width, pX)), c - 1);
    const int colFirst = std::min(CellNumber(col0), colEnd);
    std::vector<int> nodes;
    for (int row = rowFirst; row <= rowEnd; ++row)
        for (int col = colFirst; col <= colEnd; ++col) {
            // Computed in long long because a far rectangle can give row numbers whose product
            // with c exceeds int.
            const long long k = col + static_cast<long long>(c) * row;
            nodes.push_back(k >= 0 && k < n ? int(k) : -1);
        }
    return nodes;
}

int GridKey(int n, int columns, int focused, std::uint16_t key)
{
    switch (key) {
    case VK_LEFT:
        return Clamp(focused - 1, n);
    case VK_UP:
        return Clamp(focused - columns, n);
    case VK_RIGHT:
        return Clamp(focused + 1, n);
    case VK_DOWN:
        // Moving past the last row lands on the last item: from 7 with 4 columns and 10 items, 11
        // becomes 9.
        return Clamp(focused + columns, n);
    default:
        return focused;
    }
}

float GridEdgeScroll(
    const Cell& cell, int n, const View& view, float deltaDrag, float forceDrag, int y)
{
    const double height = view.Port.Height;
    const double zone = height * deltaDrag;
    double offset = view.OffsetY;
    // Leaves before the divisions by zone below.
    if (zone <= 0)
        return view.OffsetY;
    if (y < Round(zone) && zone - y > 0) {
        // The speed grows towards the edge: with a zone of 40, y = 10 gives 0.75 * forceDrag, and
        // a hundredth of that is taken off the offset.
        const double speed = (1 - y / zone) * forceDrag;
        offset = std::max(0.0, offset - speed * 0.01);
    } else if (height - y < Round(zone)) {
        // The largest offset puts the content's end at the view's bottom: content 1000 in a view
        // of 400 with Port.Y 0 stops at 0.6. Content shorter than the view stops at 0.
        const double h = GridIdealHeight(cell, n, view.Port);
        const double speed = (1 - (height - y) / zone) * forceDrag;
        if (h == 0)
            offset = 0;
        else
            offset = std::min(offset + speed * 0.01, std::max(0.0, (h + view.Port.Y - height) / h));
    }
    return float(offset);
}

// ---- Strip

int StripIdealWidth(const Cell& cell, int n)
{
    return ToInt(Round(cell.PitchX() * n));
}

TVector3f StripPosition(const Cell& cell, int k, const kivo3d::Viewport& port)
{
    const double pX = cell.PitchX(), pY = cell.PitchY();
    // The row's centre lies half a pitch above the viewport's bottom edge: Port.Y 0, height 600
    // and pitch 128 give y = -536.
    return MakeVector3f(
        float(pX / 2 + pX * k), float(double(port.Y) - double(port.Height) + pY / 2), 0);
}

float StripClampOffset(const Cell& cell, int n, int focused, const View& view)
{
    if (focused < 0 || focused >= n)
        return view.OffsetX;
    // Same two steps as GridClampOffset, with the item's own left and right edges in place of its
    // row's.
    const double w = StripIdealWidth(cell, n);
    if (w == 0)
        return view.OffsetX;
    const double pX = cell.PitchX();
    const double left = pX * focused;
    double offset = view.OffsetX;
    if (left / w < offset)
        offset = left / w;
    const double shown = (double(view.Port.Width) - view.Port.X) / w;
    if (shown + offset < (left + pX) / w)
        offset = (left + pX) / w - shown;
    return float(offset);
}

int StripPick(const Cell& cell, int n, const View& view, float x)
{
    const double w = StripIdealWidth(cell, n);
    // Only x decides, so a point at any height picks the item of its column.
    const int k = CellNumber(InPitches(w * view.OffsetX + x, cell.PitchX()));
    return k < n ? k : -1;
}

int StripKey(int n, int focused, std::uint16_t key)
{
    switch (key) {
    case VK_LEFT:
        return Clamp(focused - 1, n);
    case VK_RIGHT:
        return Clamp(focused + 1, n);
    case VK_UP:
        return n - 1;
    case VK_DOWN:
        return 0;
    default:
        return focused;
    }
}

float StripEdgeScroll(
    const Cell& cell, int n, const View& view, float deltaDrag, float forceDrag, int x)
{
    const double width = view.Port.Width;
    const double zone = width * deltaDrag;
    double offset = view.OffsetX;
    if (zone <= 0)
        return view.OffsetX;
    if (x < Round(zone) && zone - x > 0) {
        offset = std::max(0.0, offset - (1 - x / zone) * forceDrag * 0.01);
    } else if (width - x < Round(zone)) {
        // Needed only at the right edge, where the limit depends on the content width; the left
        // edge stops at 0.
        const double w = StripIdealWidth(cell, n);
        if (w == 0)
            offset = 0;
        else
            offset = std::min(offset + (1 - (width - x) / zone) * forceDrag * 0.01,
                std::max(0.0, (w + view.Port.X - width) / w));
    }
    return float(offset);
}

} // namespace boxlayout
