/*
 * Draws a shape's geometry on the device, either through its texture or with plain or lit colours.
 * The owner fills entry 0 of the tables and then calls RenderMaterial, which sets the device
 * states, renders transform and texture through RenderTextureEntry, and then renders the geometry.
 * The table pointers are borrowed, so they must stay valid during that call. Both drawing
 * materials save the transform of texture stage 0 first and put it back at the end.
 */
#include "U_Kivo_Material.h"

#include <cmath>

#include "U_Kivo_Geometry.h"
#include "U_Kivo_Matrixf.h"
#include "U_Kivo_Texture.h"
#include "U_Kivo_TextureTransform.h"

using namespace kivo3d;

namespace {

bool InTable(int index)
{
    // Guards the setters' casts to size_t, where a negative index would become a huge one.
    return index >= 0 && index < TKivo_Material::kEntries;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Material

TKivo_Material::TKivo_Material()
{
    SetPreRenderedMaxLevel(1);
}

void TKivo_Material::InitInfo()
{
    MakeNodeInfo("Material");
}

std::unique_ptr<TKivo_Node> TKivo_Material::Clone() const
{
    auto node = New<TKivo_Material>();
    node->Assign(*this);
    return node;
}

void TKivo_Material::PreRender(const TKivo_StateVar&)
{
    // Goes straight to the top level without using the state, so no device is needed; PostRender
    // drops to 0 whatever level it is given.
    SetPreRenderedLevel(KIVO_MAX_LEVEL);
}

void TKivo_Material::PostRender(KIVO_POSTRENDER_LEVEL)
{
    SetPreRenderedLevel(0);
}

void TKivo_Material::RenderMaterial(const TKivo_StateVar&) { }

void TKivo_Material::SetGeometry(int index, TKivo_Geometry* geometry)
{
    if (InTable(index))
        FGeometry[static_cast<size_t>(index)] = geometry;
}

void TKivo_Material::SetTexture(int index, TKivo_Texture* texture)
{
    if (InTable(index))
        FTexture[static_cast<size_t>(index)] = texture;
}

void TKivo_Material::SetTextureTransform(int index, TKivo_TextureTransform* transform)
{
    if (InTable(index))
        FTextureTransform[static_cast<size_t>(index)] = transform;
}

bool TKivo_Material::RenderTextureEntry(const TKivo_StateVar& state)
{
    // Tested first, so a transform without a texture is not rendered. When both exist, the
    // transform goes to the device before the texture.
    if (FTexture[0] == nullptr)
        return false;
    if (FTextureTransform[0] != nullptr)
        FTextureTransform[0]->Render(state);
    FTexture[0]->Render(state);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Colour

void TKivo_Color::InitInfo()
{
    MakeNodeInfo("Color");
}

std::unique_ptr<TKivo_Node> TKivo_Color::Clone() const
{
    auto node = New<TKivo_Color>();
    node->Assign(*this);
    // Assign copies the node part without the colour. Color() releases this node's lock before
    // SetColor takes the clone's, so the two are not held together.
    node->SetColor(Color());
    return node;
}

TColor4b TKivo_Color::Color() const
{
    std::lock_guard guard(*this);
    return FColor;
}

void TKivo_Color::SetColor(const TColor4b& value)
{
    std::lock_guard guard(*this);
    FColor = value;
}

void TKivo_Color::RenderMaterial(const TKivo_StateVar& state)
{
    IKivoDevice* device = state.D3DD;
    if (device == nullptr)
        return;
    device->SetRenderState(RS_FILLMODE, FILL_SOLID);
    device->SetRenderState(RS_LIGHTING, 0);
    // Rendering the texture entry may replace this transform; restoring it at the end keeps it
    // from leaking into later shapes.
    Matrix saved;
    device->GetTransform(TS_TEXTURE0, saved);
    const bool textured = RenderTextureEntry(state);
    if (!textured) {
        // The colour and the alpha come from the vertices.
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
        device->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        device->SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
    }
    if (FGeometry[0] != nullptr) {
        TColor4b color = Color();
        // Scales a local copy, leaving FColor untouched for the next frame. Alpha 200 at state
        // alpha 0.5 gives 100; 255 at 1.5 gives 382.5, rounded and then clamped to 255 so that the
        // cast to a byte cannot overflow.
        color.a = static_cast<std::uint8_t>(
            std::clamp(std::nearbyint(color.a * static_cast<double>(state.Alpha)), 0.0, 255.0));
        // Must precede Render: on the untextured path the stage takes colour and alpha from the
        // vertex diffuse.
        FGeometry[0]->SetDiffuse(color);
        FGeometry[0]->Render(state);
    }
    if (!textured) {
        // The texture arguments back, for the shapes drawn next.
        device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    }
    device->SetTransform(TS_TEXTURE0, saved);
}

// ---------------------------------------------------------------------------------------------
// Gouraud material

TKivo_GouraudMaterial::TKivo_GouraudMaterial()
{
    FMaterial.Diffuse = { 1, 0, 0, 0 };
    FMaterial.Ambient = { 0, 0, 0.5f, 0 };
    FMaterial.Specular = { 1, 1, 1, 0 };
    FMaterial.Emissive = { 0, 0, 0, 0 };
    FMaterial.Power = 20;
}

void TKivo_GouraudMaterial::InitInfo()
{
    MakeNodeInfo("GouraudMaterial");
}

std::unique_ptr<TKivo_Node> TKivo_GouraudMaterial::Clone() const
{
    auto node = New<TKivo_GouraudMaterial>();
    // FMaterial needs no copying, as the constructor gives each instance the same values and
    // nothing in the class changes them later.
    node->Assign(*this);
    return node;
}

void TKivo_GouraudMaterial::RenderMaterial(const TKivo_StateVar& state)
{
    IKivoDevice* device = state.D3DD;
    if (device == nullptr)
        return;
    device->SetMaterial(FMaterial);
    Matrix saved;
    device->GetTransform(TS_TEXTURE0, saved);
    if (!RenderTextureEntry(state)) {
        device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        device->SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
        device->SetTextureStageState(0, TSS_ALPHAARG2, TA_SPECULAR);
        // With vertex colours off and the four sources set to the material, lighting uses the
        // FMaterial passed to the device above instead of colours stored in the vertices.
        device->SetRenderState(RS_COLORVERTEX, 0);
        device->SetRenderState(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
        device->SetRenderState(RS_DIFFUSEMATERIALSOURCE, MCS_MATERIAL);
        device->SetRenderState(RS_EMISSIVEMATERIALSOURCE, MCS_MATERIAL);
        device->SetRenderState(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL);
    }
    if (FGeometry[0] != nullptr)
        FGeometry[0]->Render(state);
    device->SetTransform(TS_TEXTURE0, saved);
}
