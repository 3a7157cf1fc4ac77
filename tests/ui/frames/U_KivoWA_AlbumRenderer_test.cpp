// The thumbnail-size frames: the cell size a track bar position gives, written through the
// layout's setters without undo and without marking the project modified, and the track bar
// loaded from the layout without writing back.
#include <QSlider>

#include <gtest/gtest.h>

#include "MediaFramesSupport.h"
#include "U_KivoWA_AlbumRenderer.h"
#include "U_Kivo_StdBoxListRenderer.h"
#include "U_Kivo_previewBoxListRenderer.h"

namespace {

// Adds the two thumbnail-size frames and one layout for each. The layouts belong to the fixture
// and are bound to the panel directly, without being put into the project's clip.
class RendererFrames : public mediatest::FrameProject {
protected:
    void SetUp() override
    {
        FrameProject::SetUp();
        grid = new TKivoWA_StdAlbumRenderer;
        strip = new TKivoWA_PreviewAlbumRenderer;
        panel.check(grid);
        panel.check(strip);
        panel.show();
        // Comes last, so that anything the setup recorded is not counted against the tests.
        ForgetHistory();
    }

    std::unique_ptr<TKivo_StdBoxListRenderer> gridLayout = New<TKivo_StdBoxListRenderer>();
    std::unique_ptr<TKivo_PreviewBoxListRenderer> stripLayout = New<TKivo_PreviewBoxListRenderer>();
    TKivoWA_StdAlbumRenderer* grid = nullptr;
    TKivoWA_PreviewAlbumRenderer* strip = nullptr;
};

// The width is the position rounded down to an even number. The grid's height is that width plus
// 32, the strip's is the position itself plus 32: position 65 gives 64 by 96 in the grid and 64 by
// 97 in the strip.
TEST_F(RendererFrames, ATrackBarPositionSetsTheCellSizeWithoutUndo)
{
    struct Case {
        bool preview;
        int position;
        float width, height;
    } const cases[] = {
        { false, 65, 64, 96 },
        { false, 64, 64, 96 },
        { false, 33, 32, 64 },
        { false, 512, 512, 544 },
        { true, 65, 64, 97 },
        { true, 255, 254, 287 },
        { true, 64, 64, 96 },
    };
    for (const Case& c : cases) {
        TKivo_BoxListRenderer* layout = c.preview
            ? static_cast<TKivo_BoxListRenderer*>(stripLayout.get())
            : static_cast<TKivo_BoxListRenderer*>(gridLayout.get());
        TKivoWA_AlbumRendererBase* frame = c.preview
            ? static_cast<TKivoWA_AlbumRendererBase*>(strip)
            : static_cast<TKivoWA_AlbumRendererBase*>(grid);
        // A QSlider signals only a change of value. 200 is none of the table's positions, so
        // setValue below is a real move; otherwise the second row would find the bar already at
        // 64.
        layout->SetWidth(200);
        panel.Bind(layout);
        ASSERT_EQ(panel.Frame(), frame);
        frame->tb_size->setValue(c.position);
        const std::string what = std::to_string(c.preview) + " " + std::to_string(c.position);
        EXPECT_EQ(layout->Width(), c.width) << what;
        EXPECT_EQ(layout->Height(), c.height) << what;
        EXPECT_EQ(frame->tb_size->value(), int(c.width)) << what; // refreshed from the layout
        EXPECT_EQ(HistorySize(), 0) << what;
        EXPECT_FALSE(kivo.Modified()) << what;
    }
    // The grid's hint names the position; the strip has none.
    grid->tb_size->setValue(101);
    // The hint keeps the odd position 101, not the even width made from it.
    EXPECT_EQ(grid->tb_size->toolTip(), "101");
    EXPECT_TRUE(strip->tb_size->toolTip().isEmpty());
}

// 100.5 and 101.5 both lie halfway and go to the even neighbour, 100 and 102.
TEST_F(RendererFrames, TheTrackBarShowsTheWidthRoundedHalvesToEvenWithoutWritingBack)
{
    struct Case {
        float width;
        int position;
    } const cases[] = { { 100.5f, 100 }, { 101.5f, 102 }, { 99.4f, 99 }, { 128, 128 } };
    for (const Case& c : cases) {
        gridLayout->SetWidth(c.width);
        // A height of 10 does not fit the rule of width plus 32, so a write-back while loading
        // would show up here even where the width stayed the same.
        gridLayout->SetHeight(10);
        panel.Bind(gridLayout.get());
        EXPECT_EQ(grid->tb_size->value(), c.position) << c.width;
        EXPECT_EQ(gridLayout->Width(), c.width) << c.width;
        EXPECT_EQ(gridLayout->Height(), 10) << c.width;
    }
}

TEST_F(RendererFrames, ThePreviewFrameKeepsItsLayoutWhenGivenNone)
{
    panel.Bind(stripLayout.get());
    // A null node is ignored and the layout bound before stays.
    strip->SetNode(nullptr);
    EXPECT_EQ(strip->GetNode(), stripLayout.get());
    // Neither frame accepts the other's layout, so the order of registration does not matter
    // between these two.
    EXPECT_FALSE(grid->accept(stripLayout.get()));
    EXPECT_FALSE(strip->accept(gridLayout.get()));
}

} // namespace
