// The managed engine: every edit one undoable command in the bound project's own history,
// grouped undo and redo, moves within and across parents, pasting, removal with its events,
// loading into a new or the empty bound project.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "KivoProjectNodes.h"
#include "U_Kivo_ManagedEngine.h"

namespace {

namespace fs = std::filesystem;

// A selection that only refers to nodes of the tree (the way the user interface hands over
// the nodes it moves).
class TKivoTest_Refs : public TKivo_Node {
public:
    std::vector<TKivo_Node*> refs;
    int GetChildCount() const override { return static_cast<int>(refs.size()); }
    TKivo_Node* GetChild(int index) const override
    {
        return index >= 0 && index < GetChildCount() ? refs[static_cast<size_t>(index)] : nullptr;
    }
};

// A project with one clip "C" whose group holds A (a1 to a5) and B (b1 to b4).
class Managed : public ::testing::Test {
public:
    void SetUp() override
    {
        RegisterProjectTestTypes();
        project = kivo.AddProject();
        kivo.BindProject(project);
        kivo.AddClip(FindNodeInfo("TKivo_Clip"));
        kivo.CommandManager()->Clear();
        clip = project->Clip(0);
        clip->Group()->SetName("G");
        A = AddTestChild<TKivo_Group>(clip, "A");
        B = AddTestChild<TKivo_Group>(clip, "B");
        for (const char* name : { "a1", "a2", "a3", "a4", "a5" })
            AddTestChild<TKivoTest_Item>(A, name);
        for (const char* name : { "b1", "b2", "b3", "b4" })
            AddTestChild<TKivoTest_Item>(B, name);
    }

    std::string Tree() const { return TreeText(clip->Group()); }
    TKivo_Node* Named(const std::string& name) const
    {
        for (int i = 0;; ++i) {
            TKivo_Node* node = project->Getn(i);
            if (node == nullptr || node->GetName() == name)
                return node;
        }
    }
    void Move(TKivo_Node* dst, int index, std::initializer_list<const char*> names)
    {
        auto refs = New<TKivoTest_Refs>();
        for (const char* name : names)
            refs->refs.push_back(Named(name));
        kivo.MoveNodes(dst, index, refs.get());
    }

    TKivo_ManagedEngine kivo;
    TKivo_Project* project = nullptr;
    TKivo_Clip* clip = nullptr;
    TKivo_Group* A = nullptr;
    TKivo_Group* B = nullptr;
};

const char* const kStart = "G(A(a1,a2,a3,a4,a5),B(b1,b2,b3,b4))";

TEST_F(Managed, HistoryTable)
{
    struct Case {
        const char* what;
        std::function<void(Managed&)> edit;
        const char* after;
    };
    const Case cases[] = {
        { "three field edits, Auto True, True, False",
            [](Managed& m) {
                m.kivo.SetAuto(true);
                m.kivo.SetFields(m.Named("a1"), "x", "Name");
                m.kivo.SetFields(m.Named("a2"), "y", "Name");
                m.kivo.SetAuto(false);
                m.kivo.SetFields(m.Named("a3"), "z", "Name");
            },
            "G(A(x,y,z,a4,a5),B(b1,b2,b3,b4))" },
        { "add into the bound node",
            [](Managed& m) {
                m.kivo.BindNode(m.B);
                m.kivo.AddNode(FindNodeInfo("Item"));
            },
            "G(A(a1,a2,a3,a4,a5),B(b1,b2,b3,b4,Item))" },
        { "insert first",
            [](Managed& m) {
                m.kivo.BindNode(m.A);
                m.kivo.InsertNode(FindNodeInfo("Item"), 0);
            },
            "G(A(Item,a1,a2,a3,a4,a5),B(b1,b2,b3,b4))" },
        { "remove the bound node",
            [](Managed& m) {
                m.kivo.BindNode(m.Named("a2"));
                m.kivo.RemoveNode();
            },
            "G(A(a1,a3,a4,a5),B(b1,b2,b3,b4))" },
        { "move the first of four to position 3 of the same parent",
            [](Managed& m) { m.Move(m.B, 3, { "b1" }); }, "G(A(a1,a2,a3,a4,a5),B(b2,b3,b1,b4))" },
        { "move two of one parent, in reverse order, to the end of another",
            [](Managed& m) {
                m.Move(m.B, 4, { "a4", "a2" });
            },
            "G(A(a1,a3,a5),B(b1,b2,b3,b4,a4,a2))" },
        { "move a group into its sibling", [](Managed& m) { m.Move(m.B, 0, { "A" }); },
            "G(B(A(a1,a2,a3,a4,a5),b1,b2,b3,b4))" },
        { "paste two after five children",
            [](Managed& m) {
                auto selection = New<TKivo_Group>();
                AddTestChild<TKivoTest_Item>(selection.get(), "p");
                AddTestChild<TKivoTest_Item>(selection.get(), "q");
                m.kivo.CopyNodes(selection.get());
                m.kivo.BindNode(m.A);
                EXPECT_TRUE(m.kivo.PasteNodes());
            },
            "G(A(a1,a2,a3,a4,a5,p,q),B(b1,b2,b3,b4))" },
        { "an undone edit is discarded by the next",
            [](Managed& m) {
                m.kivo.SetFields(m.Named("b1"), "x", "Name");
                m.kivo.undo();
                m.kivo.SetFields(m.Named("b1"), "y", "Name");
                EXPECT_FALSE(m.kivo.CommandManager()->Redoable());
            },
            "G(A(a1,a2,a3,a4,a5),B(y,b2,b3,b4))" },
    };
    for (const Case& test : cases) {
        Managed& m = *this;
        SetUp(); // a fresh project of its own for every case
        ASSERT_EQ(m.Tree(), kStart) << test.what;
        test.edit(m);
        EXPECT_EQ(m.Tree(), test.after) << test.what;
        // One undo takes the whole edit back, one redo does it again, and again.
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(m.kivo.undo()) << test.what;
            EXPECT_EQ(m.Tree(), kStart) << test.what << " undone, round " << round;
            EXPECT_FALSE(m.kivo.CommandManager()->Undoable()) << test.what;
            EXPECT_TRUE(m.kivo.redo()) << test.what;
            EXPECT_EQ(m.Tree(), test.after) << test.what << " redone, round " << round;
        }
        kivo.RemoveProject(project);
    }
}

