/*
 * Checks how a text node turns its string into a texture on a plane: the size of the bitmap, the
 * pixels that reach the device, and when the drawing is repeated. The font is not set on the node
 * but arrives in the state passed to PreRender, either straight from the scene or by way of a
 * font-style node above it. Most tests therefore fill in the node and the state first, call
 * PreRender, and then look at the texture or call Render and read the device's image. The
 * remaining tests cover clones and the registered field list.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "KivoRenderTestSupport.h"
#include "KivoTextureTestSupport.h"
#include "U_Kivo_Geometry.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Shape.h"
#include "U_Kivo_Text.h"
#include "U_Kivo_TextureTransform.h"

using kivotest::Probe;

namespace {

constexpr int kSize = 100;

// A square device and a state drawing to it, with a white 20 font. The device is declared before
// the state because members are initialised in that order and the state's initialiser uses the
// device.
struct Scene {
    Scene() { texture_test::StartGuiApplication(); }
    kivo3d::TPainterDevice device { kSize, kSize };
    TKivo_StateVar state = [this] {
        TKivo_StateVar s = kivotest::UnitSceneState(device, kSize, kSize);
        s.Font.Family = "DejaVu Sans";
        s.Font.Size = 20;
        s.Font.Color = MakeColor4b(255, 255, 255, 255);
        return s;
    }();
};

// Gives null when the shape carries some other kind of texture. The callers dereference the result
// directly, so they rely on a text always having an image texture, even an empty one.
TKivo_ImageTexture* TextureOf(const TKivo_Text& text)
{
    return dynamic_cast<TKivo_ImageTexture*>(text.Shape()->Texture());
}

} // namespace

// The text is drawn into Round(Width·Scale) x Round(Height·Scale) pixels of a power-of-two
// bitmap; the texture transform shows just those pixels, the bitmap's last rows being the
// texture's first.
TEST(KivoText, BitmapSizeFollowsWidthHeightAndScale)
{
    struct Case {
        double width, height, scale;
        int bitmapW, bitmapH; // the power-of-two bitmap
        int w, h; // the text's box in it
    };
    // In the last case 0.3 x 256 = 76.8 rounds to 77 and 0.2 x 256 = 51.2 rounds to 51; the next
    // powers of two are 128 and 64. The first two cases hit powers of two exactly, so box and
    // bitmap agree there.
    const Case cases[] = {
        { 0.5, 0.5, 256, 128, 128, 128, 128 },
        { 1.0, 0.25, 256, 256, 64, 256, 64 },
        { 0.3, 0.2, 256, 128, 64, 77, 51 },
    };
    for (const Case& c : cases) {
        Scene scene;
        // A fresh scene and node for each case, so that no texture from an earlier size can
        // satisfy the checks.
        auto text = New<TKivo_Text>();
        text->SetWidth(c.width);
        text->SetHeight(c.height);
        text->SetScale(c.scale);
        text->SetText("abc");
        text->PreRender(scene.state);
        ASSERT_TRUE(text->FullyPrerendered()) << c.width << "x" << c.height;
        const TKivo_ImageTexture* texture = TextureOf(*text);
        EXPECT_EQ(texture->Width(), c.bitmapW);
        EXPECT_EQ(texture->Height(), c.bitmapH);
        const TVector3f scale = text->Shape()->TextureTransform()->Scale();
        const float sy = static_cast<float>(c.h) / static_cast<float>(c.bitmapH);
        EXPECT_FLOAT_EQ(scale.x, static_cast<float>(c.w) / static_cast<float>(c.bitmapW));
        EXPECT_FLOAT_EQ(scale.y, sy);
        // The shift is given in units of the scaled box: multiplied by sy it is 1 - sy, the unused
        // share of the height. For 51 of 64 rows sy is 0.796875 and the shift is 13/51, about
        // 0.255; with a full-height box it is 0.
        EXPECT_FLOAT_EQ(text->Shape()->TextureTransform()->Translation().y, (1 - sy) / sy);
    }
}

TEST(KivoText, EmptyTextIsPreparedAndDrawsNothing)
{
    Scene scene;
    auto text = New<TKivo_Text>();
    // With no text there is nothing to prepare, so the node counts as ready before its first
    // PreRender.
    EXPECT_TRUE(text->FullyPrerendered());
    text->PreRender(scene.state);
    text->Render(scene.state);
    EXPECT_EQ(Probe(scene.device.Image(), 50, 50), 0xFF000000u);
    // The image texture object still exists for an empty text, but it holds no bitmap.
    EXPECT_EQ(TextureOf(*text)->Width(), 0);
}

// Drawn on its plane: the box's background colour and the text on it, nothing around.
TEST(KivoText, DrawsItsLineOnThePlane)
{
    Scene scene;
    auto text = New<TKivo_Text>();
    text->SetWidth(1.0);
    text->SetHeight(0.25);
    text->SetColor(MakeColor4b(0, 0, 255, 255));
    text->SetText("MMMM");
    // The size has to be in the state before PreRender, because that is when the letters are drawn
    // into the bitmap.
    scene.state.Font.Size = 48;
    text->PreRender(scene.state);
    text->Render(scene.state);
    const QImage image = scene.device.Image();
    // The plane spans y from -0.125 to 0.125: rows 38 to 61.
    EXPECT_EQ(Probe(image, 50, 20), 0xFF000000u);
    EXPECT_EQ(Probe(image, 50, 80), 0xFF000000u);
    // Blue counts only the exact background colour and bright the nearly white letter pixels;
    // blended edge pixels fall in neither. The limits are far below the 2400 pixels scanned, so
    // the exact letter shapes do not matter.
    int blue = 0, bright = 0;
    for (int y = 38; y < 62; ++y)
        for (int x = 0; x < kSize; ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == 0xFF0000FFu)
                ++blue;
            else if (qRed(p) > 200 && qGreen(p) > 200)
                ++bright;
        }
    EXPECT_GT(blue, 500);
    EXPECT_GT(bright, 60) << "no text on the plane";
}

// A font-style node above the text hands it another font: the next prerender draws the
// texture again; the same font keeps it.
TEST(KivoText, ANewFontRebuildsTheTexture)
{
    Scene scene;
    auto style = New<TKivo_FontStyle>();
    style->SetFamily("DejaVu Sans");
    // Held as a base pointer because Add takes a reference to one and takes the node out of it.
    // The raw pointer fetched next is what the test uses once the style owns the text.
    std::unique_ptr<TKivo_Node> node = New<TKivo_Text>();
    auto* text = static_cast<TKivo_Text*>(node.get());
    text->SetText("abc");
    style->Add(node);
    style->PreRender(scene.state);
    ASSERT_TRUE(text->FullyPrerendered());
    const auto first = TextureOf(*text)->Texture();
    ASSERT_TRUE(first);
    // The second pass brings an equal font, so the texture must be the very same object and not an
    // equal redraw.
    style->PreRender(scene.state);
    EXPECT_EQ(TextureOf(*text)->Texture(), first);
    // Only the style is touched here. The text learns of the new size from the state during the
    // next pass.
    style->SetSize(30);
    style->PreRender(scene.state);
    const auto second = TextureOf(*text)->Texture();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // A new text or width also makes the next prerender draw it again.
    text->SetText("abcd");
    // The setter itself takes the ready mark away, before any further PreRender.
    EXPECT_FALSE(text->FullyPrerendered());
    style->PreRender(scene.state);
    EXPECT_TRUE(text->FullyPrerendered());
    text->SetWidth(0.6);
    EXPECT_FALSE(text->FullyPrerendered());
}

TEST(KivoText, CloneKeepsItsLookAndOwnParts)
{
    auto text = New<TKivo_Text>();
    text->SetText("hello");
    text->SetScale(128);
    text->SetColor(MakeColor4b(1, 2, 3, 4));
    text->SetWidth(0.7);
    text->SetAlignment(1);
    auto clone = text->Clone();
    auto* copy = static_cast<TKivo_Text*>(clone.get());
    EXPECT_EQ(copy->Text(), "hello");
    EXPECT_DOUBLE_EQ(copy->Scale(), 128);
    EXPECT_TRUE(Color4bEqual(copy->Color(), MakeColor4b(1, 2, 3, 4)));
    EXPECT_DOUBLE_EQ(copy->Width(), 0.7);
    EXPECT_EQ(copy->Alignment(), 1);
    // Shape and geometry must be separate objects: the width is kept by the plane, so a shared one
    // would let a change to the copy resize the original.
    EXPECT_NE(copy->Shape(), text->Shape());
    EXPECT_NE(copy->Shape()->Geometry(), text->Shape()->Geometry());
    // The copy's width setter reaches its own plane.
    copy->SetWidth(0.2);
    EXPECT_DOUBLE_EQ(text->Width(), 0.7);
}

TEST(KivoText, RegisteredUnderText)
{
    kivotest::FreshBaseRegistry();
    const TKivo_NodeInfo* info = FindNodeInfo("Text");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->entry, "Text");
    EXPECT_EQ(info->objectName, "Text");
    // The node is built from its registry entry and not with New, which also proves that the entry
    // can create instances.
    auto node = TKivo_Node::GenInstance(info);
    std::vector<std::string> fields;
    for (int i = 0; i < node->GetFieldCount(); ++i)
        fields.push_back(node->GetFieldName(i));
    // Comparing whole vectors fixes the order of the fields as well as their names, so a field
    // inserted in the middle fails here.
    EXPECT_EQ(fields,
        (std::vector<std::string> { "Name", "Text", "Scale", "Color", "Width", "Height",
            "Alignment", "VerticalAlignment" }));
}
