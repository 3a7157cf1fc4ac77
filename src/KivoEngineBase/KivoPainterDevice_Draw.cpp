// Drawing of the painter device: vertices through world, view and projection onto the
// viewport, the texture stage's colour and alpha operations reduced to "texture times one
// colour" (every vertex of an engine shape carries the same colour), and each run of
// triangles that share one texture mapping filled as one path with a texture brush.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "KivoPainterDevice.h"

namespace kivo3d {

namespace {

struct ScreenVertex {
    QPointF p; // on the target, in pixels
    QPointF t; // texture coordinates after the texture transform
    bool valid = false;
};

// One channel group of the stage's result: the texture's value (or 1 without it) times k.
struct Term {
    bool fromTexture = false;
    float k[4] = { 1, 1, 1, 1 }; // r, g, b, a
};

float Channel(Color c, int shift)
{
    return static_cast<float>((c >> shift) & 0xFF) / 255.0f;
}

Term ColorTerm(Color c)
{
    Term t;
    t.k[0] = Channel(c, 16);
    t.k[1] = Channel(c, 8);
    t.k[2] = Channel(c, 0);
    t.k[3] = Channel(c, 24);
    return t;
}

Term Argument(std::uint32_t arg, bool hasTexture, const Term& diffuse)
{
    switch (arg & 0xF) {
    case TA_TEXTURE: {
        // An unbound texture reads as opaque white.
        Term t;
        t.fromTexture = hasTexture;
        return t;
    }
    case TA_SPECULAR:
        return ColorTerm(0); // the vertices carry no specular colour
    default:
        return diffuse;
    }
}

Term Operation(
    std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, bool hasTexture, const Term& diffuse)
{
    switch (op) {
    case TOP_SELECTARG1:
        return Argument(arg1, hasTexture, diffuse);
    case TOP_SELECTARG2:
        return Argument(arg2, hasTexture, diffuse);
    case TOP_MODULATE: {
        Term a = Argument(arg1, hasTexture, diffuse);
        const Term b = Argument(arg2, hasTexture, diffuse);
        a.fromTexture = a.fromTexture || b.fromTexture;
        for (int i = 0; i < 4; ++i)
            a.k[i] *= b.k[i];
        return a;
    }
    default:
        return diffuse;
    }
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The texel-to-target map of a triangle; false when its texture coordinates are degenerate.
bool TriangleMap(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, double w,
    double h, QTransform& map)
{
    const double t1x = (b.t.x() - a.t.x()) * w, t1y = (b.t.y() - a.t.y()) * h;
    const double t2x = (c.t.x() - a.t.x()) * w, t2y = (c.t.y() - a.t.y()) * h;
    const double det = t1x * t2y - t2x * t1y;
    if (std::abs(det) < 1e-12)
        return false;
    const double s1x = b.p.x() - a.p.x(), s1y = b.p.y() - a.p.y();
    const double s2x = c.p.x() - a.p.x(), s2y = c.p.y() - a.p.y();
    // [s1 s2] · inverse([t1 t2]), columns.
    const double i11 = t2y / det, i12 = -t2x / det, i21 = -t1y / det, i22 = t1x / det;
    const double m11 = s1x * i11 + s2x * i21; // x' from x
    const double m21 = s1x * i12 + s2x * i22; // x' from y
    const double m12 = s1y * i11 + s2y * i21; // y' from x
    const double m22 = s1y * i12 + s2y * i22; // y' from y
    const double ax = a.t.x() * w, ay = a.t.y() * h;
    map = QTransform(
        m11, m12, m21, m22, a.p.x() - (m11 * ax + m21 * ay), a.p.y() - (m12 * ax + m22 * ay));
    return true;
}

bool SameMap(const QTransform& a, const QTransform& b)
{
    const double e = 1e-6;
    const double scale
        = 1 + std::abs(a.m11()) + std::abs(a.m22()) + std::abs(a.m12()) + std::abs(a.m21());
    return std::abs(a.m11() - b.m11()) <= e * scale && std::abs(a.m12() - b.m12()) <= e * scale
        && std::abs(a.m21() - b.m21()) <= e * scale && std::abs(a.m22() - b.m22()) <= e * scale
        && std::abs(a.dx() - b.dx()) <= 1e-3 && std::abs(a.dy() - b.dy()) <= 1e-3;
}

// The texture level as straight-alpha pixels with the stage's result applied: rgb and alpha
// from the texture (times their factors) or from the factors alone.
QImage ShadeTexture(const QImage& level, const Term& rgb, const Term& alpha, bool pad)
{
    QImage src = level.convertToFormat(QImage::Format_ARGB32);
    const bool plain = rgb.fromTexture && alpha.fromTexture && rgb.k[0] == 1 && rgb.k[1] == 1
        && rgb.k[2] == 1 && alpha.k[3] == 1;
    if (!plain) {
        for (int y = 0; y < src.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(src.scanLine(y));
            for (int x = 0; x < src.width(); ++x) {
                const QRgb p = line[x];
                const float r = (rgb.fromTexture ? qRed(p) / 255.0f : 1.0f) * rgb.k[0];
                const float g = (rgb.fromTexture ? qGreen(p) / 255.0f : 1.0f) * rgb.k[1];
                const float b = (rgb.fromTexture ? qBlue(p) / 255.0f : 1.0f) * rgb.k[2];
                const float a = (alpha.fromTexture ? qAlpha(p) / 255.0f : 1.0f) * alpha.k[3];
                line[x] = qRgba(static_cast<int>(std::lround(Clamp01(r) * 255)),
                    static_cast<int>(std::lround(Clamp01(g) * 255)),
                    static_cast<int>(std::lround(Clamp01(b) * 255)),
                    static_cast<int>(std::lround(Clamp01(a) * 255)));
            }
        }
    }
    if (pad) {
        // A border of repeated edge texels: filtering next to an edge reads the edge itself,
        // as clamped addressing does, and not the far side of the tiled brush.
        QImage padded(src.width() + 2, src.height() + 2, QImage::Format_ARGB32);
        for (int y = 0; y < padded.height(); ++y) {
            const int sy = std::clamp(y - 1, 0, src.height() - 1);
            const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
            auto* to = reinterpret_cast<QRgb*>(padded.scanLine(y));
            for (int x = 0; x < padded.width(); ++x)
                to[x] = from[std::clamp(x - 1, 0, src.width() - 1)];
        }
        src = std::move(padded);
    }
    return src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

Result TPainterDevice::Draw(PrimitiveType type, std::uint32_t count, const std::uint8_t* data,
    std::size_t available, std::uint32_t stride)
{
    if (FFVF != FVF_XYZ_DIFFUSE_TEX1 || stride < sizeof(Vertex))
        return kInvalidCall;
    if (type != PT_TRIANGLELIST && type != PT_TRIANGLESTRIP && type != PT_TRIANGLEFAN)
        return kInvalidCall;
    if (count == 0)
        return kOk;
    const std::uint64_t needed
        = type == PT_TRIANGLELIST ? 3 * std::uint64_t(count) : std::uint64_t(count) + 2;
    if (needed * stride > available)
        return kInvalidCall;

    std::vector<Vertex> vertices(needed);
    for (std::uint64_t i = 0; i < needed; ++i)
        std::memcpy(&vertices[i], data + i * stride, sizeof(Vertex));

    // Positions onto the viewport; texture coordinates through the texture transform.
    const Matrix full = Multiply(
        Multiply(FTransforms[TS_WORLD], FTransforms[TS_VIEW]), FTransforms[TS_PROJECTION]);
    const bool texTransform = FStageStates[TSS_TEXTURETRANSFORMFLAGS] == TTFF_COUNT2;
    std::vector<ScreenVertex> screen(needed);
    for (std::uint64_t i = 0; i < needed; ++i) {
        const Vertex& v = vertices[i];
        const Vector4 clip = Transform(Vector4 { v.x, v.y, v.z, 1 }, full);
        ScreenVertex& s = screen[i];
        s.valid = clip.w > 0;
        if (!s.valid)
            continue;
        const double nx = clip.x / clip.w, ny = clip.y / clip.w;
        s.p = QPointF(FViewport.X + (nx + 1) * 0.5 * FViewport.Width,
            FViewport.Y + (1 - ny) * 0.5 * FViewport.Height);
        if (texTransform) {
            const Vector4 t = Transform(Vector4 { v.u, v.v, 1, 0 }, FTransforms[TS_TEXTURE0]);
            s.t = QPointF(t.x, t.y);
        } else {
            s.t = QPointF(v.u, v.v);
        }
    }

    // The triangles, culled by their winding on the target.
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::array<std::uint32_t, 3> t;
        if (type == PT_TRIANGLELIST)
            t = { 3 * i, 3 * i + 1, 3 * i + 2 };
        else if (type == PT_TRIANGLEFAN)
            t = { 0, i + 1, i + 2 };
        else if (i % 2 == 0)
            t = { i, i + 1, i + 2 };
        else
            t = { i + 1, i, i + 2 };
        const ScreenVertex &a = screen[t[0]], &b = screen[t[1]], &c = screen[t[2]];
        if (!a.valid || !b.valid || !c.valid)
            continue;
        const double cross
            = (b.p.x() - a.p.x()) * (c.p.y() - a.p.y()) - (b.p.y() - a.p.y()) * (c.p.x() - a.p.x());
        if (cross == 0)
            continue;
        // On the target y points down: a positive cross product turns clockwise.
        const std::uint32_t cull = FRenderStates[RS_CULLMODE];
        if ((cull == CULL_CCW && cross < 0) || (cull == CULL_CW && cross > 0))
            continue;
        triangles.push_back(t);
    }
    if (triangles.empty())
        return kOk;

    // The colour every vertex carries (the first one's), or the lit colour.
    Term diffuse = ColorTerm(vertices[0].diffuse);
    if (FRenderStates[RS_LIGHTING] != 0) {
        // No lights are ever set: a lit shape shows its emissive colour plus the ambient
        // light times its ambient colour, with the alpha of its diffuse colour.
        const bool vertexColors = FRenderStates[RS_COLORVERTEX] != 0;
        auto source = [&](RenderState state, const ColorValue& material) {
            Term t;
            if (vertexColors && FRenderStates[state] == MCS_COLOR1)
                return diffuse;
            if (vertexColors && FRenderStates[state] == MCS_COLOR2)
                return ColorTerm(0);
            t.k[0] = material.r;
            t.k[1] = material.g;
            t.k[2] = material.b;
            t.k[3] = material.a;
            return t;
        };
        const Term emissive = source(RS_EMISSIVEMATERIALSOURCE, FMaterial.Emissive);
        const Term ambient = source(RS_AMBIENTMATERIALSOURCE, FMaterial.Ambient);
        const Term diffuseSource = source(RS_DIFFUSEMATERIALSOURCE, FMaterial.Diffuse);
        const Term light = ColorTerm(FRenderStates[RS_AMBIENT]);
        Term lit;
        for (int i = 0; i < 3; ++i)
            lit.k[i] = Clamp01(emissive.k[i] + light.k[i] * ambient.k[i]);
        lit.k[3] = Clamp01(diffuseSource.k[3]);
        diffuse = lit;
    }

    const bool hasTexture = FTexture && FTexture->GetLevelCount() > 0;
    Term rgb = diffuse, alpha = diffuse;
    if (FStageStates[TSS_COLOROP] != TOP_DISABLE) {
        rgb = Operation(FStageStates[TSS_COLOROP], FStageStates[TSS_COLORARG1],
            FStageStates[TSS_COLORARG2], hasTexture, diffuse);
        if (FStageStates[TSS_ALPHAOP] != TOP_DISABLE)
            alpha = Operation(FStageStates[TSS_ALPHAOP], FStageStates[TSS_ALPHAARG1],
                FStageStates[TSS_ALPHAARG2], hasTexture, diffuse);
    }
    const bool textured = rgb.fromTexture || alpha.fromTexture;

    QPainter painter(&FTarget);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(QRect(static_cast<int>(FViewport.X), static_cast<int>(FViewport.Y),
        static_cast<int>(FViewport.Width), static_cast<int>(FViewport.Height)));
    const bool blend = FRenderStates[RS_ALPHABLENDENABLE] != 0;
    const std::uint32_t src = FRenderStates[RS_SRCBLEND], dst = FRenderStates[RS_DESTBLEND];
    if (!blend || (src == BLEND_ONE && dst == BLEND_ZERO))
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    else if (src == BLEND_ONE && dst == BLEND_ONE)
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
    else
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    auto pathOf = [&](std::size_t from, std::size_t to) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (std::size_t i = from; i < to; ++i) {
            const auto& t = triangles[i];
            path.moveTo(screen[t[0]].p);
            path.lineTo(screen[t[1]].p);
            path.lineTo(screen[t[2]].p);
            path.closeSubpath();
        }
        return path;
    };
    auto fill = [&](const QPainterPath& path, const QBrush& brush) {
        switch (FRenderStates[RS_FILLMODE]) {
        case FILL_WIREFRAME:
        case FILL_POINT:
            painter.setPen(QPen(brush, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
            break;
        default:
            painter.setPen(Qt::NoPen);
            painter.fillPath(path, brush);
            break;
        }
    };

    if (!textured) {
        const QColor color = QColor::fromRgbF(
            Clamp01(rgb.k[0]), Clamp01(rgb.k[1]), Clamp01(rgb.k[2]), Clamp01(alpha.k[3]));
        fill(pathOf(0, triangles.size()), QBrush(color));
        return kOk;
    }

    // The level: the largest unless reduced levels are sampled, then the one whose texels
    // come closest to the pixels they land on.
    const QImage& level0 = FTexture->Level(0);
    const double w0 = level0.width(), h0 = level0.height();
    double texelsPerPixel = 1;
    {
        const auto& t = triangles[0];
        const ScreenVertex &a = screen[t[0]], &b = screen[t[1]], &c = screen[t[2]];
        const double texArea = std::abs((b.t.x() - a.t.x()) * (c.t.y() - a.t.y())
                                   - (b.t.y() - a.t.y()) * (c.t.x() - a.t.x()))
            * w0 * h0;
        const double pixArea = std::abs(
            (b.p.x() - a.p.x()) * (c.p.y() - a.p.y()) - (b.p.y() - a.p.y()) * (c.p.x() - a.p.x()));
        if (pixArea > 0)
            texelsPerPixel = texArea / pixArea;
    }
    std::uint32_t levelIndex = 0;
    if (FSamplerStates[SAMP_MIPFILTER] != TEXF_NONE && FTexture->GetLevelCount() > 1
        && texelsPerPixel > 1) {
        const double lod = 0.5 * std::log2(texelsPerPixel);
        levelIndex = std::min<std::uint32_t>(
            static_cast<std::uint32_t>(std::lround(lod)), FTexture->GetLevelCount() - 1);
    }
    const QImage& level = FTexture->Level(levelIndex);
    const std::uint32_t filter
        = texelsPerPixel > 1 ? FSamplerStates[SAMP_MINFILTER] : FSamplerStates[SAMP_MAGFILTER];
    painter.setRenderHint(QPainter::SmoothPixmapTransform, filter >= TEXF_LINEAR);
    const bool clamp = FSamplerStates[SAMP_ADDRESSU] == TADDRESS_CLAMP
        || FSamplerStates[SAMP_ADDRESSV] == TADDRESS_CLAMP;
    const QImage shaded = ShadeTexture(level, rgb, alpha, clamp);

    // Runs of triangles with one texel-to-target map become one path.
    std::size_t runStart = 0;
    QTransform runMap;
    bool runValid = false;
    auto flush = [&](std::size_t end) {
        if (end <= runStart)
            return;
        const QPainterPath path = pathOf(runStart, end);
        if (runValid) {
            QBrush brush(shaded);
            brush.setTransform(clamp ? QTransform::fromTranslate(-1, -1) * runMap : runMap);
            fill(path, brush);
        } else {
            // Coordinates that do not span the texture: the texel they name, flat.
            const auto& t = triangles[runStart];
            const QPointF at = screen[t[0]].t;
            const int x = std::clamp(
                static_cast<int>(std::floor(at.x() * level.width())), 0, level.width() - 1);
            const int y = std::clamp(
                static_cast<int>(std::floor(at.y() * level.height())), 0, level.height() - 1);
            fill(path,
                QBrush(QColor::fromRgba(shaded.pixel(x + (clamp ? 1 : 0), y + (clamp ? 1 : 0)))));
        }
    };
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const auto& t = triangles[i];
        QTransform map;
        const bool valid = TriangleMap(
            screen[t[0]], screen[t[1]], screen[t[2]], level.width(), level.height(), map);
        if (i == 0 || !valid || !runValid || !SameMap(map, runMap)) {
            flush(i);
            runStart = i;
            runMap = map;
            runValid = valid;
        }
    }
    flush(triangles.size());
    return kOk;
}

} // namespace kivo3d
