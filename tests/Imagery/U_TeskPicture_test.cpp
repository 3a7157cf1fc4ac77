/*
 * Checks the picture record that describes pixel planes: the table of formats, the allocation and
 * freeing of planes, pointers to single pixels, cropping and moving, and the wrapping of a bitmap.
 * Planes 0 to 2 share one block whose size is buffer_size, while a separate alpha plane, number 3,
 * has memory of its own. The tests start from a cleared record, allocate, compare line sizes and
 * distances with numbers worked out by hand or from the format table, and free the record before
 * using it again. Copies of a record share its pixels, so just one of them may be freed.
 */
#include "U_Bitmap32.h"
#include "U_TeskPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

TTeskPictureBase Cleared()
{
    TTeskPictureBase p;
    std::memset(&p, 0x7B, sizeof p); // garbage first: ClearPicture must set every field
    ClearPicture(p);
    return p;
}

// Meant for planes 1 and 2, which lie in the same block as plane 0; the distance to a separate
// alpha plane would mean nothing.
std::ptrdiff_t Offset(const TTeskPictureBase& p, int plane)
{
    return p.data[plane] - p.data[0];
}

// Bytes a plane must hold, from the format's description alone.
struct PlaneNeed {
    int plane;
    // The bytes that hold samples, without the padding that alignment adds to a line.
    std::int64_t row_bytes;
    std::int64_t rows;
};

// Divides by a power of two, rounding up: 3 shifted by 1 is (3 + 1) >> 1 = 2.
std::int64_t CeilShift(std::int64_t v, int shift)
{
    return (v + (std::int64_t(1) << shift) - 1) >> shift;
}

// Works out the sizes without asking the allocator, so that the two can be checked against each
// other.
std::vector<PlaneNeed> Needs(const TPixelFormatInformation& r, int w, int h, bool with_alpha)
{
    std::vector<PlaneNeed> needs;
    // Rounded up, because the last column or row of an odd-sized picture needs a chroma sample
    // too.
    const std::int64_t chroma_w = CeilShift(w, r.x_chroma_shift),
                       chroma_h = CeilShift(h, r.y_chroma_shift);
    switch (r.pixel_type) {
    case PT_PLANAR:
        needs.push_back({ 0, (std::int64_t(w) * r.cbits + 7) / 8, h });
        if (r.nb_planes == 3) {
            needs.push_back({ 1, chroma_w * r.cbits / 8, chroma_h });
            needs.push_back({ 2, chroma_w * r.cbits / 8, chroma_h });
        } else {
            // For a width of 5 there are 3 chroma samples, so a row of pairs takes 6 bytes.
            needs.push_back({ 1, 2 * chroma_w, chroma_h }); // U and V side by side
        }
        break;
    case PT_PACKED:
        // The width is rounded up to whole groups of pixels that share chroma. YUYV422 at width 3
        // needs 4 pixels of 16 bits, which is 8 bytes.
        needs.push_back(
            { 0, (chroma_w * (std::int64_t(1) << r.x_chroma_shift) * r.bpp + 7) / 8, h });
        break;
    case PT_PALETTE:
        needs.push_back({ 0, (std::int64_t(w) * r.bpp + 7) / 8, h });
        // A palette is one row of 4-byte colours, one for each index: 8 bits give 256 entries and
        // 1024 bytes.
        needs.push_back({ 1, std::int64_t(4) << r.cbits, 1 });
        break;
    case PT_HW:
        break;
    }
    // Formats with 0 here keep alpha in plane 0 or get no plane for it. A sample takes at least 8
    // bits, even if the colour has fewer, and 16 bits for 16-bit formats.
    if (with_alpha && r.alpha_plane == 3)
        needs.push_back({ 3, std::int64_t(w) * std::max<int>(r.cbits, 8) / 8, h });
    return needs;
}

} // namespace

