// The album-menu frame: the folder follows the name while the two are equal.
#include <QLineEdit>

#include <gtest/gtest.h>

#include "MediaFramesSupport.h"
#include "U_KivoWA_AlbumMenu.h"
#include "U_Kivo_AlbumMenu.h"

namespace {

class AlbumMenuFrame : public mediatest::FrameProject { };

// The comparison is made against the name before the edit and is case-sensitive: "Photos" beside
// "photos" counts as different, so that folder stays.
TEST_F(AlbumMenuFrame, TheFolderFollowsTheNameWhileTheyAreEqual)
{
    auto* frame = new TKivoWA_AlbumMenu;
    panel.check(frame);
    auto* menu = mediatest::Put<TKivo_AlbumMenu>(group, "Photos");
    struct Case {
        const char* folder;
        const char* typed;
        const char* wantName;
        const char* wantFolder;
        // Two commands mean that name and folder were both written, one that only the name was.
        int commands;
    } const cases[] = {
        { "Photos", "Photoss", "Photoss", "Photoss", 2 },
        { "other", "Photoss", "Photoss", "other", 1 },
        { "photos", "Photos 2", "Photos 2", "photos", 1 }, // equal only as typed
    };
    for (const Case& c : cases) {
        menu->SetName("Photos");
        menu->SetFolder(c.folder);
        panel.Bind(menu);
        // Cleared after binding, so that the count below covers the typing alone.
        ForgetHistory();
        EXPECT_EQ(frame->ed_folder->text().toStdString(), c.folder);
        // setText signals the whole new text once, so this is a single edit however many letters
        // it has.
        frame->ed_name->setText(c.typed);
        EXPECT_EQ(menu->Name(), c.wantName) << c.folder;
        EXPECT_EQ(menu->Folder(), c.wantFolder) << c.folder;
        EXPECT_EQ(frame->ed_folder->text().toStdString(), c.wantFolder) << c.folder;
        EXPECT_EQ(HistorySize(), c.commands) << c.folder;
        EXPECT_TRUE(kivo.Modified()) << c.folder;
        // One undo takes the name and the folder back together.
        ASSERT_TRUE(kivo.undo()) << c.folder;
        EXPECT_EQ(menu->Name(), "Photos") << c.folder;
        EXPECT_EQ(menu->Folder(), c.folder) << c.folder;
    }
    // The link runs one way: editing the folder leaves the name alone, although the two were
    // "Photos" and "photos" before.
    frame->ed_folder->setText("web");
    EXPECT_EQ(menu->Folder(), "web");
    EXPECT_EQ(menu->Name(), "Photos");
}

} // namespace
