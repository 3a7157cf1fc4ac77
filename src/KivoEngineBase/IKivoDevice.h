// The engine's rendering device: a small device of our own with the shape of the part of a
// fixed-function 3-D pipeline that the engine draws with. It keeps view, projection, world and
// texture transforms (row vectors, a point multiplied from the left), a viewport, render,
// texture-stage and sampler states, one texture stage, vertex buffers of one vertex format,
// and draws triangle lists, strips and fans. Every shape of the engine lies at z = 0 under an
// orthographic projection, so each triangle lands on the target as a 2-D affine image of its
// texture; edges are not anti-aliased. IKivoDevice is the interface the nodes draw through;
// kivo3d::TPainterDevice (KivoPainterDevice.h) draws with QPainter into a QImage.
//
// Textures are built on any thread (CreateTexture, LockRect, write, UnlockRect) and become
// immutable once handed over: a node publishes its texture under its own lock, and the render
// thread binds the shared reference it took there. A texture is never changed after it was
// first bound.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <QImage>

namespace kivo3d {

// Call results: 0 for success, negative for failure.
using Result = std::int32_t;
constexpr Result kOk = 0;
constexpr Result kFailed = static_cast<Result>(0x80004005u);
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kOutOfVideoMemory = static_cast<Result>(0x8876017Cu);
constexpr Result kNotAvailable = static_cast<Result>(0x8876086Au);
constexpr Result kInvalidCall = static_cast<Result>(0x8876086Cu);
inline bool Failed(Result r)
{
    return r < 0;
}
inline bool Succeeded(Result r)
{
    return r >= 0;
}

// A colour value of the device: alpha in the top byte, then red, green, blue.
using Color = std::uint32_t;
constexpr Color MakeColorARGB(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return (Color(a) << 24) | (Color(r) << 16) | (Color(g) << 8) | Color(b);
}

// Surface formats, numbered as the engine's format tables number them. Textures are made in
// FMT_A8R8G8B8 (bytes B, G, R, A) and FMT_R5G6B5 (16 bits, red on top); the other names exist
// for the device-format checks.
enum Format : std::int32_t {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_R3G3B2 = 27,
    FMT_A8 = 28,
    FMT_A8R3G3B2 = 29,
    FMT_X4R4G4B4 = 30,
    FMT_A2B10G10R10 = 31,
    FMT_A8B8G8R8 = 32,
    FMT_X8B8G8R8 = 33,
    FMT_G16R16 = 34,
    FMT_A2R10G10B10 = 35,
    FMT_A16B16G16R16 = 36,
    FMT_A8P8 = 40,
    FMT_P8 = 41,
    FMT_L8 = 50,
    FMT_A8L8 = 51,
    FMT_A4L4 = 52,
    FMT_D16_LOCKABLE = 70,
    FMT_D32 = 71,
    FMT_D15S1 = 73,
    FMT_D24S8 = 75,
    FMT_D24X8 = 77,
    FMT_D24X4S4 = 79,
    FMT_D16 = 80,
    FMT_L16 = 81,
    FMT_D32F_LOCKABLE = 82,
    FMT_D24FS8 = 83,
    FMT_VERTEXDATA = 100,
    FMT_INDEX16 = 101,
    FMT_INDEX32 = 102,
};

// Format checks and resource creation.
constexpr std::uint32_t USAGE_DEPTHSTENCIL = 0x2;
constexpr std::uint32_t USAGE_AUTOGENMIPMAP = 0x400;
enum ResourceType : std::uint32_t { RTYPE_SURFACE = 1, RTYPE_TEXTURE = 3 };
enum DeviceType : std::uint32_t { DEVTYPE_HAL = 1 };
enum Pool : std::uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1 };
constexpr std::uint32_t kDefaultAdapter = 0;

// A 4x4 matrix, elements _11 to _44 row by row, used with row vectors.
struct Matrix {
    float _11 = 0, _12 = 0, _13 = 0, _14 = 0;
    float _21 = 0, _22 = 0, _23 = 0, _24 = 0;
    float _31 = 0, _32 = 0, _33 = 0, _34 = 0;
    float _41 = 0, _42 = 0, _43 = 0, _44 = 0;

