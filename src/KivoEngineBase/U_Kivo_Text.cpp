/*
 * Shows text by drawing it into a bitmap that becomes the texture of a plane. PreRender does the
 * work: it notices a changed font, copies the fields, draws the bitmap, fits the texture transform
 * to it and prerenders the inner shape, which Render then draws. The node's own lock guards the
 * text, scale, colour, alignments and remembered font; it is held only to read or store them, not
 * while drawing.
 */
#include "U_Kivo_Text.h"

#include <algorithm>
#include <cmath>

#include "U_Kivo_Bitmap.h"
#include "U_Kivo_Geometry.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_Shape.h"
#include "U_Kivo_TextureTransform.h"

namespace {

// The largest side of a text bitmap: a project's scale cannot make it allocate more.
constexpr int kMaxTextSide = 4096;

// Gives 1 for values up to 1, 300 becomes 512, and 512 stays. The callers pass at most
// kMaxTextSide, so the doubling cannot overflow.
int PowerOfTwoAtLeast(int value)
{
    int p = 1;
    while (p < value)
        p *= 2;
    return p;
}

} // namespace

TKivo_Text::TKivo_Text()
    : FShape(New<TKivo_Shape>())
{
    auto plane = New<TKivo_Plane>();
    plane->SetWidth(0.5);
    plane->SetHeight(0.5);
    auto texture = New<TKivo_ImageTexture>();
    texture->SetMaxTextureWidth(1024);
    texture->SetMaxTextureHeight(1024);
    FShape->SetGeometry(std::move(plane));
    FShape->SetTexture(std::move(texture));
    FShape->SetTextureTransform(New<TKivo_TextureTransform>());
    BindParts();
    AddFields(
        "Text", [this] { return Text(); }, [this](const std::string& v) { SetText(v); });
    AddFieldd(
        "Scale", [this] { return Scale(); }, [this](const double& v) { SetScale(v); });
    AddFieldc4b(
        "Color", [this] { return Color(); }, [this](const TColor4b& v) { SetColor(v); });
    AddFieldd(
        "Width", [this] { return Width(); }, [this](const double& v) { SetWidth(v); });
    AddFieldd(
        "Height", [this] { return Height(); }, [this](const double& v) { SetHeight(v); });
    AddFieldi(
        "Alignment", [this] { return Alignment(); },
        [this](const std::int32_t& v) { SetAlignment(v); });
    AddFieldi(
        "VerticalAlignment", [this] { return VerticalAlignment(); },
        [this](const std::int32_t& v) { SetVerticalAlignment(v); });
}

TKivo_Text::~TKivo_Text() = default;

// These pointers look into parts that FShape owns, so this must run again whenever FShape is
// replaced. A part that is missing or of another type leaves its pointer null, which the users of
// these pointers check.
void TKivo_Text::BindParts()
{
    FPlane = dynamic_cast<TKivo_Plane*>(FShape->Geometry());
    FTexture = dynamic_cast<TKivo_ImageTexture*>(FShape->Texture());
    FTextureTransform = FShape->TextureTransform();
}

void TKivo_Text::InitInfo()
{
    MakeNodeInfo("Text", KivoNodeIcon("BM_TEXT"));
}

std::unique_ptr<TKivo_Node> TKivo_Text::Clone() const
{
    auto node = New<TKivo_Text>();
    node->Assign(*this);
    return node;
}

void TKivo_Text::Assign(const TKivo_Text& source)
{
    if (&source == this)
        return;
    SetText(source.Text());
    SetScale(source.Scale());
    SetColor(source.Color());
    SetAlignment(source.Alignment());
    SetVerticalAlignment(source.VerticalAlignment());
    // Width and height have no setter call above because they arrive with the cloned plane.
    auto shape = source.FShape->Clone();
    // The clone of a shape is a shape; its parts are clones of the source's.
    FShape.reset(static_cast<TKivo_Shape*>(shape.release()));
    // The old shape is gone and took its parts with it; until this call the three pointers dangle.
    BindParts();
    TKivo_Node::Assign(source);
}

// Empty text has nothing to draw and counts as ready, so that it does not hold up whoever waits
// for the node.
bool TKivo_Text::GetFullyPrerendered() const
{
    return FShape->GetFullyPrerendered() || Text().empty();
}

