/*
 * Builds one cell scene and reuses it for picture after picture: a photo plane, a frame box, a
 * caption and an ellipsis under one root transform. Render lends the item's textures to the slots
 * in the photo and caption shapes, sizes the parts from the cell's width, height and border,
 * draws, and takes the textures back. The ellipsis has its own texture, which PreRender must fill
 * before a caption is laid out, because the layout subtracts its width. The helpers in captions
 * measure a line of text with a replaceable measurer and draw it into a texture.
 */
#include "U_Kivo_PhotoBoxListTemplate.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "U_Kivo_Bitmap.h"
#include "U_Kivo_Geometry.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_Material.h"
#include "U_Kivo_Shape.h"
#include "U_Kivo_Texture.h"
#include "U_Kivo_TextureTransform.h"

namespace captions {

namespace {

std::mutex gMeasurerLock; // guards gMeasurer; set by tests, read by prerender threads
TTextMeasurer gMeasurer;

} // namespace

void SetTextMeasurer(TTextMeasurer measurer)
{
    std::lock_guard guard(gMeasurerLock);
    gMeasurer = std::move(measurer);
}

void MeasureText(std::string_view text, const TKivo_Font& font, int& width, int& height)
{
    // The measurer is copied under the lock and called after it is released, so slow measuring
    // blocks no other thread and the copy stays valid if the global is replaced meanwhile.
    TTextMeasurer measurer;
    {
        std::lock_guard guard(gMeasurerLock);
        measurer = gMeasurer;
    }
    width = height = 0;
    if (measurer)
        measurer(text, font, width, height);
    else
        TKivo_Bitmap::TextExtent(text, font, width, height);
}

int PrerenderLine(std::string_view measured, std::string_view drawn, const TKivo_Font& font,
    TKivo_ImageTexture& texture, const TKivo_StateVar& state)
{
    int width = 0, height = 0;
    MeasureText(measured, font, width, height);
    TKivo_Bitmap bitmap(256, 32);
    bitmap.SetSize(width, height);
    bitmap.Clear(MakeColor4b(255, 255, 255, 0));
    bitmap.RenderText(0, 0, width, height, drawn, font, KIVO_ALIGN_CENTER, KIVO_ALIGN_NEAR, 0);
    texture.SetBitmap(&bitmap);
    texture.PreRender(state);
    return width;
}

} // namespace captions

namespace {

// The texture slot of a shape that draws a texture it does not own: the item being drawn lends
// its thumbnail or caption for one draw, so the shape must never free it.
class TLentTexture : public TKivo_Texture {
public:
    std::unique_ptr<TKivo_Node> Clone() const override { return New<TLentTexture>(); }
    // The lent texture belongs to an item, which prepares it: nothing to prepare here.
    bool GetFullyPrerendered() const override { return true; }
    void PreRender(const TKivo_StateVar&) override { }
    void PreRender(const TKivo_StateVar&, const TKivo_LevelVar&) override { }
    void PostRender(KIVO_POSTRENDER_LEVEL) override { }
    void Render(const TKivo_StateVar& state) override
    {
        if (TKivo_Texture* texture = FLent.load()) {
            texture->Render(state);
        } else if (state.D3DD != nullptr) {
            state.D3DD->SetTexture(0, nullptr);
            state.D3DD->SetTextureStageState(0, kivo3d::TSS_ALPHAOP, kivo3d::TOP_DISABLE);
        }
    }

    // Lends `texture` (nil: none) and answers what was lent before.
    TKivo_Texture* Lend(TKivo_Texture* texture) { return FLent.exchange(texture); }

private:
    std::atomic<TKivo_Texture*> FLent { nullptr };
};

// The cast is unchecked: pass only FPlaneShape or FTextShape, whose textures the constructor makes
// TLentTexture. FDotShape holds an image texture and would be misread.
TLentTexture* LentSlot(const TKivo_Shape* shape)
{
    return static_cast<TLentTexture*>(shape->Texture());
}

// Appends `node` to the transform's children and answers it.
template <class T> T* AddChild(TKivo_Transform& parent, std::unique_ptr<T> node)
{
    T* raw = node.get();
    std::unique_ptr<TKivo_Node> child = std::move(node);
    parent.Add(child);
    return raw;
}

// Round half to even, then div 2 times 2: the even number of pixels a side of the photo gets.
float EvenSide(double value)
{
    // For example 42.67 rounds to 43, 43 / 2 is 21 in whole numbers, and the side becomes 42.
    return static_cast<float>(2 * (static_cast<long long>(std::nearbyint(value)) / 2));
}

float RoundF(double value)
{
    return static_cast<float>(std::nearbyint(value));
}

} // namespace

