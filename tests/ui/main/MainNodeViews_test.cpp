// The main window's three views of a project kept on one node: the structure tree, the
// thumbnail panel (a real scroll panel) and the parameter panel (a recorder), over a managed
// engine and the album node types.
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "KivoBoxListLayout.h"
#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "StructTreeSupport.h"
#include "U_Kivo_CommandManager.h"
#include "U_Kivo_StateVar.h"
#include "U_Morb3_StructView.h"

namespace {

using binding::NodeViews;
using treetest::SampleProject;

// The engine, the tree and the panel are declared before the views, which are built on them and
// destroyed ahead of them. The callbacks only record what they are given, so a test compares
// frameNode, commands and applied with the node it bound.
class NodeViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.resize(300, 400);
        panel.resize(400, 300);
        // The callbacks are set before Attach and the first project, so the very first binding is
        // already recorded.
        views.BindParameterPanel = [this](TKivo_Node* node) { frameNode = node; };
        views.ApplyCommands = [this](const std::set<std::string>& enabled) {
            commands = enabled;
            ++applied;
        };
        views.Attach();
        views.SetCurrentProject(sample.project);
        // Command updates wait for the next turn of the event loop; flushing them here gives each
        // test a filled set of commands to start from.
        views.FlushCommands();
    }

    // The albums of the project whose Visible is set.
    std::vector<TKivo_BoxList*> VisibleAlbums() const
    {
        // The casts give the two albums one common type for the list. The result is always in the
        // order album1, album2, so it can be compared with a plain vector.
        std::vector<TKivo_BoxList*> visible;
        for (TKivo_BoxList* album : { static_cast<TKivo_BoxList*>(sample.album1),
                 static_cast<TKivo_BoxList*>(sample.album2) })
            if (album->Visible())
                visible.push_back(album);
        return visible;
    }

    SampleProject sample;
    T_Morb3_StructView tree;
    TKivoScrollPanel panel;
    NodeViews views { sample.engine, tree, panel };
    TKivo_Node* frameNode = nullptr;
    std::set<std::string> commands;
    int applied = 0;
};

} // namespace

TEST_F(NodeViewsTest, ACurrentProjectBindsItsFirstAlbumInEveryView)
{
    EXPECT_EQ(views.Node(), sample.album1);
    EXPECT_EQ(views.BoxList(), sample.album1);
    EXPECT_EQ(views.Root(), sample.menuA);
    EXPECT_EQ(views.Server(), sample.target);
    EXPECT_EQ(frameNode, sample.album1);
    EXPECT_EQ(tree.GetNode(tree.currentIndex()), sample.album1);
    EXPECT_EQ(VisibleAlbums(), std::vector<TKivo_BoxList*> { sample.album1 });
    // An album is current, so pictures can be added to it, but the photo menu needs a current
    // picture.
    EXPECT_TRUE(commands.count(commands::kToolAddPictures));
    EXPECT_FALSE(commands.count(commands::kPhotoMenu));
}

TEST_F(NodeViewsTest, AProjectWithoutAlbumsBindsNothing)
{
    // The new project gets a target but no album, so there is a project to show and nothing to
    // bind in it.
    TKivo_Project* empty = sample.engine.AddProject();
    std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
    empty->AddClip(clip);
    views.SetCurrentProject(empty);
    views.FlushCommands();
    EXPECT_EQ(views.Project(), empty);
    EXPECT_EQ(views.Node(), nullptr);
    EXPECT_EQ(views.BoxList(), nullptr);
    EXPECT_TRUE(commands.count(commands::kSaveAs));
    // Every way of adding pictures needs an album, whereas Save As above needs just a project.
    for (const char* name : { commands::kAddPictures, commands::kToolAddPictures,
             commands::kThumbAddPictures, commands::kPhotoMenu, commands::kTreeAddPictures })
        EXPECT_FALSE(commands.count(name)) << name;
    // The tree shows the new project: one target, nothing below it yet.
    EXPECT_EQ(tree.model()->rowCount(QModelIndex()), 1);
}

