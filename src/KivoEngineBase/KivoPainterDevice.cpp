/*
 * Keeps the state of a fixed-function 3D device in plain arrays and paints through QPainter into
 * one QImage. The setters store their value, some after a check; nothing is painted from it until
 * DrawPrimitive or DrawPrimitiveUP locates the vertices and hands them to Draw, which reads
 * transforms, states, material and texture as they stand at that moment. Textures are chains of
 * QImages that callers fill in place through the lock methods. One recursive mutex guards the
 * device's members, and Draw relies on its callers to hold it. The vertex format, and for
 * DrawPrimitive a stream, must be set first, or the draw returns kInvalidCall.
 */
#include "KivoPainterDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTransform>

namespace kivo3d {

// ---------------------------------------------------------------------------------------------
// Matrices

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    // Vectors are rows here (see Transform), so the product applies a first and b second. Draw
    // depends on this when it multiplies world, view and projection in that order.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.at(i, k) * b.at(k, j);
            r.at(i, j) = sum;
        }
    return r;
}

// Row vector times matrix, so row 3 of m holds the translation: with x = 2, w = 1 and an identity
// matrix that has 5 at (3, 0), x becomes 2 * 1 + 1 * 5 = 7. With w = 0 that row drops out. The
// result is not divided by w; Draw does that after checking that w is positive.
Vector4 Transform(const Vector4& v, const Matrix& m)
{
    const float in[4] = { v.x, v.y, v.z, v.w };
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m.at(0, j) + in[1] * m.at(1, j) + in[2] * m.at(2, j) + in[3] * m.at(3, j);
    return Vector4 { out[0], out[1], out[2], out[3] };
}

namespace {

Matrix Identity()
{
    Matrix m;
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Textures and vertex buffers

Texture::Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, Format format)
    : FFormat(format)
{
    const QImage::Format qformat
        = format == FMT_R5G6B5 ? QImage::Format_RGB16 : QImage::Format_ARGB32;
    // Length of the full chain, from the larger side down to 1: for 8 x 2 the sides 8, 4 and 2 are
    // counted, which gives 4 levels of 8x2, 4x1, 2x1 and 1x1.
    std::uint32_t chain = 1;
    for (std::uint32_t side = std::max(width, height); side > 1; side /= 2)
        ++chain;
    // Zero asks for the full chain; a larger request than the chain is cut to it.
    const std::uint32_t count = levels == 0 ? chain : std::min(levels, chain);
    for (std::uint32_t i = 0; i < count; ++i) {
        QImage level(static_cast<int>(std::max<std::uint32_t>(1, width >> i)),
            static_cast<int>(std::max<std::uint32_t>(1, height >> i)), qformat);
        // QImage reports a failed allocation by being null. Dropping the levels already made
        // leaves a level count of 0, which CreateTexture turns into kOutOfMemory.
        if (level.isNull()) {
            FLevels.clear();
            return;
        }
        // A new QImage has uninitialised pixels.
        level.fill(0);
        FLevels.push_back(std::move(level));
    }
}

Result Texture::GetLevelDesc(std::uint32_t level, SurfaceDesc& desc) const
{
    if (level >= FLevels.size())
        return kInvalidCall;
    desc.Format = FFormat;
    desc.Width = static_cast<std::uint32_t>(FLevels[level].width());
    desc.Height = static_cast<std::uint32_t>(FLevels[level].height());
    return kOk;
}

// Gives direct access to the level's pixels, so writes take effect without a copy back. Callers
// must step rows by Pitch, not by width times pixel size: QImage aligns rows to 4 bytes, so a 5
// pixel wide FMT_R5G6B5 level has 10 bytes of pixels but a pitch of 12.
Result Texture::LockRect(std::uint32_t level, LockedRect& locked)
{
    if (level >= FLevels.size())
        return kInvalidCall;
    locked.pBits = FLevels[level].bits();
    locked.Pitch = static_cast<int>(FLevels[level].bytesPerLine());
    return kOk;
}

// Nothing to write back, since LockRect hands out the level's own memory; just the index is
// checked.
Result Texture::UnlockRect(std::uint32_t level)
{
    return level < FLevels.size() ? kOk : kInvalidCall;
}

const QImage& Texture::Level(std::uint32_t level) const
{
    // A shared null image, so that an index out of range still yields a reference that stays
    // valid.
    static const QImage none;
    return level < FLevels.size() ? FLevels[level] : none;
}

Result VertexBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data)
{
    // The size is compared with what is left after offset, because offset + size could wrap
    // around. In a buffer of 100 bytes, offset 40 allows a size up to 60.
    if (data == nullptr || offset > FData.size() || size > FData.size() - offset)
        return kInvalidCall;
    *data = FData.data() + offset;
    return kOk;
}