// Each part is a transform with a shape below it. The raw members are taken before ownership moves
// into the scene and stay valid as long as FTransform lives.
TKivo_PhotoBoxListTemplate::TKivo_PhotoBoxListTemplate()
    : FTransform(New<TKivo_Transform>())
{
    FLocalTransform = AddChild(*FTransform, New<TKivo_Transform>());

    FPlaneTransform = AddChild(*FLocalTransform, New<TKivo_Transform>());
    FPlaneShape = AddChild(*FPlaneTransform, New<TKivo_Shape>());
    auto plane = New<TKivo_Plane>();
    FPlane = plane.get();
    FPlaneShape->SetGeometry(std::move(plane));
    FPlaneShape->SetTexture(New<TLentTexture>());

    FBoxTransform = AddChild(*FLocalTransform, New<TKivo_Transform>());
    FBoxShape = AddChild(*FBoxTransform, New<TKivo_Shape>());
    auto box = New<TKivo_Box>();
    FBox = box.get();
    FBoxShape->SetGeometry(std::move(box));
    auto color = New<TKivo_Color>();
    color->SetColor(MakeColor4b(255, 255, 255, 255));
    FBoxColor = color.get();
    FBoxShape->SetMaterial(std::move(color));

    FTextTransform = AddChild(*FLocalTransform, New<TKivo_Transform>());
    FTextShape = AddChild(*FTextTransform, New<TKivo_Shape>());
    auto text = New<TKivo_Plane>();
    FText = text.get();
    FTextShape->SetGeometry(std::move(text));
    auto textTransform = New<TKivo_TextureTransform>();
    FTextTextureTransform = textTransform.get();
    FTextShape->SetTextureTransform(std::move(textTransform));
    FTextShape->SetTexture(New<TLentTexture>());

    FDotTransform = AddChild(*FLocalTransform, New<TKivo_Transform>());
    FDotShape = AddChild(*FDotTransform, New<TKivo_Shape>());
    auto dotTexture = New<TKivo_ImageTexture>();
    dotTexture->SetBitmapRessamplerMode(KIVO_NONE);
    dotTexture->SetMinFilter(KIVO_LINEAR_MIPMAP);
    dotTexture->SetMagFilter(KIVO_LINEAR_MIPMAP);
    dotTexture->SetMipMapFilter(KIVO_LINEAR_MIPMAP);
    dotTexture->SetMipMap(true);
    FDotImageTexture = dotTexture.get();
    FDotShape->SetTexture(std::move(dotTexture));
    auto dotTransform = New<TKivo_TextureTransform>();
    FDotTextureTransform = dotTransform.get();
    FDotShape->SetTextureTransform(std::move(dotTransform));
    auto dot = New<TKivo_Plane>();
    FDot = dot.get();
    FDotShape->SetGeometry(std::move(dot));
}

TKivo_PhotoBoxListTemplate::~TKivo_PhotoBoxListTemplate() = default;

void TKivo_PhotoBoxListTemplate::InitInfo()
{
    MakeNodeInfo("PhotoBoxListTemplate");
}

std::unique_ptr<TKivo_Node> TKivo_PhotoBoxListTemplate::Clone() const
{
    auto node = New<TKivo_PhotoBoxListTemplate>();
    node->Assign(*this);
    return node;
}

TColor4b TKivo_PhotoBoxListTemplate::BorderColor() const
{
    return FBoxColor->Color();
}

void TKivo_PhotoBoxListTemplate::SetBorderColor(const TColor4b& value)
{
    FBoxColor->SetColor(value);
}

// The lent slots report true at once, so they never hold this back.
bool TKivo_PhotoBoxListTemplate::GetFullyPrerendered() const
{
    return FTransform->GetFullyPrerendered();
}

void TKivo_PhotoBoxListTemplate::PreRender(const TKivo_StateVar& state)
{
    // While the ellipsis texture reports itself ready, this block is skipped and a changed
    // state.Font has no effect on it.
    if (!FDotImageTexture->GetFullyPrerendered()) {
        int width = 0, height = 0;
        captions::MeasureText("...", state.Font, width, height);
        TKivo_Bitmap bitmap(256, 32);
        bitmap.SetSize(width, height);
        bitmap.Clear(MakeColor4b(255, 255, 255, 0));
        bitmap.RenderText(
            0, 0, width, height, "...", state.Font, KIVO_ALIGN_CENTER, KIVO_ALIGN_NEAR, 0);
        FDotImageTexture->SetBitmap(&bitmap);
        FDotImageTexture->PreRender(state);
        // LayoutCaption reads this width to decide how much room the name keeps, so it must be set
        // before the first shortened caption.
        FDot->SetWidth(width);
        FDot->SetHeight(FDotImageTexture->ResampledHeight());
    }
    FTransform->PreRender(state);
}

void TKivo_PhotoBoxListTemplate::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    FTransform->PreRender(state, level);
}

void TKivo_PhotoBoxListTemplate::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    FTransform->PostRender(level);
}