TEST_F(NodeViewsTest, PickingAPictureInThePanelSelectsAndFocusesItsEntry)
{
    // The album is closed first, so finding it expanded later proves that the selection opened it.
    tree.collapse(tree.Get(sample.album1));
    TKivo_StateVar state;
    state.ViewPort.Width = 400;
    state.ViewPort.Height = 300;
    // The layout is made before the key is sent, with a view port the size of the panel, as moving
    // the focus to the right needs the places of the pictures.
    sample.album1->UpdateLayout(state);
    // The album's own input: its focus moves from the first picture to the second, which
    // the album selects and binds as a click on it does.
    sample.album1->SetFocused(0);
    sample.album1->SetBased(0);
    sample.album1->KeyDown(state, boxlayout::VK_RIGHT, 0);

    const QModelIndex entry = tree.Get(sample.p[1]);
    EXPECT_TRUE(tree.IsEntrySelected(entry));
    EXPECT_EQ(tree.currentIndex(), entry);
    EXPECT_TRUE(tree.isExpanded(tree.Get(sample.album1)));
    // The name is read through this pointer on the next line, so the test stops here when nothing
    // is bound.
    ASSERT_NE(views.Node(), nullptr);
    EXPECT_EQ(views.Node()->Name(), "p2");
    EXPECT_EQ(views.Node(), sample.p[1]);
    EXPECT_EQ(frameNode, sample.p[1]);
    views.FlushCommands();
    EXPECT_TRUE(commands.count(commands::kPhotoMenu));
    EXPECT_TRUE(commands.count(commands::kThumbDelete));
}

TEST_F(NodeViewsTest, BindingAPictureOfAnotherAlbumSwapsTheVisibleAlbum)
{
    // The picture belongs to the album that is not shown. Binding it must make album2 the
    // project's focused album, hide album1 and give album2 the focus index 1, the place of q[1] in
    // it.
    views.DoBindNode(TViewSender::Window, sample.q[1]);
    EXPECT_EQ(views.BoxList(), sample.album2);
    EXPECT_EQ(sample.project->Focused(), sample.album2);
    EXPECT_EQ(VisibleAlbums(), std::vector<TKivo_BoxList*> { sample.album2 });
    EXPECT_EQ(sample.album2->GetFocused(), 1);
    EXPECT_EQ(tree.GetNode(tree.currentIndex()), sample.q[1]);
    EXPECT_TRUE(tree.isExpanded(tree.Get(sample.album2)));
    // A click in the tree binds through the tree and swaps back.
    tree.setCurrentIndex(tree.Get(sample.p[0]));
    EXPECT_EQ(views.Node(), sample.p[0]);
    EXPECT_EQ(sample.project->Node(), sample.p[0]);
    EXPECT_EQ(VisibleAlbums(), std::vector<TKivo_BoxList*> { sample.album1 });
}

TEST_F(NodeViewsTest, DeletingTheCurrentAlbumBindsTheEntryTakingTheFocus)
{
    // A history of one command: the next command frees the deleted album.
    sample.engine.SetUndoSteps(1);
    views.DoBindNode(TViewSender::Window, sample.q[0]);
    ASSERT_EQ(views.BoxList(), sample.album2);
    // RemoveNode takes no argument and works on the engine's bound node, so the album is bound
    // first. The views' current picture q[0] then disappears along with its album.
    sample.engine.BindNode(sample.album2);
    sample.engine.RemoveNode();
    EXPECT_NE(views.BoxList(), sample.album2);
    EXPECT_NE(views.Node(), sample.album2);
    EXPECT_NE(frameNode, sample.album2);
    EXPECT_FALSE(tree.Get(sample.q[0]).isValid());
    // Whatever the views still hold must have a parent in the project; a node that was taken out
    // has none. Null is accepted, as a view may be left with nothing.
    for (TKivo_Node* kept : { views.Node(), static_cast<TKivo_Node*>(views.BoxList()),
             static_cast<TKivo_Node*>(views.Server()), views.Root(), frameNode })
        if (kept != nullptr) {
            EXPECT_NE(sample.project->GetParentNode(kept), nullptr) << kept->Name();
        }

    // Another command pushes the removal out of the history and frees the album; nothing of
    // the views may touch it afterwards (AddressSanitizer watches this).
    sample.engine.BindNode(sample.album1);
    sample.engine.AddNode(FindNodeInfo("PhotoAlbum"));
    // A size of one after two commands shows that the removal has dropped out of the history, so
    // the calls below run with the album freed.
    ASSERT_EQ(sample.engine.CommandManager()->Size(), 1);
    // Each of these calls takes a different way through the views: commands, painting, binding and
    // the panel's size. A leftover pointer to the album would be used in one of them.
    views.FlushCommands();
    panel.Invalidate();
    QApplication::processEvents();
    views.DoBindNode(TViewSender::Window, sample.p[0]);
    views.UpdateVirtualSize();
    views.FlushCommands();
    QApplication::processEvents();
    EXPECT_EQ(views.BoxList(), sample.album1);
}

