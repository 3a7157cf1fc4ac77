// A line of text drawn into a texture shown on a plane: the node owns a shape made of the
// plane, an image texture and a texture transform. The texture is drawn again at the first
// prerender after the text, the width or the font of the state changed.
#pragma once

#include "U_Kivo_Renderable.h"

class TKivo_ImageTexture;
class TKivo_Plane;
class TKivo_Shape;
class TKivo_TextureTransform;

class TKivo_Text : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_Text";
    const char* ClassName() const override { return kClassName; }

    TKivo_Text();
    ~TKivo_Text() override;

    void InitInfo() override;
    std::string GetNodeType() const override { return "Text"; }
    std::unique_ptr<TKivo_Node> Clone() const override;

    using TKivo_Renderable::PreRender;
    // The shape is prepared, or there is no text.
    bool GetFullyPrerendered() const override;
    // A new font in the state post-renders the node; then, while not prepared, the text is
    // drawn into a bitmap of Round(Width·Scale) x Round(Height·Scale) pixels (within a
    // power-of-two bitmap cleared to Color) that the texture takes, and the shape is
    // prerendered.
    void PreRender(const TKivo_StateVar& state) override;
    void Render(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;

    // Text, Scale, Color, the alignments, a clone of the shape, and the node part.
    void Assign(const TKivo_Text& source);

    std::string Text() const;
    // Stores the text and drops the texture's picture, so that the next prerender draws it.
    void SetText(const std::string& value);
    double Scale() const;
    void SetScale(double value);
    TColor4b Color() const;
    void SetColor(const TColor4b& value);
    // The plane's size; a new width post-renders the node (a new height waits for the next
    // rebuild).
    double Width() const;
    void SetWidth(double value);
    double Height() const;
    void SetHeight(double value);
    int Alignment() const;
    void SetAlignment(int value);
    int VerticalAlignment() const;
    void SetVerticalAlignment(int value);

    TKivo_Shape* Shape() const { return FShape.get(); }

private:
    // Points the part references at the parts of FShape.
    void BindParts();

    std::unique_ptr<TKivo_Shape> FShape;
    TKivo_Plane* FPlane = nullptr; // parts of FShape
    TKivo_ImageTexture* FTexture = nullptr;
    TKivo_TextureTransform* FTextureTransform = nullptr;
    // Guarded by the node lock: the main thread sets them while a prerender thread reads.
    std::string FText;
    double FScale = 256.0;
    TColor4b FColor;
    int FAlignment = 0;
    int FVerticalAlignment = 0;
    TKivo_Font FFont; // the font of the last prerender
};
