/*
 * Turns a colour and a few sizes into vertices and draws them as flat quads or frames. Setters
 * only store a value and raise FUpdated; PreRender later creates the buffer and fills it, Render
 * refills it if something changed since, and PostRender drops it and raises FUpdated again so that
 * the next PreRender starts over. FVertexArray is the copy in main memory, written first and then
 * uploaded whole. The node's own lock guards this state and has to be recursive: PreRender and
 * Render hold it while they call FillVertexBuffer, which takes it again.
 */
#include "U_Kivo_Geometry.h"

#include <cmath>
#include <cstring>

#include "U_Kivo_NodeIcons.h"

namespace {

constexpr std::uint32_t kPlaneBytes = 4 * sizeof(kivo3d::Vertex); // 96
// 16 triangles of three corners each: the frame is drawn as a triangle list, so shared corners are
// repeated.
constexpr std::uint32_t kBoxBytes = 48 * sizeof(kivo3d::Vertex); // 1152

// The four corners of a w x h quad about the origin, in fan order, uv (0, 0) at the bottom left.
void QuadVertices(kivo3d::Vertex* v, float w, float h, kivo3d::Color color)
{
    v[0] = { -w / 2, -h / 2, 0, color, 0, 0 };
    v[1] = { w / 2, -h / 2, 0, color, 1, 0 };
    v[2] = { w / 2, h / 2, 0, color, 1, 1 };
    v[3] = { -w / 2, h / 2, 0, color, 0, 1 };
}

// The frame's triangles: corner indexes (x, y) into {-W/2, -CW/2, CW/2, W/2} and
// {-H/2, -CH/2, CH/2, H/2}, three corners each, the eight outer cells of the 3 x 3 grid.
constexpr int kBoxTriangles[16][3][2] = {
    { { 0, 0 }, { 1, 1 }, { 0, 1 } },
    { { 0, 0 }, { 1, 0 }, { 1, 1 } },
    { { 1, 0 }, { 2, 0 }, { 1, 1 } },
    { { 2, 0 }, { 2, 1 }, { 1, 1 } },
    { { 2, 0 }, { 3, 0 }, { 2, 1 } },
    { { 3, 0 }, { 3, 1 }, { 2, 1 } },
    { { 2, 1 }, { 3, 2 }, { 2, 2 } },
    { { 2, 1 }, { 3, 1 }, { 3, 2 } },
    { { 2, 2 }, { 3, 2 }, { 3, 3 } },
    { { 2, 2 }, { 3, 3 }, { 2, 3 } },
    { { 2, 2 }, { 2, 3 }, { 1, 3 } },
    { { 1, 2 }, { 2, 2 }, { 1, 3 } },
    { { 1, 2 }, { 1, 3 }, { 0, 3 } },
    { { 0, 2 }, { 1, 2 }, { 0, 3 } },
    { { 0, 1 }, { 1, 2 }, { 0, 2 } },
    { { 0, 1 }, { 1, 1 }, { 1, 2 } },
};

// Alpha comes in apart from the colour because the box scales it by the state's Alpha, while the
// plane passes its Diffuse alpha as it is.
kivo3d::Color DeviceColor(const TColor4b& c, std::uint8_t alpha)
{
    return kivo3d::MakeColorARGB(alpha, c.r, c.g, c.b);
}

// Copies `count` vertices into the buffer.
void Upload(const kivo3d::VertexBufferPtr& buffer, const kivo3d::Vertex* vertices, int count)
{
    const std::uint32_t bytes = static_cast<std::uint32_t>(count * sizeof(kivo3d::Vertex));
    void* data = nullptr;
    // Unlock pairs only with a Lock that succeeded; after a failed one data may still be null, so
    // nothing is copied.
    if (kivo3d::Succeeded(buffer->Lock(0, bytes, &data))) {
        std::memcpy(data, vertices, bytes);
        buffer->Unlock();
    }
}

// Draws stream 0 with the view transform as it was (read before, set back after).
template <class DrawFn> void DrawKeepingView(IKivoDevice& device, DrawFn draw)
{
    kivo3d::Matrix view;
    device.GetTransform(kivo3d::TS_VIEW, view);
    // With culling off the quad shows from both sides, and a plane with one negative size, whose
    // corners wind the other way, is still drawn. The cull mode and vertex format stay set
    // afterwards; only the view is put back.
    device.SetRenderState(kivo3d::RS_CULLMODE, kivo3d::CULL_NONE);
    device.SetFVF(kivo3d::FVF_XYZ_DIFFUSE_TEX1);
    draw();
    device.SetTransform(kivo3d::TS_VIEW, view);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

TKivo_Geometry::TKivo_Geometry()
    : FDiffuse(MakeColor4b(255, 255, 255, 255))
{
    SetPreRenderedMaxLevel(1);
    // The field writes through SetDiffuse, so a change made through it marks the vertices stale
    // just as a direct call does.
    AddFieldc4b(
        "Diffuse", [this] { return Diffuse(); }, [this](const TColor4b& v) { SetDiffuse(v); });
}

void TKivo_Geometry::InitInfo()
{
    MakeNodeInfo("Geometry");
}

// Assign is picked by the static type of its argument, so each geometry needs a Clone of its own;
// with this one a plane would come back as a bare TKivo_Geometry.
std::unique_ptr<TKivo_Node> TKivo_Geometry::Clone() const
{
    auto node = New<TKivo_Geometry>();
    node->Assign(*this);
    return node;
}

void TKivo_Geometry::Assign(const TKivo_Geometry& source)
{
    TKivo_Node::Assign(source);
    // Diffuse() returns a copy and lets go of the source's lock before SetDiffuse takes this
    // node's, so the two locks are not held together here.
    SetDiffuse(source.Diffuse());
}

TColor4b TKivo_Geometry::Diffuse() const
{
    std::lock_guard guard(*this);
    return FDiffuse;
}

void TKivo_Geometry::SetDiffuse(const TColor4b& value)
{
    std::lock_guard guard(*this);
    FDiffuse = value;
    // Raised under the same lock as the value, so a thread that renders cannot see the new colour
    // with the flag still down.
    FUpdated = true;
}

// ---------------------------------------------------------------------------------------------
// Plane

TKivo_Plane::TKivo_Plane()
{
    AddFieldd(
        "Height", [this] { return Height(); }, [this](const double& v) { SetHeight(v); });
    AddFieldd(
        "Width", [this] { return Width(); }, [this](const double& v) { SetWidth(v); });
    AddFieldi(
        "Slice", [this] { return Slice(); }, [this](const std::int32_t& v) { SetSlice(v); });
    AddFieldi(
        "Stack", [this] { return Stack(); }, [this](const std::int32_t& v) { SetStack(v); });
}

void TKivo_Plane::InitInfo()
{
    MakeNodeInfo("Plane", KivoNodeIcon("BM_PLANE"));
}

std::unique_ptr<TKivo_Node> TKivo_Plane::Clone() const
{
    auto node = New<TKivo_Plane>();
    node->Assign(*this);
    return node;
}

void TKivo_Plane::Assign(const TKivo_Plane& source)
{
    TKivo_Geometry::Assign(source);
    SetWidth(source.Width());
    SetHeight(source.Height());
    SetSlice(1);
    SetStack(1);
}

// The vertex alpha is the Diffuse alpha alone; the state is not used. Without a buffer the method
// returns before FUpdated is cleared, so the data stay marked as stale.
void TKivo_Plane::FillVertexBuffer(const TKivo_StateVar&)
{
    std::lock_guard guard(*this);
    if (!FVertexBuffer)
        return;
    QuadVertices(FVertexArray, static_cast<float>(FWidth), static_cast<float>(FHeight),
        DeviceColor(FDiffuse, FDiffuse.a));
    Upload(FVertexBuffer, FVertexArray, 4);
    FUpdated = false;
}

void TKivo_Plane::PreRender(const TKivo_StateVar& state)
{
    {
        std::lock_guard guard(*this);
        // Both conditions matter: a change made after the plane was prepared is left to Render,
        // which refills the existing buffer instead of creating another.
        if (!GetFullyPrerendered() && FUpdated) {
            FVertexBuffer.reset();
            if (state.D3DD != nullptr)
                state.D3DD->CreateVertexBuffer(kPlaneBytes, 0, kivo3d::FVF_XYZ_DIFFUSE_TEX1,
                    kivo3d::POOL_DEFAULT, FVertexBuffer);
            if (FVertexBuffer)
                FillVertexBuffer(state);
        }
        SetPreRenderedLevel(KIVO_MAX_LEVEL);
    }
}

void TKivo_Plane::Render(const TKivo_StateVar& state)
{
    IKivoDevice* device = state.D3DD;
    if (device == nullptr || !GetFullyPrerendered())
        return;
    std::lock_guard guard(*this);
    // Only an exact 0 is refused. A Width of -2 passes and puts the first corner at x = 1 and the
    // second at x = -1, a mirrored quad.
    if (FWidth == 0 || FHeight == 0)
        return;
    // The buffer holds four vertices whatever the sizes are, so new values can be written into it
    // without creating it again.
    if (FUpdated)
        FillVertexBuffer(state);
    DrawKeepingView(*device, [&] {
        // The buffer can be missing even now: its creation may have failed, or PostRender may have
        // run between the level check above, made without the lock, and the taking of the lock.
        if (!FVertexBuffer)
            return;
        device->SetStreamSource(0, FVertexBuffer, 0, sizeof(kivo3d::Vertex));
        // The fan gives triangles 0-1-2 and 0-2-3, which is why QuadVertices lists the corners in
        // order around the edge.
        device->DrawPrimitive(kivo3d::PT_TRIANGLEFAN, 0, 2);
    });
}

void TKivo_Plane::PostRender(KIVO_POSTRENDER_LEVEL)
{
    std::lock_guard guard(*this);
    FVertexBuffer.reset();
    SetPreRenderedLevel(0);
    // PreRender builds only when FUpdated is set. Left clear, the next pass would mark the plane
    // as prepared with no buffer to draw from.
    FUpdated = true;
}

double TKivo_Plane::Width() const
{
    std::lock_guard guard(*this);
    return FWidth;
}

void TKivo_Plane::SetWidth(double value)
{
    std::lock_guard guard(*this);
    // Stored unchecked, zero and negative values included; Render decides what can be drawn.
    FWidth = value;
    FUpdated = true;
}

double TKivo_Plane::Height() const
{
    std::lock_guard guard(*this);
    return FHeight;
}

void TKivo_Plane::SetHeight(double value)
{
    std::lock_guard guard(*this);
    FHeight = value;
    FUpdated = true;
}

int TKivo_Plane::Slice() const
{
    std::lock_guard guard(*this);
    return FSlice;
}

void TKivo_Plane::SetSlice(int value)
{
    std::lock_guard guard(*this);
    // Values below 1 are raised: 0 or -3 is stored as 1.
    FSlice = std::max(1, value);
    FUpdated = true;
}

int TKivo_Plane::Stack() const
{
    std::lock_guard guard(*this);
    return FStack;
}

void TKivo_Plane::SetStack(int value)
{
    std::lock_guard guard(*this);
    FStack = std::max(1, value);
    FUpdated = true;
}

// ---------------------------------------------------------------------------------------------
// Box

TKivo_Box::TKivo_Box()
{
    AddFieldd(
        "Height", [this] { return Height(); }, [this](const double& v) { SetHeight(v); });
    AddFieldd(
        "Width", [this] { return Width(); }, [this](const double& v) { SetWidth(v); });
    AddFieldd(
        "CutHeight", [this] { return CutHeight(); }, [this](const double& v) { SetCutHeight(v); });
    AddFieldd(
        "CutWidth", [this] { return CutWidth(); }, [this](const double& v) { SetCutWidth(v); });
}

void TKivo_Box::InitInfo()
{
    MakeNodeInfo("Box", KivoNodeIcon("BM_BOX"));
}

std::unique_ptr<TKivo_Node> TKivo_Box::Clone() const
{
    auto node = New<TKivo_Box>();
    node->Assign(*this);
    return node;
}

void TKivo_Box::Assign(const TKivo_Box& source)
{
    // Each setter here only raises FUpdated, so copying the colour and four sizes costs one refill
    // at the next use of the buffer, not five.
    TKivo_Geometry::Assign(source);
    SetWidth(source.Width());
    SetHeight(source.Height());
    SetCutWidth(source.CutWidth());
    SetCutHeight(source.CutHeight());
}

bool TKivo_Box::HasCut() const
{
    std::lock_guard guard(*this);
    // The answer picks both the vertex layout and the primitive type, which must agree. They do
    // because every size change raises FUpdated, and Render refills and draws within one hold of
    // the lock.
    return FCutWidth > 0 && FCutHeight > 0 && FWidth > 0 && FHeight > 0;
}

void TKivo_Box::FillVertexBuffer(const TKivo_StateVar& state)
{
    std::lock_guard guard(*this);
    if (FVertexBuffer) {
        // The state's Alpha is baked into the vertices when they are filled. A Diffuse alpha of
        // 255 at state Alpha 0.5 gives 127.5, stored as 128 in the default rounding mode; at 2.0
        // it gives 510, clamped to 255 before the cast to a byte.
        const double alpha = std::nearbyint(FDiffuse.a * static_cast<double>(state.Alpha));
        const kivo3d::Color color
            = DeviceColor(FDiffuse, static_cast<std::uint8_t>(std::clamp(alpha, 0.0, 255.0)));
        const float w = static_cast<float>(FWidth), h = static_cast<float>(FHeight);
        if (HasCut()) {
            // With the default sizes, Width 0.5 and CutWidth 0.2, the columns are -0.25, -0.1, 0.1
            // and 0.25.
            const float xs[4] = { -w / 2, static_cast<float>(-FCutWidth / 2),
                static_cast<float>(FCutWidth / 2), w / 2 };
            const float ys[4] = { -h / 2, static_cast<float>(-FCutHeight / 2),
                static_cast<float>(FCutHeight / 2), h / 2 };
            for (int t = 0; t < 16; ++t)
                for (int k = 0; k < 3; ++k) {
                    const float x = xs[kBoxTriangles[t][k][0]], y = ys[kBoxTriangles[t][k][1]];
                    // Texture coordinates come from the position in the whole outer rectangle, so
                    // the hole cuts the image instead of squeezing it: with the default sizes x =
                    // -0.1 gives u = 0.15 / 0.5 = 0.3. HasCut has already required w and h above 0
                    // for the division.
                    FVertexArray[3 * t + k] = { x, y, 0, color, (x + w / 2) / w, (y + h / 2) / h };
                }
        } else {
            QuadVertices(FVertexArray, w, h, color);
        }
        // The whole array goes up in both cases. Without a hole only the first four vertices are
        // new, and the fan reads no others.
        Upload(FVertexBuffer, FVertexArray, 48);
    }
    FUpdated = false;
}

void TKivo_Box::PreRender(const TKivo_StateVar& state)
{
    std::lock_guard guard(*this);
    if (!GetFullyPrerendered() && FUpdated) {
        // Dropped first, so that a failed creation does not leave the old buffer in use.
        FVertexBuffer.reset();
        if (state.D3DD != nullptr)
            state.D3DD->CreateVertexBuffer(
                kBoxBytes, 0, kivo3d::FVF_XYZ_DIFFUSE_TEX1, kivo3d::POOL_DEFAULT, FVertexBuffer);
        if (FVertexBuffer)
            FillVertexBuffer(state);
    }
    SetPreRenderedLevel(KIVO_MAX_LEVEL);
}

void TKivo_Box::Render(const TKivo_StateVar& state)
{
    IKivoDevice* device = state.D3DD;
    if (device == nullptr || !GetFullyPrerendered())
        return;
    std::lock_guard guard(*this);
    // Written as a negated test so that NaN sizes are refused along with zero and negative ones.
    if (!(FWidth > 0 && FHeight > 0))
        return;
    if (FUpdated)
        FillVertexBuffer(state);
    // Without a buffer nothing is drawn: the stream would still hold another geometry's.
    if (!FVertexBuffer)
        return;
    DrawKeepingView(*device, [&] {
        device->SetStreamSource(0, FVertexBuffer, 0, sizeof(kivo3d::Vertex));
        if (HasCut())
            device->DrawPrimitive(kivo3d::PT_TRIANGLELIST, 0, 16);
        else
            device->DrawPrimitive(kivo3d::PT_TRIANGLEFAN, 0, 2);
    });
}

void TKivo_Box::PostRender(KIVO_POSTRENDER_LEVEL)
{
    std::lock_guard guard(*this);
    FVertexBuffer.reset();
    SetPreRenderedLevel(0);
    // Needed together with the level reset: PreRender creates a buffer only when both say so.
    FUpdated = true;
}

// The field must be one of this node's own sizes, since it is this node's lock that covers the
// write and the flag.
void TKivo_Box::SetSize(double& field, double value)
{
    std::lock_guard guard(*this);
    field = value;
    FUpdated = true;
}

double TKivo_Box::Width() const
{
    std::lock_guard guard(*this);
    return FWidth;
}

void TKivo_Box::SetWidth(double value)
{
    SetSize(FWidth, value);
}

double TKivo_Box::Height() const
{
    std::lock_guard guard(*this);
    return FHeight;
}

void TKivo_Box::SetHeight(double value)
{
    SetSize(FHeight, value);
}

double TKivo_Box::CutWidth() const
{
    std::lock_guard guard(*this);
    return FCutWidth;
}

void TKivo_Box::SetCutWidth(double value)
{
    SetSize(FCutWidth, value);
}

double TKivo_Box::CutHeight() const
{
    std::lock_guard guard(*this);
    return FCutHeight;
}

void TKivo_Box::SetCutHeight(double value)
{
    SetSize(FCutHeight, value);
}