Result VertexBuffer::Unlock()
{
    return kOk;
}

// ---------------------------------------------------------------------------------------------
// The adapter

Result TPainterD3D::GetAdapterDisplayMode(std::uint32_t adapter, DisplayMode& mode)
{
    if (adapter != kDefaultAdapter)
        return kInvalidCall;
    mode = DisplayMode {};
    mode.Width = 1920;
    mode.Height = 1080;
    mode.RefreshRate = 60;
    // A program without a QGuiApplication has no screens to ask, so the 1920 x 1080 set above
    // stands.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            mode.Width = static_cast<std::uint32_t>(std::max(1, screen->size().width()));
            mode.Height = static_cast<std::uint32_t>(std::max(1, screen->size().height()));
        }
    mode.Format = FMT_X8R8G8B8;
    return kOk;
}

Result TPainterD3D::CheckDeviceFormat(std::uint32_t adapter, DeviceType type, Format adapterFormat,
    std::uint32_t usage, ResourceType rtype, Format checkFormat)
{
    // A wrong adapter, device type or display format is a bad call; a format that is merely
    // unsupported gives kNotAvailable below.
    if (adapter != kDefaultAdapter || type != DEVTYPE_HAL || adapterFormat != FMT_X8R8G8B8)
        return kInvalidCall;
    if (usage == USAGE_DEPTHSTENCIL && rtype == RTYPE_SURFACE)
        return checkFormat == FMT_D16 || checkFormat == FMT_D24X8 || checkFormat == FMT_D24S8
            ? kOk
            : kNotAvailable;
    if ((usage == 0 || usage == USAGE_AUTOGENMIPMAP) && rtype == RTYPE_TEXTURE)
        return checkFormat == FMT_A8R8G8B8 || checkFormat == FMT_R5G6B5 ? kOk : kNotAvailable;
    return kNotAvailable;
}

Result TPainterD3D::GetDeviceCaps(std::uint32_t adapter, DeviceType type, Caps& caps)
{
    if (adapter != kDefaultAdapter || type != DEVTYPE_HAL)
        return kInvalidCall;
    caps = Caps {};
    return kOk;
}

// ---------------------------------------------------------------------------------------------
// The device: state

