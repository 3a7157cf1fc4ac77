// The device that draws with QPainter into a QImage, and the process-wide object that answers
// for it. Headless: it needs no window and no display (only text drawn into bitmaps needs a
// QGuiApplication, which Qt's offscreen platform provides).
#pragma once

#include <array>
#include <memory>
#include <mutex>

#include <QImage>

#include "IKivoDevice.h"

namespace kivo3d {

// The adapter of this program: a display of FMT_X8R8G8B8, depth formats D16, D24X8 and D24S8,
// textures in FMT_A8R8G8B8 and FMT_R5G6B5 (also with automatic reduced levels), point and
// linear filtering.
class TPainterD3D : public IKivoD3D {
public:
    Result GetAdapterDisplayMode(std::uint32_t adapter, DisplayMode& mode) override;
    Result CheckDeviceFormat(std::uint32_t adapter, DeviceType type, Format adapterFormat,
        std::uint32_t usage, ResourceType rtype, Format checkFormat) override;
    Result GetDeviceCaps(std::uint32_t adapter, DeviceType type, Caps& caps) override;
};

// Draws into its own target image (Format_ARGB32_Premultiplied), which starts opaque black.
class TPainterDevice : public IKivoDevice {
public:
    TPainterDevice(int width, int height);
    ~TPainterDevice() override;

    // A new target of this size (opaque black); the viewport becomes the whole target.
    void Resize(int width, int height);
    // A copy of the target with straight alpha (Format_ARGB32).
    QImage Image() const;
    // The target as drawn (premultiplied alpha), shared rather than converted: what a panel
    // puts on screen every frame.
    QImage Frame() const;
    // Replaces the capabilities the device reports (a smaller device).
    void SetCaps(const Caps& caps);

    Result GetDeviceCaps(Caps& caps) const override;
    Result GetDisplayMode(std::uint32_t swapChain, DisplayMode& mode) const override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    Result Clear(
        std::uint32_t flags, Color color, float z = 1.0f, std::uint32_t stencil = 0) override;
    Result SetTransform(TransformState state, const Matrix& m) override;
    Result GetTransform(TransformState state, Matrix& m) const override;
    Result MultiplyTransform(TransformState state, const Matrix& m) override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport& viewport) const override;
    Result SetRenderState(RenderState state, std::uint32_t value) override;
    Result GetRenderState(RenderState state, std::uint32_t& value) const override;
    Result SetTextureStageState(
        std::uint32_t stage, TextureStageState state, std::uint32_t value) override;
    Result SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) override;
    Result SetMaterial(const Material& material) override;
    Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
        std::uint32_t usage, Format format, Pool pool, TexturePtr& texture) override;
    Result SetTexture(std::uint32_t stage, std::shared_ptr<const Texture> texture) override;
    Result CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
        Pool pool, VertexBufferPtr& buffer) override;
    Result SetFVF(std::uint32_t fvf) override;
    Result SetStreamSource(std::uint32_t stream, VertexBufferPtr buffer, std::uint32_t offset,
        std::uint32_t stride) override;
    Result DrawPrimitive(
        PrimitiveType type, std::uint32_t startVertex, std::uint32_t count) override;
    Result DrawPrimitiveUP(PrimitiveType type, std::uint32_t count, const void* vertices,
        std::uint32_t stride) override;

private:
    Result Draw(PrimitiveType type, std::uint32_t count, const std::uint8_t* data,
        std::size_t available, std::uint32_t stride);

    // Guards every member below; any thread.
    mutable std::recursive_mutex FLock;
    QImage FTarget;
    Caps FCaps;
    Viewport FViewport;
    std::array<Matrix, TS_COUNT> FTransforms;
    std::array<std::uint32_t, RS_COUNT> FRenderStates {};
    std::array<std::uint32_t, TSS_COUNT> FStageStates {};
    std::array<std::uint32_t, SAMP_COUNT> FSamplerStates {};
    Material FMaterial;
    std::shared_ptr<const Texture> FTexture;
    std::uint32_t FFVF = 0;
    VertexBufferPtr FStream;
    std::uint32_t FStreamOffset = 0;
    std::uint32_t FStreamStride = 0;
};

} // namespace kivo3d
