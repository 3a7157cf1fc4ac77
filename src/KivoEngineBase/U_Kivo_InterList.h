// The insertion marker shown while pictures are dragged over a box list: a black bar two
// pixels wide standing in the gap where the pictures would land.
#pragma once

#include "U_Kivo_Group.h"

class TKivo_Plane;

class TKivo_InterList : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_InterList";
    const char* ClassName() const override { return kClassName; }

    TKivo_InterList();
    ~TKivo_InterList() override;

    void InitInfo() override;
    std::string GetNodeType() const override { return "InterList"; }
    std::unique_ptr<TKivo_Node> Clone() const override;

    using TKivo_Renderable::PreRender;
    bool GetFullyPrerendered() const override;
    void PreRender(const TKivo_StateVar& state) override;
    void Render(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override;

    // The node part.
    void Assign(const TKivo_InterList& source) { TKivo_Renderable::Assign(source); }

    // Where the bar's centre stands.
    TVector3f Translation() const;
    void SetTranslation(const TVector3f& value);
    // The bar's height; setting it also makes the bar two pixels wide.
    double Height() const;
    void SetHeight(double value);

private:
    std::unique_ptr<TKivo_Transform> FTransform;
    TKivo_Plane* FPlane = nullptr; // owned by the shape inside FTransform
};
