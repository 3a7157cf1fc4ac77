/*
 * Draws quads through a TPainterDevice and compares single pixels of the image it returns with
 * expected ARGB values. Most tests follow one path: build a device, give it the unit scene, set
 * the states under test, draw, then probe the image. The scene runs from -0.5 to 0.5 on both axes
 * and fills the viewport, so expected pixels can be worked out from quad corners by hand. State
 * stays on a device from draw to draw; some tests rely on this to compare two draws, while
 * table-driven drawing tests build a new device for each row. Other tests check only return codes,
 * level sizes and buffer limits.
 */
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "KivoRenderTestSupport.h"

using namespace kivo3d;
using kivotest::MakeQuad;
using kivotest::Near;
using kivotest::Probe;

namespace {

constexpr int kSize = 100;

// A target pixel, counted from the top left, and the ARGB colour wanted there.
struct PixelCase {
    int x, y;
    std::uint32_t want;
};

// A tolerance of 0 asks for the exact colour; the default of 2 leaves room for rounding in
// blending and modulation. Coordinates are printed before the stream switches to hex, so they read
// as decimal and the colours as hex.
void ExpectPixels(const QImage& image, std::initializer_list<PixelCase> cases, int tolerance = 2)
{
    for (const PixelCase& c : cases)
        EXPECT_TRUE(Near(Probe(image, c.x, c.y), c.want, tolerance))
            << "pixel (" << c.x << ", " << c.y << ") is " << std::hex << Probe(image, c.x, c.y)
            << ", want " << c.want;
}

// The fan makes two triangles out of the quad's four vertices. A failed ASSERT leaves only this
// helper, so the calling test still goes on to its pixel checks.
void DrawQuad(IKivoDevice& device, const kivotest::Quad& q)
{
    ASSERT_EQ(device.DrawPrimitiveUP(PT_TRIANGLEFAN, 2, q.v, sizeof(Vertex)), kOk);
}

// A texture whose level 0 holds `pixels` (ARGB, row 0 first).
TexturePtr MakeTexture(IKivoDevice& device, int w, int h, const std::vector<std::uint32_t>& pixels,
    std::uint32_t levels = 1)
{
    TexturePtr texture;
    // EXPECT is used because the function returns a value, and gtest's ASSERT macros compile only
    // in functions returning void.
    EXPECT_EQ(device.CreateTexture(w, h, levels, 0, FMT_A8R8G8B8, POOL_MANAGED, texture), kOk);
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, locked), kOk);
    // Rows are copied one at a time because Pitch, the byte distance between rows, may exceed w *
    // 4. The vector must hold at least w * h entries. Levels above 0 are not written here.
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch, &pixels[y * w], w * 4);
    texture->UnlockRect(0);
    return texture;
}

// Writes four bytes per texel, so the texture must have a 32-bit format. The size is read from the
// level's own description, since each level is smaller than the one before.
void FillLevel(Texture& texture, std::uint32_t level, std::uint32_t color)
{
    SurfaceDesc desc;
    ASSERT_EQ(texture.GetLevelDesc(level, desc), kOk);
    LockedRect locked;
    ASSERT_EQ(texture.LockRect(level, locked), kOk);
    for (std::uint32_t y = 0; y < desc.Height; ++y)
        for (std::uint32_t x = 0; x < desc.Width; ++x)
            std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch + x * 4, &color, 4);
    texture.UnlockRect(level);
}

} // namespace

// Geometry is not anti-aliased: a quad covers exactly the pixels whose centres it holds.
TEST(KivoPainterDevice, QuadCoversExactlyItsPixels)
{
    // The quad's edges fall at 25 and 75. The centres of pixels 25 to 74 lie at 25.5 to 74.5 and
    // are inside, while 24.5 and 75.5 are outside, so the neighbours must stay pure black.
    TPainterDevice device(kSize, kSize);
    kivotest::SetUnitScene(device, kSize, kSize);
    DrawQuad(device, MakeQuad(-0.25f, -0.25f, 0.25f, 0.25f, 0xFFFF0000));
    const QImage image = device.Image();
    ExpectPixels(image,
        {
            { 25, 25, 0xFFFF0000 },
            { 74, 74, 0xFFFF0000 },
            { 50, 50, 0xFFFF0000 },
            { 24, 50, 0xFF000000 },
            { 75, 50, 0xFF000000 },
            { 50, 24, 0xFF000000 },
            { 50, 75, 0xFF000000 },
        },
        0);
}

