/*
 * Keeps the four values of a texture transform behind the node lock, publishes them as named
 * fields and applies scale and translation to the device at render time. The fields go through the
 * getters and setters, so access by field name takes the same lock as a direct call. PreRender and
 * PostRender only switch the level between full and 0.
 */
#include "U_Kivo_TextureTransform.h"

#include "U_Kivo_Matrixf.h"
#include "U_Kivo_NodeIcons.h"

TKivo_TextureTransform::TKivo_TextureTransform()
{
    SetPreRenderedMaxLevel(1);
    AddFieldv3f(
        "Center", [this] { return Center(); }, [this](const TVector3f& v) { SetCenter(v); });
    AddFieldd(
        "Rotation", [this] { return Rotation(); }, [this](const double& v) { SetRotation(v); });
    AddFieldv3f(
        "Scale", [this] { return Scale(); }, [this](const TVector3f& v) { SetScale(v); });
    AddFieldv3f(
        "Translation", [this] { return Translation(); },
        [this](const TVector3f& v) { SetTranslation(v); });
}

void TKivo_TextureTransform::InitInfo()
{
    MakeNodeInfo("TextureTransform", KivoNodeIcon("BM_TEXTURETRANSFORM"));
}

std::unique_ptr<TKivo_Node> TKivo_TextureTransform::Clone() const
{
    auto node = New<TKivo_TextureTransform>();
    node->Assign(*this);
    return node;
}

void TKivo_TextureTransform::PreRender(const TKivo_StateVar&)
{
    SetPreRenderedLevel(KIVO_MAX_LEVEL);
}

void TKivo_TextureTransform::PostRender(KIVO_POSTRENDER_LEVEL)
{
    SetPreRenderedLevel(0);
}

void TKivo_TextureTransform::Render(const TKivo_StateVar& state)
{
    IKivoDevice* device = state.D3DD;
    if (device == nullptr)
        return;
    // The values are copied first, so the node lock is not held during the device calls.
    const TVector3f scale = Scale(), move = Translation();
    device->SetTextureStageState(0, kivo3d::TSS_TEXTURETRANSFORMFLAGS, kivo3d::TTFF_COUNT2);
    kivo3d::Matrix m;
    MatrixTextureScaling(m, scale.x, scale.y);
    // Both calls multiply into the stage 0 matrix instead of setting it, and their order counts.
    // With scale 2 and translation 0.5, u = 0.25 becomes (0.25 + 0.5) * 2 = 1.5; with the calls
    // swapped it would become 0.25 * 2 + 0.5 = 1.
    device->MultiplyTransform(kivo3d::TS_TEXTURE0, m);
    MatrixTextureTranslation(m, move.x, move.y);
    device->MultiplyTransform(kivo3d::TS_TEXTURE0, m);
}

void TKivo_TextureTransform::Assign(const TKivo_TextureTransform& source)
{
    TKivo_Node::Assign(source);
    // Each getter has released the source's lock before the setter takes this node's, so these
    // lines never hold both locks together.
    SetCenter(source.Center());
    SetRotation(source.Rotation());
    SetScale(source.Scale());
    SetTranslation(source.Translation());
}

TVector3f TKivo_TextureTransform::Center() const
{
    std::lock_guard guard(*this);
    return FCenter;
}

void TKivo_TextureTransform::SetCenter(const TVector3f& value)
{
    std::lock_guard guard(*this);
    FCenter = value;
}

double TKivo_TextureTransform::Rotation() const
{
    std::lock_guard guard(*this);
    return FRotation;
}

void TKivo_TextureTransform::SetRotation(double value)
{
    std::lock_guard guard(*this);
    FRotation = value;
}

TVector3f TKivo_TextureTransform::Scale() const
{
    std::lock_guard guard(*this);
    return FScale;
}

void TKivo_TextureTransform::SetScale(const TVector3f& value)
{
    std::lock_guard guard(*this);
    FScale = value;
}

TVector3f TKivo_TextureTransform::Translation() const
{
    std::lock_guard guard(*this);
    return FTranslation;
}

void TKivo_TextureTransform::SetTranslation(const TVector3f& value)
{
    std::lock_guard guard(*this);
    FTranslation = value;
}