    float& at(int row, int col) { return (&_11)[row * 4 + col]; }
    float at(int row, int col) const { return (&_11)[row * 4 + col]; }
};
// a · b: a point transformed by the result is transformed by a, then by b.
Matrix Multiply(const Matrix& a, const Matrix& b);
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};
// The row vector v multiplied from the left: v · m.
Vector4 Transform(const Vector4& v, const Matrix& m);

// The viewport: a rectangle of the target in pixels, and the depth range.
struct Viewport {
    std::uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0, MaxZ = 1;
};

enum TransformState : std::uint32_t { TS_VIEW, TS_PROJECTION, TS_WORLD, TS_TEXTURE0, TS_COUNT };

enum RenderState : std::uint32_t {
    RS_FILLMODE, // FILL_*; FILL_SOLID
    RS_CULLMODE, // CULL_*; CULL_CCW
    RS_ZENABLE, // stored; every shape lies at z = 0
    RS_ZWRITEENABLE, // stored
    RS_ALPHABLENDENABLE, // 0 or 1; 0
    RS_SRCBLEND, // BLEND_*; BLEND_ONE
    RS_DESTBLEND, // BLEND_*; BLEND_ZERO
    RS_LIGHTING, // 0 or 1; 1
    RS_AMBIENT, // Color of the ambient light; 0
    RS_COLORVERTEX, // 0 or 1; 1
    RS_DIFFUSEMATERIALSOURCE, // MCS_*; MCS_COLOR1
    RS_SPECULARMATERIALSOURCE, // MCS_*; MCS_COLOR2
    RS_AMBIENTMATERIALSOURCE, // MCS_*; MCS_MATERIAL
    RS_EMISSIVEMATERIALSOURCE, // MCS_*; MCS_MATERIAL
    RS_COUNT
};
enum : std::uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
// Culling looks at the winding of a triangle as it lands on the target.
enum : std::uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum : std::uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
};
enum : std::uint32_t { MCS_MATERIAL = 0, MCS_COLOR1 = 1, MCS_COLOR2 = 2 };

enum TextureStageState : std::uint32_t {
    TSS_COLOROP, // TOP_*; TOP_MODULATE
    TSS_COLORARG1, // TA_*; TA_TEXTURE
    TSS_COLORARG2, // TA_*; TA_CURRENT
    TSS_ALPHAOP, // TOP_*; TOP_SELECTARG1
    TSS_ALPHAARG1, // TA_*; TA_TEXTURE
    TSS_ALPHAARG2, // TA_*; TA_CURRENT
    TSS_TEXTURETRANSFORMFLAGS, // TTFF_*; TTFF_DISABLE
    TSS_COUNT
};
enum : std::uint32_t { TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4 };
// Arguments: on the one stage there is, the current colour is the vertex colour.
enum : std::uint32_t { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_SPECULAR = 4 };
// With TTFF_COUNT2 the coordinates (u, v, 1, 0) are multiplied by the TS_TEXTURE0 matrix.
enum : std::uint32_t { TTFF_DISABLE = 0, TTFF_COUNT2 = 2 };

enum SamplerState : std::uint32_t {
    SAMP_ADDRESSU, // TADDRESS_*; TADDRESS_WRAP
    SAMP_ADDRESSV,
    SAMP_MAGFILTER, // TEXF_*; TEXF_POINT
    SAMP_MINFILTER, // TEXF_*; TEXF_POINT
    SAMP_MIPFILTER, // TEXF_*; TEXF_NONE
    SAMP_COUNT
};
enum : std::uint32_t { TADDRESS_WRAP = 1, TADDRESS_CLAMP = 3 };
// The device samples with point and linear filters; the better filters draw as linear.
enum : std::uint32_t {
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
    TEXF_ANISOTROPIC = 3,
    TEXF_PYRAMIDALQUAD = 6,
    TEXF_GAUSSIANQUAD = 7,
};

// The capability bits of the texture filters.
enum : std::uint32_t {
    PTFILTERCAPS_MINFPOINT = 0x100,
    PTFILTERCAPS_MINFLINEAR = 0x200,
    PTFILTERCAPS_MINFANISOTROPIC = 0x400,
    PTFILTERCAPS_MINFPYRAMIDALQUAD = 0x800,
    PTFILTERCAPS_MINFGAUSSIANQUAD = 0x1000,
    PTFILTERCAPS_MIPFPOINT = 0x10000,
    PTFILTERCAPS_MIPFLINEAR = 0x20000,
    PTFILTERCAPS_MAGFPOINT = 0x1000000,
    PTFILTERCAPS_MAGFLINEAR = 0x2000000,
    PTFILTERCAPS_MAGFANISOTROPIC = 0x4000000,
    PTFILTERCAPS_MAGFPYRAMIDALQUAD = 0x8000000,
    PTFILTERCAPS_MAGFGAUSSIANQUAD = 0x10000000,
};

