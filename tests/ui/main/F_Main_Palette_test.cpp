// The main window's photo-object palette on the real window and engine: its cells follow the
// enabled state the command rules give their menu items, a click on a disabled cell does
// nothing and one on an enabled cell runs the item's command, and the window options pick the
// palette list of the icon size.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include "Component.h"
#include "F_Main.h"
#include "F_NewAlbum.h"
#include "MainNodeViews.h"
#include "MainWindowSupport.h"
#include "PhotoObjectPalette.h"
#include "PhotoProjectSupport.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_Project.h"
#include "UiTestSupport.h"

namespace {

class PaletteOnTheWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = uitest::StartMainWindow(application);
        ASSERT_NE(window->Views(), nullptr);
        window->FollowAddPictures = [] {};
    }
    void TearDown() override { window.reset(); }

    // A project whose target holds one photo album; the album is current.
    void MakeProject()
    {
        TKivo_AlbarixEngine& engine = *window->Engine();
        project = uitest::AddBoundProject(engine);
        target = uitest::AddTarget(*project);
        album = uitest::AddPhotoAlbum(*target, "trip", uitest::TestFolder(), {});
        window->RefreshProjectViews();
        window->SetCurrentProject(project);
        window->Views()->FlushCommands();
    }
    // The picture index of every cell, row by row.
    std::vector<int> Pictures() const
    {
        window->Views()->FlushCommands();
        const palette::PhotoObjectPalette& p = *window->Palette();
        return { p.CellPicture(0, 0), p.CellPicture(0, 1), p.CellPicture(1, 0),
            p.CellPicture(1, 1) };
    }

    uitest::ScriptedPrompter prompter; // any question not scripted fails the test
    components::Application application;
    std::unique_ptr<TFrmMain> window;
    TKivo_Project* project = nullptr;
    TKivo_Server* target = nullptr;
    TKivo_Album* album = nullptr;
};

int PressCancel(QDialog& dialog)
{
    static_cast<TFrmNewAlbum&>(dialog).bt_Cancel->click();
    return dialog.result();
}

} // namespace

// Pictures 0 to 3 for cells whose item is enabled, 4 to 7 for the others: without a project
// only "Add image wall", which no rule disables, is enabled; with an album current all four
// are; with the target current "Add pictures" is not (it needs an album).
TEST_F(PaletteOnTheWindow, CellsFollowTheItemsEnabledState)
{
    ASSERT_NE(window->Palette(), nullptr);
    EXPECT_EQ(Pictures(), (std::vector<int> { 4, 5, 6, 3 }));
    MakeProject();
    EXPECT_EQ(window->CurrentNode(), album);
    EXPECT_EQ(Pictures(), (std::vector<int> { 0, 1, 2, 3 }));
    ASSERT_TRUE(window->SelectTreeNode(target));
    EXPECT_EQ(window->CurrentNode(), target);
    EXPECT_EQ(Pictures(), (std::vector<int> { 4, 1, 2, 3 }));
    // The hidden items are repeated with the state their rules give them, not the toolkit's
    // (which calls every hidden item disabled).
    EXPECT_FALSE(window->Actions().AddSlide->isEnabled());
    EXPECT_TRUE(window->Palette()->ItemEnabled(1, 0));
}

// A click on a disabled cell asks nothing and adds nothing; on an enabled cell it runs the
// command of the cell's item (here the new-album dialog of "Add album" and "Add slide").
TEST_F(PaletteOnTheWindow, AClickRunsTheCommandOnlyWhileItsItemIsEnabled)
{
    MakeProject();
    ASSERT_TRUE(window->SelectTreeNode(target));
    window->Views()->FlushCommands();
    window->Palette()->CellClick(0, 0);
    EXPECT_TRUE(prompter.Asked().empty());

    const struct {
        int row, column;
        const char* caption;
    } cells[] = { { 0, 1, "Add album" }, { 1, 0, "Add slide" } };
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.caption);
        const std::size_t asked = prompter.Asked().size();
        prompter.ExpectDialog("FrmNewAlbum", [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), cell.caption);
            return PressCancel(dialog);
        });
        window->Palette()->CellClick(cell.row, cell.column);
        EXPECT_EQ(prompter.Asked().size(), asked + 1);
    }
    EXPECT_EQ(target->Group()->GetChildCount(), 1);
}

// The window options pick the palette list of the toolbars' icon size.
TEST_F(PaletteOnTheWindow, TheWindowOptionsPickThePaletteListOfTheIconSize)
{
    TKivoZarn_WindowsEditorOption& option = *AlbarixData()->WindowsEditorOption();
    const bool big = option.GetBigIcons();
    const bool veryBig = option.GetVeryBigIcons();
    const struct {
        bool big, veryBig;
        int size;
    } cases[]
        = { { false, false, 16 }, { true, false, 24 }, { false, true, 40 }, { true, true, 40 } };
    for (const auto& c : cases) {
        option.SetBigIcons(c.big);
        option.SetVeryBigIcons(c.veryBig);
        window->ApplyWindowOptions(nullptr);
        EXPECT_EQ(window->Palette()->PictureSize(), c.size) << c.big << c.veryBig;
    }
    option.SetBigIcons(big);
    option.SetVeryBigIcons(veryBig);
}