TEST(TeskPicture, FormatTableIsConsistent)
{
    std::set<std::string> names;
    std::set<int> codes;
    for (int i = 0; i < kPixelFormatCount; ++i) {
        const TPixelFormatInformation& r = PixelFormatTable[i];
        SCOPED_TRACE(r.name);
        // insert reports false in its second part when the name was there already, which finds
        // duplicates in one pass.
        EXPECT_TRUE(names.insert(r.name).second) << "name twice";
        // A negative code means that there is none, so several rows may have it.
        if (r.ff_pixfmt >= 0) {
            EXPECT_TRUE(codes.insert(r.ff_pixfmt).second) << "libswscale code twice";
        }
        EXPECT_TRUE(r.alpha_plane == 0 || r.alpha_plane == 3);
        // The unknown format has a name to check but no layout.
        if (i == PFMT_UNKNOWN)
            continue;
        switch (r.pixel_type) {
        case PT_PLANAR:
            EXPECT_TRUE(r.nb_planes == 2 || r.nb_planes == 3);
            EXPECT_EQ(r.alpha_plane, 3);
            break;
        case PT_PACKED:
            EXPECT_EQ(r.nb_planes, 1);
            break;
        case PT_PALETTE:
            EXPECT_EQ(r.nb_planes, 2);
            EXPECT_EQ(r.nb_channels, 4);
            // A palette pixel is just an index, so both bit counts are the same.
            EXPECT_EQ(r.bpp, r.cbits);
            break;
        case PT_HW:
            break;
        }
        // Both sides are multiplied by the number of luma samples for each chroma sample, to stay
        // in whole numbers. For YUV420P that is 4: 12 bits * 4 = 48, and 8 * (4 + 2) = 48.
        if (r.pixel_type == PT_PLANAR && r.cbits == 8) {
            // Luma plus two chroma planes at their subsampled size.
            EXPECT_EQ(r.bpp * (1 << (r.x_chroma_shift + r.y_chroma_shift)),
                8 * ((1 << (r.x_chroma_shift + r.y_chroma_shift)) + 2));
        }
    }
    // Ties the enumerators to rows of the table: a row missing before one of them would shift its
    // name.
    EXPECT_STREQ(PixelFormatTable[PFMT_UNKNOWN].name, "unknown");
    EXPECT_STREQ(PixelFormatTable[PFMT_BGRA32].name, "BGRA32");
    EXPECT_STREQ(PixelFormatTable[PFMT_Y400A].name, "Y400A");
}

TEST(TeskPicture, AllocationExamples)
{
    // Aligned lines are rounded up to 16 bytes, and plane 0 gets an even number of rows. YUV420P
    // 3x3 unaligned: 3 bytes * 4 rows put U at 12, then 2 * 2 bytes for each chroma plane put V at
    // 16 and the end at 20. RGB24 3x3: 9 bytes become 16, and 16 * 4 rows make 64.
    struct Case {
        const char* what;
        EPixelFormat format;
        int w, h;
        bool unaligned;
        std::int32_t linesize[3];
        std::ptrdiff_t offset1, offset2;
        std::int32_t buffer_size;
    } cases[] = {
        { "YUV420P 1x1", PFMT_YUV420P, 1, 1, false, { 16, 16, 16 }, 32, 48, 64 },
        { "YUV420P 3x3 unaligned", PFMT_YUV420P, 3, 3, true, { 3, 2, 2 }, 12, 16, 20 },
        { "YUV420P16LE 2x2", PFMT_YUV420P16LE, 2, 2, false, { 16, 16, 16 }, 32, 48, 64 },
        { "RGB24 3x3", PFMT_RGB24, 3, 3, false, { 16, 0, 0 }, 0, 0, 64 },
        { "RGB24 3x3 unaligned", PFMT_RGB24, 3, 3, true, { 9, 0, 0 }, 0, 0, 36 },
        { "PAL8 10x10", PFMT_PAL8, 10, 10, false, { 16, 1024, 0 }, 160, 0, 16 * 10 + 1024 },
        { "NV12 4x2", PFMT_NV12, 4, 2, false, { 16, 16, 0 }, 32, 0, 48 },
        { "NV21 5x3 unaligned", PFMT_NV21, 5, 3, true, { 5, 6, 0 }, 20, 0, 32 },
        { "YUYV422 3x1", PFMT_YUYV422, 3, 1, false, { 16, 0, 0 }, 0, 0, 32 },
        { "MONOBLACK 3x1 unaligned", PFMT_MONOBLACK, 3, 1, true, { 1, 0, 0 }, 0, 0, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTeskPictureBase p = Cleared();
        ASSERT_TRUE(AllocatePicture(p, c.w, c.h, c.format, false, c.unaligned));
        EXPECT_TRUE(p.own_buffer);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        EXPECT_EQ(p.pixel_format, c.format);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.linesize[i], c.linesize[i]) << "plane " << i;
        // An offset of 0 in the table means that the plane is absent or its place is not checked
        // here.
        if (c.offset1) {
            EXPECT_EQ(Offset(p, 1), c.offset1);
        }
        if (c.offset2) {
            EXPECT_EQ(Offset(p, 2), c.offset2);
        }
        EXPECT_EQ(p.buffer_size, c.buffer_size);
        // No alpha was asked for, so there is no separate plane.
        EXPECT_EQ(p.data[3], nullptr);
        FreePicture(p);
    }
}

