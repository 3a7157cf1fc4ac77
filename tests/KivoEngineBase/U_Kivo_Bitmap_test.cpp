/*
 * Checks a bitmap class by the pixels it produces: copying, resampling, clearing, loading picture
 * files, and drawing text with outline and smoothing. The picture tests build small two-coloured
 * bitmaps and compare exact pixels. The text tests cannot know the glyph shapes in advance, so
 * they draw on a transparent bitmap and reason about the box of inked pixels, its relation to the
 * measured text extent, and the alpha values found. They need a GUI application for fonts, which
 * their fixture starts before the first of them runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "KivoTextureTestSupport.h"
#include "U_Kivo_Bitmap.h"
#include "U_Kivo_Node.h"

using texture_test::Argb;

namespace {

constexpr std::uint32_t kRed = Argb(255, 255, 0, 0);
constexpr std::uint32_t kBlue = Argb(255, 0, 0, 255);

// The sizes are compared first, so the byte count taken from `a` holds for `b` too, and empty
// bitmaps never reach memcmp. Master alpha is not part of the comparison and has to be checked
// separately.
bool SamePixels(const TBitmap32& a, const TBitmap32& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height()
        && (a.Empty() || std::memcmp(a.Bits(), b.Bits(), size_t(a.Width()) * a.Height() * 4) == 0);
}

// The box of the pixels whose alpha is above 0; left > right when there are none.
TRect InkBox(const TBitmap32& bitmap)
{
    // Starts inside out, so the first inked pixel replaces all four sides. Right and Bottom are
    // inclusive: a single pixel at (3, 2) gives 3, 2, 3, 2, and a 5 x 2 bitmap without ink keeps
    // Right at -1.
    TRect box { bitmap.Width(), bitmap.Height(), -1, -1 };
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Pixel(x, y) >> 24) {
                box.Left = std::min(box.Left, x);
                box.Right = std::max(box.Right, x);
                box.Top = std::min(box.Top, y);
                box.Bottom = std::max(box.Bottom, y);
            }
    return box;
}

TKivo_Font TestFont(TColor4b color, float outline = 0, TColor4b outlineColor = {})
{
    TKivo_Font font;
    font.Family = "DejaVu Sans";
    font.Size = 20;
    font.Color = color;
    font.OutlineSize = outline;
    font.OutLineColor = outlineColor;
    return font;
}

class KivoBitmapText : public ::testing::Test {
protected:
    // Runs once for the whole suite; the call does nothing if an application already exists.
    static void SetUpTestSuite() { texture_test::StartGuiApplication(); }
};

} // namespace

TEST(KivoBitmap, CopiesAndResamplesOtherBitmaps)
{
    TBitmap32 src;
    texture_test::FillHalves(src, 8, 6, kRed, kBlue);
    src.SetMasterAlpha(77);

    const TKivo_Bitmap copy(src);
    EXPECT_TRUE(SamePixels(copy, src));
    EXPECT_EQ(copy.MasterAlpha(), 77);

    // Halving keeps each half's colour whole: the linear kernel only mixes within a half.
    const TKivo_Bitmap half(src, 4, 3);
    ASSERT_EQ(half.Width(), 4);
    ASSERT_EQ(half.Height(), 3);
    // Only the outer columns 0 and 3 are checked, the ones away from the seam between red and
    // blue.
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(half.Pixel(0, y), kRed) << y;
        EXPECT_EQ(half.Pixel(3, y), kBlue) << y;
    }

    // An empty source gives a transparent bitmap of the asked size, not a failure.
    const TKivo_Bitmap fromEmpty(TBitmap32 {}, 5, 2);
    ASSERT_EQ(fromEmpty.Width(), 5);
    EXPECT_EQ(InkBox(fromEmpty).Right, -1);

    std::unique_ptr<TKivo_Bitmap> resized = std::make_unique<TKivo_Bitmap>(src);
    // The call takes the owning pointer itself, so the result is read through `resized` afterwards
    // and not through a pointer kept from before.
    TKivo_Bitmap::ResizeBitmap(resized, 16, 12);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->Width(), 16);
    EXPECT_EQ(resized->Height(), 12);
    EXPECT_EQ(resized->Pixel(0, 0), kRed);
    EXPECT_EQ(resized->Pixel(15, 11), kBlue);
}

TEST(KivoBitmap, ClearTakesTheColourRecordInItsChannels)
{
    TKivo_Bitmap bitmap(3, 2);
    bitmap.Clear(MakeColor4b(1, 2, 3, 4));
    // Reads the memory byte by byte to pin the channel order: red 1, green 2, blue 3 and alpha 4
    // must lie as 3, 2, 1, 4 in each of the six pixels.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(bitmap.Bits());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bytes[4 * i + 0], 3); // blue
        EXPECT_EQ(bytes[4 * i + 1], 2);
        EXPECT_EQ(bytes[4 * i + 2], 1);
        EXPECT_EQ(bytes[4 * i + 3], 4);
    }
}

TEST(KivoBitmap, LoadsAPictureFileOrShowsThePlaceholder)
{
    texture_test::ScratchFolder dir;
    TBitmap32 picture;
    texture_test::FillHalves(picture, 8, 6, kRed, kBlue);
    texture_test::WritePng(picture, dir.File("halves.png"));
    // Both the name and the leading signature say PNG, so the file fails only on what follows
    // them.
    texture_test::WriteBytes(dir.File("damaged.png"), "\x89PNG\r\n\x1a\n not really");

    // PNG is lossless, so the loaded picture can be compared bit for bit.
    EXPECT_TRUE(SamePixels(TKivo_Bitmap(dir.File("halves.png")), picture));
    // A file no loader reads and a missing file both give a picture saying so, never nothing.
    for (const char* name : { "damaged.png", "missing.png" }) {
        const TKivo_Bitmap placeholder(dir.File(name));
        EXPECT_FALSE(placeholder.Empty()) << name;
    }
}

// Unlike the constructor, which shows a placeholder, CreateThumb answers a missing file with a
// bitmap that exists but is empty. Callers have to test Empty(), as the pointer is not null.
TEST(KivoBitmap, ThumbOfAMissingFileIsEmpty)
{
    texture_test::ScratchFolder dir;
    for (int level : { 1, 2 }) {
        const auto thumb = TKivo_Bitmap::CreateThumb(dir.File("missing.jpg"), level);
        ASSERT_TRUE(thumb);
        EXPECT_TRUE(thumb->Empty()) << level;
    }
}

TEST_F(KivoBitmapText, StandsCentredOnTheBottomOfTheBox)
{
    const TKivo_Font font = TestFont(MakeColor4b(255, 255, 255, 255));
    int w = 0, h = 0;
    // The expected positions are derived from this measured extent, so the test does not depend on
    // the exact metrics of the installed font.
    TKivo_Bitmap::TextExtent("Hg", font, w, h);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);

    struct Case {
        int x, y, width, height;
    } cases[] = { { 0, 0, 128, 64 }, { 0, 10, 128, 30 }, { 40, 5, 60, 40 } };
    for (const Case& c : cases) {
        TKivo_Bitmap bitmap(128, 64);
        bitmap.RenderText(
            c.x, c.y, c.width, c.height, "Hg", font, KIVO_ALIGN_NEAR, KIVO_ALIGN_NEAR, 4);
        const TRect ink = InkBox(bitmap);
        // Must come first: with no ink the box is inside out (Left 128, Right -1) and all four
        // bounds below would pass.
        ASSERT_LE(ink.Left, ink.Right) << c.y;
        // The text's cell is [Y + H - h, Y + H); X is not used, the width centres.
        EXPECT_GE(ink.Top, c.y + c.height - h) << c.y;
        EXPECT_LT(ink.Bottom, c.y + c.height) << c.y;
        // X is left out of the sum. In the third case, were the text 30 wide, it would start at
        // (60 - 30) / 2 = 15 and not at 55.
        const int left = (c.width - w) / 2;
        EXPECT_GE(ink.Left, left - 1) << c.width;
        EXPECT_LE(ink.Right, left + w) << c.width;
    }
}

TEST_F(KivoBitmapText, OutlineIsFourShiftedOpaqueCopies)
{
    // The outline colour's alpha 0 is forced to 255; the shift is the rounded size, halves to
    // even.
    struct Case {
        float outline;
        int shift;
    } cases[] = { { 0.0f, 0 }, { 0.5f, 0 }, { 1.4f, 1 }, { 2.5f, 2 }, { 2.6f, 3 } };
    // The reference without outline is drawn at level 0, like the outlined ones, so edges are hard
    // and the boxes differ by whole pixels. The bitmap leaves room around the text; at a clipped
    // side the box would grow by less than the shift.
    TKivo_Bitmap plain(128, 64);
    plain.RenderText(0, 0, 128, 64, "abc", TestFont(MakeColor4b(255, 255, 255, 255)),
        KIVO_ALIGN_NEAR, KIVO_ALIGN_NEAR, 0);
    const TRect plainInk = InkBox(plain);
    for (const Case& c : cases) {
        TKivo_Bitmap bitmap(128, 64);
        bitmap.RenderText(0, 0, 128, 64, "abc",
            TestFont(MakeColor4b(255, 255, 255, 255), c.outline, MakeColor4b(255, 0, 0, 0)),
            KIVO_ALIGN_NEAR, KIVO_ALIGN_NEAR, 0);
        const TRect ink = InkBox(bitmap);
        EXPECT_EQ(ink.Left, plainInk.Left - c.shift) << c.outline;
        EXPECT_EQ(ink.Right, plainInk.Right + c.shift) << c.outline;
        EXPECT_EQ(ink.Top, plainInk.Top - c.shift) << c.outline;
        EXPECT_EQ(ink.Bottom, plainInk.Bottom + c.shift) << c.outline;
        const bool red = std::any_of(
            bitmap.Bits(), bitmap.Bits() + 128 * 64, [](std::uint32_t p) { return p == kRed; });
        // The text itself is white, so pure opaque red can come only from the outline. Size 0.5
        // rounds to 0 and must leave no red at all.
        EXPECT_EQ(red, c.shift > 0) << c.outline;
    }
}

TEST_F(KivoBitmapText, SmoothsOnlyWhenAskedTo)
{
    for (int level : { 0, 4 }) {
        TKivo_Bitmap bitmap(128, 64);
        bitmap.RenderText(0, 0, 128, 64, "Sw@", TestFont(MakeColor4b(0, 0, 0, 255)),
            KIVO_ALIGN_NEAR, KIVO_ALIGN_NEAR, level);
        // Looks for alpha strictly between 0 and 255. At level 0 each pixel is either fully inked
        // or empty; smoothing shows as partial alpha along the edges.
        const bool partial = std::any_of(bitmap.Bits(), bitmap.Bits() + 128 * 64,
            [](std::uint32_t p) { return (p >> 24) != 0 && (p >> 24) != 255; });
        EXPECT_EQ(partial, level > 0) << level;
    }
}

TEST_F(KivoBitmapText, TextWiderThanTheBoxIsClippedNotRefused)
{
    TKivo_Bitmap bitmap(16, 16);
    bitmap.RenderText(0, 0, 16, 16, "WWWWWWWWWWWW", TestFont(MakeColor4b(0, 0, 0, 255)),
        KIVO_ALIGN_CENTER, KIVO_ALIGN_CENTER, 4);
    const TRect ink = InkBox(bitmap);
    // The centred text starts left of the box and ends right of it, so after clipping the ink
    // reaches both edge columns, 0 and 15.
    EXPECT_EQ(ink.Left, 0);
    EXPECT_EQ(ink.Right, 15);
}
