// The materials of a shape: they draw the shape's geometry with its texture. The shape hands
// its parts to entry 0 of the material's tables before each render.
#pragma once

#include <array>

#include "IKivoDevice.h"
#include "U_Kivo_Renderable.h"

class TKivo_Geometry;
class TKivo_Texture;
class TKivo_TextureTransform;

class TKivo_Material : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_Material";
    const char* ClassName() const override { return kClassName; }
    static constexpr int kEntries = 33;

    TKivo_Material();

    void InitInfo() override;
    std::unique_ptr<TKivo_Node> Clone() const override;

    using TKivo_Renderable::PreRender;
    // A material holds no device resources: prepared at once, so that the shape that owns
    // it can count as prepared.
    void PreRender(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    // Draws the parts of entry 0; nothing in the base class.
    virtual void RenderMaterial(const TKivo_StateVar& state);

    // Table entries (not owned); an index outside 0 to 32 is ignored.
    void SetGeometry(int index, TKivo_Geometry* geometry);
    void SetTexture(int index, TKivo_Texture* texture);
    void SetTextureTransform(int index, TKivo_TextureTransform* transform);

    // The node part.
    void Assign(const TKivo_Material& source) { TKivo_Node::Assign(source); }

protected:
    // Renders transform entry 0 (when present) and texture entry 0 when there is a texture;
    // answers whether there was one.
    bool RenderTextureEntry(const TKivo_StateVar& state);

    // Set by the render thread just before RenderMaterial.
    std::array<TKivo_Geometry*, kEntries> FGeometry {};
    std::array<TKivo_Texture*, kEntries> FTexture {};
    std::array<TKivo_TextureTransform*, kEntries> FTextureTransform {};
};

// Draws the geometry in one colour (its alpha times the state's) or with the texture.
class TKivo_Color : public TKivo_Material {
public:
    static constexpr const char* kClassName = "TKivo_Color";
    const char* ClassName() const override { return kClassName; }

    void InitInfo() override;
    // A copy with the colour.
    std::unique_ptr<TKivo_Node> Clone() const override;
    void RenderMaterial(const TKivo_StateVar& state) override;

    // The node part.
    void Assign(const TKivo_Color& source) { TKivo_Material::Assign(source); }

    TColor4b Color() const;
    void SetColor(const TColor4b& value);

private:
    // Guarded by the node lock.
    TColor4b FColor = MakeColor4b(255, 255, 255, 255);
};

// Draws with a fixed lighting material: diffuse (1, 0, 0, 0), ambient (0, 0, 0.5, 0),
// specular (1, 1, 1, 0), no emission, power 20.
class TKivo_GouraudMaterial : public TKivo_Material {
public:
    static constexpr const char* kClassName = "TKivo_GouraudMaterial";
    const char* ClassName() const override { return kClassName; }

    TKivo_GouraudMaterial();

    void InitInfo() override;
    std::unique_ptr<TKivo_Node> Clone() const override;
    void RenderMaterial(const TKivo_StateVar& state) override;

private:
    kivo3d::Material FMaterial;
};
