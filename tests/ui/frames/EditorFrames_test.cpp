// The main window's frames as the window registers them: the order decides which frame edits a
// node whose class more than one frame accepts.
#include <gtest/gtest.h>

#include "EditorFrames.h"
#include "MediaFramesSupport.h"
#include "U_KivoWA_AlbumMenu.h"
#include "U_KivoWA_PhotoAlbum.h"
#include "U_KivoWA_SlideShow.h"
#include "U_KivoWA_VideoAlbum.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_AlbumMenu.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_VideoAlbum.h"

namespace {

using mediatest::Put;

// Gives the shared fixture a local name, so that the tests are reported under it.
class RegisteredFrames : public mediatest::FrameProject { };

// The nodes are bound one after another to the same panel, so a frame left showing from the node
// before would be caught.
TEST_F(RegisteredFrames, EachNodeKindGetsItsOwnFrame)
{
    editorframes::RegisterEditorFrames(panel);
    // Made ahead of the table because it is both the parent of the second row's album and the node
    // of the last row, for which no frame may appear.
    auto* channel = Put<TKivo_MediaChannel>(group, "Channel");
    struct Case {
        TKivo_Node* node;
        const char* frame; // nil: none is shown
    } const cases[] = {
        { Put<TKivo_VideoAlbum>(group, "Video"), "KivoWA_VideoAlbum" },
        { Put<TKivo_VideoAlbum>(channel, "In channel"), "KivoWA_VideoAlbum" },
        { Put<TKivo_PhotoAlbum>(group, "p1"), "KivoWA_PhotoAlbum" },
        { Put<TKivo_AlbumMenu>(group, "Menu"), "KivoWA_AlbumMenu" },
        { Put<TKivo_SlideShow>(group, "Show"), "KivoWA_SlideShow" },
        { Put<TKivo_Album>(group, "Album"), "KivoWA_Album" },
        { channel, nullptr },
    };
    for (const Case& c : cases) {
        panel.Bind(c.node);
        const TKivoW_AttributeFrame* shown = nullptr;
        // isHidden() tells whether the frame itself was hidden. The panel is not shown in this
        // test, so isVisible() would be false for all its frames.
        for (const TKivoW_AttributeFrame* frame : panel.Frames())
            if (!frame->isHidden())
                shown = frame;
        const std::string what = c.node->Name();
        if (c.frame == nullptr) {
            EXPECT_EQ(shown, nullptr) << what;
            continue;
        }
        ASSERT_NE(shown, nullptr) << what;
        EXPECT_EQ(shown->objectName().toStdString(), c.frame) << what;
        // The right frame must also hold this very node, not one bound earlier.
        EXPECT_EQ(shown->GetNode(), c.node) << what;
    }
}

} // namespace
