// Published pictures: pictures made here with known regions are queued on a local exporter,
// published by its workers and read back from the folder, pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ExporterTestSupport.h"
#include "PictureCodecs.h"
#include "U_AlbarixExporterPhoto.h"
#include "U_AlbarixLocalExporter.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"
#include "U_ImageLoader.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_TeskResampler.h"

using namespace exportertest;
using publishing::TPixelSize;

namespace {

// Colours are laid out as 0xAARRGGBB, so red, green and blue sit at the shifts 16, 8 and 0 used by
// Channel.
constexpr TColor32 kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000, kYellow = 0xFFFFFF00;

// A minimal EXIF block holding only the orientation tag (big-endian TIFF).
std::string ExifOrientation(int orientation)
{
    // The lengths are given explicitly because the literals contain zero bytes, at which a plain
    // conversion would stop. The header is the byte order mark, the number 42 and the offset 8 of
    // the directory that follows.
    std::string tiff("MM\0*\0\0\0\x08", 8);
    tiff += std::string("\0\x01", 2); // one entry
    tiff += std::string("\x01\x12\0\x03\0\0\0\x01", 8); // tag 274, SHORT, count 1
    // A SHORT fills the first two of the four value bytes, high byte first; the two zeros after it
    // are padding.
    tiff += static_cast<char>(0);
    tiff += static_cast<char>(orientation);
    tiff += std::string("\0\0", 2);
    tiff += std::string("\0\0\0\0", 4); // no next directory
    const std::string data = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker: 6 bytes of "Exif" header and
    // 26 of TIFF data give 34.
    const std::size_t length = data.size() + 2;
    return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8)
        + static_cast<char>(length & 0xFF) + data;
}

// Writes the bitmap as a JPEG file, with an orientation tag when orientation > 0.
std::string WriteJpeg(const TempFolder& folder, const std::string& name, const TBitmap32& bitmap,
    int orientation = 0, int quality = 95)
{
    std::string jpeg;
    EXPECT_EQ(TTeskGDIPLoader().SaveToJpgStream(bitmap, nullptr, jpeg, quality, -1), LOAD_SUCCESS);
    // Offset 2 is directly behind the start-of-image marker, where the Exif segment belongs. The
    // pixels are not turned, so the caller has to pass them already turned to suit the tag.
    if (orientation > 0)
        jpeg.insert(2, ExifOrientation(orientation));
    const std::string path = folder / name;
    WriteFile(path, jpeg);
    return path;
}

// A picture of four coloured quarters (red, green / blue, white) inside a black frame of
// `band` pixels on the left and right.
void Quarters(TBitmap32& bitmap, int width, int height, int band = 0)
{
    bitmap.SetSize(width, height);
    bitmap.Clear(kBlack);
    // The band must be narrower than half the width. With 1024 pixels and a band of 128, red
    // covers 128 to 511 and green 512 to 895.
    const int l = band, r = width - band, mx = width / 2, my = height / 2;
    bitmap.FillRect(l, 0, mx, my, kRed);
    bitmap.FillRect(mx, 0, r, my, kGreen);
    bitmap.FillRect(l, my, mx, height, kBlue);
    bitmap.FillRect(mx, my, r, height, kWhite);
}

// What a run leaves behind, copied out so that it outlives the output folder, the exporter and the
// checker of Publish.
struct Published {
    std::map<std::string, std::string> tree; // relative path -> bytes
    std::vector<Recorder::Error> errors;
    bool pendingEmpty = false;
    // Paths the checker still lists, relative to the output folder.
    std::vector<std::string> pending;
};

// Queues through `queue`, then runs the exporter with four workers to the end.
Published Publish(const std::function<void(TAlbarixExporter&, TKivo_Checker&)>& queue)
{
    // Declared before the exporter, like the recorder and the checker, so the three outlive it.
    // The inner scope destroys the exporter before its results are read.
    TempFolder out("photo_out");
    Recorder events;
    TKivo_Checker checker;
    {
        TAlbarixLocalExporter exporter;
        exporter.Folder = out.path();
        exporter.Limits = QuickLimits();
        events.Attach(exporter);
        // The queue is complete before a worker starts, so `queue` can inspect items without
        // racing with them.
        queue(exporter, checker);
        exporter.NPStart(4);
        exporter.WaitForWorkers();
    }
    Published p;
    p.tree = ReadTree(out.path());
    p.errors = events.errors;
    p.pendingEmpty = checker.Empty();
    // Listed paths begin with the output folder; cutting it and the slash turns ".../images/b.jpg"
    // into "images/b.jpg".
    for (const std::string& path : checker.List[checker.Mode])
        p.pending.push_back(path.substr(out.path().size() + 1));
    return p;
}

