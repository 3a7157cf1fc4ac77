// Fonts and text of the subtitle library, drawn with Qt onto our 32-bit bitmaps.
//
// Two kinds of text output stand side by side, as the library's two renderers need them:
// "GDI style" (a font whose size is a pixel height, extra space between characters, drawn with
// or without anti-aliasing as its quality says) and the anti-aliased path whose fonts carry an
// em size in points (made by CreateGPFont). Sizes in points are turned into pixels at 96 pixels
// per inch whatever the screen says, so measures do not depend on the machine.
#pragma once

#include "U_Bitmap32.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <string>
#include <string_view>

namespace stt {

// A colour of the class library: 0x00BBGGRR.
using TColor = std::uint32_t;

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

inline constexpr int kPixelsPerInch = 96;
// Text taller than any frame is never useful; larger sizes (from subtitle text) are drawn at this.
inline constexpr int kMaxFontPixels = 2048;

// Font qualities of the logical font that the subtitle drawing asks for.
inline constexpr int DRAFT_QUALITY = 1;
inline constexpr int PROOF_QUALITY = 2;
inline constexpr int NONANTIALIASED_QUALITY = 3;
inline constexpr int ANTIALIASED_QUALITY = 4;

// The font object of styles and draw contexts: face, height, style bits and colour.
struct Font {
    std::string Name = "Arial";
    // Pixels; negative: the character height (em), positive: the cell height, both drawn as an
    // em of that many pixels here.
    int Height = -13;
    std::uint8_t Style = 0; // TFontStyle bits
    TColor Color = 0;

    // Points at 96 pixels per inch, rounded: -Height * 72 / 96.
    int Size() const;
    // Height = -(points * 96 / 72), rounded.
    void SetSize(int points);

    bool operator==(const Font&) const = default;
};

// An opaque TColor32 of a class-library colour, and back (alpha dropped).
TColor32 Color32(TColor color);
TColor WinColor(TColor32 color);

// The font as GDI-style output draws it: |Height| pixels, its style, letter spacing `spacing`
// pixels, anti-aliased only when `quality` is not NONANTIALIASED_QUALITY.
QFont GdiFont(const Font& font, int quality, int spacing);

struct TextSize {
    int cx = 0, cy = 0;
};
// The GDI-style extent of text: advance width (spacing included) and the font's cell height.
TextSize GdiTextExtent(const QFont& font, std::string_view text);

// Anti-aliased measures of text in a font made by CreateGPFont, in fractional pixels.
struct TextSizeF {
    double width = 0, height = 0;
};
TextSizeF MeasureText(const QFont& font, std::string_view text);
// The distance from one line's baseline to the next.
double LineHeight(const QFont& font);

// Writes text with its top-left at (x, y) onto the bitmap in `color` (alpha included), the
// background left as it is.
void DrawText(TBitmap32& bitmap, double x, double y, std::string_view text, const QFont& font,
    TColor32 color);

// Number texts of tags and override codes: blanks before the number, a sign, then the digits and
// nothing else. TryReadInt reads a 32-bit decimal integer; TryReadFloat also takes a fraction
// after "." or "," and an exponent.
bool TryReadInt(std::string_view text, std::int32_t& value);
bool TryReadFloat(std::string_view text, double& value);

// A drawing surface on a bitmap (what the anti-aliased path draws through), owned by whoever
// made it; the bitmap must keep its size while the surface lives.
class Graphics {
public:
    explicit Graphics(TBitmap32& bitmap);
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    TBitmap32& Bitmap() { return FBitmap; }
    QPainter& Painter() { return FPainter; }

private:
    TBitmap32& FBitmap;
    QImage FImage; // a view of FBitmap's pixels
    QPainter FPainter;
};

// Writes text as DrawText does, through a surface.
void DrawText(Graphics& surface, double x, double y, std::string_view text, const QFont& font,
    TColor32 color);

} // namespace stt
