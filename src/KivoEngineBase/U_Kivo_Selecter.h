// The rubber band of a box list: a one-pixel frame in the active-caption colour around a
// translucent fill, anchored where the press on empty space was and stretched by the pointer.
// The band lives in the list's scene (x right, y up); the input calls take viewport pixels
// with the state's scroll offsets already in pixels.
#pragma once

#include "U_Kivo_Group.h"

class TKivo_Box;
class TKivo_Plane;
class TKivo_Shape;

class TKivo_Selecter : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_Selecter";
    const char* ClassName() const override { return kClassName; }

    TKivo_Selecter();
    ~TKivo_Selecter() override;

    void InitInfo() override;
    std::string GetNodeType() const override { return "Selecter"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // The node part and the band's transform.
    void Assign(const TKivo_Selecter& source);

    using TKivo_Renderable::PreRender;
    void PreRender(const TKivo_StateVar& state) override;
    // Draws the band only while it shows.
    void Render(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;

    // Anchors the band at the point and shows it, empty.
    void MouseDown(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y) override;
    // Stretches the band to the point while it shows.
    void MouseMove(TKivo_StateVar& state, TShiftState Shift, int X, int Y) override;
    // Hides the band.
    void MouseUp(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y) override;
    // Anchors the band at the point without showing it.
    void Reset(TKivo_StateVar& state, int X, int Y);

    // The anchor corner in the scene and the signed extent from it.
    double X() const { return FX; }
    void SetX(double value);
    double Y() const { return FY; }
    void SetY(double value);
    double Width() const { return FWidth; }
    void SetWidth(double value);
    double Height() const { return FHeight; }
    void SetHeight(double value);
    bool Showing() const;
    TKivo_Transform* Transform() const { return FTransform.get(); }
    TKivo_Box* Box() const { return FBox; }
    TKivo_Plane* Plane() const { return FPlane; }

private:
    void FitWidth();
    void FitHeight();

    std::unique_ptr<TKivo_Transform> FTransform;
    TKivo_Shape* FBoxShape = nullptr; // owned by FTransform
    TKivo_Box* FBox = nullptr; // owned by FBoxShape
    TKivo_Shape* FPlaneShape = nullptr; // owned by FTransform
    TKivo_Plane* FPlane = nullptr; // owned by FPlaneShape
    double FX = 0, FY = 0, FWidth = 0, FHeight = 0;
};