TEST(TeskPicture, AlphaPlanes)
{
    TTeskPictureBase p = Cleared();
    // Alpha is asked for, but the format carries its own, so no fourth plane is made and the
    // picture still counts as having alpha.
    ASSERT_TRUE(AllocatePicture(p, 10, 3, PFMT_BGRA32, true, false));
    EXPECT_EQ(p.data[3], nullptr) << "alpha lives in plane 0";
    EXPECT_TRUE(PictureHasAlphaPlane(p));
    FreePicture(p);

    ASSERT_TRUE(AllocatePicture(p, 10, 3, PFMT_RGB24, false, true));
    EXPECT_FALSE(PictureHasAlphaPlane(p));
    FreePicture(p);
    ASSERT_TRUE(AllocatePicture(p, 10, 3, PFMT_RGB24, true, true));
    ASSERT_NE(p.data[3], nullptr);
    EXPECT_EQ(p.linesize[3], 16) << "the alpha plane is aligned even when the picture is not";
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.data[3]) % 16, 0u);
    EXPECT_TRUE(PictureHasAlphaPlane(p));
    // 10 pixels of 3 bytes make 30 a line, and the 3 rows are rounded up to 4.
    EXPECT_EQ(p.buffer_size, 30 * 4) << "the alpha plane is not counted";
    FreePicture(p);
    EXPECT_EQ(p.data[0], nullptr);
    EXPECT_EQ(p.data[3], nullptr);
    EXPECT_EQ(p.pixel_format, PFMT_RGB24) << "the format stays";

    ASSERT_TRUE(AllocatePicture(p, 7, 5, PFMT_YUV444P16LE, true, false));
    EXPECT_EQ(p.linesize[3], 16); // 7 samples of 16 bits
    FreePicture(p);
}