// y points up in the scene and down on the target.
TEST(KivoPainterDevice, SceneYPointsUp)
{
    // Scene y from 0.25 to 0.5 maps to rows 0 to 24, so row 10 is green and row 90 is not touched.
    TPainterDevice device(kSize, kSize);
    kivotest::SetUnitScene(device, kSize, kSize);
    DrawQuad(device, MakeQuad(-0.5f, 0.25f, 0.5f, 0.5f, 0xFF00FF00));
    ExpectPixels(device.Image(), { { 50, 10, 0xFF00FF00 }, { 50, 90, 0xFF000000 } }, 0);
}

TEST(KivoPainterDevice, ClearAndDrawStayInsideTheViewport)
{
    TPainterDevice device(kSize, kSize);
    kivotest::SetUnitScene(device, kSize, kSize);
    Viewport right;
    right.X = 50;
    right.Width = 50;
    right.Height = 100;
    ASSERT_EQ(device.SetViewport(right), kOk);
    // Clear is limited to the viewport too, so column 25 keeps its black while column 75 turns
    // blue.
    device.Clear(CLEAR_TARGET, 0xFF0000FF);
    ExpectPixels(device.Image(), { { 25, 50, 0xFF000000 }, { 75, 50, 0xFF0000FF } }, 0);

    // The whole scene now maps onto the right half.
    DrawQuad(device, MakeQuad(-0.5f, -0.5f, 0.0f, 0.5f, 0xFFFFFFFF));
    // Scene x from -0.5 to 0 now covers columns 50 to 74: column 60 is white and column 80 still
    // shows the blue of the clear.
    ExpectPixels(device.Image(),
        { { 25, 50, 0xFF000000 }, { 60, 50, 0xFFFFFFFF }, { 80, 50, 0xFF0000FF } }, 0);

    // Columns 50 to 100 would need a target 101 wide, one more than there is, so the viewport is
    // refused.
    Viewport outside = right;
    outside.Width = 51;
    EXPECT_EQ(device.SetViewport(outside), kInvalidCall);
}

TEST(KivoPainterDevice, AlphaBlendWeighsByTheVertexAlpha)
{
    TPainterDevice device(kSize, kSize);
    kivotest::SetUnitScene(device, kSize, kSize);
    device.Clear(CLEAR_TARGET, 0xFF000000);
    device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // No texture: the alpha comes from the vertices once the stage's alpha operation is off
    // (an unbound texture reads as opaque white).
    device.SetTextureStageState(0, TSS_ALPHAOP, TOP_DISABLE);
    DrawQuad(device, MakeQuad(-0.5f, -0.5f, 0.0f, 0.5f, 0x80FFFFFF));
    // Without blending the colour replaces what was there, alpha included.
    device.SetRenderState(RS_ALPHABLENDENABLE, 0);
    DrawQuad(device, MakeQuad(0.0f, -0.5f, 0.5f, 0.5f, 0x80FFFFFF));
    // On the left, white at alpha 0x80 over black gives 255 * 128 / 255 = 128, or 0x80 per colour
    // channel. The target's alpha is expected to stay FF; weighing it like the colours would give
    // about BF. On the right the source is stored whole, with its alpha of 80.
    ExpectPixels(device.Image(), { { 25, 50, 0xFF808080 }, { 75, 50, 0x80FFFFFF } });
}

// Texture row 0 lies at v = 0, which the engine's quads put at the bottom.
TEST(KivoPainterDevice, TexturedQuadShowsRowZeroAtTheBottom)
{
    // The texels are listed row 0 first, red and green, then blue and white. Each covers 50 x 50
    // pixels, and the exact comparison leaves no room for filtering between them.
    TPainterDevice device(kSize, kSize);
    kivotest::SetUnitScene(device, kSize, kSize);
    const TexturePtr texture
        = MakeTexture(device, 2, 2, { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF });
    device.SetTexture(0, texture);
    DrawQuad(device, MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF));
    ExpectPixels(device.Image(),
        {
            { 10, 90, 0xFFFF0000 },
            { 90, 90, 0xFF00FF00 },
            { 10, 10, 0xFF0000FF },
            { 90, 10, 0xFFFFFFFF },
        },
        0);
}

