#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "KivoBoxListLayout.h"

using namespace boxlayout;

namespace {

kivo3d::Viewport Port(std::uint32_t width, std::uint32_t height)
{
    kivo3d::Viewport port;
    port.Width = width;
    port.Height = height;
    return port;
}

View ViewOf(std::uint32_t width, std::uint32_t height, float offsetX = 0, float offsetY = 0)
{
    View view;
    view.Port = Port(width, height);
    view.OffsetX = offsetX;
    view.OffsetY = offsetY;
    return view;
}

TEST(BoxListLayout, RoundingGoesHalfToEvenAndCellsTakeTheWholePart)
{
    struct Case {
        double v;
        int cell;
    } cases[] = { { 0.0, 0 }, { 0.5, 0 }, { 2.6, 2 }, { 3.0, 3 }, { 2.5, 2 }, { -0.5, 0 },
        { -1.5, -2 }, { -2.5, -2 }, { -0.7, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(CellNumber(c.v), c.cell) << c.v;
    EXPECT_EQ(Round(2.5), 2.0);
    EXPECT_EQ(Round(3.5), 4.0);
}

TEST(BoxListLayout, GridColumnsRowsAndIdealHeight)
{
    struct Case {
        Cell cell;
        std::uint32_t width;
        int n;
        int columns, rows, height;
    } cases[] = {
        { {}, 300, 10, 3, 4, 512 }, // three cells of pitch 96 fit 300 pixels
        { {}, 300, 9, 3, 3, 384 }, { {}, 300, 0, 3, 0, 0 },
        { {}, 50, 3, 1, 3, 384 }, // narrower than one cell: still one column
        { { 0, 96, 0, 32 }, 300, 4, 1, 4, 512 }, // zero pitch: one column
        { {}, 960, 25, 10, 3, 384 },
        { { 10.5f, 10.5f, 0, 0 }, 100, 19, 9, 3, 32 }, // 31.5 rounds to 32
    };
    for (const auto& c : cases) {
        const auto port = Port(c.width, 300);
        EXPECT_EQ(GridColumns(c.cell, port), c.columns) << c.width << " " << c.n;
        EXPECT_EQ(GridRows(c.n, c.columns), c.rows) << c.width << " " << c.n;
        EXPECT_EQ(GridIdealHeight(c.cell, c.n, port), c.height) << c.width << " " << c.n;
    }
}

TEST(BoxListLayout, GridPositionsStartHalfAPitchInOnAnEvenPixel)
{
    const Cell cell;
    struct Case {
        int k;
        float x, y;
    } cases[] = { { 0, 48, -64 }, { 2, 240, -64 }, { 4, 144, -192 }, { 9, 48, -448 } };
    for (const auto& c : cases) {
        const TVector3f p = GridPosition(cell, c.k, 3);
        EXPECT_EQ(p.x, c.x) << c.k;
        EXPECT_EQ(p.y, c.y) << c.k;
        EXPECT_EQ(p.z, 0.0f);
    }
    // A pitch of 90: half is 45, taken down to the even 44.
    const TVector3f odd = GridPosition({ 60, 60, 30, 30 }, 0, 3);
    EXPECT_EQ(odd.x, 44.0f);
    EXPECT_EQ(odd.y, -44.0f);
}

TEST(BoxListLayout, GridPickFindsTheCellUnderEveryCentre)
{
    const Cell cell;
    for (float offset : { 0.0f, 0.25f }) {
        const View view = ViewOf(300, 300, 0, offset);
        const int n = 10;
        const double h = GridIdealHeight(cell, n, view.Port);
        for (int k = 0; k < n; ++k) {
            const TVector3f p = GridPosition(cell, k, 3);
            // The centre in the view: y down from the top, less the scrolled part.
            const float y = float(-p.y - h * offset);
            EXPECT_EQ(GridPick(cell, n, view, p.x, y), k) << k << " at offset " << offset;
        }
    }
    struct Case {
        float x, y;
        int item;
    } cases[] = {
        { 250, 450, 9 }, // the empty end of the last row gives the last item
        { 290, 10, -1 }, // past the third column
        { 10, 520, -1 }, // below the last row
        { 95.9f, 127.9f, 0 },
        { 96, 128, 4 },
    };
    const View view = ViewOf(300, 300);
    for (const auto& c : cases)
        EXPECT_EQ(GridPick(cell, 10, view, c.x, c.y), c.item) << c.x << "," << c.y;
}

TEST(BoxListLayout, GridVisibleRangeCoversEveryCellInView)
{
    const Cell cell;
    struct Case {
        int n;
        std::uint32_t height;
        float offset;
        int first, last;
    } cases[] = {
        { 10, 300, 0, 0, 9 }, // Round(300 / 128 + 1) x 3 = 9
        { 40, 300, 0, 0, 9 },
        { 40, 300, 0.5f, 21, 30 },
        { 40, 300, 1.0f, 39, 39 },
        { 0, 300, 0, 0, -1 },
    };
    for (const auto& c : cases) {
        const View view = ViewOf(300, c.height, 0, c.offset);
        int first = -5, last = -5;
        GridVisibleRange(cell, c.n, view, first, last);
        EXPECT_EQ(first, c.first) << c.n << " " << c.offset;
        EXPECT_EQ(last, c.last) << c.n << " " << c.offset;
    }
    // Against the positions: every cell that shows a pixel of itself is in range.
    for (float offset = 0; offset <= 1.0f; offset += 0.05f) {
        const int n = 100;
        const View view = ViewOf(300, 300, 0, offset);
        const double h = GridIdealHeight(cell, n, view.Port);
        int first = 0, last = 0;
        GridVisibleRange(cell, n, view, first, last);
        for (int k = 0; k < n; ++k) {
            const double top = -GridPosition(cell, k, 3).y - cell.Height / 2 - h * offset;
            const bool shown = top < 300 && top + cell.Height > 0;
            if (shown) {
                EXPECT_TRUE(k >= first && k <= last) << k << " at offset " << offset;
            }
        }
    }
}

TEST(BoxListLayout, GridRectanglePickListsCellsRowByRow)
{
    const Cell cell;
    const auto port = Port(300, 300);
    // From the middle of item 0 to the middle of item 4, drawn upwards from its lower corner.
    EXPECT_EQ(GridPickRect(cell, 10, port, 48, -192, 96, 128), (std::vector<int> { 0, 1, 3, 4 }));
    // A band reaching past the last column keeps to the columns there are.
    EXPECT_EQ(GridPickRect(cell, 10, port, 200, -300, 400, 100), (std::vector<int> { 5, 8 }));
    // Past the items: cells without an item are -1.
    EXPECT_EQ(GridPickRect(cell, 10, port, 100, -460, 100, 10), (std::vector<int> { -1, -1 }));
}

TEST(BoxListLayout, CursorKeysMoveTheFocusWithinTheItems)
{
    struct Case {
        int n, columns, focused;
        std::uint16_t key;
        int grid, strip;
    } cases[] = {
        { 10, 3, 1, VK_UP, 0, 9 }, // up from the first row is raised to 0; the strip goes last
        { 10, 3, 8, VK_DOWN, 9, 0 }, // down past the end is lowered to the last item
        { 10, 3, 4, VK_LEFT, 3, 3 }, { 10, 3, 4, VK_RIGHT, 5, 5 }, { 10, 3, 9, VK_RIGHT, 9, 9 },
        { 10, 3, 0, VK_LEFT, 0, 0 }, { 10, 3, 4, 13, 4, 4 }, // another key changes nothing
        { 0, 3, -1, VK_RIGHT, -1, -1 }, // no items: no focus
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GridKey(c.n, c.columns, c.focused, c.key), c.grid) << c.focused << " " << c.key;
        EXPECT_EQ(StripKey(c.n, c.focused, c.key), c.strip) << c.focused << " " << c.key;
    }
}

TEST(BoxListLayout, ClampingScrollsJustEnoughToShowTheFocus)
{
    const Cell cell; // 40 items in 3 columns: 14 rows, 1792 pixels
    const int n = 40;
    struct Case {
        int focused;
        float offset, expected;
    } cases[] = {
        { 0, 0.5f, 0.0f }, // above the view: its row's top comes to the top
        { 39, 0.0f, float((13 * 128 + 128 - 300) / 1792.0) }, // below: its row's bottom shows
        { 20, float(768 / 1792.0), float(768 / 1792.0) }, // in view: unchanged
        { 40, 0.3f, 0.3f }, // not an item: unchanged
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(
            GridClampOffset(cell, n, c.focused, ViewOf(300, 300, 0, c.offset)), c.expected)
            << c.focused;
    // The strip: 10 items of pitch 96 are 960 wide in a view 300 wide.
    EXPECT_FLOAT_EQ(StripClampOffset(cell, 10, 9, ViewOf(300, 300)), float((960 - 300) / 960.0));
    EXPECT_FLOAT_EQ(StripClampOffset(cell, 10, 0, ViewOf(300, 300, 0.5f)), 0.0f);
}

TEST(BoxListLayout, DraggingNearAnEdgeScrollsTowardIt)
{
    const Cell cell;
    const int n = 40; // 1792 pixels high
    // Zone: 300 x 0.125 = 37.5 pixels.
    struct Case {
        float offset;
        int y;
        float expected;
    } cases[] = {
        { 0.5f, 0, 0.49f }, // at the top edge at full speed
        { 0.5f, 15, float(0.5 - (1 - 15 / 37.5) * 0.01) }, { 0.0f, 0, 0.0f }, // never above the top
        { 0.5f, 150, 0.5f }, // the middle does not scroll
        { 0.5f, 300, 0.51f }, // the bottom edge
        { 0.83f, 300, float((1792 - 300) / 1792.0) }, // never past the end
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(
            GridEdgeScroll(cell, n, ViewOf(300, 300, 0, c.offset), 0.125f, 1.0f, c.y), c.expected)
            << c.offset << " " << c.y;
    EXPECT_FLOAT_EQ(GridEdgeScroll(cell, 0, ViewOf(300, 300, 0, 0.2f), 0.125f, 1.0f, 299), 0.0f);
    EXPECT_FLOAT_EQ(StripEdgeScroll(cell, 10, ViewOf(300, 300, 0.5f), 0.125f, 2.0f, 0), 0.48f);
    EXPECT_FLOAT_EQ(StripEdgeScroll(cell, 10, ViewOf(300, 300, 0.68f), 0.125f, 1.0f, 300),
        float((960 - 300) / 960.0));
}

TEST(BoxListLayout, StripLaysOneRowAlongTheBottom)
{
    const Cell cell;
    EXPECT_EQ(StripIdealWidth(cell, 5), 480);
    kivo3d::Viewport port = Port(300, 200);
    port.Y = 10;
    const TVector3f p = StripPosition(cell, 2, port);
    EXPECT_EQ(p.x, 240.0f);
    EXPECT_EQ(p.y, 10.0f - 200.0f + 64.0f);
    // Picking: scrolled by half of 480 pixels, x 10 lies in item 2.
    EXPECT_EQ(StripPick(cell, 5, ViewOf(300, 200, 0.5f), 10), 2);
    EXPECT_EQ(StripPick(cell, 5, ViewOf(300, 200), 479), 4);
    EXPECT_EQ(StripPick(cell, 5, ViewOf(300, 200), 480), -1);
    // A zero pitch puts every item at one place.
    const TVector3f same = StripPosition({ 0, 0, 0, 0 }, 7, port);
    EXPECT_EQ(same.x, 0.0f);
}

} // namespace
