// The photo-object palette on its own, over real menu items: the picture each cell is drawn
// with, clicks that run an item only while it is enabled (hidden items included), and hints
// that follow the items' captions.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTest>

#include "PhotoObjectPalette.h"

namespace {

using palette::PhotoObjectPalette;

struct PaletteOverItems {
    PaletteOverItems()
    {
        const char* captions[] = { "Add &pictures", "Add album", "Add slide", "Add image wall" };
        for (int i = 0; i < 4; ++i) {
            items[i] = new QAction(QString::fromUtf8(captions[i]), &palette);
            QObject::connect(items[i], &QAction::triggered, [this, i] { ++runs[i]; });
            palette.SetItem(i / 2, i % 2, items[i]);
        }
        palette.resize(palette.sizeHint());
    }
    // Where the user clicks to reach a cell.
    QPoint CellCentre(int row, int column) const
    {
        const int size = palette.PictureSize();
        return { column * size + size / 2, row * size + size / 2 };
    }

    PhotoObjectPalette palette;
    QAction* items[4] {};
    int runs[4] {};
};

// The pixels of one cell as the palette paints them.
QImage PaintedCell(PhotoObjectPalette& palette, int row, int column)
{
    const int size = palette.PictureSize();
    return palette.grab(QRect(column * size, row * size, size, size))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// Each cell is drawn with its own picture while its item is enabled and with the greyed one
// (four further on) while it is not, at every icon size.
TEST(PhotoObjectPalette, CellsAreDrawnFromTheListByTheirItemsState)
{
    PaletteOverItems p;
    const bool states[][4] = { { true, true, true, true }, { false, true, false, true },
        { true, false, true, false }, { false, false, false, false } };
    for (int size : { 16, 24, 40 }) {
        p.palette.SetPictureSize(size);
        p.palette.resize(p.palette.sizeHint());
        EXPECT_EQ(p.palette.sizeHint(), QSize(2 * size, 2 * size));
        const std::vector<QImage>& list = palette::PhotoObjectPictures(size);
        ASSERT_EQ(list.size(), 8u);
        for (const auto& state : states) {
            for (int i = 0; i < 4; ++i)
                p.palette.SetItemEnabled(i / 2, i % 2, state[i]);
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(testing::Message() << "size " << size << " cell " << i);
                const int expected = state[i] ? i : i + 4;
                EXPECT_EQ(p.palette.CellPicture(i / 2, i % 2), expected);
                const QImage wanted = list[std::size_t(expected)].convertToFormat(
                    QImage::Format_ARGB32_Premultiplied);
                EXPECT_EQ(wanted.size(), QSize(size, size));
                // Painted over the widget's ground: compared where the picture is opaque.
                const QImage painted = PaintedCell(p.palette, i / 2, i % 2);
                int compared = 0;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        if (qAlpha(wanted.pixel(x, y)) == 255) {
                            ++compared;
                            ASSERT_EQ(painted.pixel(x, y), wanted.pixel(x, y)) << x << "," << y;
                        }
                EXPECT_GT(compared, size * size / 2);
            }
        }
    }
}

// The eight pictures of a list differ from each other: a cell's state can be seen.
TEST(PhotoObjectPalette, EveryPictureOfAListIsItsOwn)
{
    for (int size : { 16, 24, 40 }) {
        const std::vector<QImage>& list = palette::PhotoObjectPictures(size);
        for (std::size_t a = 0; a < list.size(); ++a)
            for (std::size_t b = a + 1; b < list.size(); ++b)
                EXPECT_NE(list[a], list[b]) << size << ": " << a << "/" << b;
    }
}

// A click runs the cell's item only while the item is enabled, also when the item is hidden
// (the toolkit calls a hidden item disabled); a click outside the cells runs nothing.
TEST(PhotoObjectPalette, AClickRunsTheItemOnlyWhileItIsEnabled)
{
    PaletteOverItems p;
    p.items[2]->setVisible(false);
    p.palette.SetItemEnabled(0, 0, false);
    p.palette.SetItemEnabled(0, 1, true);
    p.palette.SetItemEnabled(1, 0, true);
    p.palette.SetItemEnabled(1, 1, false);
    p.palette.show();
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(&p.palette, Qt::LeftButton, {}, p.CellCentre(i / 2, i % 2));
    QTest::mouseClick(&p.palette, Qt::RightButton, {}, p.CellCentre(0, 1));
    EXPECT_EQ(p.runs[0], 0);
    EXPECT_EQ(p.runs[1], 1);
    EXPECT_EQ(p.runs[2], 1);
    EXPECT_EQ(p.runs[3], 0);

    p.palette.SetItemEnabled(0, 0, true);
    p.palette.CellClick(0, 0);
    p.palette.CellClick(2, 0);
    EXPECT_EQ(p.runs[0], 1);
}

// A cell's hint is its item's caption without the accelerator mark, renamed with the item.
TEST(PhotoObjectPalette, HintsFollowTheItemsCaptions)
{
    PaletteOverItems p;
    EXPECT_EQ(p.palette.CellHint(0, 0), "Add pictures");
    EXPECT_EQ(p.palette.CellHint(1, 1), "Add image wall");
    p.items[1]->setText(QStringLiteral("Ajouter un &album"));
    EXPECT_EQ(p.palette.CellHint(0, 1), "Ajouter un album");
    p.palette.SetItem(1, 1, nullptr);
    EXPECT_EQ(p.palette.CellHint(1, 1), "");
    EXPECT_EQ(p.palette.CellPicture(1, 1), -1);
}
