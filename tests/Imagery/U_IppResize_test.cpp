// The direct resize binding: the same-size copy, the plain draw at any offset, the resize
// through the library beside the program and nothing without it; the runtime's thread count;
// and the resize library's own entries.
#include "U_Bitmap32.h"
#include "U_IppResize.h"
#include "U_TeskScaler.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The fixed seed gives the same picture on every run, and the alpha is forced to 255. An ASSERT in
// a helper leaves only the helper, so a failed SetSize is reported but the calling test goes on.
void RandomBitmap(TBitmap32& b, int w, int h, unsigned seed)
{
    ASSERT_TRUE(b.SetSize(w, h));
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, TColor32(rng()) | 0xFF000000u);
}

// The permission is global to the process. The destructor also runs when an ASSERT leaves the test
// early, so later tests find the library allowed again. It sets true rather than the former value,
// so scopes should not be nested.
struct AllowedScope {
    explicit AllowedScope(bool allowed) { SetIppResizeAllowed(allowed); }
    ~AllowedScope() { SetIppResizeAllowed(true); }
};

} // namespace

TEST(IppResize, StartUpFixesTheRuntimeThreadCount)
{
    // Nothing in this test has set the variable yet, so the 4 must already be there from start-up.
    ASSERT_NE(std::getenv("OMP_NUM_THREADS"), nullptr);
    EXPECT_STREQ(std::getenv("OMP_NUM_THREADS"), "4");
    struct Case {
        const char* before;
        int count;
        const char* after;
    };
    // Each row starts from a different value to show whether it was overwritten. A count of 0
    // leaves the 7 alone, and 40 is cut to 9.
    const Case cases[] = { { "12", 4, "4" }, { "7", 0, "7" }, { "2", 1, "1" }, { "3", 40, "9" } };
    for (const Case& c : cases) {
        ::setenv("OMP_NUM_THREADS", c.before, 1);
        InitIppResize(c.count);
        EXPECT_STREQ(std::getenv("OMP_NUM_THREADS"), c.after) << c.count;
    }
    // Puts back the value the first check expects, for the tests after this one and for repeated
    // runs.
    InitIppResize(4);
}

TEST(IppResize, SameSizeAtTheOriginIsAnExactCopy)
{
    TBitmap32 src;
    RandomBitmap(src, 21, 13, 1);
    // Blending at a master alpha of 10 would change nearly every pixel if the picture were drawn
    // rather than copied, so an exact match proves that the copy was taken.
    src.SetDrawMode(dmBlend);
    src.SetMasterAlpha(10); // not used by the copy
    // The copy must not depend on the library or on the mode, so each mode runs with the library
    // allowed and forbidden.
    for (bool library : { true, false })
        for (int mode : { 1, 2, 16 }) {
            AllowedScope scope(library);
            TBitmap32 dst(21, 13);
            DrawResizedBitmap32(dst, 0, 0, src, mode, true);
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < 21; ++x)
                    ASSERT_EQ(dst.Pixel(x, y), src.Pixel(x, y)) << library << mode;
        }
}

TEST(IppResize, PlainDrawKeepsNegativeOffsetsClipped)
{
    // A wide picture centred into a square one: its middle shows, not its left part.
    TBitmap32 src;
    RandomBitmap(src, 30, 10, 2);
    struct Case {
        int x, y;
    };
    for (Case c : { Case { -10, 0 }, Case { -10, -4 }, Case { 3, -2 }, Case { 4, 5 } }) {
        TBitmap32 dst(10, 10);
        dst.Clear(0xFF112233);
        DrawResizedBitmap32(dst, c.x, c.y, src, 1, false);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // Maps a target pixel back to its source. At offset -10 target columns 0 to 9 show
                // source columns 10 to 19, the middle third of 30. At (3, -2) the target's first
                // three columns and last two rows lie outside the source and must keep the
                // background.
                const int sx = x - c.x, sy = y - c.y;
                const bool inside = sx >= 0 && sx < 30 && sy >= 0 && sy < 10;
                ASSERT_EQ(dst.Pixel(x, y), inside ? src.Pixel(sx, sy) : 0xFF112233u)
                    << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
    // The draw honours the picture's draw mode and master alpha.
    src.SetDrawMode(dmBlend);
    // With a master alpha of 0 a blended draw adds nothing, so the background must survive where
    // the picture covers it.
    src.SetMasterAlpha(0);
    TBitmap32 dst(10, 10);
    dst.Clear(0xFF112233);
    DrawResizedBitmap32(dst, -10, 0, src, 1, false);
    EXPECT_EQ(dst.Pixel(5, 5), 0xFF112233u);
}

TEST(IppResize, OtherModesResizeThroughTheLibraryOrDoNothing)
{
    ASSERT_TRUE(IppResizeLoaded()) << "the resize library is not beside the test program";
    TBitmap32 src(10, 10);
    // One colour throughout means that resampling cannot alter it, so the result can be compared
    // exactly whatever the filter does.
    src.Clear(0xFF408020);
    for (bool library : { true, false }) {
        AllowedScope scope(library);
        // The scope makes the library count as not loaded even though it is present, and no other
        // resize takes its place: the target stays black.
        EXPECT_EQ(IppResizeLoaded(), library);
        TBitmap32 dst(30, 20);
        dst.Clear(0xFF000000);
        DrawResizedBitmap32(dst, 5, 5, src, 2, true);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool drawn = library && x >= 5 && x < 15 && y >= 5 && y < 15;
                ASSERT_EQ(dst.Pixel(x, y), drawn ? 0xFF408020u : 0xFF000000u)
                    << library << " at " << x << "," << y;
            }
    }
}