// Every plane of every format and many sizes lies inside its block, away from the other planes,
// aligned when asked; writing all of it stays inside (AddressSanitizer watches).
TEST(TeskPicture, PlanesFitTheirBlocks)
{
    // Odd sizes make the rounding of chroma and pixel groups matter, and 16, 17 and 33 lie at or
    // just past the alignment step.
    const int widths[] = { 1, 2, 3, 5, 7, 16, 17, 33 };
    const int heights[] = { 1, 2, 3, 5 };
    for (int f = 1; f < kPixelFormatCount; ++f) {
        const TPixelFormatInformation& r = PixelFormatTable[f];
        if (r.pixel_type == PT_HW)
            continue;
        for (int w : widths)
            for (int h : heights)
                for (int unaligned = 0; unaligned < 2; ++unaligned)
                    for (int alpha = 0; alpha < 2; ++alpha) {
                        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(w) + "x"
                            + std::to_string(h) + (unaligned ? " unaligned" : "")
                            + (alpha ? " alpha" : ""));
                        TTeskPictureBase p = Cleared();
                        ASSERT_TRUE(AllocatePicture(p, w, h, EPixelFormat(f), alpha, unaligned));
                        const std::uint8_t* block = p.data[0];
                        std::vector<std::pair<const std::uint8_t*, const std::uint8_t*>> spans;
                        for (const PlaneNeed& n : Needs(r, w, h, alpha)) {
                            const std::uint8_t* start = p.data[n.plane];
                            ASSERT_NE(start, nullptr) << "plane " << n.plane;
                            ASSERT_GE(p.linesize[n.plane], n.row_bytes) << "plane " << n.plane;
                            // The last row needs its samples but not its padding. An aligned RGB24
                            // picture of 3x3 ends at 2 * 16 + 9 = 41, well inside its 64 bytes.
                            const std::uint8_t* end
                                = start + (n.rows - 1) * p.linesize[n.plane] + n.row_bytes;
                            // The alpha plane has its own memory, so the block's bounds do not
                            // apply to it.
                            if (n.plane < 3) {
                                ASSERT_GE(start, block);
                                ASSERT_LE(end, block + p.buffer_size) << "plane " << n.plane;
                            }
                            // Ends are exclusive, so planes may touch but not share a byte. The
                            // alpha plane is compared with the others too.
                            for (auto& s : spans)
                                ASSERT_TRUE(end <= s.first || start >= s.second)
                                    << "plane " << n.plane << " overlaps";
                            spans.emplace_back(start, end);
                            if (!unaligned || n.plane == 3) {
                                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(start) % 16, 0u)
                                    << "plane " << n.plane;
                                EXPECT_EQ(p.linesize[n.plane] % 16, 0) << "plane " << n.plane;
                            }
                            // Writes the samples row by row; padding is left out because the last
                            // row need not have any.
                            for (std::int64_t y = 0; y < n.rows; ++y)
                                std::memset(
                                    p.data[n.plane] + y * p.linesize[n.plane], 0xEE, n.row_bytes);
                        }
                        FreePicture(p);
                    }
    }
}

