// The shape: joins a texture, a texture transform, a geometry and a material, each optional
// and owned, which are its children in that order.
#pragma once

#include "U_Kivo_Renderable.h"

class TKivo_Geometry;
class TKivo_Material;
class TKivo_Texture;
class TKivo_TextureTransform;

class TKivo_Shape : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_Shape";
    const char* ClassName() const override { return kClassName; }

    TKivo_Shape();
    ~TKivo_Shape() override;

    void InitInfo() override;
    std::string GetNodeType() const override { return "Shape"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    int GetChildCount() const override;
    TKivo_Node* GetChild(int index) const override;
    // Puts a part into the slot of its kind (the index is not used), freeing the part that
    // was there; false for any other node.
    bool Add(std::unique_ptr<TKivo_Node>& node) override;
    bool Insert(int index, std::unique_ptr<TKivo_Node>& node) override;
    // Free or hand back a part and empty its slot; false / nil when the node is not a part.
    bool Remove(TKivo_Node* node) override;
    std::unique_ptr<TKivo_Node> Extract(TKivo_Node* node) override;
    // Materials, texture transforms, textures and geometries.
    bool Accept(const TKivo_Node* node) const override;

    // Every present part is fully prerendered.
    bool GetFullyPrerendered() const override;
    // The material, texture, texture transform and geometry, each when present.
    void PreRender(const TKivo_StateVar& state) override;
    // Solid fill and no lighting on the device, then the parts with the level record.
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override;
    // Draws the geometry through the material, or with the texture and its transform, or in
    // its vertex colour; the texture matrix starts from identity and is put back afterwards.
    void Render(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;

    // The node part; each part a clone of the source's, or none.
    void Assign(const TKivo_Shape& source);

    TKivo_Texture* Texture() const { return FTexture.get(); }
    TKivo_TextureTransform* TextureTransform() const { return FTextureTransform.get(); }
    TKivo_Geometry* Geometry() const { return FGeometry.get(); }
    TKivo_Material* Material() const { return FMaterial.get(); }
    // A different part replaces (and frees) the one in the slot.
    void SetTexture(std::unique_ptr<TKivo_Texture> value);
    void SetTextureTransform(std::unique_ptr<TKivo_TextureTransform> value);
    void SetGeometry(std::unique_ptr<TKivo_Geometry> value);
    void SetMaterial(std::unique_ptr<TKivo_Material> value);

private:
    // The present parts in child order.
    std::vector<TKivo_Renderable*> Parts() const;

    std::unique_ptr<TKivo_Texture> FTexture;
    std::unique_ptr<TKivo_TextureTransform> FTextureTransform;
    std::unique_ptr<TKivo_Geometry> FGeometry;
    std::unique_ptr<TKivo_Material> FMaterial;
};
