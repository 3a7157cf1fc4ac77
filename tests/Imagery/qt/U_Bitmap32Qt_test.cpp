/*
 * Checks that a TBitmap32 can be seen through a QImage without copying its pixels. The view of a
 * writable bitmap lets QPainter draw straight into it, while the view of a const bitmap can be
 * drawn from but gets its own pixels as soon as it is painted on. Comparing constBits with the
 * bitmap's address tells the two apart, as constBits itself never detaches an image.
 */
#include "U_Bitmap32Qt.h"

#include "U_Bitmap32.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A bitmap whose pixel (x, y) is distinct: x in blue, y in green, alpha 255.
void Number(TBitmap32& b)
{
    // Coordinates stay distinct up to 256 x 256; a larger x would run into the green byte.
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetPixel(x, y, 0xFF000000u | (std::uint32_t(y) << 8) | std::uint32_t(x));
}

} // namespace

TEST(Bitmap32Qt, ViewSharesThePixels)
{
    TBitmap32 b(8, 5);
    Number(b);
    b.SetPixel(1, 2, 0x40A0B0C0u);
    QImage view = qtview::AsQImage(b);
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view.format(), QImage::Format_ARGB32);
    EXPECT_EQ(view.constBits(), reinterpret_cast<const uchar*>(b.Bits()));
    EXPECT_EQ(view.pixel(1, 2), 0x40A0B0C0u);
    EXPECT_EQ(view.pixel(7, 4), b.Pixel(7, 4));
    {
        // The block ends the painter before the pixels are read. The rectangle covers x 2 to 4 and
        // y 1 to 2, so (3, 2) changes and (5, 2) does not.
        QPainter painter(&view);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(2, 1, 3, 2, QColor(10, 20, 30, 255));
    }
    EXPECT_EQ(view.constBits(), reinterpret_cast<const uchar*>(b.Bits()))
        << "drawing copied the pixels";
    EXPECT_EQ(b.Pixel(3, 2), 0xFF0A141Eu);
    EXPECT_EQ(b.Pixel(5, 2), 0xFF000205u);
    TBitmap32 empty;
    EXPECT_TRUE(qtview::AsQImage(empty).isNull());
}

TEST(Bitmap32Qt, ReadOnlyViewDrawsTheBitmapAndNeverChangesIt)
{
    TBitmap32 b(6, 3);
    Number(b);
    // The const reference selects the read-only overload.
    const TBitmap32& source = b;
    QImage view = qtview::AsQImage(source);
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view.constBits(), reinterpret_cast<const uchar*>(b.Bits()));
    // Drawn elsewhere, the view gives the bitmap's pixels.
    QImage target(6, 3, QImage::Format_ARGB32);
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, view);
    }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(target.pixel(x, y), b.Pixel(x, y)) << x << "," << y;
    // Painting on the view itself detaches it from the bitmap.
    {
        QPainter painter(&view);
        painter.fillRect(0, 0, 6, 3, QColor(255, 0, 0, 255));
    }
    EXPECT_NE(view.constBits(), reinterpret_cast<const uchar*>(b.Bits()));
    EXPECT_EQ(b.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(b.Pixel(5, 2), 0xFF000205u);
    const TBitmap32 empty;
    EXPECT_TRUE(qtview::AsQImage(empty).isNull());
}
