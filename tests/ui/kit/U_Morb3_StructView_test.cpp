// The structure tree on Qt's offscreen platform: entries mirror the bound project, selection
// keeps to one class of node, drops map to moves, and removals reported before or after the
// node left its parent leave no stale entry.
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StructTreeSupport.h"
#include "U_Bitmap32Qt.h"
#include "U_Morb3_StructView.h"

namespace {

using treetest::SampleProject;

// The names of the nodes a list holds.
std::vector<std::string> Names(const std::vector<TKivo_Node*>& nodes)
{
    std::vector<std::string> names;
    for (const TKivo_Node* node : nodes)
        names.push_back(node->Name());
    return names;
}

// Every entry the tree has made, compared with the project's own children: the oracle for the
// mirror.
void ExpectTreeMatchesProject(const T_Morb3_StructView& tree, const QModelIndex& entry,
    const TKivo_Node* node, const std::string& where)
{
    QAbstractItemModel* model = tree.model();
    const int rows = model->rowCount(entry);
    ASSERT_EQ(rows, node->GetChildCount()) << where << " " << node->Name();
    for (int i = 0; i < rows; ++i) {
        const QModelIndex child = model->index(i, 0, entry);
        ASSERT_EQ(tree.GetNode(child), node->GetChild(i)) << where << " row " << i;
        EXPECT_EQ(model->parent(child), entry);
        if (tree.isExpanded(child))
            ExpectTreeMatchesProject(tree, child, node->GetChild(i), where);
    }
}

class StructView : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.resize(300, 400);
        tree.SetKivo(&sample.engine);
        // Album 2 stays collapsed and has never been asked for its pictures.
        for (const TKivo_Node* node :
            { static_cast<TKivo_Node*>(sample.target), static_cast<TKivo_Node*>(sample.group),
                static_cast<TKivo_Node*>(sample.menuA), static_cast<TKivo_Node*>(sample.album1) })
            tree.expand(tree.Get(node));
        tree.show();
    }

    // A click on an entry, with the given keys held.
    void Click(const TKivo_Node* node, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const QModelIndex entry = tree.Get(node);
        ASSERT_TRUE(entry.isValid()) << node->Name();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, keys, tree.visualRect(entry).center());
    }

    SampleProject sample;
    T_Morb3_StructView tree;
};

} // namespace

TEST_F(StructView, EntriesShowTheBoundProjectAndFindTheirNodes)
{
    ExpectTreeMatchesProject(tree, QModelIndex(), sample.project, "initial");
    EXPECT_EQ(tree.model()->data(tree.Get(sample.menuB)).toString(), "Menu B");
    // A display name wins over the name.
    sample.p[0]->SetDisplayName("Sunset");
    EXPECT_EQ(tree.model()->data(tree.Get(sample.p[0])).toString(), "Sunset");
    // Searching below an entry finds only what lies below it.
    EXPECT_TRUE(tree.Get(sample.p[1], tree.Get(sample.menuA)).isValid());
    EXPECT_FALSE(tree.Get(sample.q[1], tree.Get(sample.menuA)).isValid());
    // The collapsed album shows it has pictures before it is asked for them; finding one
    // makes its entries on the way without expanding it.
    EXPECT_TRUE(tree.model()->hasChildren(tree.Get(sample.album2)));
    const QModelIndex q2 = tree.Get(sample.q[1]);
    ASSERT_TRUE(q2.isValid());
    EXPECT_EQ(q2.row(), 1);
    EXPECT_EQ(q2.parent(), tree.Get(sample.album2));
    EXPECT_FALSE(tree.isExpanded(tree.Get(sample.album2)));
    // Nodes outside the bound project have no entry.
    TKivo_Album stray;
    EXPECT_FALSE(tree.Get(&stray).isValid());
}

TEST_F(StructView, SelectionKeepsToTheClassOfTheFirstSelectedNode)
{
    Click(sample.p[0]);
    Click(sample.p[2], Qt::ControlModifier);
    // An album joins a selection of pictures: refused, the pictures stay selected.
    Click(sample.album1, Qt::ControlModifier);
    EXPECT_FALSE(tree.IsEntrySelected(tree.Get(sample.album1)));
    EXPECT_EQ(Names(tree.GetSelectedNode()), (std::vector<std::string> { "p1", "p3" }));
    // A range over a menu and an album: refused as a whole.
    tree.selectionModel()->select(QItemSelection(tree.Get(sample.menuB), tree.Get(sample.album1)),
        QItemSelectionModel::Select);
    EXPECT_EQ(Names(tree.GetSelectedNode()), (std::vector<std::string> { "p1", "p3" }));
    // A plain click starts a new selection of any class.
    Click(sample.album2);
    EXPECT_EQ(Names(tree.GetSelectedNode()), (std::vector<std::string> { "Album 2" }));
    Click(sample.album1, Qt::ControlModifier);
    EXPECT_EQ(Names(tree.GetSelectedNode()), (std::vector<std::string> { "Album 2", "Album 1" }));
}

