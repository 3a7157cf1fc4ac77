// Channel gains, histograms, LUTs and the contrast stretch against tables worked out here, and
// the vendor plug-in bindings against fake plug-ins that record what they receive.
#include "U_Bitmap32.h"
#include "U_TeskBitmapFilters.h"

#include "File.h"
#include "Registry.h"
#include "XdgFolders.h"
#include "plugins/FakeVendorPlugins.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The arguments are not masked, so each must lie in 0..255; a larger one would spill into the
// channel above it. Argb(100, 1, 2, 3) gives 0x64010203.
TColor32 Argb(int a, int r, int g, int b)
{
    return TColor32(a) << 24 | TColor32(r) << 16 | TColor32(g) << 8 | TColor32(b);
}

// The shift picks the byte: 24 for alpha, 16 for red, 8 for green and 0 for blue. Loops that pass
// 8 * c therefore walk blue, green, red, alpha.
int Channel(TColor32 c, int shift)
{
    return int((c >> shift) & 0xFF);
}

// Fills alpha with random bits as well as the colours. The same seed gives the same picture on
// each run, so a failure can be repeated.
void RandomBitmap(TBitmap32& b, int w, int h, unsigned seed)
{
    ASSERT_TRUE(b.SetSize(w, h));
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, TColor32(rng()));
}

// A grey picture: pixel i gets grey value values[i % size], alpha 100.
void GreyBitmap(TBitmap32& b, int w, int h, const std::vector<int>& values)
{
    // A failed ASSERT leaves this helper and not the test that called it, and it compiles here
    // because the helper returns void.
    ASSERT_TRUE(b.SetSize(w, h));
    for (int i = 0; i < w * h; ++i) {
        // The index runs row by row and wraps round the list, so values must not be empty. With 4
        // values, pixel 5 gets values[1].
        const int v = values[std::size_t(i) % values.size()];
        b.SetPixel(i % w, i / w, Argb(100, v, v, v));
    }
}

} // namespace

// The expected result is the channel times its multiplier, divided with truncation and capped at
// 255. With 254/127 a red of 100 becomes 200, while 200 would become 400 and stops at 255. The
// arguments run R, G, B, A for the multipliers and then again for the divisors.
TEST(BitmapFilters, ChannelGainMultipliesAndClampsEachChannel)
{
    struct Case {
        const char* what;
        int mul[4]; // R, G, B, A
        int div[4];
    };
    // The last row sets two divisors to zero. Red has a nonzero multiplier, so any red above 0
    // must become 255; green is multiplied by 0 as well, so its product is 0 and it must become 0.
    const Case cases[] = {
        { "neutral tint", { 127, 127, 127, 127 }, { 127, 127, 127, 127 } },
        { "red doubled", { 254, 127, 127, 127 }, { 127, 127, 127, 127 } },
        { "blue and alpha halved", { 127, 127, 64, 50 }, { 127, 127, 128, 100 } },
        { "zero divisor saturates", { 127, 0, 127, 127 }, { 0, 0, 127, 127 } },
    };
    TBitmap32 src;
    RandomBitmap(src, 23, 11, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap32 dst, same;
        ASSERT_TRUE(same.Assign(src));
        ApplyChannelGain(dst, src, c.mul[0], c.mul[1], c.mul[2], c.mul[3], c.div[0], c.div[1],
            c.div[2], c.div[3]);
        // Source and destination are the same bitmap here. The result must match the two-bitmap
        // call, so a pixel may not be read again after it has been written.
        ApplyChannelGain(same, same, c.mul[0], c.mul[1], c.mul[2], c.mul[3], c.div[0], c.div[1],
            c.div[2], c.div[3]);
        ASSERT_EQ(dst.Width(), 23);
        ASSERT_EQ(dst.Height(), 11);
        // These shifts follow the R, G, B, A order of mul and div, not the byte order of the
        // pixel.
        const int shifts[4] = { 16, 8, 0, 24 };
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 23; ++x)
                for (int k = 0; k < 4; ++k) {
                    const int v = Channel(src.Pixel(x, y), shifts[k]);
                    const int product = v * c.mul[k];
                    const int want
                        = c.div[k] == 0 ? (product ? 255 : 0) : std::min(255, product / c.div[k]);
                    ASSERT_EQ(Channel(dst.Pixel(x, y), shifts[k]), want) << x << "," << y;
                    ASSERT_EQ(Channel(same.Pixel(x, y), shifts[k]), want) << x << "," << y;
                }
    }
}

