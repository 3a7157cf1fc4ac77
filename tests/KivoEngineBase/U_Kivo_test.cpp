// The base engine: project list and names, node creation into the bound node, the copy
// buffer, loading as a new project and field setting by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "KivoProjectNodes.h"
#include "U_Kivo.h"

namespace {

namespace fs = std::filesystem;

// Drives an engine through its public calls and checks the project list, the bound project and
// node, and the events. Nearly everything hangs on what is bound: AddProject binds the new
// project, AddClip works on the bound project, and AddNode and InsertNode fill the bound node. The
// order of calls in a test is therefore part of the test. Each test has its own engine and its own
// temporary folder.
class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine is a member and is built before SetUp runs, so the types are registered while
        // it already exists.
        RegisterProjectTestTypes();
        // Process id and test name together keep tests that run side by side in separate folders.
        folder = fs::temp_directory_path()
            / ("kivo-engine-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // Follows the order of the list, so the tests can also see where a new project was put.
        for (int i = 0; i < kivo.Count(); ++i)
            names.push_back(kivo.Project(i)->GetName());
        return names;
    }

    TKivo kivo;
    fs::path folder;
};

TEST_F(Engine, NewProjectsTakeTheFirstFreeNumberAfterTheBoundOne)
{
    int binded = 0;
    // Adding a project binds it, so three additions give three events.
    kivo.OnBinded = [&](TKivo*) { ++binded; };
    TKivo_Project* p0 = kivo.AddProject();
    TKivo_Project* p1 = kivo.AddProject();
    kivo.AddProject();
    EXPECT_EQ(binded, 3);
    EXPECT_EQ(Names(),
        (std::vector<std::string> { "New Project #0", "New Project #1", "New Project #2" }));
    // The project removed is not the bound one, so the binding stays with "New Project #2".
    kivo.RemoveProject(p1);
    EXPECT_EQ(kivo.BindedProject()->GetName(), "New Project #2");
    kivo.BindProject(p0);
    // With #0 bound, the search starts behind it and finds 1 free. The project also goes into the
    // list right behind #0, which is why the names are in order again.
    TKivo_Project* again = kivo.AddProject();
    EXPECT_EQ(again->GetName(), "New Project #1");
    EXPECT_EQ(Names(),
        (std::vector<std::string> { "New Project #0", "New Project #1", "New Project #2" }));
    // Project names are compared with their letter case, unlike the field names in the test of
    // setters.
    EXPECT_EQ(kivo.Projects().GetProject("new project #1"), nullptr);
    EXPECT_EQ(kivo.Projects().GetProject("New Project #1"), again);
    kivo.RemoveProject(again);
    // Two projects are still open, but neither takes over when the bound one goes.
    EXPECT_EQ(kivo.BindedProject(), nullptr);
    EXPECT_EQ(kivo.Node(), nullptr);
}

TEST_F(Engine, EventsReachOpenAndLaterProjects)
{
    std::vector<std::string> seen;
    TKivo_Project* early = kivo.AddProject();
    // Set after the first project was opened and before the second, so the handler has to reach
    // both kinds.
    kivo.SetOnInsertClip([&](TKivo_Project* p, TKivo_Clip*, int range) {
        seen.push_back(p->GetName() + " " + std::to_string(range));
    });
    kivo.AddClip(FindNodeInfo("TKivo_Clip"));
    kivo.AddClip(FindNodeInfo("Item")); // not a clip: nothing added, no event
    kivo.AddProject();
    kivo.AddClip(FindNodeInfo("TKivo_Clip"));
    kivo.BindProject(early);
    // The second clip of the first project, hence "New Project #0 1" at the end; the count runs
    // for each project by itself.
    kivo.AddClip(FindNodeInfo("TKivo_Clip"));
    EXPECT_EQ(seen,
        (std::vector<std::string> { "New Project #0 0", "New Project #1 0", "New Project #0 1" }));
}