TEST(KivoPainterDevice, StageOperationsCombineTextureAndVertexColour)
{
    struct Case {
        const char* what;
        std::uint32_t colorOp, alphaOp;
        Color diffuse;
        bool blend;
        std::uint32_t want;
    };
    // The texel is 80FF40. Modulated with 80 grey it gives 0x80 * 0x80 / 0xFF = 0x40, then 0x80
    // and 0x20, hence 408020. The alpha row reaches the same colour by another way: the texture's
    // alpha FF times the vertex alpha 80 leaves 80, which then weighs the plain texel over black.
    const Case cases[] = {
        { "modulate colour", TOP_MODULATE, TOP_SELECTARG1, 0xFF808080, false, 0xFF408020 },
        { "texture alone", TOP_SELECTARG1, TOP_SELECTARG1, 0xFF000000, false, 0xFF80FF40 },
        { "vertex colour alone", TOP_SELECTARG2, TOP_SELECTARG2, 0xFF102030, false, 0xFF102030 },
        // Alpha modulated with the vertex alpha, blended over black.
        { "alpha modulate", TOP_SELECTARG1, TOP_MODULATE, 0x80FFFFFF, true, 0xFF408020 },
        // A disabled stage passes the vertex colour.
        { "disabled", TOP_DISABLE, TOP_DISABLE, 0xFF0000FF, false, 0xFF0000FF },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new device for each row keeps stage and render states from carrying over to the next
        // one.
        TPainterDevice device(8, 8);
        kivotest::SetUnitScene(device, 8, 8);
        // With a single texel, the texture coordinates cannot influence the result.
        device.SetTexture(0, MakeTexture(device, 1, 1, { 0xFF80FF40 }));
        device.SetTextureStageState(0, TSS_COLOROP, c.colorOp);
        device.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        device.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        device.SetTextureStageState(0, TSS_ALPHAOP, c.alphaOp);
        device.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        device.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
        device.SetRenderState(RS_ALPHABLENDENABLE, c.blend ? 1 : 0);
        device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        device.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        DrawQuad(device, MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, c.diffuse));
        ExpectPixels(device.Image(), { { 4, 4, c.want } });
    }
}

TEST(KivoPainterDevice, UnboundTextureReadsAsOpaqueWhite)
{
    // No texture is set at all. White is neutral when multiplied, so the vertex colour has to
    // arrive unchanged.
    TPainterDevice device(8, 8);
    kivotest::SetUnitScene(device, 8, 8);
    DrawQuad(device, MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFF336699));
    ExpectPixels(device.Image(), { { 4, 4, 0xFF336699 } }, 0);
}

// With two-component texture transforms, (u, v, 1, 0) goes through TS_TEXTURE0: scaling the
// coordinates by a half shows only the first quarter of the texture.
TEST(KivoPainterDevice, TextureTransformCropsTheTexture)
{
    TPainterDevice device(kSize, kSize);
    kivotest::SetUnitScene(device, kSize, kSize);
    device.SetTexture(
        0, MakeTexture(device, 2, 2, { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF }));
    Matrix half;
    MatrixTextureScaling(half, 0.5f, 0.5f);
    // The matrix is set before both draws, so the flag alone accounts for the difference between
    // the left and right halves.
    device.SetTransform(TS_TEXTURE0, half);
    // Without the flag the matrix is not applied.
    DrawQuad(device, MakeQuad(-0.5f, -0.5f, 0.0f, 0.5f, 0xFFFFFFFF));
    device.SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
    DrawQuad(device, MakeQuad(0.0f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF));
    // At (5, 10) the left quad shows the upper left texel, blue. On the right u and v only reach
    // 0.5, which stays within the red texel even at column 95, where u is about 0.455.
    ExpectPixels(device.Image(),
        {
            { 5, 10, 0xFF0000FF },
            { 55, 10, 0xFFFF0000 },
            { 95, 10, 0xFFFF0000 },
            { 95, 90, 0xFFFF0000 },
        },
        0);
}

