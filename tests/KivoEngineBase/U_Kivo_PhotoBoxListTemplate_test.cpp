#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "KivoPhotoItemSupport.h"
#include "KivoRenderTestSupport.h"
#include "U_Kivo_Geometry.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_PhotoBoxListTemplate.h"
#include "U_Kivo_TextureTransform.h"

using photoitem_test::FixedWidthCaptions;
using photoitem_test::PrerenderedPicture;

namespace {

class CellTemplateTest : public ::testing::Test {
protected:
    kivo3d::TPainterDevice device_ { 128, 128 };
    TKivo_StateVar state_ = kivotest::UnitSceneState(device_, 128, 128);
};

} // namespace

TEST_F(CellTemplateTest, PhotoFitsTheSquareWithEvenSides)
{
    struct Case {
        int W, H; // the picture
        float cellW, cellH;
        double planeW, planeH;
    } cases[] = {
        { 400, 300, 64, 96, 64, 48 }, { 300, 400, 64, 96, 48, 64 },
        { 101, 100, 64, 96, 64, 62 }, // 63.37 rounds to 63, made even
        { 100, 100, 96, 64, 64, 64 }, // the smaller side of the cell is the square
        { 640, 202, 64, 64, 64, 20 }, // 20.2
        { 64, 207, 100, 100, 30, 100 }, // 30.9 rounds to 31, made even
        { 1000, 3, 64, 64, 64, 0 }, // a sliver keeps no height
        { 200, 105, 100, 100, 100, 52 }, // 52.5: the half goes to the even neighbour, 52
        { 200, 107, 100, 100, 100, 54 }, // 53.5: the even neighbour is 54
    };
    for (const Case& c : cases) {
        auto cell = New<TKivo_PhotoBoxListTemplate>();
        cell->SetWidth(c.cellW);
        cell->SetHeight(c.cellH);
        auto picture = PrerenderedPicture(c.W, c.H, state_);
        cell->SetTexture(picture.get());
        cell->Render(state_);
        EXPECT_EQ(cell->Plane()->Width(), c.planeW) << c.W << "x" << c.H;
        EXPECT_EQ(cell->Plane()->Height(), c.planeH) << c.W << "x" << c.H;
        // The frame surrounds the square with its border; the hole is the square.
        const double s = std::min(c.cellW, c.cellH);
        EXPECT_EQ(cell->Box()->Width(), s + 6);
        EXPECT_EQ(cell->Box()->Height(), s + 6);
        EXPECT_EQ(cell->Box()->CutWidth(), s);
        EXPECT_EQ(cell->Box()->CutHeight(), s);
    }
}

TEST_F(CellTemplateTest, WithoutAPictureThePlaneKeepsItsSize)
{
    auto cell = New<TKivo_PhotoBoxListTemplate>();
    auto picture = PrerenderedPicture(400, 300, state_);
    cell->SetTexture(picture.get());
    cell->Render(state_);
    auto empty = New<TKivo_ImageTexture>();
    for (TKivo_ImageTexture* texture : { empty.get(), static_cast<TKivo_ImageTexture*>(nullptr) }) {
        cell->SetTexture(texture);
        cell->Render(state_);
        EXPECT_EQ(cell->Plane()->Width(), 64);
        EXPECT_EQ(cell->Plane()->Height(), 48);
    }
}

TEST_F(CellTemplateTest, PickAnswersTheDistanceBeyondTheWholeCell)
{
    struct Case {
        float x, y;
        float X, Y;
    } cases[] = {
        { 0, 0, 0, 0 },
        { 40, 0, 5, 0 },
        { -40, 60, -5, 9 },
        { 0, -51, 0, 0 }, // on the edge counts as inside
        { 35, 51, 0, 0 },
        { -35.5f, -52, -0.5f, -1 },
        { 100, -100, 65, -49 },
    };
    auto cell = New<TKivo_PhotoBoxListTemplate>();
    cell->SetWidth(64);
    cell->SetHeight(96);
    for (const Case& c : cases) {
        const TKivo_PickLocalisationXY at = cell->Pick(state_, c.x, c.y);
        EXPECT_FLOAT_EQ(at.X, c.X) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(at.Y, c.Y) << c.x << "," << c.y;
    }
    // The rectangle is the one the hit test sized: the whole cell, upper left corner first.
    float X, Y, W, H;
    cell->GetRect(X, Y, W, H);
    EXPECT_EQ(W, 70);
    EXPECT_EQ(H, 102);
    EXPECT_EQ(X, -35);
    EXPECT_EQ(Y, 51);
    // A draw sizes the frame to the photo's square again.
    cell->Render(state_);
    cell->GetRect(X, Y, W, H);
    EXPECT_EQ(W, 70);
    EXPECT_EQ(H, 70);
}

