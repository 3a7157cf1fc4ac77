/*
 * Turns font records, Windows-order colours and UTF-8 text into Qt fonts, measurements and
 * drawing, and reads numbers strictly from text. GdiFont makes the QFont that the measuring and
 * drawing functions take. Both forms of DrawText end in Write, one with a painter for a single
 * call, the other with the painter that Graphics keeps open.
 */
#include "SttText.h"

#include "U_Bitmap32Qt.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace stt {

namespace {

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The sign is dropped, so -16 and 16 both give 16. A height of 0 becomes 1, because Qt refuses a
// pixel size of 0.
int PixelsOf(std::int64_t height)
{
    return int(std::clamp<std::int64_t>(std::llabs(height), 1, kMaxFontPixels));
}

void ApplyStyle(QFont& q, std::uint8_t style)
{
    q.setBold(style & fsBold);
    q.setItalic(style & fsItalic);
    q.setUnderline(style & fsUnderline);
    q.setStrikeOut(style & fsStrikeOut);
}

void Write(
    QPainter& p, double x, double y, std::string_view text, const QFont& font, TColor32 color)
{
    // The painter may be shared through Graphics, so its font, pen and modes are put back
    // afterwards.
    p.save();
    p.setFont(font);
    p.setPen(QColor::fromRgba(color));
    p.setRenderHint(QPainter::TextAntialiasing, !(font.styleStrategy() & QFont::NoAntialias));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // drawText places the baseline, while `y` is the top of the text; the ascent makes up the
    // difference.
    const double ascent = QFontMetricsF(font).ascent();
    p.drawText(QPointF(x, y + ascent), ToQString(text));
    p.restore();
}

} // namespace

int Font::Size() const
{
    // MulDiv rounding, halves away from zero.
    const std::int64_t n = -std::int64_t(Height) * 72;
    const std::int64_t q = (std::llabs(n) + kPixelsPerInch / 2) / kPixelsPerInch;
    return int(n < 0 ? -q : q);
}

// Positive points give a negative height. At 96 pixels per inch, 10 points are 960, (960 + 36) /
// 72 gives 13 and Height becomes -13; Size turns that back into (936 + 48) / 96 = 10.
void Font::SetSize(int points)
{
    const std::int64_t n = std::int64_t(points) * kPixelsPerInch;
    const std::int64_t q = (std::llabs(n) + 36) / 72;
    Height = int(std::clamp<std::int64_t>(n < 0 ? q : -q, INT32_MIN + 1, INT32_MAX));
}

// Accepts leading spaces and one plus sign, but nothing after the digits: " +12" gives 12, "12 "
// fails, and so does a number that overflows. "+-5" is refused here, as from_chars would read the
// rest as -5. On failure `value` is untouched.
bool TryReadInt(std::string_view text, std::int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && text[i] == '+') {
        ++i;
        if (i < text.size() && text[i] == '-')
            return false;
    }
    std::int32_t v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data() + i, end, v);
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    value = v;
    return true;
}

// Trims spaces at both ends and takes a comma as the decimal point: " 1,5 " gives 1.5. "1,234.5"
// becomes "1.234.5", where reading stops at the second point, so it fails. `value` changes only on
// success.
bool TryReadFloat(std::string_view text, double& value)
{
    std::string s(text);
    const std::size_t first = s.find_first_not_of(' ');
    const std::size_t last = s.find_last_not_of(' ');
    if (first == std::string::npos)
        return false;
    s = s.substr(first, last - first + 1);
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    for (char& c : s)
        if (c == ',')
            c = '.';
    // from_chars would also read "inf" and "nan": only digits, one separator and an exponent.
    if (s.empty() || s.find_first_not_of("0123456789.-eE+") != std::string::npos)
        return false;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Swaps red and blue and makes the colour opaque: 0x0000FF becomes 0xFFFF0000. WinColor swaps them
// back and drops the alpha.
TColor32 Color32(TColor color)
{
    return 0xFF000000u | ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

TColor WinColor(TColor32 color)
{
    return ((color >> 16) & 0xFFu) | (color & 0xFF00u) | ((color & 0xFFu) << 16);
}

QFont GdiFont(const Font& font, int quality, int spacing)
{
    QFont q(ToQString(font.Name));
    q.setPixelSize(PixelsOf(font.Height));
    ApplyStyle(q, font.Style);
    // Without kerning, pairs of letters do not change the advances.
    q.setKerning(false);
    if (spacing != 0)
        q.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    q.setStyleStrategy(
        quality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferAntialias);
    return q;
}

// Whole-pixel metrics, where MeasureText keeps the fractions.
TextSize GdiTextExtent(const QFont& font, std::string_view text)
{
    const QFontMetrics m(font);
    return { m.horizontalAdvance(ToQString(text)), m.height() };
}

TextSizeF MeasureText(const QFont& font, std::string_view text)
{
    const QFontMetricsF m(font);
    return { m.horizontalAdvance(ToQString(text)), m.height() };
}

double LineHeight(const QFont& font)
{
    return QFontMetricsF(font).lineSpacing();
}

void DrawText(
    TBitmap32& bitmap, double x, double y, std::string_view text, const QFont& font, TColor32 color)
{
    // The image must share the bitmap's pixels, as nothing is copied back after painting.
    QImage image = qtview::AsQImage(bitmap);
    if (image.isNull() || text.empty())
        return;
    QPainter p(&image);
    Write(p, x, y, text, font, color);
}

// A null image leaves the painter inactive, and the DrawText below then draws nothing.
Graphics::Graphics(TBitmap32& bitmap)
    : FBitmap(bitmap)
    , FImage(qtview::AsQImage(bitmap))
{
    if (!FImage.isNull())
        FPainter.begin(&FImage);
}

void DrawText(
    Graphics& surface, double x, double y, std::string_view text, const QFont& font, TColor32 color)
{
    if (!surface.Painter().isActive() || text.empty())
        return;
    Write(surface.Painter(), x, y, text, font, color);
}

} // namespace stt