// Sets the name without opening the file, which may be missing. In calls such as *Photo(file) the
// object dies at the end of the statement, before the workers start, so the queued item cannot
// rely on it.
std::unique_ptr<TKivo_PhotoBoxList> Photo(const std::string& file)
{
    auto photo = New<TKivo_PhotoBoxList>();
    photo->SetFileName(file);
    return photo;
}

bool Decode(const std::string& jpeg, TBitmap32& bitmap)
{
    return TTeskGDIPLoader().LoadFromStream(bitmap, jpeg) == LOAD_SUCCESS;
}

int Channel(TColor32 c, int shift)
{
    return static_cast<int>((c >> shift) & 0xFF);
}

// The colour at (x, y) is `expected` within tol on each of red, green and blue.
::testing::AssertionResult Near(const TBitmap32& b, int x, int y, TColor32 expected, int tol = 24)
{
    // Alpha is not compared. The default tolerance of 24 leaves room for JPEG loss and scaling;
    // the flat-colour test passes 4.
    const TColor32 got = b.Pixel(x, y);
    for (int shift : { 16, 8, 0 })
        if (std::abs(Channel(got, shift) - Channel(expected, shift)) > tol)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                 << std::hex << got << ", expected " << expected;
    return ::testing::AssertionSuccess();
}

// Peak signal-to-noise ratio in decibels over red, green and blue; higher means more alike. The
// bitmaps must have the same size and at least one pixel, since the loops follow `a` and the sum
// is divided by the sample count.
double Psnr(const TBitmap32& a, const TBitmap32& b)
{
    double sum = 0;
    std::int64_t n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int shift : { 16, 8, 0 }) {
                const int d = Channel(a.Pixel(x, y), shift) - Channel(b.Pixel(x, y), shift);
                sum += d * d;
                ++n;
            }
    const double mse = sum / static_cast<double>(n);
    // Equal pictures would divide by zero, so 99 stands for a perfect match. For scale, 35 dB is a
    // typical error of about 4.5 levels out of 255.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

