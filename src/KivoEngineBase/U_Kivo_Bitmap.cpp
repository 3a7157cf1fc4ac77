/*
 * Makes bitmaps from files, thumbnails and other bitmaps, and draws a line of text into them with
 * Qt. Exceptions from the loaders end here and turn into a small black or an empty bitmap.
 * Measuring and drawing build their font with the same helper, so both agree on its size.
 */
#include "U_Kivo_Bitmap.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "U_Bitmap32Qt.h"
#include "U_ImageLoader.h"
#include "U_Kivo_Node.h"
#include "U_TeskScaler.h"
#include "U_ThumbCache.h"

namespace {

// Engine fonts give their size in points; the screen has 96 pixels per inch. The size comes
// from project files, so it is kept within what a glyph cache can hold.
constexpr double kPixelsPerInch = 96.0;
constexpr int kMaxFontPixels = 2048;

bool HasFonts()
{
    // A process without a GUI has a plain QCoreApplication or none at all; the cast gives null for
    // both.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The family and size of the engine font; its style is not applied.
QFont EngineFont(const TKivo_Font& font, bool antialiased)
{
    QFont q(QString::fromStdString(font.Family));
    // Points become pixels: a size of 12 gives 12 * 96 / 72 = 16. A negative size counts by its
    // magnitude.
    const double pixels = std::abs(double(font.Size)) * kPixelsPerInch / 72.0;
    // Clamped while still a double, because converting a huge value to int would be undefined; a
    // size of 0 becomes 1, as Qt refuses pixel sizes below that.
    q.setPixelSize(int(std::clamp(std::nearbyint(pixels), 1.0, double(kMaxFontPixels))));
    q.setStyleStrategy(antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    return q;
}

QColor ToQColor(const TColor4b& c)
{
    return QColor(c.r, c.g, c.b, c.a);
}

} // namespace

TKivo_Bitmap::TKivo_Bitmap(int W, int H)
    : TBitmap32(W, H)
{
}

TKivo_Bitmap::TKivo_Bitmap(const TBitmap32& src)
{
    Assign(src);
}

TKivo_Bitmap::TKivo_Bitmap(const TBitmap32& src, int W, int H)
    : TBitmap32(W, H)
{
    if (!src.Empty() && !Empty())
        ScaleBitmap32(src, *this, SCALER_TESK_LINEAR, 1, nullptr);
}

TKivo_Bitmap::TKivo_Bitmap(const std::string& FileName)
{
    try {
        LoadPictureOriented(*this, FileName, "Invalid file format", LM_PREVIEW);
    } catch (...) {
        SetSize(2, 2);
        TBitmap32::Clear(0xFF000000u);
    }
}

std::unique_ptr<TKivo_Bitmap> TKivo_Bitmap::CreateThumb(const std::string& FileName, int level)
{
    auto bitmap = std::make_unique<TKivo_Bitmap>();
    bool loaded = false;
    try {
        loaded = LoadThumbnailPreferShell(bitmap.get(), nullptr, FileName, level) == LOAD_SUCCESS;
    } catch (...) {
        loaded = false;
    }
    // Drops whatever a failed load may have left in the bitmap, so callers can go by Empty().
    if (!loaded)
        bitmap->SetSize(0, 0);
    return bitmap;
}

void TKivo_Bitmap::Clear(const TColor4b& Color)
{
    // Packs the channels as 0xAARRGGBB: opaque red gives 0xFFFF0000. Each channel is widened
    // before its shift, since an alpha of 255 shifted by 24 does not fit a signed int.
    TBitmap32::Clear((TColor32(Color.a) << 24) | (TColor32(Color.r) << 16)
        | (TColor32(Color.g) << 8) | TColor32(Color.b));
}

void TKivo_Bitmap::TextExtent(
    std::string_view text, const TKivo_Font& Font, int& width, int& height)
{
    width = height = 0;
    if (!HasFonts())
        return;
    // A tiny image stands in as the paint device, so the metrics follow an image's resolution, as
    // in RenderText, and not the screen's.
    QImage probe(1, 1, QImage::Format_ARGB32);
    const QFontMetrics metrics(EngineFont(Font, true), &probe);
    width = metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
    height = metrics.height();
}

void TKivo_Bitmap::RenderText(int X, int Y, int W, int H, std::string_view text,
    const TKivo_Font& Font, TKivo_Alignment Alignment, TKivo_Alignment VerticalAlignment,
    int AntialiasingLevel)
{
    (void)X;
    (void)Alignment;
    (void)VerticalAlignment;
    if (!HasFonts() || Empty() || text.empty())
        return;
    const bool antialiased = AntialiasingLevel > 0;
    const QFont font = EngineFont(Font, antialiased);
    QImage view = qtview::AsQImage(*this);
    QPainter painter(&view);
    painter.setRenderHint(QPainter::TextAntialiasing, antialiased);
    painter.setFont(font);
    const QFontMetrics metrics(font, &view);
    const QString line = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Centred in the width, standing on the box's bottom edge; integer division truncates
    // toward zero, so a text wider than the box starts left of it by half the excess.
    const int x = (W - metrics.horizontalAdvance(line)) / 2;
    // drawText wants the baseline, not the top. With Y = 0, H = 100, a height of 20 and an ascent
    // of 16, top is 80 and the baseline 96.
    const int top = Y + H - metrics.height();
    const int baseline = top + metrics.ascent();
    // The outline goes first so that the text itself covers its middle.
    if (Font.OutlineSize > 0) {
        const int o = int(std::nearbyint(Font.OutlineSize));
        QColor outline = ToQColor(Font.OutLineColor);
        outline.setAlpha(255);
        painter.setPen(outline);
        painter.drawText(x + o, baseline, line);
        painter.drawText(x, baseline + o, line);
        painter.drawText(x - o, baseline, line);
        painter.drawText(x, baseline - o, line);
    }
    painter.setPen(ToQColor(Font.Color));
    painter.drawText(x, baseline, line);
}

void TKivo_Bitmap::ResizeBitmap(std::unique_ptr<TKivo_Bitmap>& Bitmap, int W, int H)
{
    const TBitmap32 empty;
    // A null Bitmap is taken as an empty one. The new bitmap is complete before the old one is
    // replaced, so if making it throws, the caller still has the old one.
    auto resized = std::make_unique<TKivo_Bitmap>(Bitmap ? *Bitmap : empty, W, H);
    Bitmap = std::move(resized);
}