TEST_F(StructView, NodesWithASelectedAncestorAfterThemAreDropped)
{
    struct Case {
        const char* what;
        std::vector<TKivo_Node*> clicks; // first plain, then with Ctrl
        std::vector<std::string> selected;
    };
    const Case cases[] = {
        { "inner menu then its parent", { sample.menuB, sample.menuA }, { "Menu A" } },
        { "parent then inner menu", { sample.menuA, sample.menuB }, { "Menu A", "Menu B" } },
    };
    for (const Case& c : cases) {
        tree.clearSelection();
        Click(c.clicks[0]);
        for (size_t i = 1; i < c.clicks.size(); ++i)
            Click(c.clicks[i], Qt::ControlModifier);
        EXPECT_EQ(Names(tree.GetSelectedNode()), c.selected) << c.what;
        // Both entries stay selected; only the moving group leaves one out.
        for (const TKivo_Node* node : c.clicks)
            EXPECT_TRUE(tree.IsEntrySelected(tree.Get(node))) << c.what;
    }
}

TEST_F(StructView, DropPositionsMapToMovesOfTheSelection)
{
    struct Move {
        TKivo_Node* dst = nullptr;
        int index = -1;
        std::vector<std::string> nodes;
    };
    struct Case {
        const char* what;
        TDropMode mode;
        TKivo_Node* on;
        TKivo_Node* dst;
        int index;
    };
    tree.expand(tree.Get(sample.album1));
    const Case cases[] = {
        // Album 2 is collapsed: into its parent, before it.
        { "above a collapsed album", dmAbove, sample.album2, sample.group, 1 },
        { "below a collapsed album", dmBelow, sample.album2, sample.group, 2 },
        // Album 1 is expanded: its first children.
        { "below an expanded album", dmBelow, sample.album1, sample.album1, 0 },
        { "on an album", dmOnNode, sample.album1, sample.album1, 3 },
        { "on the viewport beside an album", dmNowhere, sample.album2, sample.album2, 2 },
    };
    Click(sample.p[0]);
    Click(sample.p[1], Qt::ControlModifier);
    for (const Case& c : cases) {
        Move seen;
        tree.OnMoveNode
            = [&seen](T_Morb3_StructView*, TKivo_Node* Dst, int index, TKivo_Node* Src) {
                  seen.dst = Dst;
                  seen.index = index;
                  for (int i = 0; i < Src->GetChildCount(); ++i)
                      seen.nodes.push_back(Src->GetChild(i)->Name());
              };
        tree.DragStart(tree.Get(sample.p[2]));
        tree.DragDrop(c.mode, tree.Get(c.on));
        EXPECT_EQ(seen.dst, c.dst) << c.what;
        EXPECT_EQ(seen.index, c.index) << c.what;
        // The selection moves, not the entry the drag started on.
        EXPECT_EQ(seen.nodes, (std::vector<std::string> { "p1", "p2" })) << c.what;
    }
}

TEST_F(StructView, DropsTheTargetCannotTakeAreRefused)
{
    struct Case {
        const char* what;
        TKivo_Node* dragged;
        TDropMode mode;
        TKivo_Node* on;
        bool allowed;
    };
    tree.expand(tree.Get(sample.album1));
    const Case cases[] = {
        { "album onto its own picture", sample.album1, dmOnNode, sample.p[0], false },
        { "album below its picture (into the album)", sample.album1, dmBelow, sample.p[0], false },
        { "album onto itself", sample.album1, dmOnNode, sample.album1, false },
        { "menu into the menu inside it", sample.menuA, dmOnNode, sample.menuB, false },
        { "picture into another album", sample.p[0], dmOnNode, sample.album2, true },
        { "picture above a picture", sample.p[0], dmAbove, sample.p[2], true },
        { "picture onto a menu", sample.p[0], dmOnNode, sample.menuB, false },
        { "album onto a menu", sample.album2, dmOnNode, sample.menuB, true },
        { "album above a collapsed album", sample.album1, dmAbove, sample.album2, true },
        { "over no entry", sample.p[0], dmNowhere, nullptr, false },
    };
    for (const Case& c : cases) {
        tree.clearSelection();
        const QModelIndex from = tree.Get(c.dragged);
        tree.selectionModel()->select(from, QItemSelectionModel::ClearAndSelect);
        tree.DragStart(from);
        const QModelIndex on = c.on != nullptr ? tree.Get(c.on) : QModelIndex();
        EXPECT_EQ(tree.DragOver(c.mode, on), c.allowed) << c.what;
    }
}