TEST_F(Engine, NodesGoIntoTheBoundNode)
{
    EXPECT_EQ(kivo.AddNode(FindNodeInfo("Item")), nullptr); // no project
    TKivo_Project* project = kivo.AddProject();
    kivo.AddClip(FindNodeInfo("TKivo_Clip"));
    std::vector<std::string> inserted;
    kivo.SetOnInsertNode([&](TKivo_Project*, TKivo_Node* parent, TKivo_Node* node) {
        inserted.push_back(node->GetName() + " in " + parent->GetName());
    });
    // A project with a clip is not enough, as adding the clip did not bind it as a node.
    EXPECT_EQ(kivo.AddNode(FindNodeInfo("Item")), nullptr); // no bound node
    // Nodes added to a bound clip end up in the clip's group, which is why the event names "Group"
    // as the parent.
    ASSERT_TRUE(kivo.BindNode(project->Clip(0)));
    TKivo_Node* second = kivo.AddNode(FindNodeInfo("Item"));
    // Created after the other node but inserted at 0, so it stands ahead of it.
    TKivo_Node* first = kivo.InsertNode(FindNodeInfo("Group"), 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(project->Clip(0)->Group()->GetChild(0), first);
    EXPECT_EQ(inserted, (std::vector<std::string> { "Item in Group", "Group in Group" }));
    EXPECT_EQ(kivo.AddNode(nullptr), nullptr);

    // Removing the bound node: its parent frees it, the event then names it; nothing stays
    // bound.
    std::string extracted;
    kivo.SetOnExtractNode([&](TKivo_Project*, TKivo_Node* parent, TKivo_Node* node) {
        // The node is already freed when this runs, so the pointer may be compared but not
        // followed. The parent is alive and can be asked for its name.
        extracted = (node == second ? "second from " : "other from ") + parent->GetName();
    });
    kivo.BindNode(second);
    kivo.RemoveNode();
    EXPECT_EQ(extracted, "second from Group");
    EXPECT_EQ(project->Node(), nullptr);
    EXPECT_EQ(project->Clip(0)->Group()->GetChildCount(), 1);
}

TEST_F(Engine, CopyBufferHoldsClones)
{
    auto selection = New<TKivo_Group>();
    auto* item = AddTestChild<TKivoTest_Item>(selection.get(), "Original");
    item->i = 5;
    // Takes a copy at this moment; the changes to the item that follow must not reach it.
    kivo.CopyNodes(selection.get());
    item->i = 6;
    item->SetName("Changed");
    ASSERT_EQ(kivo.Selection()->GetChildCount(), 1);
    auto* copy = dynamic_cast<TKivoTest_Item*>(kivo.Selection()->GetChild(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Original");
    EXPECT_EQ(copy->i, 5);
    // No project is open in this test, and pasting reports false.
    EXPECT_FALSE(kivo.PasteNodes());
}

TEST_F(Engine, FieldsAreSetByNameAndKindOnly)
{
    auto item = New<TKivoTest_Item>();
    // The setters run in the order of the table and all work on one item, whose values are checked
    // after the loop.
    struct Case {
        const char* what;
        std::function<bool()> set;
        bool result;
    };
    // Names match in any letter case, but the kind must be the declared one: an integer is refused
    // by a Double field, not converted. An unknown field or a null node gives false as well.
    const Case cases[] = {
        { "int", [&] { return kivo.SetFieldi(item.get(), 4, "count"); }, true },
        { "int on double", [&] { return kivo.SetFieldi(item.get(), 9, "Number"); }, false },
        { "double", [&] { return kivo.SetFieldd(item.get(), 2.5, "NUMBER"); }, true },
        { "bool", [&] { return kivo.SetFieldb(item.get(), true, "Flag"); }, true },
        { "string", [&] { return kivo.SetFields(item.get(), "t", "Text"); }, true },
        { "colour", [&] { return kivo.SetFieldc4b(item.get(), MakeColor4b(1, 2, 3, 4), "Colour"); },
            true },
        { "vector", [&] { return kivo.SetFieldv3f(item.get(), MakeVector3f(1, 2, 3), "Position"); },
            true },
        { "rotation",
            [&] { return kivo.SetFieldrf(item.get(), MakeRotationf(0, 0, 1, 2), "Rotation"); },
            true },
        { "undeclared", [&] { return kivo.SetFieldi(item.get(), 1, "Missing"); }, false },
        { "string array on string", [&] { return kivo.SetFieldsv(item.get(), { "a" }, "Text"); },
            false },
        { "no node", [&] { return kivo.SetFieldi(nullptr, 1, "Count"); }, false },
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.set(), test.result) << test.what;
    EXPECT_EQ(item->i, 4);
    EXPECT_EQ(item->d, 2.5);
    EXPECT_TRUE(item->b);
    EXPECT_EQ(item->s, "t");
    // The last component of the colour, vector and rotation is checked, as a value cut short would
    // lose that one first.
    EXPECT_EQ(item->c.a, 4);
    EXPECT_EQ(item->v.z, 3.0f);
    EXPECT_EQ(item->r.a, 2.0f);
}

TEST_F(Engine, LoadOpensANewProjectOrChangesNothing)
{
    TKivo_Project* first = kivo.AddProject();
    kivo.AddClip(FindNodeInfo("TKivo_Clip"));
    const std::string good = (folder / "good.zarn").string();
    ASSERT_TRUE(kivo.Save(good));
    const std::string broken = (folder / "broken.zarn").string();
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before Load opens the file.
    std::ofstream(broken, std::ios::binary) << "<TKivo_Project><Root>";

    TXMLParserInfo info;
    platform::FileResult result;
    EXPECT_EQ(kivo.Load(broken, info, &result), nullptr);
    EXPECT_EQ(result.code, platform::FileCode::BadFormat);
    EXPECT_EQ(kivo.Load((folder / "none.zarn").string(), info, &result), nullptr);
    EXPECT_EQ(result.code, platform::FileCode::NotFound);
    // Both failed loads must leave no half-made project behind and keep the first one bound.
    EXPECT_EQ(kivo.Count(), 1);
    EXPECT_EQ(kivo.BindedProject(), first);

    TKivo_Project* loaded = kivo.Load(good, info, &result);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(result);
    // The project was saved as "New Project #0", so the name is not taken over from the earlier
    // one.
    EXPECT_EQ(loaded->GetName(), "loaded");
    EXPECT_EQ(loaded->Count(), 1);
    EXPECT_EQ(kivo.BindedProject(), loaded);
    EXPECT_EQ(kivo.Count(), 2);
    EXPECT_NE(loaded->Properties(), nullptr);

    kivo.RemoveProject(loaded);
    kivo.RemoveProject(first);
    // With both projects gone there is nothing to save. The good file exists and its folder can be
    // written, so the path is not the cause.
    EXPECT_FALSE(kivo.Save(good, &result));
    EXPECT_FALSE(result);
}

} // namespace
