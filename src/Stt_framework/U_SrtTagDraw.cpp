// Measuring and drawing of block trees (the rendering half of the tag parser unit).
#include "U_SrtTagParser.h"

#include "U_Bitmap32Qt.h"
#include "U_TypeSetting.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

int RoundTo(double v)
{
    return int(std::clamp<double>(std::nearbyint(v), INT32_MIN, INT32_MAX));
}

constexpr TColor32 kWhite = 0xFFFFFFFFu;
constexpr TColor32 kOpaqueBlack = 0xFF000000u;

bool Transformed(const TDrawContext& c)
{
    return c.Rotation != 0 || c.ScaleX != 100 || c.ScaleY != 100;
}

bool SameSize(const TBitmap32& a, const TBitmap32& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height();
}

// Offscreen to frame: scale about the pen, then rotate counter-clockwise about the rotation
// centre.
QTransform TextTransform(const TDrawContext& c)
{
    QTransform m = QTransform::fromTranslate(-c.X, -c.Y);
    m *= QTransform::fromScale(c.ScaleX / 100.0, c.ScaleY / 100.0);
    m *= QTransform::fromTranslate(c.X, c.Y);
    QTransform r = QTransform::fromTranslate(-c.RotationX, -c.RotationY);
    r *= QTransform().rotate(-c.Rotation);
    r *= QTransform::fromTranslate(c.RotationX, c.RotationY);
    return m * r;
}

// Writes text in white on the offscreen buffer cleared to opaque black, so that every pixel's
// red byte is the text's coverage there; alpha 255 everywhere afterwards.
void RenderMask(TDrawContext& c, const std::string& text, int gdi_quality)
{
    TBitmap32& off = *c.OffscreenBuffer;
    off.Clear(kOpaqueBlack);
    if (c.Bitmap32Mode) {
        stt::DrawText(off, c.X, c.Y, text, stt::GdiFont(c.Font, gdi_quality, c.Spacing), kWhite);
    } else if (c.OffscreenBufferGraphics && &c.OffscreenBufferGraphics->Bitmap() == &off) {
        stt::DrawText(*c.OffscreenBufferGraphics, c.X, c.Y, text, c.PrivateFont, kWhite);
    } else {
        stt::DrawText(off, c.X, c.Y, text, c.PrivateFont, kWhite);
    }
    off.ResetAlpha(255);
}

// Draws src onto dst through the text transformation, blending by src's alpha.
void DrawTransformed(TBitmap32& dst, const TBitmap32& src, const QTransform& m)
{
    QImage target = qtview::AsQImage(dst);
    const QImage source = qtview::AsQImage(src);
    if (target.isNull() || source.isNull())
        return;
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setTransform(m);
    p.drawImage(QPointF(0, 0), source);
}

} // namespace

namespace stt {

int Draw32Quality(int AntiAlias)
{
    switch (AntiAlias) {
    case 0:
        return NONANTIALIASED_QUALITY;
    case 1:
        return DRAFT_QUALITY;
    case 2:
        return PROOF_QUALITY;
    default:
        return ANTIALIASED_QUALITY;
    }
}

} // namespace stt

void TSrtBloc::ComputeSize(const TDrawContext& Context)
{
    // Measured on a copy: the caller's state stays as it is, and the children see this block's
    // effects. Line breaks do not move the copy's pen.
    TDrawContext c = Context;
    c.line = -1;
    Transform(c);
    if (!c.Bitmap32Mode)
        c.PrivateFont = CreateGPFont(c.Font);
    const double sx = c.ScaleX / 100.0, sy = c.ScaleY / 100.0;
    const double em = std::abs(double(c.Font.Height));
    if (c.Bitmap32Mode) {
        const bool blank = FText.empty();
        const int quality = blank ? stt::ANTIALIASED_QUALITY : stt::NONANTIALIASED_QUALITY;
        const stt::TextSize ext = stt::GdiTextExtent(
            stt::GdiFont(c.Font, quality, blank ? 0 : c.Spacing), blank ? " " : FText);
        FWidth = blank ? 0 : RoundTo(ext.cx * sx);
        FfullHeight = RoundTo(ext.cy * sy);
        FHeight = RoundTo(em * sy);
    } else {
        if (!FText.empty() && !c.FrameBufferGraphics)
            throw std::logic_error(
                "Assertion failure: measuring anti-aliased text needs the frame's surface");
        const stt::TextSizeF size = stt::MeasureText(c.PrivateFont, FText.empty() ? " " : FText);
        FWidth = FText.empty() ? 0 : RoundTo(size.width * sx);
        FfullHeight = RoundTo(size.height * sy);
        FHeight = RoundTo(std::abs(stt::LineHeight(c.PrivateFont)) * sy);
    }
    for (int i = 0; i < FBlocList.Count(); ++i)
        FBlocList.GetItem(i)->ComputeSize(c);
}