TEST(StructViewDrop, PointsInsideAnEntryGiveQtsDropPositions)
{
    const QRect entry(0, 40, 200, 20); // bands of 3 pixels at top and bottom
    const struct {
        QPoint at;
        TDropMode mode;
    } cases[] = {
        { { 10, 40 }, dmAbove },
        { { 10, 42 }, dmAbove },
        { { 10, 43 }, dmOnNode },
        { { 10, 50 }, dmOnNode },
        { { 10, 57 }, dmBelow },
        { { 10, 59 }, dmBelow },
        { { 10, 60 }, dmNowhere },
        { { 10, 39 }, dmNowhere },
    };
    for (const auto& c : cases)
        EXPECT_EQ(T_Morb3_StructView::DropModeAt(entry, c.at), c.mode) << c.at.y();
    EXPECT_EQ(T_Morb3_StructView::DropModeAt(QRect(), { 0, 0 }), dmNowhere);
}

// An album sorted (and unsorted by undo) keeps its entries: the same rows in the new order,
// the selection and the focus on their pictures; an album never expanded shows its pictures
// in the new order once it is.
TEST_F(StructView, ASortedAlbumShowsItsEntriesInTheNewOrder)
{
    sample.engine.SetOnMoveNode([this](TKivo_Project*, TKivo_Node* Node, TKivo_Node* Parent,
                                    int index) { tree.MoveVirtualNode(Parent, Node, index); });
    Click(sample.p[0]);
    Click(sample.p[1], Qt::ControlModifier);
    ASSERT_EQ(tree.GetNode(tree.currentIndex()), sample.p[1]);
    for (TKivo_BoxList* album :
        { static_cast<TKivo_BoxList*>(sample.album1), static_cast<TKivo_BoxList*>(sample.album2) })
        ASSERT_TRUE(sample.engine.SortNodes(album, KIVO_SORT_BY_NAME, false));
    ExpectTreeMatchesProject(tree, QModelIndex(), sample.project, "sorted");
    EXPECT_EQ(tree.model()->index(0, 0, tree.Get(sample.album1)).data().toString(), "p3");
    EXPECT_TRUE(tree.IsEntrySelected(tree.Get(sample.p[0])));
    EXPECT_TRUE(tree.IsEntrySelected(tree.Get(sample.p[1])));
    EXPECT_FALSE(tree.IsEntrySelected(tree.Get(sample.p[2])));
    EXPECT_EQ(tree.GetNode(tree.currentIndex()), sample.p[1]);
    EXPECT_TRUE(tree.isExpanded(tree.Get(sample.album1)));
    tree.expand(tree.Get(sample.album2));
    EXPECT_EQ(tree.model()->index(0, 0, tree.Get(sample.album2)).data().toString(), "q2");
    sample.engine.undo();
    sample.engine.undo();
    ExpectTreeMatchesProject(tree, QModelIndex(), sample.project, "undone");
    EXPECT_TRUE(tree.IsEntrySelected(tree.Get(sample.p[0])));
}

TEST_F(StructView, StructureEventsKeepTheEntriesInStepWithTheProject)
{
    // The window's handlers in their simplest form.
    // A clip reports what goes into its group as its own.
    sample.engine.SetOnInsertNode(
        [this](TKivo_Project* Sender, TKivo_Node* Parent, TKivo_Node* Node) {
            if (!Parent->isChild(Node))
                Parent = Sender->GetParentNode(Node);
            tree.InsertVirtualNode(tree.Get(Parent), Parent->getChildIndex(Node));
        });
    sample.engine.SetOnExtractNode([this](TKivo_Project*, TKivo_Node*, TKivo_Node* Node) {
        tree.RemoveVirtualNode(tree.Get(Node));
    });
    TKivo_NodeInfo* picture = FindNodeInfo("PhotoAlbum");
    ASSERT_NE(picture, nullptr);

    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        { "insert first",
            [&] {
                sample.engine.BindNode(sample.album1);
                sample.engine.InsertNode(picture, 0);
            } },
        { "insert in the middle", [&] { sample.engine.InsertNode(picture, 2); } },
        { "append", [&] { sample.engine.AddNode(picture); } },
        { "undo the append", [&] { sample.engine.undo(); } },
        { "remove a picture (reported before it leaves)",
            [&] {
                sample.engine.BindNode(sample.p[1]);
                sample.engine.RemoveNode();
            } },
        { "undo the removal", [&] { sample.engine.undo(); } },
        // The base engine reports after the node has left its parent.
        { "remove an expanded album with children",
            [&] { sample.project->RemoveNode(sample.album1); } },
        { "move a menu into the target (its group takes it)",
            [&] {
                boxlist::TNodeRefs src;
                src.Append(sample.menuB);
                sample.engine.MoveNodes(sample.target, 0, &src);
            } },
    };
    for (const Step& step : steps) {
        step.act();
        ExpectTreeMatchesProject(tree, QModelIndex(), sample.project, step.what);
    }
    // The removed album's entries are gone with it.
    EXPECT_FALSE(tree.Get(sample.p[0]).isValid());
}