TEST(KivoPainterDevice, LinearFilteringBlendsNeighbouringTexels)
{
    TPainterDevice device(kSize, kSize);
    kivotest::SetUnitScene(device, kSize, kSize);
    // The texel centres lie at u 0.25 and 0.75. Column 50 has u 0.505, about 51 percent of the way
    // from black to white, which is why the check for the middle allows 8 steps around 0x80.
    device.SetTexture(0, MakeTexture(device, 2, 1, { 0xFF000000, 0xFFFFFFFF }));
    // Column 0 lies to the left of the first texel centre. With wrapping it would be mixed about
    // half and half with the white texel from the other end; clamping keeps it black.
    device.SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
    device.SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
    device.SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    DrawQuad(device, MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF));
    const QImage image = device.Image();
    // The middle is half way; the edges keep their own texel (clamped, not wrapped round).
    EXPECT_TRUE(Near(Probe(image, 50, 50), 0xFF808080, 8)) << std::hex << Probe(image, 50, 50);
    ExpectPixels(image, { { 0, 50, 0xFF000000 }, { 99, 50, 0xFFFFFFFF } }, 4);
}

TEST(KivoPainterDevice, CullingFollowsTheWindingOnTheTarget)
{
    struct Case {
        std::uint32_t cull;
        bool reversed;
        bool drawn;
    };
    const Case cases[] = {
        // The engine's quads turn counter-clockwise on the target, as in the scene.
        { CULL_CCW, false, false },
        { CULL_CCW, true, true },
        { CULL_CW, false, true },
        { CULL_CW, true, false },
        { CULL_NONE, true, true },
    };
    for (const Case& c : cases) {
        TPainterDevice device(8, 8);
        kivotest::SetUnitScene(device, 8, 8);
        device.SetRenderState(RS_CULLMODE, c.cull);
        kivotest::Quad q = MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF);
        // Swapping the second and fourth corners turns the fan 0, 1, 2, 3 into 0, 3, 2, 1: the
        // same area with the opposite winding.
        if (c.reversed)
            std::swap(q.v[1], q.v[3]);
        DrawQuad(device, q);
        // Both sides are booleans, so a row fails when a quad is missing as well as when one
        // appears that should have been culled.
        EXPECT_EQ(Probe(device.Image(), 4, 4) == 0xFFFFFFFF, c.drawn)
            << "cull " << c.cull << " reversed " << c.reversed;
    }
}

TEST(KivoPainterDevice, ReducedLevelsAreSampledOnlyWithAMipFilter)
{
    TPainterDevice device(kSize, kSize);
    kivotest::SetUnitScene(device, kSize, kSize);
    TexturePtr texture;
    // A level count of 0 asks for the full chain, here 8, 4, 2 and 1 texels a side.
    ASSERT_EQ(device.CreateTexture(8, 8, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, texture), kOk);
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    // A colour of its own for each level lets the probed pixel tell which level was sampled.
    FillLevel(*texture, 0, 0xFFFF0000);
    FillLevel(*texture, 1, 0xFF00FF00);
    FillLevel(*texture, 2, 0xFF0000FF);
    FillLevel(*texture, 3, 0xFFFFFFFF);
    device.SetTexture(0, texture);
    // 8 x 8 texels on 2 x 2 pixels: four texels a side per pixel, the level of 2 x 2.
    DrawQuad(device, MakeQuad(-0.5f, -0.5f, -0.48f, -0.48f, 0xFFFFFFFF));
    EXPECT_EQ(Probe(device.Image(), 0, 99), 0xFFFF0000u);
    // The first draw used level 0 despite the reduction. With the filter set, four texels per
    // pixel select level log2(4) = 2, which is blue. Pixel (0, 99) is the lower left corner, where
    // the tiny quad lies.
    device.SetSamplerState(0, SAMP_MIPFILTER, TEXF_POINT);
    DrawQuad(device, MakeQuad(-0.5f, -0.5f, -0.48f, -0.48f, 0xFFFFFFFF));
    EXPECT_EQ(Probe(device.Image(), 0, 99), 0xFF0000FFu);
}