TEST(TeskPicture, RefusedAllocations)
{
    // The limit is what a signed 32-bit size can hold. 46341 * 46341 is 2147488281, just above
    // 2147483647, and 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits. The MONOBLACK
    // pixels would fit at one bit each, but their alpha plane needs 2^32 bytes, so the whole
    // request is refused.
    struct Case {
        const char* what;
        EPixelFormat format;
        int w, h;
        bool alpha;
    } cases[] = {
        { "BGRA32 40000x40000", PFMT_BGRA32, 40000, 40000, false },
        { "YUV420P 65536x65536", PFMT_YUV420P, 65536, 65536, false },
        { "ARGB64LE 2^28 wide", PFMT_ARGB64LE, 1 << 28, 1, false },
        { "GRAY8 just over 2 GiB", PFMT_GRAY8, 46341, 46341, false },
        { "MONOBLACK whose alpha plane is too large", PFMT_MONOBLACK, 1 << 17, 1 << 15, true },
        { "hardware surface", PFMT_DXVA2_VLD, 16, 16, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTeskPictureBase p = Cleared();
        EXPECT_FALSE(AllocatePicture(p, c.w, c.h, c.format, c.alpha, false));
        // A refused request must leave no plane behind, not even one that would have fitted, so
        // that freeing the record afterwards does nothing harmful.
        for (auto* plane : p.data)
            EXPECT_EQ(plane, nullptr);
        EXPECT_FALSE(p.own_buffer);
        FreePicture(p);
    }
    // No size or no format: the record is left as it was.
    struct Empty {
        int w, h;
        EPixelFormat format;
    } empties[] = { { 0, 5, PFMT_RGB24 }, { 5, 0, PFMT_RGB24 }, { -3, 5, PFMT_RGB24 },
        { 5, 5, PFMT_UNKNOWN } };
    for (auto [w, h, format] : empties) {
        TTeskPictureBase p = Cleared();
        // Marks the record with values that ClearPicture does not set, to show that bad input is
        // turned away before anything is written.
        p.width = 99;
        p.main_alpha = 7;
        EXPECT_FALSE(AllocatePicture(p, w, h, format, false, false));
        EXPECT_EQ(p.width, 99);
        EXPECT_EQ(p.main_alpha, 7);
        EXPECT_EQ(p.data[0], nullptr);
    }
}

TEST(TeskPicture, PlanePointers)
{
    TTeskPictureBase p = Cleared();
    ASSERT_TRUE(AllocatePicture(p, 20, 10, PFMT_YUV420P, false, false));
    EXPECT_EQ(PicturePlanePointer(p, 0, 5, 3), p.data[0] + 3 * p.linesize[0] + 5);
    // Picture coordinates are scaled down for chroma: column 5 becomes 2 and row 3 becomes 1.
    EXPECT_EQ(PicturePlanePointer(p, 1, 5, 3), p.data[1] + 1 * p.linesize[1] + 2);
    EXPECT_EQ(PicturePlanePointer(p, 2, 5, 3), p.data[2] + 1 * p.linesize[2] + 2);
    EXPECT_EQ(PicturePlanePointer(p, 4, 5, 3), PicturePlanePointer(p, 0, 5, 3)) << "plane modulo 4";
    EXPECT_EQ(PicturePlanePointer(p, 3, 5, 3), nullptr) << "absent plane";
    FreePicture(p);

    ASSERT_TRUE(AllocatePicture(p, 20, 10, PFMT_NV12, false, false));
    // Chroma column 2 lies 4 bytes in, as U and V together take 2 bytes.
    EXPECT_EQ(PicturePlanePointer(p, 1, 5, 3), p.data[1] + 1 * p.linesize[1] + 4)
        << "U of the pair";
    FreePicture(p);

    ASSERT_TRUE(AllocatePicture(p, 20, 10, PFMT_MONOBLACK, false, false));
    // With 8 pixels in a byte this points at the byte that holds pixel 13, which is number 1; the
    // bit inside it is left to the caller.
    EXPECT_EQ(PicturePlanePointer(p, 0, 13, 2), p.data[0] + 2 * p.linesize[0] + 1);
    FreePicture(p);

    ASSERT_TRUE(AllocatePicture(p, 20, 10, PFMT_RGB24, false, false));
    EXPECT_EQ(PicturePlanePointer(p, 0, 3, 1), p.data[0] + p.linesize[0] + 9);
    FreePicture(p);
}

TEST(TeskPicture, CropAndOffset)
{
    // A BGRA picture whose pixel (x, y) holds x in byte 0 and y in byte 1.
    TTeskPictureBase p = Cleared();
    ASSERT_TRUE(AllocatePicture(p, 10, 8, PFMT_BGRA32, false, false));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            PicturePlanePointer(p, 0, x, y)[0] = std::uint8_t(x);
            PicturePlanePointer(p, 0, x, y)[1] = std::uint8_t(y);
        }
    // Right and bottom are exclusive: 2 to 7 is a width of 5. Parts outside the picture are cut
    // off, so { 8, 6, 30, 30 } leaves 2x2. If either side becomes empty, both sizes are 0, as for
    // { 4, 4, 4, 9 }.
    struct Case {
        TPictureRect rect;
        int x0, y0, w, h;
    } cases[] = {
        { { 2, 3, 7, 6 }, 2, 3, 5, 3 },
        { { -5, -5, 3, 4 }, 0, 0, 3, 4 },
        { { 8, 6, 30, 30 }, 8, 6, 2, 2 },
        { { 0, 0, 10, 8 }, 0, 0, 10, 8 },
        { { 12, 1, 20, 5 }, 0, 0, 0, 0 },
        { { 4, 4, 4, 9 }, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        TTeskPictureBase q = p; // copies never own what they point at
        q.own_buffer = false;
        CropPicture(q, c.rect);
        EXPECT_EQ(q.width, c.w);
        EXPECT_EQ(q.height, c.h);
        // An empty crop has no pixel to look at. Otherwise the first and last pixels name their
        // own old coordinates, which proves both the start and the line size.
        if (c.w > 0) {
            const std::uint8_t* first = PicturePlanePointer(q, 0, 0, 0);
            EXPECT_EQ(first[0], c.x0);
            EXPECT_EQ(first[1], c.y0);
            const std::uint8_t* last = PicturePlanePointer(q, 0, c.w - 1, c.h - 1);
            EXPECT_EQ(last[0], c.x0 + c.w - 1);
            EXPECT_EQ(last[1], c.y0 + c.h - 1);
        }
    }
    FreePicture(p);

    // Planar: chroma planes move at chroma resolution, the alpha plane at full resolution.
    ASSERT_TRUE(AllocatePicture(p, 16, 16, PFMT_YUV420P, true, false));
    // The copy shares the planes with p, so p alone is freed; freeing both would release the same
    // memory twice.
    TTeskPictureBase q = p;
    OffsetPicture(q, 6, 4);
    EXPECT_EQ(q.data[0] - p.data[0], 4 * p.linesize[0] + 6);
    EXPECT_EQ(q.data[1] - p.data[1], 2 * p.linesize[1] + 3);
    EXPECT_EQ(q.data[2] - p.data[2], 2 * p.linesize[2] + 3);
    EXPECT_EQ(q.data[3] - p.data[3], 4 * p.linesize[3] + 6);
    // Moving shifts the pointers and leaves the size alone, unlike cropping.
    EXPECT_EQ(q.width, 16);
    FreePicture(p);

    // Palette: only the indices move.
    ASSERT_TRUE(AllocatePicture(p, 16, 4, PFMT_PAL8, false, false));
    q = p;
    OffsetPicture(q, 3, 1);
    EXPECT_EQ(q.data[0] - p.data[0], p.linesize[0] + 3);
    // The palette belongs to the whole picture, so moving its pointer would give every index a
    // wrong colour.
    EXPECT_EQ(q.data[1], p.data[1]);
    FreePicture(p);

    TPictureRect chroma;
    // The picture is already freed here: the rectangle is worked out from the format, without any
    // planes.
    p.pixel_format = PFMT_YUV420P;
    ChromaRect(p, { 3, 5, 9, 11 }, chroma);
    // All four edges are halved and rounded down, the right one included: 9 becomes 4, not 5.
    EXPECT_EQ(chroma.Left, 1);
    EXPECT_EQ(chroma.Top, 2);
    EXPECT_EQ(chroma.Right, 4);
    EXPECT_EQ(chroma.Bottom, 5);
}

TEST(TeskPicture, FromBitmap32)
{
    TBitmap32 bitmap(6, 4);
    // Each byte differs, so the checks below can tell the order of the channels: 0x11 is alpha and
    // 0x44 is blue.
    bitmap.SetPixel(2, 1, 0x11223344u);
    bitmap.SetMasterAlpha(77);
    // Pairs each draw mode of the bitmap with the blend mode the picture must get.
    struct Case {
        TDrawMode mode;
        EBlendingMode blend;
    } cases[] = { { dmOpaque, BM_ALPHAIGNORE }, { dmBlend, BM_ALPHAOVER },
        { dmTransparent, BM_ALPHAMASTER }, { dmCustom, BM_ALPHAPLUS } };
    for (const Case& c : cases) {
        bitmap.SetDrawMode(c.mode);
        TTeskPictureBase p = Cleared();
        PictureFromBitmap32(bitmap, p);
        EXPECT_EQ(p.blend_mode, c.blend);
        // The picture points straight at the bitmap's pixels instead of copying them, so the
        // bitmap must outlive it. Its lines are 6 * 4 = 24 bytes, without rounding to 16.
        EXPECT_EQ(p.data[0], reinterpret_cast<std::uint8_t*>(bitmap.Bits()));
        EXPECT_EQ(p.linesize[0], 24);
        EXPECT_EQ(p.width, 6);
        EXPECT_EQ(p.height, 4);
        EXPECT_EQ(p.pixel_format, PFMT_BGRA32);
        EXPECT_EQ(p.main_alpha, 77);
        EXPECT_FALSE(p.own_buffer);
        EXPECT_EQ(PictureFFPixFmt(p), PixelFormatTable[PFMT_BGRA32].ff_pixfmt);
        EXPECT_EQ(&PictureFormatInfo(p), &PixelFormatTable[PFMT_BGRA32]);
        // B, G, R, A in memory.
        const std::uint8_t* px = PicturePlanePointer(p, 0, 2, 1);
        EXPECT_EQ(px[0], 0x44);
        EXPECT_EQ(px[3], 0x11);
        // Since the picture does not own the pixels, freeing only drops the pointer, and the
        // bitmap can be used again in the next round.
        FreePicture(p);
        EXPECT_EQ(p.data[0], nullptr);
        EXPECT_EQ(bitmap.Pixel(2, 1), 0x11223344u) << "the bitmap's pixels stay";
    }
}
