// The texture transform of a shape: scales and moves the texture coordinates of its geometry.
#pragma once

#include "U_Kivo_Renderable.h"

class TKivo_TextureTransform : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_TextureTransform";
    const char* ClassName() const override { return kClassName; }

    TKivo_TextureTransform();

    void InitInfo() override;
    std::string GetNodeType() const override { return "TextureTransform"; }
    std::unique_ptr<TKivo_Node> Clone() const override;

    using TKivo_Renderable::PreRender;
    // Nothing to build: prepared at once.
    void PreRender(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    // Two-component texture coordinates on stage 0, the texture matrix multiplied by the
    // scaling, then by the translation: (u, v) becomes ((u + tx)·sx, (v + ty)·sy). Center,
    // Rotation and the z components are kept and not used.
    void Render(const TKivo_StateVar& state) override;

    // The node part and the four values.
    void Assign(const TKivo_TextureTransform& source);

    TVector3f Center() const;
    void SetCenter(const TVector3f& value);
    double Rotation() const;
    void SetRotation(double value);
    TVector3f Scale() const;
    void SetScale(const TVector3f& value);
    TVector3f Translation() const;
    void SetTranslation(const TVector3f& value);

private:
    // Guarded by the node lock: a text node sets them on the prerender thread.
    TVector3f FCenter;
    double FRotation = 0;
    TVector3f FScale { 1, 1, 1 };
    TVector3f FTranslation;
};
