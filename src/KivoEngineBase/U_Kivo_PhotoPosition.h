// Where one renderer puts one picture: the centre of the picture's cell in the list's scene is
// the translation. Positions belong to the renderers and are never written to files.
#pragma once

#include "U_Kivo_Node.h"

class TKivo_PhotoPosition : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivo_PhotoPosition";
    const char* ClassName() const override { return kClassName; }

    TKivo_PhotoPosition();

    void AfterConstruction() override;
    void InitInfo() override;
    std::string GetNodeType() const override { return "Transform"; }
    // A new position with this one's node part and values.
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Copies the node part and all five values.
    void Assign(const TKivo_PhotoPosition& source);

    TVector3f Center() const { return FCenter; }
    void SetCenter(const TVector3f& value) { FCenter = value; }
    TRotationf Rotation() const { return FRotation; }
    void SetRotation(const TRotationf& value) { FRotation = value; }
    TVector3f Scale() const { return FScale; }
    void SetScale(const TVector3f& value) { FScale = value; }
    TRotationf ScaleOrientation() const { return FScaleOrientation; }
    void SetScaleOrientation(const TRotationf& value) { FScaleOrientation = value; }
    TVector3f Translation() const { return FTranslation; }
    void SetTranslation(const TVector3f& value) { FTranslation = value; }

private:
    TVector3f FCenter;
    TRotationf FRotation { 0, 0, 1, 0 };
    TVector3f FScale { 1, 1, 1 };
    TRotationf FScaleOrientation { 0, 0, 1, 0 };
    TVector3f FTranslation;
};