struct Caps {
    std::uint32_t MaxTextureWidth = 4096;
    std::uint32_t MaxTextureHeight = 4096;
    std::uint32_t TextureFilterCaps = PTFILTERCAPS_MINFPOINT | PTFILTERCAPS_MINFLINEAR
        | PTFILTERCAPS_MIPFPOINT | PTFILTERCAPS_MIPFLINEAR | PTFILTERCAPS_MAGFPOINT
        | PTFILTERCAPS_MAGFLINEAR;
};

struct DisplayMode {
    std::uint32_t Width = 0, Height = 0, RefreshRate = 0;
    kivo3d::Format Format = FMT_X8R8G8B8;
};

// The lighting material; with lighting on and no lights, a shape shows its emissive colour.
struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};
struct Material {
    ColorValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};

// The one vertex format: position, diffuse colour, one pair of texture coordinates.
constexpr std::uint32_t FVF_XYZ = 0x2;
constexpr std::uint32_t FVF_DIFFUSE = 0x40;
constexpr std::uint32_t FVF_TEX1 = 0x100;
constexpr std::uint32_t FVF_XYZ_DIFFUSE_TEX1 = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1; // 322
struct Vertex {
    float x = 0, y = 0, z = 0;
    Color diffuse = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(Vertex) == 24);

enum PrimitiveType : std::uint32_t {
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

enum : std::uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

struct SurfaceDesc {
    kivo3d::Format Format = FMT_UNKNOWN;
    std::uint32_t Width = 0, Height = 0;
};
struct LockedRect {
    int Pitch = 0; // bytes from one row to the next
    void* pBits = nullptr;
};

// A texture: its levels, level 0 the largest, each half the size of the one before (at least
// 1 x 1). Filled through LockRect / UnlockRect by the thread that made it, then shared and
// never changed again. The device draws only the levels the texture has.
class Texture {
public:
    Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, Format format);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::uint32_t GetLevelCount() const { return static_cast<std::uint32_t>(FLevels.size()); }
    Format GetFormat() const { return FFormat; }
    Result GetLevelDesc(std::uint32_t level, SurfaceDesc& desc) const;
    // The level's memory, row 0 first; kInvalidCall for a level that does not exist.
    Result LockRect(std::uint32_t level, LockedRect& locked);
    Result UnlockRect(std::uint32_t level);
    // The level as an image (Format_ARGB32 or Format_RGB16); a null image outside the range.
    const QImage& Level(std::uint32_t level) const;

private:
    Format FFormat;
    std::vector<QImage> FLevels;
};
using TexturePtr = std::shared_ptr<Texture>;

// A vertex buffer: plain memory of the given length.
class VertexBuffer {
public:
    explicit VertexBuffer(std::uint32_t length)
        : FData(length)
    {
    }
    std::uint32_t Length() const { return static_cast<std::uint32_t>(FData.size()); }
    // The bytes from offset on (size 0: to the end); kInvalidCall outside the buffer.
    Result Lock(std::uint32_t offset, std::uint32_t size, void** data);
    Result Unlock();
    const std::uint8_t* Data() const { return FData.data(); }

private:
    std::vector<std::uint8_t> FData;
};
using VertexBufferPtr = std::shared_ptr<VertexBuffer>;

} // namespace kivo3d

// The process-wide object that answers for the adapters: display mode, format checks and the
// device capabilities.
class IKivoD3D {
public:
    virtual ~IKivoD3D() = default;
    virtual kivo3d::Result GetAdapterDisplayMode(std::uint32_t adapter, kivo3d::DisplayMode& mode)
        = 0;
    // kOk when a resource of `checkFormat` with `usage` can be made on a display of
    // `adapterFormat`; kNotAvailable otherwise.
    virtual kivo3d::Result CheckDeviceFormat(std::uint32_t adapter, kivo3d::DeviceType type,
        kivo3d::Format adapterFormat, std::uint32_t usage, kivo3d::ResourceType rtype,
        kivo3d::Format checkFormat)
        = 0;
    virtual kivo3d::Result GetDeviceCaps(
        std::uint32_t adapter, kivo3d::DeviceType type, kivo3d::Caps& caps)
        = 0;
};