TEST_F(Managed, FieldEditSwapsValuesAndReportsItsResult)
{
    auto* a1 = static_cast<TKivoTest_Item*>(Named("a1"));
    a1->v = MakeVector3f(1, 2, 3);
    EXPECT_TRUE(kivo.SetFieldi(a1, 7, "Count"));
    EXPECT_TRUE(kivo.SetFieldv3f(a1, MakeVector3f(4, 5, 6), "Position"));
    EXPECT_EQ(a1->i, 7);
    kivo.undo();
    EXPECT_EQ(a1->v.x, 1.0f);
    kivo.undo();
    EXPECT_EQ(a1->i, 0);
    kivo.redo();
    kivo.redo();
    EXPECT_EQ(a1->i, 7);
    EXPECT_EQ(a1->v.z, 6.0f);
    // An edit of a field the node does not have (or of another kind) changes nothing and is
    // not kept: the next undo takes back the last real edit.
    const int kept = kivo.CommandManager()->Size();
    EXPECT_FALSE(kivo.SetFieldi(a1, 9, "Missing"));
    EXPECT_FALSE(kivo.SetFieldi(a1, 9, "Number"));
    EXPECT_EQ(kivo.CommandManager()->Size(), kept);
    kivo.undo();
    EXPECT_EQ(a1->v.x, 1.0f);
}

TEST_F(Managed, RemovalEventsAndPointersIntoRemovedNodes)
{
    std::vector<std::string> events;
    kivo.SetOnExtractNode([&](TKivo_Project*, TKivo_Node* parent, TKivo_Node* node) {
        events.push_back("extract " + node->GetName() + " from " + parent->GetName());
    });
    kivo.SetOnInsertNode([&](TKivo_Project*, TKivo_Node* parent, TKivo_Node* node) {
        events.push_back("insert " + node->GetName() + " into " + parent->GetName());
    });
    kivo.SetOnBindNode(
        [&](TKivo_Project*, TKivo_Node* node) { events.push_back("bind " + node->GetName()); });
    auto* a3 = static_cast<TKivoTest_Item*>(Named("a3"));
    kivo.BindNode(a3);
    project->SetFocused(a3);
    kivo.RemoveNode();
    EXPECT_EQ(project->Node(), nullptr);
    EXPECT_EQ(project->Focused(), nullptr);
    EXPECT_EQ(a3->released, 1); // a held node lets go of what it prepared
    kivo.undo();
    EXPECT_EQ(A->GetChild(2), a3);
    EXPECT_EQ(
        events, (std::vector<std::string> { "extract a3 from A", "bind A", "insert a3 into A" }));

    // Undoing an insertion takes the node out of the tree: a bound node below it is cleared.
    kivo.BindNode(B);
    TKivo_Node* added = kivo.AddNode(FindNodeInfo("Group"));
    ASSERT_NE(added, nullptr);
    kivo.BindNode(added);
    kivo.undo();
    EXPECT_EQ(project->Node(), nullptr);
}