// The tables are indexed by value first and channel second, with channel 0 blue and 3 alpha. The
// counts are compared with a plain recount of the 17 x 9 picture.
TEST(BitmapFilters, HistogramsCountEveryByteAndCumulate)
{
    TBitmap32 b;
    RandomBitmap(b, 17, 9, 3);
    THistograms h, cum;
    ComputeHistograms(b, h);
    CumulateHistograms(h, cum);
    for (int c = 0; c < 4; ++c) {
        std::uint64_t running = 0;
        for (int v = 0; v < 256; ++v) {
            std::uint64_t count = 0;
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 17; ++x)
                    count += Channel(b.Pixel(x, y), 8 * c) == v;
            // Adding before the comparison makes the cumulative entry include its own value, so
            // entry 255 must equal the pixel count, 153.
            running += count;
            ASSERT_EQ(h[v][c], count) << c << " " << v;
            ASSERT_EQ(cum[v][c], running) << c << " " << v;
        }
    }
    // The table still holds the counts of the previous picture, so the zeros below show that an
    // empty bitmap clears it instead of leaving it as it was.
    TBitmap32 empty;
    ComputeHistograms(empty, h);
    for (const auto& entry : h)
        for (auto n : entry)
            ASSERT_EQ(n, 0u);
}

// The table is interleaved: the entry for value v of channel c is at v * 4 + c, with blue first
// and alpha last. Without the alpha flag the output alpha is set to 255, not copied from the
// source.
TEST(BitmapFilters, LutMapsEachChannelAndAlphaOnlyWhenAsked)
{
    TLut lut {};
    // Each channel gets a different mapping, so a mix-up of channels shows. Blue is inverted, the
    // others are shifted by 10 * c and wrap: green 250 becomes 260 & 0xFF, which is 4.
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 4; ++c)
            lut[v * 4 + c] = std::uint8_t(c == 0 ? 255 - v : (v + 10 * c) & 0xFF);
    TBitmap32 src;
    RandomBitmap(src, 5, 4, 9);
    for (bool alpha : { false, true }) {
        TBitmap32 dst;
        ApplyLut(dst, src, lut, alpha);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const TColor32 s = src.Pixel(x, y), d = dst.Pixel(x, y);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(Channel(d, 8 * c), lut[Channel(s, 8 * c) * 4 + c]);
                ASSERT_EQ(Channel(d, 24), alpha ? lut[Channel(s, 24) * 4 + 3] : 255);
            }
    }
}

TEST(BitmapFilters, StretchSpreadsIntensitiesToTheWholeRange)
{
    // Intensities from 10 to 200 over 100 x 40 pixels.
    std::vector<int> values;
    // These are 191 greys over 4000 pixels, so the first 180 occur 21 times and the last 11 occur
    // 20 times.
    for (int v = 10; v <= 200; ++v)
        values.push_back(v);
    TBitmap32 b;
    GreyBitmap(b, 100, 40, values);
    TTeskHistogramStretchFilter f;
    f.SetBitmap(&b);
    f.SetEnabled(true);
    f.Apply();
    int black = 0, white = 0, previous_grey = -1;
    // Collects which output each input grey received; the picture is overwritten in place, so the
    // input has to be recomputed from the pixel index. Greys below 10 and above 200 stay at -1 and
    // are not looked at.
    std::vector<int> map(256, -1);
    for (int i = 0; i < 4000; ++i) {
        const TColor32 c = b.Pixel(i % 100, i / 100);
        // The source alpha was 100, so the filter must also make the picture opaque.
        ASSERT_EQ(Channel(c, 24), 255);
        ASSERT_EQ(Channel(c, 0), Channel(c, 8));
        ASSERT_EQ(Channel(c, 0), Channel(c, 16));
        black += Channel(c, 0) == 0;
        white += Channel(c, 0) == 255;
        map[values[std::size_t(i) % values.size()]] = Channel(c, 0);
    }
    // The bound of 40 is 1% of the pixels. The two darkest greys supply 42 pixels and the two
    // brightest exactly 40.
    EXPECT_GE(black, 40);
    EXPECT_GE(white, 40);
    // Still in the same order.
    for (int v = 10; v <= 200; ++v) {
        EXPECT_GE(map[v], previous_grey) << v;
        previous_grey = map[v];
    }
}