TEST(KivoPainterDevice, TexturesHaveTheLevelsAskedFor)
{
    TPainterDevice device(8, 8);
    struct Case {
        std::uint32_t w, h, levels;
        Format format;
        std::uint32_t wantLevels, lastW, lastH;
    };
    // A count of 0 means down to 1 x 1: 256 halves eight times, giving 9 levels, while the height
    // stops at 1 on the way. A count beyond the full chain is cut to it, so 20 levels for 4 x 4
    // become 3.
    const Case cases[] = {
        { 256, 64, 0, FMT_A8R8G8B8, 9, 1, 1 },
        { 256, 64, 1, FMT_A8R8G8B8, 1, 256, 64 },
        { 256, 64, 3, FMT_R5G6B5, 3, 64, 16 },
        { 1, 1, 0, FMT_R5G6B5, 1, 1, 1 },
        { 4, 4, 20, FMT_A8R8G8B8, 3, 1, 1 },
    };
    for (const Case& c : cases) {
        TexturePtr texture;
        ASSERT_EQ(
            device.CreateTexture(c.w, c.h, c.levels, 0, c.format, POOL_MANAGED, texture), kOk);
        ASSERT_EQ(texture->GetLevelCount(), c.wantLevels) << c.w << "x" << c.h << " " << c.levels;
        SurfaceDesc desc;
        ASSERT_EQ(texture->GetLevelDesc(c.wantLevels - 1, desc), kOk);
        EXPECT_EQ(desc.Width, c.lastW);
        EXPECT_EQ(desc.Height, c.lastH);
        EXPECT_EQ(desc.Format, c.format);
        LockedRect locked;
        ASSERT_EQ(texture->LockRect(0, locked), kOk);
        EXPECT_GE(locked.Pitch, static_cast<int>(c.w * (c.format == FMT_R5G6B5 ? 2 : 4)));
        // Levels count from 0, so the level count itself is the first index that must be refused.
        EXPECT_EQ(texture->LockRect(c.wantLevels, locked), kInvalidCall);
    }
}

TEST(KivoPainterDevice, RefusesWhatItCannotDo)
{
    TPainterDevice device(8, 8);
    kivotest::SetUnitScene(device, 8, 8);
    TexturePtr texture;
    EXPECT_EQ(device.CreateTexture(0, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture), kInvalidCall);
    EXPECT_EQ(device.CreateTexture(4, 4, 1, 0, FMT_L8, POOL_MANAGED, texture), kInvalidCall);
    // The limit applies to each new texture: 32 exceeds the 16 now allowed, although the height of
    // 4 fits.
    Caps small;
    small.MaxTextureWidth = small.MaxTextureHeight = 16;
    device.SetCaps(small);
    EXPECT_EQ(device.CreateTexture(32, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture), kInvalidCall);
    // None of the refused calls may have left a texture in the output argument.
    EXPECT_FALSE(texture);

    // Draws: no stream, a stream too short for the count, another vertex format.
    EXPECT_EQ(device.DrawPrimitive(PT_TRIANGLELIST, 0, 1), kInvalidCall);
    VertexBufferPtr buffer;
    // 96 bytes hold four vertices of 24 bytes. A fan of n triangles needs n + 2 vertices, so two
    // fit and three do not; starting at vertex 1 needs a fifth vertex, and a list of two triangles
    // needs six.
    ASSERT_EQ(device.CreateVertexBuffer(96, 0, FVF_XYZ_DIFFUSE_TEX1, POOL_DEFAULT, buffer), kOk);
    device.SetStreamSource(0, buffer, 0, sizeof(Vertex));
    EXPECT_EQ(device.DrawPrimitive(PT_TRIANGLEFAN, 0, 2), kOk);
    EXPECT_EQ(device.DrawPrimitive(PT_TRIANGLEFAN, 0, 3), kInvalidCall);
    EXPECT_EQ(device.DrawPrimitive(PT_TRIANGLEFAN, 1, 2), kInvalidCall);
    EXPECT_EQ(device.DrawPrimitive(PT_TRIANGLELIST, 0, 2), kInvalidCall);
    void* data = nullptr;
    // Bytes 90 to 99 would run past the end at 96.
    EXPECT_EQ(buffer->Lock(90, 10, &data), kInvalidCall);
    // The draw below is the one accepted above, so only the changed vertex format can cause its
    // refusal.
    device.SetFVF(FVF_XYZ);
    EXPECT_EQ(device.DrawPrimitive(PT_TRIANGLEFAN, 0, 2), kInvalidCall);
}