void TKivo_Text::PreRender(const TKivo_StateVar& state)
{
    bool fontChanged = false;
    {
        std::lock_guard guard(*this);
        if (FontNotEqual(state.Font, FFont)) {
            FFont = state.Font;
            fontChanged = true;
        }
    }
    // Drops the image in the old font, including a bitmap still waiting for upload, so that the
    // readiness check below does not keep it. Runs after the lock is released.
    if (fontChanged)
        PostRender(PRL_HIGH);
    // The fields are copied under a single lock, so one bitmap never mixes values from before and
    // after a change by another thread.
    std::string text;
    double scale;
    TColor4b color;
    int alignment, verticalAlignment;
    {
        std::lock_guard guard(*this);
        text = FText;
        scale = FScale;
        color = FColor;
        alignment = FAlignment;
        verticalAlignment = FVerticalAlignment;
    }
    if (GetFullyPrerendered() || text.empty() || FPlane == nullptr || FTexture == nullptr
        || FTextureTransform == nullptr)
        return;
    const double wd = std::nearbyint(FPlane->Width() * scale);
    const double hd = std::nearbyint(FPlane->Height() * scale);
    // Written as a negation so that NaN is turned away along with sizes below one pixel.
    if (!(wd >= 1 && hd >= 1))
        return;
    // The limit is applied while the value is still a double, as converting one beyond the range
    // of int is undefined.
    const int w = static_cast<int>(std::min<double>(wd, kMaxTextSide));
    const int h = static_cast<int>(std::min<double>(hd, kMaxTextSide));
    // The bitmap's sides are rounded up to powers of two and the text uses only w by h of it.
    // Width 0.5 at scale 600 gives w = 300 and TW = 512.
    const int TW = PowerOfTwoAtLeast(w), TH = PowerOfTwoAtLeast(h);
    TKivo_Bitmap bitmap(TW, TH);
    if (bitmap.Empty())
        return;
    // RenderText is given no colour, so the text colour comes from this fill.
    bitmap.Clear(color);
    bitmap.RenderText(0, 0, w, h, text, state.Font, static_cast<TKivo_Alignment>(alignment),
        static_cast<TKivo_Alignment>(verticalAlignment), 4);
    FTexture->SetBitmap(&bitmap);
    // The share of the bitmap that the text covers: 300 / 512 = 0.5859375. Scaling by it keeps the
    // unused border off the plane.
    const float sx = static_cast<float>(w) / static_cast<float>(TW);
    const float sy = static_cast<float>(h) / static_cast<float>(TH);
    FTextureTransform->SetScale(MakeVector3f(sx, sy, 1));
    // Divided by sy so that the shift comes to 1 - sy, the unused share of the height, once it is
    // scaled. For h = 300 and TH = 512 it is 212 / 300, about 0.707, and times sy that is
    // 0.4140625.
    FTextureTransform->SetTranslation(MakeVector3f(0, sy != 0 ? (1 - sy) / sy : 0, 0));
    FShape->PreRender(state);
}

void TKivo_Text::Render(const TKivo_StateVar& state)
{
    // Asks the shape and not this node's own GetFullyPrerendered, which is also true for empty
    // text.
    if (FShape->GetFullyPrerendered() && !Text().empty())
        FShape->Render(state);
}

void TKivo_Text::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    FShape->PostRender(level);
}

// Answers a copy made under the lock, so a later SetText cannot change it in the caller's hands.
std::string TKivo_Text::Text() const
{
    std::lock_guard guard(*this);
    return FText;
}

void TKivo_Text::SetText(const std::string& value)
{
    {
        std::lock_guard guard(*this);
        FText = value;
    }
    // The image shows the former text, so it is taken away; the lock is already released here, as
    // it covers only the stored fields.
    if (FTexture != nullptr)
        FTexture->SetBitmap(nullptr);
}

double TKivo_Text::Scale() const
{
    std::lock_guard guard(*this);
    return FScale;
}

void TKivo_Text::SetScale(double value)
{
    std::lock_guard guard(*this);
    FScale = value;
}

TColor4b TKivo_Text::Color() const
{
    std::lock_guard guard(*this);
    return FColor;
}

void TKivo_Text::SetColor(const TColor4b& value)
{
    std::lock_guard guard(*this);
    FColor = value;
}

double TKivo_Text::Width() const
{
    // Without a plane there is no size to report, hence 0.
    return FPlane != nullptr ? FPlane->Width() : 0;
}

void TKivo_Text::SetWidth(double value)
{
    if (FPlane != nullptr)
        FPlane->SetWidth(value);
    PostRender(PRL_LOW);
}

double TKivo_Text::Height() const
{
    return FPlane != nullptr ? FPlane->Height() : 0;
}

void TKivo_Text::SetHeight(double value)
{
    if (FPlane != nullptr)
        FPlane->SetHeight(value);
}

int TKivo_Text::Alignment() const
{
    std::lock_guard guard(*this);
    return FAlignment;
}

void TKivo_Text::SetAlignment(int value)
{
    std::lock_guard guard(*this);
    FAlignment = value;
}

int TKivo_Text::VerticalAlignment() const
{
    std::lock_guard guard(*this);
    return FVerticalAlignment;
}

void TKivo_Text::SetVerticalAlignment(int value)
{
    std::lock_guard guard(*this);
    FVerticalAlignment = value;
}