TEST_F(Managed, RefusedNodesAreNotKept)
{
    kivo.BindNode(Named("a1")); // an item takes no children
    const int kept = kivo.CommandManager()->Size();
    EXPECT_EQ(kivo.AddNode(FindNodeInfo("Item")), nullptr);
    EXPECT_EQ(kivo.InsertNode(FindNodeInfo("Item"), 0), nullptr);
    EXPECT_FALSE(kivo.PasteNodes()); // empty buffer
    EXPECT_EQ(kivo.CommandManager()->Size(), kept);
    kivo.BindNode(nullptr);
    EXPECT_EQ(kivo.AddNode(FindNodeInfo("Item")), nullptr);
}

TEST_F(Managed, EachProjectUndoesOnlyItsOwnEdits)
{
    TKivo_Project* other = kivo.AddProject();
    EXPECT_EQ(kivo.BindedProject(), project); // a new project is not bound
    kivo.BindProject(other);
    kivo.AddClip(FindNodeInfo("TKivo_Clip"));
    kivo.BindProject(project);
    kivo.SetFields(Named("a1"), "x", "Name");
    kivo.BindProject(other);
    kivo.undo(); // the other project's clip goes, nothing of the first
    EXPECT_EQ(other->Count(), 0);
    EXPECT_EQ(Tree(), "G(A(x,a2,a3,a4,a5),B(b1,b2,b3,b4))");
    EXPECT_FALSE(kivo.CommandManager()->Undoable());
    kivo.RemoveProject(other);
    EXPECT_EQ(kivo.CommandManager(), nullptr);
    EXPECT_FALSE(kivo.undo());
    int updates = 0;
    kivo.OnUpdate = [&](TKivo*) { ++updates; };
    kivo.BindProject(project);
    EXPECT_TRUE(kivo.undo());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Tree(), kStart);
}

class ManagedLoad : public Managed {
protected:
    void SetUp() override
    {
        Managed::SetUp();
        folder = fs::temp_directory_path()
            / ("kivo-managed-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        good = (folder / "good.zarn").string();
        EXPECT_TRUE(kivo.Save(good));
        // Two clips, the second damaged.
        broken = (folder / "broken.zarn").string();
        std::ofstream(broken, std::ios::binary)
            << "<TKivo_Project><Name Value=\"Half\"/><Root><Children><TKivo_Clip>"
               "<Name Value=\"Read\"/></TKivo_Clip><TKivo_Clip><Children><Group><Alpha/>"
               "</Group></Children></TKivo_Clip></Children></Root></TKivo_Project>";
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::string good, broken;
};

TEST_F(ManagedLoad, IntoANewProjectWhenTheBoundOneHasClips)
{
    TXMLParserInfo info;
    platform::FileResult result;
    EXPECT_EQ(kivo.Load(broken, info, &result), nullptr);
    EXPECT_EQ(result.code, platform::FileCode::BadFormat);
    EXPECT_EQ(kivo.Count(), 1);
    EXPECT_EQ(kivo.BindedProject(), project);
    TKivo_Project* loaded = kivo.Load(good, info);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, project);
    EXPECT_EQ(loaded->GetName(), project->GetName()); // the file's name
    EXPECT_EQ(kivo.BindedProject(), loaded);
    EXPECT_EQ(TreeText(loaded->Clip(0)->Group()), kStart);
}

TEST_F(ManagedLoad, IntoTheEmptyBoundProject)
{
    TKivo_Project* empty = kivo.AddProject();
    kivo.BindProject(empty);
    TXMLParserInfo info;
    EXPECT_EQ(kivo.Load(broken, info), nullptr);
    // What was read before the damage stays in the project, which stays bound.
    EXPECT_EQ(kivo.Count(), 2);
    EXPECT_EQ(kivo.BindedProject(), empty);
    EXPECT_EQ(empty->GetName(), "Half");
    ASSERT_GE(empty->Count(), 1);
    EXPECT_EQ(empty->Clip(0)->GetName(), "Read");
    // Its history was made for another tree and is gone.
    EXPECT_FALSE(kivo.CommandManager()->Undoable());

    TKivo_Project* fresh = kivo.AddProject();
    kivo.BindProject(fresh);
    EXPECT_EQ(kivo.Load(good, info), fresh);
    EXPECT_EQ(kivo.Count(), 3);
}

} // namespace
