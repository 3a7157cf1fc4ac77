// The web-preview frame on the view-mode panel: shown by position only, it keeps no node, and
// its "Refresh" button raises the refresh event when one is assigned.
#include <QAction>

#include <gtest/gtest.h>

#include "SampleFrames.h"
#include "U_AlbarixEngine.h"
#include "U_KivoWA_WebPreview.h"
#include "U_Kivo_AlbumKinds.h"

namespace {

TEST(WebPreviewFrame, ShownByPositionItKeepsNoNodeAndRefreshRaisesTheEvent)
{
    TKivo_AlbarixEngine kivo;
    auto album = New<TKivo_Album>();
    TKivoWAPanel panel;
    panel.SetEngine(&kivo);
    auto* albumFrame = new uitest::AlbumFrame("TKivoWA_Album");
    auto* preview = new TKivoWA_WebPreview;
    panel.check(albumFrame);
    panel.check(preview);
    EXPECT_EQ(preview->objectName(), "KivoWA_WebPreview");

    // Bound to a node, the panel never picks the preview frame, not even for an album.
    panel.Bind(album.get());
    EXPECT_EQ(panel.Frame(), albumFrame);
    EXPECT_FALSE(preview->accept(album.get()));
    preview->SetNode(album.get());
    EXPECT_EQ(preview->GetNode(), nullptr);

    panel.Bind(1);
    EXPECT_EQ(panel.Frame(), preview);
    EXPECT_TRUE(albumFrame->isHidden());
    EXPECT_EQ(preview->GetNode(), nullptr);

    preview->xi_refresh->trigger(); // nothing assigned: nothing happens
    std::vector<QObject*> senders;
    preview->SetOnRefresh([&senders](QObject* sender) { senders.push_back(sender); });
    preview->xi_refresh->trigger();
    preview->xi_refresh->trigger();
    EXPECT_EQ(senders, (std::vector<QObject*> { preview->xi_refresh, preview->xi_refresh }));
}

} // namespace
