// The view-mode panel's frames as the main window registers them.
#include <QLabel>

#include <gtest/gtest.h>

#include "MediaFramesSupport.h"
#include "U_KivoWA_AlbumRenderer.h"
#include "U_Kivo_StdBoxListRenderer.h"
#include "U_Kivo_previewBoxListRenderer.h"
#include "ViewModeFrames.h"

namespace {

// Binds two layout renderers in turn to the panel inherited from the fixture and checks that each
// brings up a frame of its own class, that the switch hides the earlier frame, and that binding
// null hides the last.
class ViewModeFrames : public mediatest::FrameProject { };

TEST_F(ViewModeFrames, ThePanelShowsTheFrameOfTheLayoutBound)
{
    viewmodeframes::RegisterViewModeFrames(panel);
    auto grid = New<TKivo_StdBoxListRenderer>();
    auto strip = New<TKivo_PreviewBoxListRenderer>();
    panel.Bind(grid.get());
    // The cast yields null for a frame of another class or for no frame, so the assertion below
    // stops the test before the pointer is used.
    auto* gridFrame = dynamic_cast<TKivoWA_StdAlbumRenderer*>(panel.Frame());
    ASSERT_NE(gridFrame, nullptr);
    EXPECT_EQ(gridFrame->GetNode(), grid.get());
    panel.Bind(strip.get());
    auto* stripFrame = dynamic_cast<TKivoWA_PreviewAlbumRenderer*>(panel.Frame());
    ASSERT_NE(stripFrame, nullptr);
    EXPECT_TRUE(gridFrame->isHidden());
    EXPECT_EQ(stripFrame->lb_size->text(), "Size");
    // No layout: no frame shows.
    panel.Bind(nullptr);
    EXPECT_TRUE(stripFrame->isHidden());
}

} // namespace