// Pictures with nothing to stretch must keep their colours, yet their alpha still goes from 100 to
// 255. That is why the comparison ORs 0xFF000000 into the saved pixel instead of expecting an
// untouched one.
TEST(BitmapFilters, StretchWithoutSpreadKeepsColours)
{
    struct Case {
        const char* what;
        int w, h;
        std::vector<int> values;
    };
    std::vector<int> nearly_black(1000, 0);
    // 5 white pixels of 1000 leave 99.5% black, just beyond the 99% named in the case below.
    std::fill(nearly_black.begin(), nearly_black.begin() + 5, 255);
    const Case cases[] = {
        { "at most 50 pixels", 7, 7, { 30, 90, 140, 220 } },
        { "uniform", 64, 64, { 128 } },
        { "more than 99% black", 100, 10, nearly_black },
        { "one pixel", 1, 1, { 77 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap32 b, before;
        GreyBitmap(b, c.w, c.h, c.values);
        ASSERT_TRUE(before.Assign(b));
        TTeskHistogramStretchFilter f;
        f.SetBitmap(&b);
        f.SetEnabled(true);
        f.Apply();
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(b.Pixel(x, y), before.Pixel(x, y) | 0xFF000000u) << x << "," << y;
    }
}

// A disabled filter must leave the bitmap alone, and a clone takes over the enabled state but not
// the bitmap pointer. The alpha of 100 helps here, since a stretch that ran would have raised it
// to 255.
TEST(BitmapFilters, ConcreteFiltersStartDisabledAndCloneAlike)
{
    TBitmap32 b;
    GreyBitmap(b, 30, 30, { 50, 60, 70 });
    TBitmap32 before;
    ASSERT_TRUE(before.Assign(b));
    TTeskHistogramStretchFilter stretch;
    TTeskFotoNationRedEyeBitmapFilter red_eye;
    TTeskPerfectlyClearBitmapFilter correction;
    TTeskBitmapFilter* filters[] = { &stretch, &red_eye, &correction };
    for (TTeskBitmapFilter* f : filters) {
        EXPECT_FALSE(f->Enabled());
        f->SetBitmap(&b);
        f->Apply();
        auto copy = f->Clone();
        EXPECT_EQ(typeid(*copy), typeid(*f));
        EXPECT_FALSE(copy->Enabled());
        EXPECT_EQ(copy->Bitmap(), nullptr);
        // Enabling comes after Apply, so no filter runs while enabled and the picture can still be
        // compared at the end.
        f->SetEnabled(true);
        EXPECT_TRUE(f->Clone()->Enabled());
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(b.Pixel(x, y), before.Pixel(x, y));
    // The base class differs from the three concrete filters: it starts enabled.
    EXPECT_TRUE(TTeskBitmapFilter().Enabled());
}

namespace {

// Points the user settings at a file of the test's own and binds the plug-ins from the folder
// it names; afterwards the settings and the bindings are as the program started with them.
class PluginFilters : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/albarix-filters-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* old = std::getenv("ALBARIX_REGISTRY_USER");
        // Kept apart from the text so that TearDown can tell a variable that was unset from one
        // that was set to an empty string.
        had_old_ = old != nullptr;
        old_ = old ? old : "";
        ::setenv("ALBARIX_REGISTRY_USER", (dir_ + "/registry-user.reg").c_str(), 1);
    }
    void TearDown() override
    {
        // The variable has to be restored before InitBitmapFilters, which binds again from the
        // settings then in force. The file goes before the folder, because rmdir removes only an
        // empty directory.
        had_old_ ? ::setenv("ALBARIX_REGISTRY_USER", old_.c_str(), 1)
                 : ::unsetenv("ALBARIX_REGISTRY_USER");
        InitBitmapFilters();
        std::remove((dir_ + "/registry-user.reg").c_str());
        ::rmdir(dir_.c_str());
    }
    // Changes the stored setting alone; a test must call InitBitmapFilters afterwards for the
    // bindings to follow.
    static void SetFolder(const std::string& folder)
    {
        platform::Registry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Tesk", true));
        ASSERT_TRUE(reg.WriteString("Athentech", folder));
    }
    static std::string PluginFolder()
    {
        return platform::ParentFolder(platform::ExecutablePath()) + "/plugins";
    }
    // Fetches the call record kept by a fake plug-in. RTLD_NOLOAD finds a library only if it is
    // already loaded, so the result is null unless the plug-in was bound before. The tests keep
    // the pointer and read later calls through it.
    template <typename T> static const T* LastCall(const char* file, const char* entry)
    {
        void* library = dlopen((PluginFolder() + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return nullptr;
        auto fn = reinterpret_cast<const T* (*)()>(dlsym(library, entry));
        // Gives back the reference that dlopen just added. The function is called after this, so
        // the library must still be held by whoever loaded it.
        dlclose(library);
        return fn ? fn() : nullptr;
    }

    std::string dir_, old_;
    bool had_old_ = false;
};

} // namespace

TEST_F(PluginFilters, WithoutAFolderBothAreUnavailable)
{
    // An empty setting, a relative path and an absolute path away from the plug-ins must each
    // leave both filters unavailable.
    const std::string cases[] = { "", "plugins", PluginFolder() + "/../nowhere" };
    for (const std::string& folder : cases) {
        SCOPED_TRACE(folder);
        SetFolder(folder);
        InitBitmapFilters();
        EXPECT_FALSE(RedEyeAvailable());
        EXPECT_FALSE(PerfectlyClearAvailable());
    }
}

TEST_F(PluginFilters, RedEyePluginReceivesThePictureAndItsRectangle)
{
    SetFolder(PluginFolder() + "/"); // a trailing "/" is as good as none
    InitBitmapFilters();
    ASSERT_TRUE(RedEyeAvailable());
    const auto* call = LastCall<FakeRedEyeCall>(kRedEyePlugin, "FakeRedEyeLastCall");
    ASSERT_NE(call, nullptr);
    // The counter is compared by difference, so calls made before this point do not matter.
    const int calls = call->calls;
    TBitmap32 b(12, 5), empty;
    b.Clear(Argb(255, 200, 100, 50));
    TTeskFotoNationRedEyeBitmapFilter f;
    f.SetBitmap(&empty);
    f.SetEnabled(true);
    f.Apply();
    EXPECT_EQ(call->calls, calls); // an empty picture is not handed over
    f.SetBitmap(&b);
    f.Apply();
    ASSERT_EQ(call->calls, calls + 1);
    EXPECT_EQ(call->image.size, std::int32_t(sizeof(FakeRedEyeImage)));
    EXPECT_EQ(call->image.width, 12);
    EXPECT_EQ(call->image.height, 5);
    // 12 pixels of 4 bytes each. The pixel pointer below is the bitmap's own, so the plug-in edits
    // the picture in place and nothing is copied back.
    EXPECT_EQ(call->image.line_size, 48);
    EXPECT_EQ(call->image.format, 0x2004);
    EXPECT_EQ(call->image.pixels, b.Bits());
    for (int r : call->image.reserved)
        EXPECT_EQ(r, 0);
    // The rectangle is inclusive: right is width - 1 and bottom is height - 1, hence 11 and 4 for
    // a 12 x 5 picture.
    EXPECT_EQ(
        (std::vector<int> { call->rect.left, call->rect.top, call->rect.right, call->rect.bottom }),
        (std::vector<int> { 0, 0, 11, 4 }));
    for (int e : call->extra)
        EXPECT_EQ(e, 0);
    // The red of 200 has become 0 while the other channels are unchanged, which shows that the
    // fake's edit reached the bitmap.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(b.Pixel(x, y), Argb(255, 0, 100, 50));
}

TEST_F(PluginFilters, CorrectionPluginReceivesItsFixedArgumentsAndIsReleasedAtTheEnd)
{
    SetFolder(PluginFolder());
    InitBitmapFilters();
    ASSERT_TRUE(PerfectlyClearAvailable());
    const auto* call
        = LastCall<FakePerfectlyClearCall>(kPerfectlyClearPlugin, "FakePerfectlyClearLastCall");
    ASSERT_NE(call, nullptr);
    const int calls = call->calls, releases = call->releases;
    TBitmap32 b(6, 3);
    b.Clear(Argb(255, 1, 2, 3));
    TTeskPerfectlyClearBitmapFilter f;
    f.SetBitmap(&b);
    f.SetEnabled(true);
    f.Apply();
    ASSERT_EQ(call->calls, calls + 1);
    auto* bits = reinterpret_cast<std::uint8_t*>(b.Bits());
    EXPECT_EQ(call->image.width, 6);
    EXPECT_EQ(call->image.height, 3);
    EXPECT_EQ(call->image.line_size, 24);
    EXPECT_EQ(call->image.bytes_per_pixel, 4);
    // The three channel pointers lead into the same interleaved pixels, with blue in byte 0, green
    // in byte 1 and red in byte 2. A step of bytes_per_pixel leads to the next pixel of that
    // channel.
    EXPECT_EQ(call->image.red, bits + 2);
    EXPECT_EQ(call->image.green, bits + 1);
    EXPECT_EQ(call->image.blue, bits);
    EXPECT_EQ(call->image.pixels, bits);
    // Copied into a vector so that one comparison covers the whole argument list and a failure
    // prints both sides.
    const std::vector<std::uint32_t> words(call->words, call->words + 15);
    EXPECT_EQ(
        words, (std::vector<std::uint32_t> { 0, 0, 0, 1, 2, 1, 95, 1, 1, 1, 110, 0, 1, 0, 0 }));
    EXPECT_EQ(call->strength, 80);
    EXPECT_EQ(call->singles[0], 1.0f);
    EXPECT_EQ(call->singles[1], 1.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(b.Pixel(x, y), Argb(255, 1, 0xAA, 3));
    // Releasing must reach the plug-in exactly once and make both filters unavailable. The filter
    // object outlives the binding, and Apply on it must then do nothing although it is still
    // enabled and has a bitmap.
    DoneBitmapFilters();
    EXPECT_EQ(call->releases, releases + 1);
    EXPECT_FALSE(PerfectlyClearAvailable());
    EXPECT_FALSE(RedEyeAvailable());
    f.Apply();
    EXPECT_EQ(call->calls, calls + 1);
}
