// The main window's views of the current project: its structure tree and thumbnail panel follow
// the project made current, and every command it names is enabled or disabled by the command
// state, toolbar and popup twins by their own rules.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

#include "Component.h"
#include "F_Main.h"
#include "F_MainCommands.h"
#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "MainWindowSupport.h"
#include "StructTreeSupport.h"
#include "U_AlbarixEngine.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_Project.h"
#include "U_Morb3_StructView.h"
#include "UiTestSupport.h"

namespace {

using treetest::Put;

class MainWindowViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = uitest::StartMainWindow(application);
        ASSERT_NE(window->Views(), nullptr);
    }

    // Target > Album_1 (p1 p2) and Album_2 (q1), made current. (Web-safe names: the album frame
    // makes a name web-safe when it shows the album.)
    void MakeProject()
    {
        TKivo_AlbarixEngine& engine = *window->Engine();
        project = engine.AddProject();
        project->SetProperties(New<TKivo_AlbarixProjectProperties>());
        // Bound first, so that the tree has shown it before it becomes current.
        engine.BindProject(project);
        QApplication::processEvents();
        std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
        target = static_cast<TKivo_Server*>(clip.get());
        target->SetName("Target");
        project->AddClip(clip);
        album1 = Put<TKivo_Album>(target, "Album_1");
        p1 = Put<TKivo_PhotoAlbum>(album1, "p1");
        Put<TKivo_PhotoAlbum>(album1, "p2");
        album2 = Put<TKivo_Album>(target, "Album_2");
        q1 = Put<TKivo_PhotoAlbum>(album2, "q1");
        window->SetCurrentProject(project);
        window->Views()->FlushCommands();
    }

    bool Enabled(const char* name) const
    {
        // The window's own (an editor frame's visitor toolbar also has an "xi_edit").
        QList<QAction*> actions = window->findChildren<QAction*>(QString::fromUtf8(name));
        actions.removeIf([](QAction* a) {
            for (QObject* o = a->parent(); o != nullptr; o = o->parent())
                if (qobject_cast<TKivoW_AttributeFrame*>(o) != nullptr)
                    return true;
            return false;
        });
        EXPECT_EQ(actions.size(), 1) << name;
        return !actions.isEmpty() && actions.front()->isEnabled();
    }

    uitest::ScriptedPrompter prompter;
    components::Application application;
    std::unique_ptr<TFrmMain> window;
    TKivo_Project* project = nullptr;
    TKivo_Server* target = nullptr;
    TKivo_Album* album1 = nullptr;
    TKivo_Album* album2 = nullptr;
    TKivo_PhotoAlbum* p1 = nullptr;
    TKivo_PhotoAlbum* q1 = nullptr;
};

} // namespace

TEST_F(MainWindowViews, WithoutAProjectOnlyTheWindowMenuIsEnabled)
{
    window->Views()->FlushCommands();
    EXPECT_TRUE(Enabled(commands::kWindowMenu));
    for (const char* name : { commands::kSaveAs, commands::kClose, commands::kEditMenu,
             commands::kAddAlbum, commands::kToolAddPictures, commands::kTreeDelete,
             commands::kThumbPaste, commands::kPublish, commands::kToolPublish })
        EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_FALSE(window->StructTree()->isEnabled());
}