TPainterDevice::TPainterDevice(int width, int height)
{
    for (Matrix& m : FTransforms)
        m = Identity();
    FRenderStates[RS_FILLMODE] = FILL_SOLID;
    FRenderStates[RS_CULLMODE] = CULL_CCW;
    FRenderStates[RS_ZENABLE] = 1;
    FRenderStates[RS_ZWRITEENABLE] = 1;
    FRenderStates[RS_ALPHABLENDENABLE] = 0;
    FRenderStates[RS_SRCBLEND] = BLEND_ONE;
    FRenderStates[RS_DESTBLEND] = BLEND_ZERO;
    // With lighting on and ambient light 0, Draw takes a shape's colour from the material's
    // emissive colour and just the alpha from the vertices. Callers that want vertex colours must
    // turn lighting off.
    FRenderStates[RS_LIGHTING] = 1;
    FRenderStates[RS_AMBIENT] = 0;
    FRenderStates[RS_COLORVERTEX] = 1;
    FRenderStates[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
    FRenderStates[RS_SPECULARMATERIALSOURCE] = MCS_COLOR2;
    FRenderStates[RS_AMBIENTMATERIALSOURCE] = MCS_MATERIAL;
    FRenderStates[RS_EMISSIVEMATERIALSOURCE] = MCS_MATERIAL;
    FStageStates[TSS_COLOROP] = TOP_MODULATE;
    FStageStates[TSS_COLORARG1] = TA_TEXTURE;
    FStageStates[TSS_COLORARG2] = TA_CURRENT;
    // Alpha comes from the texture alone, and Draw reads an unbound texture as opaque white, so
    // vertex alpha has no effect until this operation or its argument is changed.
    FStageStates[TSS_ALPHAOP] = TOP_SELECTARG1;
    FStageStates[TSS_ALPHAARG1] = TA_TEXTURE;
    FStageStates[TSS_ALPHAARG2] = TA_CURRENT;
    FStageStates[TSS_TEXTURETRANSFORMFLAGS] = TTFF_DISABLE;
    FSamplerStates[SAMP_ADDRESSU] = TADDRESS_WRAP;
    FSamplerStates[SAMP_ADDRESSV] = TADDRESS_WRAP;
    FSamplerStates[SAMP_MAGFILTER] = TEXF_POINT;
    FSamplerStates[SAMP_MINFILTER] = TEXF_POINT;
    // With TEXF_NONE Draw samples level 0 however small the shape becomes; reduced levels need
    // another value here.
    FSamplerStates[SAMP_MIPFILTER] = TEXF_NONE;
    Resize(width, height);
}

TPainterDevice::~TPainterDevice() = default;

void TPainterDevice::Resize(int width, int height)
{
    std::lock_guard lock(FLock);
    // At least 1 x 1, since QPainter cannot paint on a null image.
    FTarget = QImage(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    FTarget.fill(QColor(0, 0, 0, 255));
    // The old viewport could reach outside the new target, which SetViewport forbids. Transforms,
    // states and the bound texture are kept.
    FViewport = Viewport {};
    FViewport.Width = static_cast<std::uint32_t>(FTarget.width());
    FViewport.Height = static_cast<std::uint32_t>(FTarget.height());
}

QImage TPainterDevice::Image() const
{
    std::lock_guard lock(FLock);
    return FTarget.convertToFormat(QImage::Format_ARGB32);
}

// The copy shares its pixels with the target until the next Clear or Draw, when QImage detaches;
// the returned frame therefore does not change, but that paint call pays for a copy if the frame
// is still held.
QImage TPainterDevice::Frame() const
{
    std::lock_guard lock(FLock);
    return FTarget;
}

// CreateTexture checks sizes against these values; textures that already exist are unaffected.
void TPainterDevice::SetCaps(const Caps& caps)
{
    std::lock_guard lock(FLock);
    FCaps = caps;
}

Result TPainterDevice::GetDeviceCaps(Caps& caps) const
{
    std::lock_guard lock(FLock);
    caps = FCaps;
    return kOk;
}

Result TPainterDevice::GetDisplayMode(std::uint32_t swapChain, DisplayMode& mode) const
{
    if (swapChain != 0)
        return kInvalidCall;
    std::lock_guard lock(FLock);
    mode = DisplayMode {};
    mode.Width = static_cast<std::uint32_t>(FTarget.width());
    mode.Height = static_cast<std::uint32_t>(FTarget.height());
    mode.RefreshRate = 60;
    mode.Format = FMT_X8R8G8B8;
    return kOk;
}

// Clear and Draw paint straight into the target, so the scene calls and Present have nothing to
// start, finish or show.
Result TPainterDevice::BeginScene()
{
    return kOk;
}

Result TPainterDevice::EndScene()
{
    return kOk;
}

Result TPainterDevice::Present()
{
    return kOk;
}

Result TPainterDevice::Clear(std::uint32_t flags, Color color, float, std::uint32_t)
{
    // There is no depth or stencil buffer, so a call without CLEAR_TARGET succeeds and does
    // nothing.
    if ((flags & CLEAR_TARGET) == 0)
        return kOk;
    std::lock_guard lock(FLock);
    QPainter painter(&FTarget);
    // Source mode stores the colour with its alpha; the default mode would blend a translucent
    // colour over the old picture.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(static_cast<int>(FViewport.X), static_cast<int>(FViewport.Y),
                         static_cast<int>(FViewport.Width), static_cast<int>(FViewport.Height)),
        QColor::fromRgba(color));
    return kOk;
}

