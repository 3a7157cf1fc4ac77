// The engine's bitmap: a TBitmap32 made from a file, a thumbnail, another bitmap or a size,
// that can draw a line of text in an engine font. Image textures upload these bitmaps.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "U_Bitmap32.h"

struct TColor4b;
struct TKivo_Font;

// Horizontal or vertical placement of a text in its box. RenderText takes it and centres
// every line horizontally on the box's bottom edge whatever it says.
enum TKivo_Alignment : int {
    KIVO_ALIGN_NEAR = 0,
    KIVO_ALIGN_CENTER = 1,
    KIVO_ALIGN_FAR = 2,
};

class TKivo_Bitmap : public TBitmap32 {
public:
    // An empty bitmap.
    TKivo_Bitmap() = default;
    // A W x H bitmap (empty for a size the bitmap refuses).
    TKivo_Bitmap(int W, int H);
    // A copy of src: its size, pixels, master alpha and draw mode.
    explicit TKivo_Bitmap(const TBitmap32& src);
    // src resampled (linear, one thread) to W x H; transparent black when src is empty.
    TKivo_Bitmap(const TBitmap32& src, int W, int H);
    // The picture of the file, turned upright, or the loader's placeholder saying
    // "Invalid file format"; 2 x 2 opaque black should loading fail outright.
    explicit TKivo_Bitmap(const std::string& FileName);

    // The file's thumbnail: level 1 asks for the quick one (a thumbnail held by the file, else
    // an existing cache file), any other level for the program's cached one, built when
    // missing. An empty bitmap when no thumbnail could be had.
    static std::unique_ptr<TKivo_Bitmap> CreateThumb(const std::string& FileName, int level);

    using TBitmap32::Clear;
    // Every pixel = (r, g, b, a) of Color.
    void Clear(const TColor4b& Color);

    // Draws text as one line in Font's family, size and colour, centred in the width W and
    // standing on the bottom edge of the box (Y + H); when Font.OutlineSize is above 0 it is
    // first drawn four times in Font's opaque outline colour, shifted by the rounded outline
    // size to the right, down, left and up. AntialiasingLevel above 0 smooths the
    // glyphs. X and the alignments are taken and not used. Draws nothing while the process
    // has no GUI application (no fonts).
    void RenderText(int X, int Y, int W, int H, std::string_view text, const TKivo_Font& Font,
        TKivo_Alignment Alignment, TKivo_Alignment VerticalAlignment, int AntialiasingLevel);
    // Width and height of text as RenderText draws it with Font; 0 x 0 without fonts.
    static void TextExtent(std::string_view text, const TKivo_Font& Font, int& width, int& height);

    // Replaces Bitmap by a copy resampled to W x H.
    static void ResizeBitmap(std::unique_ptr<TKivo_Bitmap>& Bitmap, int W, int H);
};
