// The cell template of the photo grid: a small scene (the photo plane, its frame box, the
// caption and an ellipsis for names wider than the cell) that a layout renderer owns and lends
// to each picture in turn, which lends it its thumbnail and caption textures for one draw.
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

#include "U_Kivo_Renderable.h"

class TKivo_Box;
class TKivo_Color;
class TKivo_ImageTexture;
class TKivo_Plane;
class TKivo_Shape;
class TKivo_Texture;
class TKivo_TextureTransform;
class TKivo_Transform;

namespace captions {

// Measures a line of text as the caption bitmaps draw it: width and height in pixels.
using TTextMeasurer
    = std::function<void(std::string_view text, const TKivo_Font& font, int& width, int& height)>;

// Replaces the measurer of captions and ellipses (nil restores the font measurer); set before
// any prerender thread runs.
void SetTextMeasurer(TTextMeasurer measurer);
// Measures with the current measurer; any thread.
void MeasureText(std::string_view text, const TKivo_Font& font, int& width, int& height);
// Gives the texture a bitmap as large as `measured` is in the font, transparent white with
// `drawn` on it, and prerenders the texture with the state; answers the bitmap's width.
int PrerenderLine(std::string_view measured, std::string_view drawn, const TKivo_Font& font,
    TKivo_ImageTexture& texture, const TKivo_StateVar& state);

} // namespace captions

// Where a point lies relative to a cell's frame box, per axis: 0 inside, otherwise the signed
// distance beyond the nearer edge (negative left of or above the box, positive right of or
// below it).
struct TKivo_PickLocalisationXY {
    float X = 0;
    float Y = 0;
};

class TKivo_PhotoBoxListTemplate : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_PhotoBoxListTemplate";
    const char* ClassName() const override { return kClassName; }

    TKivo_PhotoBoxListTemplate();
    ~TKivo_PhotoBoxListTemplate() override;

    void InitInfo() override;
    std::string GetNodeType() const override { return "PhotoBoxListTemplate"; }
    // A template with the constructor's values and this one's node part.
    std::unique_ptr<TKivo_Node> Clone() const override;

    // That of the cell scene.
    bool GetFullyPrerendered() const override;
    // Draws the ellipsis picture once (in the state's font), then prerenders the cell scene.
    void PreRender(const TKivo_StateVar& state) override;
    // Lays the cell out for the lent textures and draws it (under the node lock); from the
    // second draw on the cell content sits 10 pixels higher.
    void Render(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override;

    // Hit test of the point (x, y) relative to the cell centre, y pointing down, against the
    // whole cell with its border; (0, 0) means on the cell. Resizes the frame box to the whole
    // cell without the lock (the next draw sets it back).
    TKivo_PickLocalisationXY Pick(const TKivo_StateVar& state, float x, float y);
    // The frame box's upper left corner relative to the cell centre (y up) and its size, as
    // the last draw or hit test left it.
    void GetRect(float& X, float& Y, float& Width, float& Height) const;

    // The node part only.
    void Assign(const TKivo_PhotoBoxListTemplate& source) { TKivo_Node::Assign(source); }

    // Lent for one draw; not owned.
    TKivo_ImageTexture* Texture() const { return FTexture.load(); }
    void SetTexture(TKivo_ImageTexture* value) { FTexture.store(value); }
    TKivo_ImageTexture* TextTexture() const { return FTextTexture.load(); }
    void SetTextTexture(TKivo_ImageTexture* value) { FTextTexture.store(value); }
    // The root of the cell scene: its translation is the cell's position.
    TKivo_Transform* Position() const { return FTransform.get(); }

    TColor4b BorderColor() const;
    void SetBorderColor(const TColor4b& value);
    bool ShowText() const { return FShowText.load(); }
    void SetShowText(bool value) { FShowText.store(value); }
    float Width() const { return FWidth.load(); }
    void SetWidth(float value) { FWidth.store(value); }
    float Height() const { return FHeight.load(); }
    void SetHeight(float value) { FHeight.store(value); }
    float BorderWidth() const { return FBorderWidth.load(); }
    void SetBorderWidth(float value) { FBorderWidth.store(value); }
    float DeltaX() const { return FDeltaX.load(); }
    void SetDeltaX(float value) { FDeltaX.store(value); }
    float DeltaY() const { return FDeltaY.load(); }
    void SetDeltaY(float value) { FDeltaY.store(value); }
    float Alpha() const { return FAlpha.load(); }
    void SetAlpha(float value) { FAlpha.store(value); }
    // Of the photo, in radians.
    float Rotation() const { return FRotation.load(); }
    void SetRotation(float value) { FRotation.store(value); }

    // The parts of the cell scene, for the renderers and their tests.
    TKivo_Transform* LocalTransform() const { return FLocalTransform; }
    TKivo_Transform* PlaneTransform() const { return FPlaneTransform; }
    TKivo_Plane* Plane() const { return FPlane; }
    TKivo_Box* Box() const { return FBox; }
    TKivo_Transform* TextTransform() const { return FTextTransform; }
    TKivo_TextureTransform* TextTextureTransform() const { return FTextTextureTransform; }
    TKivo_Plane* Text() const { return FText; }
    TKivo_Transform* DotTransform() const { return FDotTransform; }
    TKivo_ImageTexture* DotImageTexture() const { return FDotImageTexture; }
    TKivo_Plane* Dot() const { return FDot; }

private:
    // Sizes and places the caption of one draw; answers whether the ellipsis shows.
    bool LayoutCaption(TKivo_ImageTexture* textTexture);

    // Lent by the item being drawn (render thread) and taken back after the draw.
    std::atomic<TKivo_ImageTexture*> FTexture { nullptr };
    std::atomic<TKivo_ImageTexture*> FTextTexture { nullptr };
    // The cell scene: FTransform owns the rest through its children and their shapes.
    std::unique_ptr<TKivo_Transform> FTransform;
    TKivo_Transform* FLocalTransform = nullptr;
    TKivo_Transform* FPlaneTransform = nullptr;
    TKivo_Shape* FPlaneShape = nullptr;
    TKivo_Plane* FPlane = nullptr;
    TKivo_Transform* FBoxTransform = nullptr;
    TKivo_Shape* FBoxShape = nullptr;
    TKivo_Box* FBox = nullptr;
    TKivo_Color* FBoxColor = nullptr;
    std::atomic<bool> FShowText { true };
    TKivo_Transform* FTextTransform = nullptr;
    TKivo_Shape* FTextShape = nullptr;
    TKivo_TextureTransform* FTextTextureTransform = nullptr;
    TKivo_Plane* FText = nullptr;
    TKivo_Transform* FDotTransform = nullptr;
    TKivo_ImageTexture* FDotImageTexture = nullptr;
    TKivo_TextureTransform* FDotTextureTransform = nullptr;
    TKivo_Shape* FDotShape = nullptr;
    TKivo_Plane* FDot = nullptr;
    // Set by the renderer that owns the template, read while drawing.
    std::atomic<float> FWidth { 64.0f };
    std::atomic<float> FHeight { 64.0f };
    std::atomic<float> FBorderWidth { 3.0f };
    TColor4b FBorderColor; // declared; the frame colour lives in FBoxColor
    std::atomic<float> FDeltaX { 32.0f };
    std::atomic<float> FDeltaY { 32.0f };
    std::atomic<float> FAlpha { 1.0f };
    std::atomic<float> FRotation { 0.0f };
};