TEST_F(MainWindowViews, ACurrentProjectShowsInTheTreeAndPanelAndEnablesItsCommands)
{
    MakeProject();
    T_Morb3_StructView& tree = *window->StructTree();
    EXPECT_EQ(window->CurrentProject(), project);
    EXPECT_EQ(window->CurrentNode(), album1);
    EXPECT_EQ(window->CurrentAlbum(), album1);
    EXPECT_EQ(window->CurrentServer(), target);
    EXPECT_EQ(tree.GetNode(tree.currentIndex()), album1);
    EXPECT_EQ(tree.model()->rowCount(QModelIndex()), 1);
    EXPECT_TRUE(tree.isEnabled());
    EXPECT_TRUE(album1->Visible());
    EXPECT_FALSE(album2->Visible());

    // An album is current: the pictures can be added, Save waits for a change.
    for (const char* name : { commands::kSaveAs, commands::kAddPictures, commands::kToolAddPictures,
             commands::kProjectAddPicture, commands::kTreeAddPictures, commands::kThumbPaste,
             commands::kAddAlbum, commands::kToolAddAlbum, commands::kTreeAlbum })
        EXPECT_TRUE(Enabled(name)) << name;
    for (const char* name : { commands::kSave, commands::kToolSave, commands::kPhotoMenu,
             commands::kTreeRotateClockwise, commands::kThumbDelete })
        EXPECT_FALSE(Enabled(name)) << name;

    // A picture chosen in the tree: the photo tools, not the album toolbar's add buttons.
    tree.setCurrentIndex(tree.Get(q1));
    window->Views()->FlushCommands();
    EXPECT_EQ(window->CurrentAlbum(), album2);
    EXPECT_TRUE(album2->Visible());
    EXPECT_FALSE(album1->Visible());
    EXPECT_TRUE(Enabled(commands::kPhotoMenu));
    EXPECT_TRUE(Enabled(commands::kThumbRotateClockwise));
    EXPECT_TRUE(Enabled(commands::kAddPictures));
    EXPECT_FALSE(Enabled(commands::kToolAddPictures));

    // A change enables Save, menu item and toolbar twin alike.
    window->Engine()->SetModified(true);
    window->UpdateCommands();
    window->Views()->FlushCommands();
    EXPECT_TRUE(Enabled(commands::kSave));
    EXPECT_TRUE(Enabled(commands::kToolSave));
}

TEST_F(MainWindowViews, TwinsRunTheirMenuItemsCommandUnderTheirOwnRule)
{
    MakeProject();
    const TFrmMainActions& a = window->Actions();
    // A picture is current: the toolbar's Add pictures is off, the menu item on.
    window->StructTree()->setCurrentIndex(window->StructTree()->Get(p1));
    window->Views()->FlushCommands();
    ASSERT_FALSE(a.ToolAddPictures->isEnabled());
    ASSERT_TRUE(a.AddPictures->isEnabled());
    // Back on the album the toolbar twin is on; the menu item is disabled by hand to show that
    // the twin does not depend on it.
    window->StructTree()->setCurrentIndex(window->StructTree()->Get(album1));
    window->Views()->FlushCommands();
    ASSERT_TRUE(a.ToolAddPictures->isEnabled());
    a.AddPictures->setEnabled(false);
    QSignalSpy ran(a.AddPictures, &QAction::triggered);
    // Each run of Add pictures asks for the files; the choice is cancelled.
    prompter.ExpectOpenFile(std::nullopt);
    prompter.ExpectOpenFile(std::nullopt);
    a.ToolAddPictures->trigger();
    a.ProjectAddPicture->trigger();
    EXPECT_EQ(ran.count(), 2);
    // Every popup item reaches its menu twin.
    QSignalSpy deleted(a.Delete, &QAction::triggered);
    for (const char* name : { commands::kTreeDelete, commands::kThumbDelete }) {
        QAction* item = window->findChild<QAction*>(QString::fromUtf8(name));
        ASSERT_NE(item, nullptr) << name;
        item->setEnabled(true);
        item->trigger();
    }
    EXPECT_EQ(deleted.count(), 2);
}

TEST_F(MainWindowViews, TheProjectMenusListTheOpenProjects)
{
    MakeProject();
    QMenu* albums = nullptr;
    for (QMenu* menu : window->findChildren<QMenu*>())
        if (menu->menuAction()->objectName() == commands::kAlbumsMenu)
            albums = menu;
    ASSERT_NE(albums, nullptr);
    ASSERT_EQ(albums->actions().size(), 1);
    EXPECT_EQ(albums->actions().front()->text().toStdString(), project->Name());
    EXPECT_TRUE(albums->actions().front()->isChecked());
}
