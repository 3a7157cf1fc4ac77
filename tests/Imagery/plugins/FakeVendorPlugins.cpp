// Stand-ins for the two vendor correction plug-ins, built as RedEye.so and
// PerfectlyClearComprehensive.so into the test program's plugins folder. Each records what it
// was called with and marks the pixels it was handed, so a test sees both the arguments and that
// the descriptors lead to the picture. FakeVendorPlugins.h spells the layouts out as a vendor's
// header would.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#include "FakeVendorPlugins.h"

#ifdef FAKE_RED_EYE
static FakeRedEyeCall gRedEye;

// Clears the red byte of every pixel inside the rectangle.
FAKE_EXPORT int ReCorrectAuto(FakeRedEyeImage* image, FakeRedEyeRect* rect, std::int32_t a,
    std::int32_t b, std::int32_t c, std::int32_t d)
{
    ++gRedEye.calls;
    gRedEye.image = *image;
    gRedEye.rect = *rect;
    gRedEye.extra[0] = a;
    gRedEye.extra[1] = b;
    gRedEye.extra[2] = c;
    gRedEye.extra[3] = d;
    auto* bits = static_cast<std::uint8_t*>(image->pixels);
    for (int y = rect->top; y <= rect->bottom; ++y)
        for (int x = rect->left; x <= rect->right; ++x)
            bits[y * image->line_size + x * 4 + 2] = 0;
    return 0;
}

FAKE_EXPORT const FakeRedEyeCall* FakeRedEyeLastCall()
{
    return &gRedEye;
}
#endif

#ifdef FAKE_PERFECTLY_CLEAR
static FakePerfectlyClearCall gCorrection;

// Sets the green byte of every pixel through the green address.
FAKE_EXPORT int _PerfectlyClearComprehensive(FakePerfectlyClearImage* image, std::uint32_t a1,
    std::int32_t a2, std::uint32_t a3, std::uint32_t a4, std::int32_t a5, std::int32_t* a6,
    std::uint32_t a7, std::int32_t a8, std::uint32_t a9, float a10, std::uint32_t a11,
    std::int32_t a12, std::int32_t a13, std::uint32_t a14, float a15, std::uint32_t a16,
    std::uint32_t a17, std::int32_t a18)
{
    ++gCorrection.calls;
    gCorrection.image = *image;
    const std::uint32_t words[16]
        = { a1, std::uint32_t(a2), a3, a4, std::uint32_t(a5), a7, std::uint32_t(a8), a9, a11,
              std::uint32_t(a12), std::uint32_t(a13), a14, a16, a17, std::uint32_t(a18), 0 };
    for (int i = 0; i < 16; ++i)
        gCorrection.words[i] = words[i];
    gCorrection.strength = *a6;
    gCorrection.singles[0] = a10;
    gCorrection.singles[1] = a15;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            image->green[y * image->line_size + x * image->bytes_per_pixel] = 0xAA;
    return 0;
}

FAKE_EXPORT void ReleasePCLibComprehensive()
{
    ++gCorrection.releases;
}

FAKE_EXPORT const FakePerfectlyClearCall* FakePerfectlyClearLastCall()
{
    return &gCorrection;
}
#endif