void TSrtBloc::DrawOwnText(TDrawContext& c, bool overlay)
{
    if (FText.empty() || !c.FrameBuffer)
        return;
    TBitmap32& frame = *c.FrameBuffer;
    const bool transformed = Transformed(c);
    const bool offscreen_ok = c.OffscreenBuffer && SameSize(*c.OffscreenBuffer, frame);
    if (overlay) {
        if (!offscreen_ok)
            return;
        RenderMask(c, FText, stt::Draw32Quality(c.AntiAlias));
        FCombineColor = stt::Color32(c.Font.Color);
        TBitmap32 shaped;
        const TBitmap32* mask = c.OffscreenBuffer;
        if (transformed) {
            // The mask through the transformation onto black: no coverage where it does not reach.
            shaped.SetSize(frame.Width(), frame.Height());
            shaped.Clear(kOpaqueBlack);
            DrawTransformed(shaped, *c.OffscreenBuffer, TextTransform(c));
            mask = &shaped;
        }
        const std::size_t n = std::size_t(frame.Width()) * frame.Height();
        for (std::size_t i = 0; i < n; ++i)
            CombineTextPixel(mask->Bits()[i], frame.Bits()[i], 0);
    } else if (transformed) {
        if (!offscreen_ok)
            return;
        RenderMask(c, FText, stt::NONANTIALIASED_QUALITY);
        // The coverage becomes the alpha of the text colour, so the blend below shows the text
        // whatever the text output left in the alpha bytes.
        const TColor32 rgb = stt::Color32(c.Font.Color) & 0x00FFFFFFu;
        TColor32* p = c.OffscreenBuffer->Bits();
        const std::size_t n = std::size_t(frame.Width()) * frame.Height();
        for (std::size_t i = 0; i < n; ++i)
            p[i] = (((p[i] >> 16) & 0xFFu) << 24) | rgb;
        if (!c.Bitmap32Mode)
            frame.ResetAlpha(255);
        DrawTransformed(frame, *c.OffscreenBuffer, TextTransform(c));
    } else if (c.Bitmap32Mode) {
        stt::DrawText(frame, c.X, c.Y, FText,
            stt::GdiFont(c.Font, stt::NONANTIALIASED_QUALITY, c.Spacing),
            stt::Color32(c.Font.Color));
    } else {
        if (c.FrameBufferGraphics && &c.FrameBufferGraphics->Bitmap() == &frame)
            stt::DrawText(
                *c.FrameBufferGraphics, c.X, c.Y, FText, c.PrivateFont, stt::Color32(c.Font.Color));
        else
            stt::DrawText(frame, c.X, c.Y, FText, c.PrivateFont, stt::Color32(c.Font.Color));
        frame.ResetAlpha(255);
    }
    c.X += FWidth;
}

void TSrtBloc::Draw(TDrawContext& context)
{
    // The font is restored from the context's own font, so later siblings inside a rotated or
    // scaled block keep that block's style.
    const stt::Font kept = context.Font;
    Transform(context);
    const bool made_font = !context.Bitmap32Mode;
    QFont previous;
    if (made_font) {
        previous = context.PrivateFont;
        context.PrivateFont = CreateGPFont(context.Font);
    }
    DrawOwnText(context, false);
    for (int i = 0; i < FBlocList.Count(); ++i)
        FBlocList.GetItem(i)->Draw(context);
    if (made_font)
        context.PrivateFont = previous;
    context.Font = kept;
}

void TSrtBloc::Draw32(TDrawContext& context)
{
    const stt::Font kept = context.Font;
    Transform(context);
    const bool made_font = !context.Bitmap32Mode;
    QFont previous;
    if (made_font) {
        previous = context.PrivateFont;
        context.PrivateFont = CreateGPFont(context.Font);
    }
    DrawOwnText(context, true);
    for (int i = 0; i < FBlocList.Count(); ++i)
        FBlocList.GetItem(i)->Draw32(context);
    if (made_font)
        context.PrivateFont = previous;
    context.Font = kept;
}