TEST_F(StructView, RemovingAnEntryWhoseParentIsCountedMeanwhileCountsItOnce)
{
    // Album 2 was never expanded: its pictures are counted only when asked. Its removal is
    // reported before it leaves, while the view counts Target's children again.
    sample.engine.SetOnExtractNode([this](TKivo_Project*, TKivo_Node* Parent, TKivo_Node* Node) {
        EXPECT_TRUE(Parent->isChild(Node));
        tree.RemoveVirtualNode(tree.Get(Node));
        EXPECT_EQ(tree.model()->rowCount(tree.Get(Parent)), Parent->GetChildCount() - 1);
    });
    tree.collapse(tree.Get(sample.group));
    sample.engine.BindNode(sample.album2);
    sample.engine.RemoveNode();
    tree.expandAll();
    ExpectTreeMatchesProject(tree, QModelIndex(), sample.project, "after removal");
}

TEST_F(StructView, FocusBindsTheEntrysNodeAndTellsTheWindow)
{
    std::vector<TKivo_Node*> bound;
    tree.OnBindNode = [&bound](T_Morb3_StructView*, TKivo_Node* node) { bound.push_back(node); };
    std::vector<std::pair<TKivo_Node*, bool>> selected;
    tree.OnSelectNode = [&selected](T_Morb3_StructView*, TKivo_Node* node, bool on) {
        selected.emplace_back(node, on);
    };
    Click(sample.p[1]);
    EXPECT_EQ(sample.project->Node(), sample.p[1]);
    ASSERT_FALSE(bound.empty());
    EXPECT_EQ(bound.back(), sample.p[1]);
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back(), std::make_pair(static_cast<TKivo_Node*>(sample.p[1]), true));
    EXPECT_EQ(tree.GetFirstSelectedNode(), sample.p[1]);
}

TEST_F(StructView, EntriesDrawTheirTypesIconAtRowHeightBeforeTheName)
{
    const QModelIndex entry = tree.Get(sample.album2);
    const TKivo_NodeInfo* info = sample.album2->NodeInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->icon32x32, nullptr) << "the album icons are loaded at start-up";
    const QRect cell = tree.visualRect(entry);
    const int side = cell.height();
    ASSERT_GT(side, 8);
    const QImage shot = tree.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage icon = qtview::AsQImage(*info->icon32x32)
                            .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32);
    // Probes inside the square at the cell's left edge match the icon drawn at that size
    // where the icon is opaque.
    int compared = 0;
    for (int y = side / 4; y < side; y += side / 4)
        for (int x = side / 4; x < side; x += side / 4) {
            const QColor want = QColor::fromRgba(icon.pixel(x, y));
            if (want.alpha() < 250)
                continue;
            const QColor got = shot.pixelColor(cell.left() + x, cell.top() + y);
            EXPECT_NEAR(got.red(), want.red(), 24) << x << "," << y;
            EXPECT_NEAR(got.green(), want.green(), 24) << x << "," << y;
            EXPECT_NEAR(got.blue(), want.blue(), 24) << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, 0) << "the icon has opaque pixels to compare";
    // The name is drawn to the right of the icon, in the window-text colour.
    const QColor text = tree.palette().color(QPalette::WindowText);
    bool textFound = false;
    for (int x = cell.left() + side; x < cell.left() + side + 60 && !textFound; ++x)
        for (int y = cell.top(); y <= cell.bottom() && !textFound; ++y)
            textFound = shot.pixelColor(x, y) == text;
    EXPECT_TRUE(textFound);
}