namespace {

using ResizeFn = int (*)(const void*, int, int, int, int, int, int, void*, int, int, int, int, int,
    int, double, double, int);
using ResizeAlphaFn = int (*)(const void*, int, int, int, int, int, int, void*, int, int, int, int,
    int, int, double, double, int, int);
using FilterFn = int (*)(const void*, void*, int, int, const int*, int, int);

void* ResizeLibrary()
{
    const std::string path = scalerlib::BesideProgram(scalerlib::kResizeLibrary);
    // RTLD_NOW resolves every function the library needs at once, so a missing dependency fails
    // here and not in the middle of a call. The loader counts references, so each dlclose gives
    // back only the handle opened by its own test.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

TEST(IppResize, ResizeLibraryExportsItsSevenEntries)
{
    void* library = ResizeLibrary();
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name :
        { "tesks_getContext", "tesks_scale", "tesks_freeContext", "ResizeBitmap32",
            "ResizeBitmap32omp", "ResizeBitmap32WithMasterAlpha", "ippiFilter_bmp32" })
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

TEST(IppResize, ResizeLibraryEntriesDoWhatTheySay)
{
    void* library = ResizeLibrary();
    ASSERT_NE(library, nullptr) << dlerror();
    // dlsym returns an untyped address, so the compiler cannot check these casts. The aliases
    // above must match the library's signatures argument for argument.
    auto resize = reinterpret_cast<ResizeFn>(dlsym(library, "ResizeBitmap32"));
    auto with_alpha
        = reinterpret_cast<ResizeAlphaFn>(dlsym(library, "ResizeBitmap32WithMasterAlpha"));
    auto filter = reinterpret_cast<FilterFn>(dlsym(library, "ippiFilter_bmp32"));
    TBitmap32 src;
    RandomBitmap(src, 9, 7, 4);

    // A one-tap filter copies; a box filter keeps a uniform picture as it is.
    TBitmap32 out(9, 7);
    const int one[] = { 1 };
    ASSERT_EQ(filter(src.Bits(), out.Bits(), 9, 7, one, 1, 1), 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(out.Pixel(x, y), src.Pixel(x, y));
    TBitmap32 flat(9, 7);
    flat.Clear(0x80406080);
    const int box[] = { 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    // Nine weights of 1 with a divisor of 9 give back the average, which for a uniform picture is
    // the same value. Pixel (0, 0) is checked as well because there the 3 x 3 window reaches past
    // the edge.
    ASSERT_EQ(filter(flat.Bits(), out.Bits(), 9, 7, box, 3, 9), 0);
    EXPECT_EQ(out.Pixel(0, 0), 0x80406080u);
    EXPECT_EQ(out.Pixel(4, 3), 0x80406080u);

    // Master alpha scales the alpha written.
    TBitmap32 big(18, 14);
    ASSERT_EQ(with_alpha(flat.Bits(), 9, 7, 0, 0, 9, 7, big.Bits(), 18, 14, 0, 0, 18, 14, 2.0, 2.0,
                  2, 128),
        0);
    EXPECT_EQ(big.Pixel(10, 10) & 0xFFFFFF, 0x406080u);
    // An alpha of 128 scaled by 128 out of 255 is about 64. One step either way is allowed for
    // rounding, while the colour must come out unchanged.
    EXPECT_LE(std::abs(int(big.Pixel(10, 10) >> 24) - 64), 1);

    // Refused calls report a status and write nothing.
    struct Case {
        const char* what;
        const void* src;
        int sw;
        void* dst;
        double fx;
        int interpolation;
    };
    TBitmap32 untouched(18, 14);
    // Each row spoils a single argument of an otherwise valid call, so a refusal can be traced to
    // that argument. The column sw is the width of the source region, not of the source picture.
    const Case bad[] = {
        { "unknown interpolation", src.Bits(), 9, untouched.Bits(), 2.0, 3 },
        { "no source", nullptr, 9, untouched.Bits(), 2.0, 2 },
        { "no destination", src.Bits(), 9, nullptr, 2.0, 2 },
        { "zero factor", src.Bits(), 9, untouched.Bits(), 0.0, 2 },
        { "empty region", src.Bits(), 0, untouched.Bits(), 2.0, 2 },
    };
    for (const Case& c : bad) {
        EXPECT_NE(resize(c.src, 9, 7, 0, 0, c.sw, 7, c.dst, 18, 14, 0, 0, 18, 14, c.fx, 2.0,
                      c.interpolation),
            0)
            << c.what;
    }
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 18; ++x)
            ASSERT_EQ(untouched.Pixel(x, y), 0u);
    dlclose(library);
}