Result TPainterDevice::SetTransform(TransformState state, const Matrix& m)
{
    if (state >= TS_COUNT)
        return kInvalidCall;
    std::lock_guard lock(FLock);
    FTransforms[state] = m;
    return kOk;
}

Result TPainterDevice::GetTransform(TransformState state, Matrix& m) const
{
    if (state >= TS_COUNT)
        return kInvalidCall;
    std::lock_guard lock(FLock);
    m = FTransforms[state];
    return kOk;
}

Result TPainterDevice::MultiplyTransform(TransformState state, const Matrix& m)
{
    if (state >= TS_COUNT)
        return kInvalidCall;
    std::lock_guard lock(FLock);
    // m goes on the left and so acts before the current transform: with a translation set,
    // multiplying by a scale scales the vertex first and moves it afterwards.
    FTransforms[state] = Multiply(m, FTransforms[state]);
    return kOk;
}

// On a target 800 wide, X = 700 with Width = 200 reaches 900 and is refused, and the former
// viewport stays. The sums are made in 64 bits so that large values cannot wrap and pass.
Result TPainterDevice::SetViewport(const Viewport& viewport)
{
    std::lock_guard lock(FLock);
    // The viewport must lie inside the target.
    if (std::uint64_t(viewport.X) + viewport.Width > std::uint64_t(FTarget.width())
        || std::uint64_t(viewport.Y) + viewport.Height > std::uint64_t(FTarget.height()))
        return kInvalidCall;
    FViewport = viewport;
    return kOk;
}

Result TPainterDevice::GetViewport(Viewport& viewport) const
{
    std::lock_guard lock(FLock);
    viewport = FViewport;
    return kOk;
}

// Just the index is checked. An unknown value is stored and falls to Draw's default case, such as
// a solid fill for RS_FILLMODE.
Result TPainterDevice::SetRenderState(RenderState state, std::uint32_t value)
{
    if (state >= RS_COUNT)
        return kInvalidCall;
    std::lock_guard lock(FLock);
    FRenderStates[state] = value;
    return kOk;
}

Result TPainterDevice::GetRenderState(RenderState state, std::uint32_t& value) const
{
    if (state >= RS_COUNT)
        return kInvalidCall;
    std::lock_guard lock(FLock);
    value = FRenderStates[state];
    return kOk;
}

Result TPainterDevice::SetTextureStageState(
    std::uint32_t stage, TextureStageState state, std::uint32_t value)
{
    // One stage: the engine's fixed-function set-up never combines textures.
    if (stage != 0 || state >= TSS_COUNT)
        return kInvalidCall;
    std::lock_guard lock(FLock);
    FStageStates[state] = value;
    return kOk;
}

Result TPainterDevice::SetSamplerState(
    std::uint32_t sampler, SamplerState state, std::uint32_t value)
{
    if (sampler != 0 || state >= SAMP_COUNT)
        return kInvalidCall;
    std::lock_guard lock(FLock);
    FSamplerStates[state] = value;
    return kOk;
}

Result TPainterDevice::SetMaterial(const Material& material)
{
    std::lock_guard lock(FLock);
    FMaterial = material;
    return kOk;
}