TEST_F(CellTemplateTest, PhotoTurnsAloneAndTheContentRisesFromTheSecondDraw)
{
    auto cell = New<TKivo_PhotoBoxListTemplate>();
    cell->SetRotation(static_cast<float>(std::numbers::pi / 2));
    EXPECT_EQ(cell->LocalTransform()->Translation().y, 0);
    cell->Render(state_);
    const TRotationf turn = cell->PlaneTransform()->Rotation();
    EXPECT_EQ(turn.z, 1);
    EXPECT_FLOAT_EQ(turn.a, static_cast<float>(std::numbers::pi / 2));
    EXPECT_EQ(cell->TextTransform()->Rotation().a, 0);
    EXPECT_EQ(cell->LocalTransform()->Translation().y, 10);
    // The cell's own opacity is put back after the draw.
    cell->SetAlpha(0.25f);
    cell->Render(state_);
    EXPECT_EQ(cell->Position()->Alpha(), 1.0);
}

// The caption: names measured at 8 pixels a character and 12 high, so the layout needs no fonts.
class CaptionLayoutTest : public CellTemplateTest {
protected:
    void SetUp() override
    {
        state_.Font.Family = "Tahoma";
        state_.Font.Size = 8;
        cell_ = New<TKivo_PhotoBoxListTemplate>();
        cell_->SetWidth(64);
        cell_->SetHeight(96);
        cell_->PreRender(state_); // draws the ellipsis: 24 x 12
    }

    // A cell drawn with the caption of an item named `name`.
    void DrawNamed(const std::string& name)
    {
        item_ = New<TKivo_PhotoBoxList>();
        item_->SetDisplayName(name);
        item_->PreRenderCaption(state_);
        item_->SetTemplate(cell_.get());
        item_->Render(state_);
    }

    FixedWidthCaptions captions_ { 8, 12 };
    std::unique_ptr<TKivo_PhotoBoxListTemplate> cell_;
    std::unique_ptr<TKivo_PhotoBoxList> item_;
};

TEST_F(CaptionLayoutTest, AWideNameIsCutAndFollowedByAnEllipsis)
{
    EXPECT_EQ(cell_->Dot()->Width(), 24);
    EXPECT_GE(cell_->Dot()->Height(), 12);

    DrawNamed("a much too long name.jpg"); // 24 characters: 192 pixels
    const TKivo_ImageTexture* caption = item_->TextTexture();
    EXPECT_EQ(caption->Width(), 192);
    EXPECT_EQ(cell_->Text()->Width(), 64 - 24);
    EXPECT_EQ(cell_->Text()->Height(), caption->ResampledHeight());
    EXPECT_TRUE(cell_->TextTransform()->Enabled());
    EXPECT_TRUE(cell_->DotTransform()->Enabled());
    // Only the left part of the caption texture shows.
    ASSERT_GT(caption->ResampledWidth(), 40);
    EXPECT_FLOAT_EQ(cell_->TextTextureTransform()->Scale().x,
        40.0f / static_cast<float>(caption->ResampledWidth()));
    EXPECT_EQ(cell_->TextTextureTransform()->Scale().y, 1);
    // Half a cell below the centre; name and ellipsis side by side around the centre.
    EXPECT_EQ(cell_->TextTransform()->Translation().x, -12); // -(Round(24 + 1) div 2)
    EXPECT_EQ(cell_->TextTransform()->Translation().y, -48);
    EXPECT_EQ(cell_->DotTransform()->Translation().x, 20); // Round(40 + 1) div 2
    EXPECT_EQ(cell_->DotTransform()->Translation().y, -48);
}

TEST_F(CaptionLayoutTest, ANameThatFitsIsCentredWithoutEllipsis)
{
    // 48 pixels, and 64: exactly the square's width, which still fits.
    for (const std::string name : { "ab.jpg", "abcd.jpg" }) {
        DrawNamed(name);
        const int width = 8 * static_cast<int>(name.size());
        EXPECT_EQ(cell_->Text()->Width(), width) << name;
        EXPECT_TRUE(cell_->TextTransform()->Enabled()) << name;
        EXPECT_FALSE(cell_->DotTransform()->Enabled()) << name;
        EXPECT_EQ(cell_->TextTransform()->Translation().x, 0) << name;
        EXPECT_EQ(cell_->TextTransform()->Translation().y, -48) << name;
    }
}

TEST_F(CaptionLayoutTest, TheWholeDisplayNameIsMeasured)
{
    // The caption texture is as wide as the whole display name, folder included, although
    // only the file name is drawn into it.
    DrawNamed("C:\\x\\p.jpg"); // 10 characters
    EXPECT_EQ(item_->TextTexture()->Width(), 80);
    EXPECT_TRUE(cell_->DotTransform()->Enabled());
}

TEST_F(CaptionLayoutTest, HiddenTextHidesNameAndEllipsis)
{
    cell_->SetShowText(false);
    DrawNamed("a much too long name.jpg");
    EXPECT_FALSE(cell_->TextTransform()->Enabled());
    EXPECT_FALSE(cell_->DotTransform()->Enabled());
}
