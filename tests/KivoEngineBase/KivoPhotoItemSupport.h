// Shared ground of the photo item and cell template tests: captions measured without fonts,
// pictures handed to textures in memory, small JPEG files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "KivoTextureTestSupport.h"
#include "PictureCodecs.h"
#include "U_Bitmap32.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_PhotoBoxListTemplate.h"
#include "U_Kivo_StateVar.h"

namespace photoitem_test {

// For the object's life, a caption or ellipsis measures `perChar` pixels a byte and `height`
// pixels high, whatever the font.
class FixedWidthCaptions {
public:
    FixedWidthCaptions(int perChar, int height)
    {
        captions::SetTextMeasurer(
            [perChar, height](std::string_view text, const TKivo_Font&, int& w, int& h) {
                w = perChar * static_cast<int>(text.size());
                h = text.empty() ? 0 : height;
            });
    }
    ~FixedWidthCaptions() { captions::SetTextMeasurer(nullptr); }
    FixedWidthCaptions(const FixedWidthCaptions&) = delete;
    FixedWidthCaptions& operator=(const FixedWidthCaptions&) = delete;
};

// A texture showing a W x H picture, prepared with the state.
inline std::unique_ptr<TKivo_ImageTexture> PrerenderedPicture(
    int W, int H, const TKivo_StateVar& state)
{
    TBitmap32 bitmap(W, H);
    bitmap.Clear(0xFF336699u);
    auto texture = New<TKivo_ImageTexture>();
    texture->SetBitmap(&bitmap);
    texture->PreRender(state);
    return texture;
}

// Writes a W x H JPEG file whose left half is one colour and right half another.
inline void WriteJpeg(const std::string& file, int W, int H, std::uint32_t left = 0xFFC03020u,
    std::uint32_t right = 0xFF2040E0u)
{
    TBitmap32 bitmap;
    texture_test::FillHalves(bitmap, W, H, left, right);
    std::string bytes, error;
    ASSERT_TRUE(codec::EncodeJpeg(bitmap, 90, 72, {}, bytes, error)) << error;
    texture_test::WriteBytes(file, bytes);
}

} // namespace photoitem_test