TEST(KivoPainterDevice, VertexBufferDrawsLikeMemory)
{
    TPainterDevice device(kSize, kSize);
    kivotest::SetUnitScene(device, kSize, kSize);
    VertexBufferPtr buffer;
    ASSERT_EQ(device.CreateVertexBuffer(96, 0, FVF_XYZ_DIFFUSE_TEX1, POOL_DEFAULT, buffer), kOk);
    const kivotest::Quad q = MakeQuad(-0.5f, -0.5f, 0.0f, 0.0f, 0xFF00FFFF);
    void* data = nullptr;
    // Offset and size of 0 lock the whole buffer. The data is copied and unlocked before the draw
    // that reads it.
    ASSERT_EQ(buffer->Lock(0, 0, &data), kOk);
    std::memcpy(data, q.v, sizeof q.v);
    buffer->Unlock();
    device.SetStreamSource(0, buffer, 0, sizeof(Vertex));
    ASSERT_EQ(device.DrawPrimitive(PT_TRIANGLEFAN, 0, 2), kOk);
    ExpectPixels(device.Image(), { { 25, 75, 0xFF00FFFF }, { 75, 25, 0xFF000000 } }, 0);
}

// With lighting on and no lights a shape shows its material's emissive colour.
TEST(KivoPainterDevice, LightingWithoutLightsShowsTheEmissiveColour)
{
    TPainterDevice device(8, 8);
    kivotest::SetUnitScene(device, 8, 8);
    device.SetRenderState(RS_LIGHTING, 1);
    DrawQuad(device, MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF));
    EXPECT_EQ(Probe(device.Image(), 4, 4), 0xFF000000u);
    Material material;
    // The emissive alpha is 0 but the pixel is expected to be opaque, so its alpha cannot come
    // from here; the diffuse alpha is 1.
    material.Emissive = { 0, 1, 0, 0 };
    material.Diffuse = { 1, 1, 1, 1 };
    device.SetMaterial(material);
    // With vertex colours off, the material's own colours count and the white vertices do not tint
    // the result.
    device.SetRenderState(RS_COLORVERTEX, 0);
    DrawQuad(device, MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF));
    EXPECT_EQ(Probe(device.Image(), 4, 4), 0xFF00FF00u);
}

// Textures are built on another thread and handed over while the device draws.
TEST(KivoPainterDevice, TexturesBuiltOnAnotherThreadDraw)
{
    TPainterDevice device(16, 16);
    kivotest::SetUnitScene(device, 16, 16);
    std::shared_ptr<const Texture> handed;
    // Guards only the pointer handed. The texels need no lock, because the builder finishes each
    // texture before publishing it and makes a new one on the next turn.
    std::mutex lock;
    std::thread builder([&] {
        for (int i = 0; i < 50; ++i) {
            TexturePtr t = MakeTexture(device, 4, 4, std::vector<std::uint32_t>(16, 0xFF00FF00));
            std::lock_guard guard(lock);
            handed = t;
        }
    });
    for (int i = 0; i < 50; ++i) {
        // The copy keeps the texture alive while it is drawn, even if the builder replaces handed
        // meanwhile. It may still be null in early turns, which draws as an unbound texture.
        std::shared_ptr<const Texture> current;
        {
            std::lock_guard guard(lock);
            current = handed;
        }
        device.SetTexture(0, current);
        DrawQuad(device, MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF));
    }
    // After the join nothing else writes handed, so it is read without the lock, and it is certain
    // to hold the last green texture.
    builder.join();
    device.SetTexture(0, handed);
    DrawQuad(device, MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF));
    EXPECT_EQ(Probe(device.Image(), 8, 8), 0xFF00FF00u);
}
