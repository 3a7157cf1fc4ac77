// What the fake vendor plug-ins record of their last call, read by the filter tests through
// the plug-ins' FakeRedEyeLastCall and FakePerfectlyClearLastCall.
#pragma once

#include <cstdint>

struct FakeRedEyeImage {
    std::int32_t size, width, height, line_size, format;
    void* pixels;
    std::int32_t reserved[4];
};
struct FakeRedEyeRect {
    std::int32_t left, top, right, bottom;
};

struct FakeRedEyeCall {
    int calls;
    FakeRedEyeImage image;
    FakeRedEyeRect rect;
    std::int32_t extra[4];
};

struct FakePerfectlyClearImage {
    std::int32_t width, height, line_size, bytes_per_pixel;
    std::uint8_t *red, *green, *blue, *pixels;
};

struct FakePerfectlyClearCall {
    int calls;
    int releases;
    FakePerfectlyClearImage image;
    std::uint32_t words[16]; // the integer and byte arguments after the image, in order
    std::int32_t strength; // the Integer the pointer argument points at
    float singles[2];
};