TEST_F(NodeViewsTest, UndoingAnInsertOfTheCurrentNodeLeavesNoPointerToIt)
{
    sample.engine.BindNode(sample.album1);
    TKivo_Node* added = sample.engine.AddNode(FindNodeInfo("PhotoAlbum"));
    ASSERT_NE(added, nullptr);
    views.DoBindNode(TViewSender::Window, added);
    // The new node must really be current before the undo, or the checks after it would pass for
    // the wrong reason.
    ASSERT_EQ(views.Node(), added);
    sample.engine.undo();
    EXPECT_NE(views.Node(), added);
    EXPECT_NE(frameNode, added);
    EXPECT_FALSE(tree.Get(added).isValid());
}

TEST_F(NodeViewsTest, ADropInTheTreeMovesTheSelectionAsOneUndoStep)
{
    // Two entries that are not neighbours are selected, and the drag starts on one of them but
    // carries both.
    tree.selectionModel()->select(tree.Get(sample.p[0]), QItemSelectionModel::ClearAndSelect);
    tree.selectionModel()->select(tree.Get(sample.p[2]), QItemSelectionModel::Select);
    tree.DragStart(tree.Get(sample.p[0]));
    ASSERT_TRUE(tree.DragOver(dmOnNode, tree.Get(sample.album2)));
    tree.DragDrop(dmOnNode, tree.Get(sample.album2));
    ASSERT_EQ(sample.album2->GetChildCount(), 4);
    // The moved pictures are added behind the two that album2 had, at places 2 and 3, in their old
    // order. One undo then brings both back to album1, which shows that the move was a single
    // command.
    EXPECT_EQ(sample.album2->GetChild(2), sample.p[0]);
    EXPECT_EQ(sample.album2->GetChild(3), sample.p[2]);
    EXPECT_EQ(sample.album1->GetChildCount(), 1);
    // The tree followed the move.
    EXPECT_EQ(tree.Get(sample.p[0]).parent(), tree.Get(sample.album2));
    EXPECT_EQ(tree.model()->rowCount(tree.Get(sample.album1)), 1);
    sample.engine.undo();
    EXPECT_EQ(sample.album1->GetChildCount(), 3);
    EXPECT_EQ(tree.model()->rowCount(tree.Get(sample.album1)), 3);
}

TEST_F(NodeViewsTest, CommandUpdatesAreCoalescedToOnePerTurn)
{
    // Updates still waiting from the set-up are run first, so that they are not counted below.
    QApplication::processEvents();
    applied = 0;
    sample.engine.BindNode(sample.album1);
    for (int i = 0; i < 50; ++i)
        sample.engine.AddNode(FindNodeInfo("PhotoAlbum"));
    // Fifty commands have run, but the update is only queued until the loop turns, and then it
    // happens once. The tree does not wait in this way: it ends with the 3 pictures of the sample
    // and the 50 new ones.
    EXPECT_EQ(applied, 0);
    QApplication::processEvents();
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(commands.count(commands::kUndo));
    EXPECT_EQ(tree.model()->rowCount(tree.Get(sample.album1)), 53);
}