void TKivo_PhotoBoxListTemplate::Render(const TKivo_StateVar& state)
{
    std::lock_guard guard(*this);
    TKivo_ImageTexture* texture = FTexture.load();
    TKivo_ImageTexture* textTexture = FTextTexture.load();
    TKivo_Texture* heldPicture = LentSlot(FPlaneShape)->Lend(texture);
    TKivo_Texture* heldText = LentSlot(FTextShape)->Lend(textTexture);

    // The photo fills the square of the cell's smaller side with its proportions kept.
    const float s = std::min(Width(), Height());
    const int tw = texture ? texture->Width() : 0;
    const int th = texture ? texture->Height() : 0;
    // With no texture or an empty one m is 0; the test avoids dividing by it, and the plane keeps
    // its former size.
    const int m = std::max(tw, th);
    if (m > 0) {
        // With s = 64 and a 300 by 200 photo, m is 300: the width is 64 and the height 42.67, made
        // even as 42.
        FPlane->SetWidth(EvenSide(double(tw) * s / m));
        FPlane->SetHeight(EvenSide(double(s) * th / m));
    }
    const float border = BorderWidth();
    // The cut-out is the photo's square, so with s = 64 and a border of 3 the box is 70 wide and
    // the frame lies wholly outside the photo.
    FBox->SetWidth(s + 2 * border);
    FBox->SetHeight(s + 2 * border);
    FBox->SetCutWidth(s);
    FBox->SetCutHeight(s);

    const bool showText = ShowText();
    const bool ellipsis = showText && LayoutCaption(textTexture);
    FTextTransform->SetEnabled(showText);
    FDotTransform->SetEnabled(ellipsis);
    FPlaneTransform->SetRotation(MakeRotationf(0, 0, 1, Rotation()));

    // The cell's alpha holds for this draw only; the root's own value is put back afterwards.
    const double alpha = FTransform->Alpha();
    FTransform->SetAlpha(Alpha());
    FTransform->Render(state);
    FTransform->SetAlpha(alpha);

    // Textures are lent for one draw, so each slot gets back what it held before and keeps no
    // pointer to the item's.
    LentSlot(FPlaneShape)->Lend(heldPicture);
    LentSlot(FTextShape)->Lend(heldText);
    FLocalTransform->SetTranslation(MakeVector3f(0, 10, 0));
}

bool TKivo_PhotoBoxListTemplate::LayoutCaption(TKivo_ImageTexture* textTexture)
{
    const float s = std::min(Width(), Height());
    const int textWidth = textTexture ? textTexture->Width() : 0;
    const int resampledWidth = textTexture ? textTexture->ResampledWidth() : 0;
    bool ellipsis = false;
    if (Width() > 0) {
        // A name wider than the photo's square shows its left part followed by "...".
        ellipsis = s < textWidth;
        // With s = 64, a name 100 wide and dots 12 wide, the plane gets 52, so name and dots
        // together fill the square.
        FText->SetWidth(ellipsis ? s - FDot->Width() : textWidth);
        FText->SetHeight(textTexture ? textTexture->ResampledHeight() : 0);
    }
    const double planeWidth = FText->Width();
    // A plane narrower than the texture shows only that share of it instead of squeezing it: 52 of
    // 128 resampled pixels give a scale of 0.40625.
    if (planeWidth < resampledWidth)
        FTextTextureTransform->SetScale(MakeVector3f(float(planeWidth / resampledWidth), 1, 1));
    else
        FTextTextureTransform->SetScale(MakeVector3f(1, 1, 1));
    // Half a cell below the cell's centre, centred, the ellipsis right after the name.
    const float y = -RoundF(Height() / 2.0);
    if (ellipsis) {
        // Each part moves by half the other's width: with 52 and 12, dotX is 13 / 2 = 6 and textX
        // is 53 / 2 = 26, so the name spans -32 to 20 and the dots 20 to 32.
        const float dotX = float(static_cast<long long>(RoundF(FDot->Width() + 1)) / 2);
        const float textX = float(static_cast<long long>(RoundF(planeWidth + 1)) / 2);
        FTextTransform->SetTranslation(MakeVector3f(-dotX, y, 0));
        FDotTransform->SetTranslation(MakeVector3f(textX, y, 0));
    } else {
        FTextTransform->SetTranslation(MakeVector3f(0, y, 0));
    }
    return ellipsis;
}

TKivo_PickLocalisationXY TKivo_PhotoBoxListTemplate::Pick(const TKivo_StateVar&, float x, float y)
{
    const float border = BorderWidth();
    // The test uses the full cell width and height, not the square of the smaller side that Render
    // frames.
    FBox->SetWidth(2 * border + Width());
    FBox->SetHeight(2 * border + Height());
    const float W = static_cast<float>(FBox->Width());
    const float H = static_cast<float>(FBox->Height());
    // With an extent of 70, -40 gives -5, 40 gives 5, and anything from -35 to 35, edges included,
    // gives 0.
    const auto axis = [](float v, float extent) {
        if (v < -extent / 2)
            return v + extent / 2;
        if (v <= extent / 2)
            return 0.0f;
        return v - extent / 2;
    };
    TKivo_PickLocalisationXY result;
    result.X = axis(x, W);
    result.Y = axis(y, H);
    return result;
}

void TKivo_PhotoBoxListTemplate::GetRect(float& X, float& Y, float& Width, float& Height) const
{
    // The parameters hide the methods Width() and Height() here, so X and Y come from the box
    // sizes just written; a 70 by 70 box gives (-35, 35).
    Width = static_cast<float>(FBox->Width());
    Height = static_cast<float>(FBox->Height());
    X = -Width / 2;
    Y = Height / 2;
}
