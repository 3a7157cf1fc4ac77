// Pictures for the colour converter tests: allocated with AllocatePicture, filled with chosen or
// random bytes, compared byte for byte (planes, line padding and the alpha plane included).
#pragma once

#include "U_ColorConverters.h"
#include "U_CpuFeatures.h"
#include "U_TeskPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace colourtest {

using u8 = std::uint8_t;

class Picture {
public:
    Picture(EPixelFormat f, int w, int h, bool alpha = false)
    {
        ClearPicture(p);
        ok = AllocatePicture(p, w, h, f, alpha, false);
    }
    ~Picture() { FreePicture(p); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Every byte the picture owns: its block, then its alpha plane.
    std::vector<u8> Bytes() const
    {
        std::vector<u8> out(p.data[0], p.data[0] + p.buffer_size);
        const int ap = PictureFormatInfo(p).alpha_plane;
        if (ap == 3 && p.data[3])
            out.insert(out.end(), p.data[3], p.data[3] + std::size_t(p.linesize[3]) * p.height);
        return out;
    }
    void SetBytes(const std::vector<u8>& b)
    {
        std::memcpy(p.data[0], b.data(), std::size_t(p.buffer_size));
        const int ap = PictureFormatInfo(p).alpha_plane;
        if (ap == 3 && p.data[3])
            std::memcpy(p.data[3], b.data() + p.buffer_size, std::size_t(p.linesize[3]) * p.height);
    }
    void Randomise(std::mt19937& rng)
    {
        std::vector<u8> b = Bytes();
        for (u8& v : b)
            v = static_cast<u8>(rng());
        SetBytes(b);
    }
    void Fill(u8 v)
    {
        std::vector<u8> b = Bytes();
        std::fill(b.begin(), b.end(), v);
        SetBytes(b);
    }
    u8* At(int plane, int x, int y) const
    {
        return p.data[plane] + std::ptrdiff_t(y) * p.linesize[plane] + x;
    }

    TTeskPictureBase p;
    bool ok = false;
};

// Plain, the 8-pixel vector member, the 16-pixel one.
inline constexpr TConverterVariant kVariants[]
    = { TConverterVariant::Plain, TConverterVariant::Mmx, TConverterVariant::Sse2 };

inline std::unique_ptr<TColorConverterBase> Make(EPixelFormat s, EPixelFormat d)
{
    return TColorConverters::Converter(s, d);
}

} // namespace colourtest