TEST_F(NodeViewsTest, ProjectMenusListTheOpenProjectsAndSwitchBetweenThem)
{
    QMenu projectMenu, albumsMenu;
    views.SetProjectMenus(&projectMenu, &albumsMenu);
    TKivo_Project* second = sample.engine.AddProject();
    // The first project is bound again after the second was added, so it is the one checked when
    // the menus are filled.
    sample.engine.BindProject(sample.project);
    views.FillProjectMenus();
    ASSERT_EQ(projectMenu.actions().size(), 2);
    ASSERT_EQ(albumsMenu.actions().size(), 2);
    auto* item = dynamic_cast<TAlbarixProjectItem*>(albumsMenu.actions()[1]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), second->Name());
    EXPECT_TRUE(projectMenu.actions()[0]->isChecked());
    // Triggering the entry in one menu also moves the check mark in the other, without filling the
    // menus again.
    item->trigger();
    EXPECT_EQ(views.Project(), second);
    EXPECT_EQ(sample.engine.BindedProject(), second);
    EXPECT_FALSE(projectMenu.actions()[0]->isChecked());
    EXPECT_TRUE(projectMenu.actions()[1]->isChecked());
}

TEST_F(NodeViewsTest, AnUpdatedNodeIsShownAgainWhereItShows)
{
    int hostingShown = 0;
    views.ShowHostingPage = [&hostingShown] { ++hostingShown; };
    const struct {
        const char* what;
        TViewSender sender;
        TKivo_Node* node;
        bool entryRepainted; // the tree takes the entry's text again
        int hosting; // the hosting page is shown again
    } cases[] = {
        { "picture renamed in its frame", TViewSender::ParameterPanel, sample.p[1], true, 0 },
        { "album changed by a command", TViewSender::Window, sample.album2, true, 0 },
        { "target changed", TViewSender::ParameterPanel, sample.target, true, 1 },
        { "view-mode frame", TViewSender::ViewModePanel, sample.album1, false, 0 },
    };
    // Anything pending is run before the counter is reset, so each row counts its own update
    // alone. The name is changed before the spy exists, so only signals sent during DoUpdateNode
    // are seen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hostingShown = 0;
        QApplication::processEvents();
        applied = 0;
        const QModelIndex entry = tree.Get(c.node);
        ASSERT_TRUE(entry.isValid());
        c.node->SetDisplayName(std::string("new ") + c.what);
        QSignalSpy changed(tree.model(), &QAbstractItemModel::dataChanged);
        views.DoUpdateNode(c.sender, nullptr, c.node);
        bool repainted = false;
        // The first argument of dataChanged is the top left index, so a signal counts only when
        // its range starts at this very entry.
        for (const QList<QVariant>& args : changed)
            repainted = repainted || args.at(0).toModelIndex() == entry;
        EXPECT_EQ(repainted, c.entryRepainted);
        // The model reads the name from the node, so even the view-mode row gives the new text.
        // What that row lacks is the signal that makes the tree paint it.
        EXPECT_EQ(tree.model()->data(entry).toString().toStdString(), std::string("new ") + c.what);
        EXPECT_EQ(hostingShown, c.hosting);
        // The commands follow the change, once, on the next turn.
        EXPECT_EQ(applied, 0);
        QApplication::processEvents();
        EXPECT_EQ(applied, 1);
    }
}

TEST(NodeViewsColours, TheTreeWithoutProjectIsGreyedFromTheButtonFace)
{
    const struct {
        int c, want;
    } cases[] = { { 0, 127 }, { 1, 128 }, { 240, 247 }, { 255, 255 }, { 128, 191 } };
    // The wanted value lies halfway between the channel and 255, rounded down: 240 gives 495 / 2 =
    // 247 and 0 gives 127, while 255 stays as it is.
    for (const auto& c : cases)
        EXPECT_EQ(binding::GreyedChannel(c.c), c.want) << c.c;
}
