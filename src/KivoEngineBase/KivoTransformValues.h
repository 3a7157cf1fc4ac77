// The five values that place a frame (centre, rotation, scale, scale orientation and
// translation) with the node fields that carry them, in their file order. The transform group
// and the renderers' photo positions both derive from it, over their own base node.
#pragma once

#include "U_Kivo_Node.h"

namespace kivo {

template <class Base> class TransformValues : public Base {
public:
    TransformValues()
    {
        this->AddFieldv3f(
            "Center", [this] { return FCenter; }, [this](const TVector3f& v) { FCenter = v; });
        this->AddFieldrf(
            "Rotation", [this] { return FRotation; },
            [this](const TRotationf& v) { FRotation = v; });
        this->AddFieldv3f(
            "Scale", [this] { return FScale; }, [this](const TVector3f& v) { FScale = v; });
        this->AddFieldrf(
            "ScaleOrientation", [this] { return FScaleOrientation; },
            [this](const TRotationf& v) { FScaleOrientation = v; });
        this->AddFieldv3f(
            "Translation", [this] { return FTranslation; },
            [this](const TVector3f& v) { FTranslation = v; });
    }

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

protected:
    // Copies the five values only.
    void AssignTransformValues(const TransformValues& source)
    {
        FCenter = source.FCenter;
        FRotation = source.FRotation;
        FScale = source.FScale;
        FScaleOrientation = source.FScaleOrientation;
        FTranslation = source.FTranslation;
    }

    TVector3f FCenter;
    TRotationf FRotation { 0, 0, 1, 0 };
    TVector3f FScale { 1, 1, 1 };
    TRotationf FScaleOrientation { 0, 0, 1, 0 };
    TVector3f FTranslation;
};

} // namespace kivo