Result TPainterDevice::CreateTexture(std::uint32_t width, std::uint32_t height,
    std::uint32_t levels, std::uint32_t usage, Format format, Pool pool, TexturePtr& texture)
{
    // Cleared first, so that the caller holds no old texture after a failure.
    texture.reset();
    Caps caps;
    GetDeviceCaps(caps);
    if (width == 0 || height == 0 || usage != 0 || (format != FMT_A8R8G8B8 && format != FMT_R5G6B5))
        return kInvalidCall;
    if (width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return kInvalidCall;
    auto made = std::make_shared<Texture>(width, height, levels, format);
    if (made->GetLevelCount() == 0)
        return kOutOfMemory;
    texture = std::move(made);
    return kOk;
}

// The device shares ownership, so the texture lives at least until another is set; null unbinds
// it. Draw reads the pixels at each call, so later writes to the texture show in the next draw.
Result TPainterDevice::SetTexture(std::uint32_t stage, std::shared_ptr<const Texture> texture)
{
    if (stage != 0)
        return kInvalidCall;
    std::lock_guard lock(FLock);
    FTexture = std::move(texture);
    return kOk;
}

Result TPainterDevice::CreateVertexBuffer(
    std::uint32_t length, std::uint32_t, std::uint32_t fvf, Pool, VertexBufferPtr& buffer)
{
    buffer.reset();
    if (length == 0 || (fvf != 0 && fvf != FVF_XYZ_DIFFUSE_TEX1))
        return kInvalidCall;
    buffer = std::make_shared<VertexBuffer>(length);
    return kOk;
}

// Any value is accepted here, but Draw refuses all except FVF_XYZ_DIFFUSE_TEX1, including the
// initial 0.
Result TPainterDevice::SetFVF(std::uint32_t fvf)
{
    std::lock_guard lock(FLock);
    FFVF = fvf;
    return kOk;
}

// A null buffer unbinds the stream, after which DrawPrimitive returns kInvalidCall. Offset and
// stride are in bytes and are checked against the buffer when drawing.
Result TPainterDevice::SetStreamSource(
    std::uint32_t stream, VertexBufferPtr buffer, std::uint32_t offset, std::uint32_t stride)
{
    if (stream != 0)
        return kInvalidCall;
    std::lock_guard lock(FLock);
    FStream = std::move(buffer);
    FStreamOffset = offset;
    FStreamStride = stride;
    return kOk;
}

Result TPainterDevice::DrawPrimitive(
    PrimitiveType type, std::uint32_t startVertex, std::uint32_t count)
{
    std::lock_guard lock(FLock);
    if (!FStream || FStreamStride == 0)
        return kInvalidCall;
    // In 64 bits, as the product can exceed 32. With offset 48, stride 24 and startVertex 2 the
    // first vertex lies at byte 96.
    const std::uint64_t start = FStreamOffset + std::uint64_t(startVertex) * FStreamStride;
    // Keeps the subtraction below from wrapping. A start right at the end passes with 0 bytes
    // left, and Draw then refuses any count above 0.
    if (start > FStream->Length())
        return kInvalidCall;
    return Draw(type, count, FStream->Data() + start, FStream->Length() - start, FStreamStride);
}

// The length of the caller's memory is not known here; it is taken from type and count, so
// vertices must really hold that much. Two triangles take 6 vertices as a list, but 4 as a strip
// or fan. The bound stream is left as it is.
Result TPainterDevice::DrawPrimitiveUP(
    PrimitiveType type, std::uint32_t count, const void* vertices, std::uint32_t stride)
{
    if (vertices == nullptr)
        return kInvalidCall;
    std::lock_guard lock(FLock);
    std::uint32_t needed = type == PT_TRIANGLELIST ? 3 * count : count + 2;
    return Draw(type, count, static_cast<const std::uint8_t*>(vertices),
        std::size_t(needed) * stride, stride);
}

} // namespace kivo3d