TEST(PhotoSizes, FitTouchesTheBox)
{
    struct Case {
        int w, h, boxW, boxH;
        TPixelSize fit;
    };
    // The smaller of the two ratios decides. For 3000 x 1000 in 1024 x 768 that is 1024 / 3000, so
    // the height becomes 341.3 and is given as 341. For 5000 x 10 in 64 x 64 the height would be
    // 0.13 and is raised to 1.
    const Case cases[] = {
        { 800, 600, 1024, 768, { 1024, 768 } }, // enlarged to touch the box
        { 3000, 1000, 1024, 768, { 1024, 341 } },
        { 100, 50, 1024, 768, { 1024, 512 } }, // a small picture enlarged
        { 6000, 4000, 320, 320, { 320, 213 } }, { 4000, 6000, 320, 320, { 213, 320 } },
        { 1024, 768, 1024, 768, { 1024, 768 } }, // already fits: unchanged
        { 5000, 10, 64, 64, { 64, 1 } }, // never below one pixel
        { 640, 480, 0, 480, { 640, 480 } }, // no box: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(publishing::FitSize(c.w, c.h, c.boxW, c.boxH), c.fit)
            << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
}

// The area is the largest centred part of the picture with the thumbnail's proportions, so scaling
// it down distorts nothing.
TEST(PhotoSizes, ThumbnailAreaKeepsTheThumbnailsAspect)
{
    struct Case {
        int w, h, tw, th;
        TRect area;
    };
    // 1024 x 512 for 4:3 needs a width of 512 x 4 / 3 = 682.67. The edges lie at 170.67 and
    // 853.33, and each is cut to a whole number on its own: 170 and 853.
    const Case cases[] = {
        { 1024, 768, 64, 64, { 128, 0, 896, 768 } }, // the centre square
        { 768, 1024, 64, 64, { 0, 128, 768, 896 } },
        { 1025, 768, 64, 64, { 128, 0, 896, 768 } }, // offsets round toward zero
        { 1024, 512, 320, 240, { 170, 0, 853, 512 } }, // 4:3 of a 2:1 picture
        { 600, 800, 320, 240, { 0, 175, 600, 625 } },
        { 1024, 768, 320, 240, { 0, 0, 1024, 768 } }, // same aspect: the whole picture
    };
    for (const Case& c : cases) {
        const TRect a = publishing::ThumbnailArea(c.w, c.h, c.tw, c.th);
        EXPECT_EQ(std::make_tuple(a.Left, a.Top, a.Right, a.Bottom),
            std::make_tuple(c.area.Left, c.area.Top, c.area.Right, c.area.Bottom))
            << c.w << "x" << c.h << " for " << c.tw << "x" << c.th;
    }
}

// The result is the divisor of the decoded size. A larger one saves work, but no output may have
// to be enlarged from the reduced picture.
TEST(PhotoSizes, JpegDecodeScaleIsTheSmallestThatCoversEveryOutput)
{
    struct Case {
        int w, h;
        std::vector<TPixelSize> needs;
        int scale;
    };
    // 6000 x 4000 at 1/4 is 1500 x 1000 and covers 1024 x 683, while 1/8 gives 750 x 500 and does
    // not. 2047 is less than twice 1024, so it needs the full size, even though half of it would
    // round up to 1024.
    const Case cases[] = {
        { 6000, 4000, { { 1024, 683 }, { 320, 213 } }, 4 },
        { 6000, 4000, { { 320, 213 } }, 8 },
        { 6000, 4000, { { 2000, 1333 } }, 2 },
        { 6000, 4000, { { 3001, 2000 } }, 1 },
        { 800, 600, { { 1024, 768 } }, 1 }, // enlarged: full size
        { 2048, 1536, { { 1024, 768 } }, 2 }, // exactly half still covers
        { 2047, 1536, { { 1024, 768 } }, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(publishing::JpegDecodeScale(c.w, c.h, c.needs), c.scale) << c.w << "x" << c.h;
}

TEST(PhotoPublishing, SquareThumbnailIsTheCentreSquare)
{
    TempFolder in("photo_in");
    TBitmap32 picture;
    // The band is (1024 - 768) / 2 = 128, exactly what the square thumbnail has to cut off at both
    // sides.
    Quarters(picture, 1024, 768, 128); // black outside the centre 768 x 768 square
    const std::string file = WriteJpeg(in, "quarters.jpg", picture);
    const Published p = Publish([&](TAlbarixExporter& e, TKivo_Checker& checker) {
        e.NPPublishPhoto(
            *Photo(file), &checker, 1024, 768, "images/q.jpg", 64, 64, "thumbs/q.jpg", 90, -1);
    });
    ASSERT_TRUE(p.errors.empty());
    EXPECT_TRUE(p.pendingEmpty);
    TBitmap32 large, thumb;
    // at() throws when the file is missing, which ends the test as failed.
    ASSERT_TRUE(Decode(p.tree.at("images/q.jpg"), large));
    ASSERT_TRUE(Decode(p.tree.at("thumbs/q.jpg"), thumb));
    EXPECT_EQ(TPixelSize({ large.Width(), large.Height() }), TPixelSize({ 1024, 768 }));
    ASSERT_EQ(TPixelSize({ thumb.Width(), thumb.Height() }), TPixelSize({ 64, 64 }));
    // The corners of the thumbnail are the quarters' colours, not the black frame.
    EXPECT_TRUE(Near(thumb, 3, 3, kRed));
    // One thumbnail pixel stands for 12 source pixels of the centre square. Had the whole width
    // been squeezed in, it would stand for 16, and columns 3 and 60 would show the black bands.
    EXPECT_TRUE(Near(thumb, 60, 3, kGreen));
    EXPECT_TRUE(Near(thumb, 3, 60, kBlue));
    EXPECT_TRUE(Near(thumb, 60, 60, kWhite));
}

// Tells a correct 4:3 cut from two mistakes: squeezing in the whole picture and stretching the
// centre square.
TEST(PhotoPublishing, WideThumbnailIsNotStretched)
{
    // A 2:1 picture with a 100 x 100 white square in its middle and yellow bars that only the
    // 4:3 area reaches (not its centre square).
    TempFolder in("photo_in");
    TBitmap32 picture(1024, 512);
    picture.Clear(kBlack);
    picture.FillRect(462, 206, 562, 306, kWhite);
    // The 4:3 area spans 170 to 853 and the centre square 256 to 768, so these bars lie inside the
    // first and outside the second.
    picture.FillRect(190, 0, 236, 512, kYellow);
    picture.FillRect(788, 0, 834, 512, kYellow);
    const std::string file = WriteJpeg(in, "wide.jpg", picture);
    const Published p = Publish([&](TAlbarixExporter& e, TKivo_Checker& checker) {
        e.NPPublishPhoto(
            *Photo(file), &checker, 1024, 768, "images/w.jpg", 320, 240, "thumbs/w.jpg", 90, -1);
    });
    TBitmap32 thumb;
    ASSERT_TRUE(Decode(p.tree.at("thumbs/w.jpg"), thumb));
    ASSERT_EQ(TPixelSize({ thumb.Width(), thumb.Height() }), TPixelSize({ 320, 240 }));
    // The white square stays square: as many white pixels across its middle row as down its
    // middle column.
    int across = 0, down = 0;
    // Row 120 also crosses the yellow bars, which have red but no blue; asking for both channels
    // counts white alone.
    for (int x = 0; x < 320; ++x)
        across += Channel(thumb.Pixel(x, 120), 0) > 128 && Channel(thumb.Pixel(x, 120), 16) > 128;
    // Column 160 meets black and white only, so one channel is enough.
    for (int y = 0; y < 240; ++y)
        down += Channel(thumb.Pixel(160, y), 0) > 128;
    // 100 x 320 / 683 is 47. The whole picture squeezed in would give 31 across, the centre square
    // stretched would give 63.
    EXPECT_NEAR(across, 47, 2);
    EXPECT_NEAR(down, 47, 2);
    // (213 - 170) x 320 / 683 = 20: the yellow bar is inside.
    EXPECT_TRUE(Near(thumb, 20, 120, kYellow));
    // The right bar begins at 788 and ends at 834, which maps to about 290 and 311, so column 300
    // is inside.
    EXPECT_TRUE(Near(thumb, 300, 120, kYellow));
}

TEST(PhotoPublishing, RotationAndExifOrientationTurnThePicture)
{
    // The upright picture is 48 x 64 with quarters red, green / blue, white; the file holds it
    // turned the way its EXIF orientation says a viewer turns it back.
    TBitmap32 upright;
    // Width and height differ, so a missed quarter turn shows in the size as well as in the
    // colours.
    Quarters(upright, 48, 64);
    struct Turn {
        int rotation;
        TColor32 tl, tr, bl, br; // the quarters after turning counter-clockwise
        bool swapped;
    };
    // The rotation comes on top of the EXIF correction, so this table holds for all four
    // orientations. At 90 the old top right corner, green, moves to the top left. -90 must equal
    // 270.
    const Turn turns[] = {
        { 0, kRed, kGreen, kBlue, kWhite, false },
        { 90, kGreen, kWhite, kRed, kBlue, true },
        { 180, kWhite, kBlue, kGreen, kRed, false },
        { 270, kBlue, kRed, kWhite, kGreen, true },
        { -90, kBlue, kRed, kWhite, kGreen, true },
    };
    TempFolder in("photo_in");
    // The four orientations that turn without mirroring.
    for (int orientation : { 1, 3, 6, 8 }) {
        TBitmap32 stored;
        // A fresh copy for each orientation, as the turns below change the bitmap in place.
        stored.Assign(upright);
        if (orientation == 3)
            stored.Rotate180();
        else if (orientation == 6)
            stored.Rotate270(); // a viewer turns it clockwise
        else if (orientation == 8)
            stored.Rotate90();
        const std::string file
            = WriteJpeg(in, "o" + std::to_string(orientation) + ".jpg", stored, orientation);
        for (const Turn& t : turns) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + ", rotation "
                + std::to_string(t.rotation));
            auto photo = Photo(file);
            photo->SetRotation(t.rotation);
            const Published p = Publish([&](TAlbarixExporter& e, TKivo_Checker& checker) {
                e.NPPublishPhoto(*photo, &checker, 480, 480, "o.jpg", 90, -1);
            });
            ASSERT_EQ(p.tree.count("o.jpg"), 1u);
            TBitmap32 out;
            ASSERT_TRUE(Decode(p.tree.at("o.jpg"), out));
            // 48 x 64 enlarged into 480 x 480 is 360 x 480; after a quarter turn it is 480 x 360.
            const TPixelSize size = t.swapped ? TPixelSize { 480, 360 } : TPixelSize { 360, 480 };
            ASSERT_EQ(TPixelSize({ out.Width(), out.Height() }), size);
            const int w = out.Width(), h = out.Height();
            // Probes sit in the middle of each quarter, away from edges blurred by scaling and
            // JPEG.
            EXPECT_TRUE(Near(out, w / 4, h / 4, t.tl));
            EXPECT_TRUE(Near(out, 3 * w / 4, h / 4, t.tr));
            EXPECT_TRUE(Near(out, w / 4, 3 * h / 4, t.bl));
            EXPECT_TRUE(Near(out, 3 * w / 4, 3 * h / 4, t.br));
            // The pixels are upright: the written orientation is 1.
            TempFolder check("photo_check");
            WriteFile(check / "o.jpg", p.tree.at("o.jpg"));
            TTeskMetaData meta;
            LoadPictureFile(nullptr, &meta, check / "o.jpg", { mtOrientation }, LM_FULLVIEW);
            // A missing tag must not pass as upright, so its presence is checked before its value.
            // With the source's old value left in, a viewer would turn the picture a second time.
            ASSERT_TRUE(meta.MetaDataType.Contains(mtOrientation));
            EXPECT_EQ(meta.ExifData.Orientation, 1);
        }
    }
}

TEST(PhotoPublishing, BlackAndWhiteAndTintOnProbePixels)
{
    TempFolder in("photo_in");
    TBitmap32 picture(64, 64);
    picture.Clear(0xFFC86432); // red 200, green 100, blue 50
    // Quality 100 and a single flat colour keep the loss small enough for the tolerance of 4 used
    // below.
    const std::string file = WriteJpeg(in, "flat.jpg", picture, 0, 100);
    struct Case {
        bool blackWhite;
        TColor4b tint;
        TColor32 expected;
    };
    // The weights add up to 256: (12200 + 17400 + 1050) / 256 = 119.
    const int grey = (61 * 200 + 174 * 100 + 21 * 50) / 256;
    // A tint of 127 leaves a channel as it is. 200 x 255 / 127 is 401 and is clamped to 255. With
    // black and white on, the tint works on the grey value: 119 x 64 / 127 = 59 for green.
    const Case cases[] = {
        { false, { 127, 127, 127, 127 }, 0xFFC86432 },
        { true, { 127, 127, 127, 127 }, 0xFF000000u | static_cast<TColor32>(grey * 0x010101) },
        { false, { 255, 127, 0, 127 }, 0xFFFF6400 }, // red doubled and clamped, blue gone
        { true, { 127, 64, 127, 127 },
            0xFF000000u | static_cast<TColor32>(grey << 16 | (grey * 64 / 127) << 8 | grey) },
    };
    for (const Case& c : cases) {
        auto photo = Photo(file);
        photo->SetBlackWhite(c.blackWhite);
        photo->SetTint(c.tint);
        const Published p = Publish([&](TAlbarixExporter& e, TKivo_Checker& checker) {
            // The box equals the picture's size, so scaling has no part in the result.
            e.NPPublishPhoto(*photo, &checker, 64, 64, "f.jpg", 100, -1);
        });
        TBitmap32 out;
        ASSERT_TRUE(Decode(p.tree.at("f.jpg"), out));
        EXPECT_TRUE(Near(out, 32, 32, c.expected, 4)) << c.blackWhite << " " << int(c.tint.g);
    }
}

// Two publications of the same photo queued one after the other become one item. The files, the
// pending list and the size total must come out as if they had stayed apart.
TEST(PhotoPublishing, MergedItemWritesWhatTwoItemsWrite)
{
    TempFolder in("photo_in");
    TBitmap32 picture;
    Quarters(picture, 1600, 1200, 200);
    picture.FillRect(700, 500, 900, 700, kYellow);
    const std::string file = WriteJpeg(in, "p.jpg", picture);
    const auto photo = Photo(file);
    const auto queue = [&](bool apart) {
        // `apart` is captured by value because the returned function runs after the outer call has
        // ended; a reference to the parameter would dangle.
        return [&, apart](TAlbarixExporter& e, TKivo_Checker& checker) {
            e.NPPublishPhoto(
                *photo, &checker, 1024, 768, "images/p.jpg", 64, 64, "thumbs/p.jpg", 90, 1000);
            if (apart) // anything queued between keeps them two items
                e.NPPublishStream("x", "between.txt", nullptr, false, 1);
            e.NPPublishPhoto(*photo, &checker, 320, 320, "piclens_thumbs/p.jpg", 90, 500);
            // The last arguments of the calls are added up: 1000 + 500, and 1 more for the stream
            // between them.
            EXPECT_EQ(e.GetNPDataSize(), apart ? 1501 : 1500);
            auto* first = dynamic_cast<TAlbarixExporterPhoto*>(e.NPLockObjectToExtract());
            ASSERT_NE(first, nullptr);
            // The merged item carries the second publication in `others`; otherwise the list is
            // empty.
            EXPECT_EQ(first->others.size(), apart ? 0u : 1u);
            // Undoes the lock taken by the call above, so that a worker can take the item later.
            first->locked = false; // no worker runs yet
            // Two files of the first call and one of the second. Merging must not lose a pending
            // path, and the stream has no checker.
            EXPECT_EQ(checker.List[checker.Mode].size(), 3u);
        };
    };
    Published merged = Publish(queue(false));
    Published apart = Publish(queue(true));
    // The separating file has no counterpart in the merged run.
    apart.tree.erase("between.txt");
    EXPECT_TRUE(merged.pendingEmpty);
    EXPECT_TRUE(apart.pendingEmpty);
    ASSERT_EQ(merged.tree.size(), 3u);
    ASSERT_EQ(apart.tree.size(), 3u);
    for (const auto& [name, bytes] : merged.tree) {
        SCOPED_TRACE(name);
        TBitmap32 a, b;
        ASSERT_TRUE(Decode(bytes, a));
        ASSERT_TRUE(Decode(apart.tree.at(name), b));
        ASSERT_EQ(TPixelSize({ a.Width(), a.Height() }), TPixelSize({ b.Width(), b.Height() }));
        // Byte equality would ask too much: for the 320 x 240 file alone the source can be read at
        // 1/4, 400 x 300, while the 1024 x 768 output beside it needs the full decode.
        EXPECT_GT(Psnr(a, b), 35);
    }
    TBitmap32 piclens;
    Decode(merged.tree.at("piclens_thumbs/p.jpg"), piclens);
    EXPECT_EQ(TPixelSize({ piclens.Width(), piclens.Height() }), TPixelSize({ 320, 240 }));
}

TEST(PhotoPublishing, ScaledDecodeStaysCloseToTheFullDecode)
{
    // Smooth gradients with fine detail, decoded at 1/4 for a 600 x 400 output.
    TempFolder in("photo_in");
    TBitmap32 picture(2400, 1600);
    for (int y = 0; y < 1600; ++y)
        for (int x = 0; x < 2400; ++x) {
            const int r = x * 255 / 2399, g = y * 255 / 1599;
            // Stays between 27 and 227, so no value is clipped.
            const int b = static_cast<int>(127 + 100 * std::sin(x / 40.0) * std::cos(y / 55.0));
            picture.SetPixel(x, y, 0xFF000000u | r << 16 | g << 8 | b);
        }
    const std::string file = WriteJpeg(in, "big.jpg", picture);
    TTeskMetaData meta;
    TBitmap32 scaled;
    // 2400 x 1600 at 1/4 is exactly the wanted 600 x 400.
    ASSERT_EQ(
        publishing::LoadPictureForOutputs(scaled, meta, file, 0, { { 600, 400 } }), LOAD_SUCCESS);
    EXPECT_EQ(TPixelSize({ scaled.Width(), scaled.Height() }), TPixelSize({ 600, 400 }));

    TBitmap32 full, reference(600, 400), fromScaled(600, 400);
    ASSERT_EQ(LoadPictureFile(&full, nullptr, file, {}, LM_FULLVIEW), LOAD_SUCCESS);
    ASSERT_EQ(full.Width(), 2400);
    ASSERT_TRUE(publishing::ScaleArea(full, { 0, 0, 2400, 1600 }, reference, SCALER_TESK_LANCZOS));
    // Source and target have the same size here; the step sends both pictures through the same
    // filter before they are compared.
    ASSERT_TRUE(publishing::ScaleArea(scaled, { 0, 0, 600, 400 }, fromScaled, SCALER_TESK_LANCZOS));
    // 32 dB corresponds to a typical error of about 6 levels out of 255.
    EXPECT_GT(Psnr(reference, fromScaled), 32);
}

// A picture the scaler cannot resize (no memory for its buffers) is not sent as a black
// picture: nothing is written and its files stay pending for the next publication.
TEST(PhotoPublishing, APictureThatCannotBeScaledUploadsNothingAndStaysPending)
{
    TempFolder in("photo_in");
    TBitmap32 source;
    Quarters(source, 96, 64);
    const std::string file = WriteJpeg(in, "s.jpg", source);
    TBitmap32 smaller(40, 27);
    // The limit holds for the whole process, so it reaches the direct call below and the
    // exporter's workers alike.
    SetResamplerBlockLimit(64);
    const bool scaled
        = publishing::ScaleArea(source, { 0, 0, 96, 64 }, smaller, SCALER_TESK_LANCZOS);
    const Published p = Publish([&](TAlbarixExporter& e, TKivo_Checker& checker) {
        e.NPPublishPhoto(
            *Photo(file), &checker, 40, 40, "images/s.jpg", 16, 16, "thumbs/s.jpg", 90, -1);
    });
    // Lifted before the checks, since the tests that run afterwards scale pictures too.
    SetResamplerBlockLimit(0);
    // Proves that the limit really stops this kind of scaling; without it the empty tree could
    // have another cause.
    EXPECT_FALSE(scaled);
    EXPECT_TRUE(p.tree.empty());
    // Both outputs stay listed, although they come from a single queued item.
    EXPECT_EQ(p.pending, (std::vector<std::string> { "images/s.jpg", "thumbs/s.jpg" }));
}

TEST(PhotoPublishing, UnreadablePictureUploadsNothingAndStaysPending)
{
    TempFolder in("photo_in");
    // Begins with a JPEG signature, so the failure comes from reading the contents and not from an
    // unknown file type. The 26 bytes include the zero that ends the literal.
    WriteFile(in / "broken.jpg", std::string("\xFF\xD8\xFF\xE0 not a picture at all", 26));
    // The second file is not created, so opening it fails as well.
    for (const std::string& file : { in / "broken.jpg", in / "missing.jpg" }) {
        SCOPED_TRACE(file);
        const Published p = Publish([&](TAlbarixExporter& e, TKivo_Checker& checker) {
            e.NPPublishPhoto(
                *Photo(file), &checker, 1024, 768, "images/b.jpg", 64, 64, "thumbs/b.jpg", 90, -1);
        });
        EXPECT_TRUE(p.tree.empty());
        // A source that cannot be read is not reported as an error; the pending list below is what
        // tells that the files are still due.
        EXPECT_TRUE(p.errors.empty());
        EXPECT_EQ(p.pending, (std::vector<std::string> { "images/b.jpg", "thumbs/b.jpg" }));
    }
}