// The device. Every call is safe from any thread (the device is made for several threads:
// the prerender thread builds resources while the render thread draws); a sequence of state
// changes and draws belongs to the thread that holds the scene.
class IKivoDevice {
public:
    virtual ~IKivoDevice() = default;

    virtual kivo3d::Result GetDeviceCaps(kivo3d::Caps& caps) const = 0;
    // The size and format of the target (swap chain 0 only).
    virtual kivo3d::Result GetDisplayMode(
        std::uint32_t swapChain, kivo3d::DisplayMode& mode) const = 0;

    virtual kivo3d::Result BeginScene() = 0;
    virtual kivo3d::Result EndScene() = 0;
    // Shows what was drawn (the target of a headless device keeps it).
    virtual kivo3d::Result Present() = 0;
    // Clears the viewport's rectangle of the target to `color` (CLEAR_TARGET in flags).
    virtual kivo3d::Result Clear(
        std::uint32_t flags, kivo3d::Color color, float z = 1.0f, std::uint32_t stencil = 0)
        = 0;

    virtual kivo3d::Result SetTransform(kivo3d::TransformState state, const kivo3d::Matrix& m) = 0;
    virtual kivo3d::Result GetTransform(kivo3d::TransformState state, kivo3d::Matrix& m) const = 0;
    // current := m · current (m is applied first).
    virtual kivo3d::Result MultiplyTransform(kivo3d::TransformState state, const kivo3d::Matrix& m)
        = 0;
    virtual kivo3d::Result SetViewport(const kivo3d::Viewport& viewport) = 0;
    virtual kivo3d::Result GetViewport(kivo3d::Viewport& viewport) const = 0;

    virtual kivo3d::Result SetRenderState(kivo3d::RenderState state, std::uint32_t value) = 0;
    virtual kivo3d::Result GetRenderState(
        kivo3d::RenderState state, std::uint32_t& value) const = 0;
    virtual kivo3d::Result SetTextureStageState(
        std::uint32_t stage, kivo3d::TextureStageState state, std::uint32_t value)
        = 0;
    virtual kivo3d::Result SetSamplerState(
        std::uint32_t sampler, kivo3d::SamplerState state, std::uint32_t value)
        = 0;
    virtual kivo3d::Result SetMaterial(const kivo3d::Material& material) = 0;

    // Textures: made with `levels` levels (0: the whole chain down to 1 x 1), usage 0, format
    // FMT_A8R8G8B8 or FMT_R5G6B5. Any thread.
    virtual kivo3d::Result CreateTexture(std::uint32_t width, std::uint32_t height,
        std::uint32_t levels, std::uint32_t usage, kivo3d::Format format, kivo3d::Pool pool,
        kivo3d::TexturePtr& texture)
        = 0;
    // Binds the texture of stage 0 (nil unbinds); the device keeps a shared reference.
    virtual kivo3d::Result SetTexture(
        std::uint32_t stage, std::shared_ptr<const kivo3d::Texture> texture)
        = 0;

    virtual kivo3d::Result CreateVertexBuffer(std::uint32_t length, std::uint32_t usage,
        std::uint32_t fvf, kivo3d::Pool pool, kivo3d::VertexBufferPtr& buffer)
        = 0;
    virtual kivo3d::Result SetFVF(std::uint32_t fvf) = 0;
    virtual kivo3d::Result SetStreamSource(std::uint32_t stream, kivo3d::VertexBufferPtr buffer,
        std::uint32_t offset, std::uint32_t stride)
        = 0;
    // Draws `count` triangles from the vertex at `startVertex` of stream 0.
    virtual kivo3d::Result DrawPrimitive(
        kivo3d::PrimitiveType type, std::uint32_t startVertex, std::uint32_t count)
        = 0;
    // The same from memory of the caller.
    virtual kivo3d::Result DrawPrimitiveUP(
        kivo3d::PrimitiveType type, std::uint32_t count, const void* vertices, std::uint32_t stride)
        = 0;
};
