// The node base: state right after creation, the field table, tree queries and the walk.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "KivoSampleNodes.h"
#include "U_Kivo_NodeInfo.h"

namespace {

// Reads the names by index, so comparing the result also checks where a field sits, not just that
// it exists.
std::vector<std::string> FieldNames(const TKivo_Node& n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n.GetFieldCount(); ++i)
        out.push_back(n.GetFieldName(i));
    return out;
}

// A subclass that keeps two inherited values in accessors of its own, renames itself after
// construction and re-declares one field with another kind.
class TKivoTest_Derived : public TKivoTest_Sample {
public:
    static constexpr const char* kClassName = "TKivoTest_Derived";
    const char* ClassName() const override { return kClassName; }
    std::string ownText;
    double ownNumber = 0;
    TKivoTest_Derived()
    {
        // Field names match without regard to case, so "text" takes over the inherited "Text"
        // entry and its closures use ownText instead of the base's s.
        AddFields(
            "text", [this] { return ownText; }, [this](const std::string& x) { ownText = x; });
        // The inherited field holds a double, so this integer declaration is dropped and its
        // accessors are not reached.
        AddFieldi(
            "Number", [] { return 1; }, [](const std::int32_t&) {}); // another kind
        // The kind matches the inherited field here, so these accessors do take over, even after
        // the refused declaration above.
        AddFieldd(
            "NUMBER", [this] { return ownNumber; }, [this](const double& x) { ownNumber = x; });
        // A name the base lacks is appended, so it comes after "Positions".
        AddFieldb(
            "Extra", [] { return true; }, [](const bool&) {});
    }
    void AfterConstruction() override
    {
        TKivoTest_Sample::AfterConstruction();
        // GetNodeType answers "Sample" and not the overridden ClassName, which gives "made by
        // Sample".
        SetDisplayName("made by " + GetNodeType());
    }
};

TEST(KivoNode, StateRightAfterCreation)
{
    struct Case {
        std::unique_ptr<TKivo_Node> node;
        const char* name;
        const char* display;
        const char* objectName;
        std::vector<std::string> fields;
    };
    // A plain array, since a vector's initializer list would have to copy the unique_ptr members.
    // The last row repeats the twelve inherited names in their places and adds only "Extra".
    Case cases[] = {
        { New<TKivo_Node>(), "TKivo_Node", "", "Node", { "Name" } },
        { New<TKivoTest_Leaf>(), "TKivoTest_Leaf", "", "Leaf node", { "Name", "Weight" } },
        { New<TKivoTest_Sample>(), "Sample", "", "Sample node",
            { "Name", "Text", "Flag", "Number", "Count", "Colour", "Position", "Rotation",
                "Strings", "Numbers", "Colours", "Positions" } },
        { New<TKivoTest_Derived>(), "Sample", "made by Sample", "Sample node",
            { "Name", "Text", "Flag", "Number", "Count", "Colour", "Position", "Rotation",
                "Strings", "Numbers", "Colours", "Positions", "Extra" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node->ClassName());
        EXPECT_EQ(c.node->Name(), c.name);
        EXPECT_EQ(c.node->DisplayName(), c.display);
        EXPECT_EQ(FieldNames(*c.node), c.fields);
        ASSERT_NE(c.node->NodeInfo(), nullptr);
        EXPECT_EQ(c.node->NodeInfo()->instance, c.node.get());
        EXPECT_EQ(c.node->NodeInfo()->objectName, c.objectName);
        EXPECT_EQ(c.node->NodeInfo()->entry, "");
        EXPECT_EQ(c.node->ChildCount(), 0);
        EXPECT_EQ(c.node->Duration(), 0.0);
        // The "Name" field reaches the node's own accessors.
        auto* name = dynamic_cast<TFields*>(c.node->GetField("name"));
        ASSERT_NE(name, nullptr);
        // Written through the field, then read back both from the node and through the field, so
        // both accessors are covered.
        name->setMethod("renamed");
        EXPECT_EQ(c.node->Name(), "renamed");
        EXPECT_EQ(name->getMethod(), "renamed");
    }
}

TEST(KivoNode, RedeclaringAFieldKeepsItsPlace)
{
    auto n = New<TKivoTest_Derived>();
    // Same kind: the subclass's accessors serve reading and writing at the old position.
    auto* text = dynamic_cast<TFields*>(n->GetField("TEXT"));
    ASSERT_NE(text, nullptr);
    text->setMethod("mine");
    EXPECT_EQ(n->ownText, "mine");
    // The base's string stays empty: its setter was replaced, not called as well.
    EXPECT_EQ(n->s, "");
    auto* number = dynamic_cast<TFieldd*>(n->GetField("Number"));
    ASSERT_NE(number, nullptr); // the integer declaration changed nothing
    number->setMethod(2.5);
    EXPECT_EQ(n->ownNumber, 2.5);
    EXPECT_EQ(n->d, 0.0);
    EXPECT_EQ(n->GetFieldName(1), "Text");
    EXPECT_EQ(n->GetFieldName(3), "Number");
    // An unknown name answers null, whereas an index beyond the table throws.
    EXPECT_EQ(n->GetField("nothing"), nullptr);
    EXPECT_THROW(n->GetFieldName(99), std::out_of_range);
}

TEST(KivoNode, CloneAndAssignCopyNames)
{
    auto n = New<TKivo_Node>();
    n->SetName("a");
    n->SetDisplayName("b");
    auto c = n->Clone();
    EXPECT_EQ(c->Name(), "a");
    EXPECT_EQ(c->DisplayName(), "b");
    // The clone needs a descriptor of its own, because instance points back at the node it
    // describes.
    EXPECT_NE(c->NodeInfo(), n->NodeInfo());
    EXPECT_EQ(c->NodeInfo()->instance, c.get());
    // Typed as the base pointer because Add takes the unique_ptr by reference, and a pointer to
    // the leaf type would not bind to it.
    std::unique_ptr<TKivo_Node> other = New<TKivoTest_Leaf>();
    EXPECT_FALSE(n->Add(other));
    EXPECT_NE(other, nullptr); // refused: still the caller's
    EXPECT_FALSE(n->Accept(other.get()));
}

// root
//   a
//     a1
//     a2
//       a21
//   b
struct Tree {
    std::unique_ptr<TKivoTest_Sample> root = New<TKivoTest_Sample>();
    // Borrowed pointers: root owns the nodes below it, so these are valid only while the nodes
    // live.
    TKivo_Node *a, *a1, *a2, *a21, *b;
    static TKivo_Node* AddTo(TKivo_Node* parent, const std::string& name)
    {
        std::unique_ptr<TKivo_Node> n = New<TKivoTest_Sample>();
        n->SetName(name);
        // Taken before Add, which moves the node out of n when it succeeds.
        TKivo_Node* raw = n.get();
        EXPECT_TRUE(parent->Add(n));
        return raw;
    }
    Tree()
    {
        root->SetName("root");
        a = AddTo(root.get(), "a");
        a1 = AddTo(a, "a1");
        a2 = AddTo(a, "a2");
        a21 = AddTo(a2, "a21");
        b = AddTo(root.get(), "b");
    }
};

TEST(KivoNode, TreeQueries)
{
    Tree t;
    // The position in this list is the index that Geti must answer and Getn must accept: a node
    // first, then its children from left to right.
    const std::vector<TKivo_Node*> preorder = { t.root.get(), t.a, t.a1, t.a2, t.a21, t.b };
    for (size_t i = 0; i < preorder.size(); ++i) {
        EXPECT_EQ(t.root->Geti(preorder[i]), static_cast<int>(i));
        EXPECT_EQ(t.root->Getn(static_cast<int>(i)), preorder[i]);
    }
    auto stranger = New<TKivoTest_Sample>();
    // A node that is not found answers the size of the subtree, not -1: six nodes take 0 to 5, so
    // the stranger gets 6.
    EXPECT_EQ(t.root->Geti(stranger.get()), 6);
    EXPECT_EQ(t.root->Getn(6), nullptr);
    EXPECT_EQ(t.root->Getn(-1), nullptr);
    // Counting starts at the node asked: a2 is 0 and a21 is 1, so b, outside this subtree, gives
    // 2.
    EXPECT_EQ(t.a2->Geti(t.a21), 1);
    EXPECT_EQ(t.a2->Geti(t.b), 2);
    EXPECT_EQ(t.a2->Getn(2), nullptr);

    EXPECT_EQ(t.root->GetParentNode(t.a21), t.a2);
    EXPECT_EQ(t.root->GetParentNode(t.b), t.root.get());
    EXPECT_EQ(t.root->GetParentNode(t.root.get()), nullptr);
    // The search goes only downwards from a, so the parent of b is not found although b has one.
    EXPECT_EQ(t.a->GetParentNode(t.b), nullptr);
    EXPECT_TRUE(t.root->isChild(t.b));
    EXPECT_FALSE(t.root->isChild(t.a1));
    EXPECT_EQ(t.a->getChildIndex(t.a2), 1);
    EXPECT_EQ(t.a->getChildIndex(t.b), -1);
    // isHerited accepts any depth below the node, where isChild accepts direct children only; a
    // node does not count as below itself.
    EXPECT_TRUE(t.root->isHerited(t.a21));
    EXPECT_FALSE(t.a1->isHerited(t.a21));
    EXPECT_FALSE(t.root->isHerited(t.root.get()));
    EXPECT_TRUE(t.a21->isAncestor(t.a));
    EXPECT_FALSE(t.a->isAncestor(t.a21));

    auto taken = t.a->ExtractAll();
    ASSERT_EQ(taken.size(), 2u);
    // The extracted pointers now belong to taken, which keeps a1 alive for this comparison.
    EXPECT_EQ(taken[0].get(), t.a1);
    EXPECT_EQ(t.a->ChildCount(), 0);
}

struct Visit : TKivo_UserData {
    std::vector<std::string> log;
};

void Up(TKivo_UserData* d)
{
    // The cast is valid only because the tests here pass a Visit to UserProc.
    static_cast<Visit*>(d)->log.push_back("up " + d->node->Name());
}
void Before(TKivo_UserData* d)
{
    static_cast<Visit*>(d)->log.push_back("before " + d->node->Name());
}
void After(TKivo_UserData* d)
{
    static_cast<Visit*>(d)->log.push_back("after " + d->node->Name());
}

TEST(KivoNode, UserProcFramesEverySubtree)
{
    Tree t;
    Visit v;
    // The last three "after a21" entries close a21, a2 and a in that order, since the node in the
    // user data is not set back on the way up.
    t.a->UserProc(Up, &v, Before, After);
    // aup sees the last node visited in the subtree, not the node it closes.
    const std::vector<std::string> expected
        = { "before a", "up a", "before a1", "up a1", "after a1", "before a2", "up a2",
              "before a21", "up a21", "after a21", "after a21", "after a21" };
    EXPECT_EQ(v.log, expected);

    Visit none;
    // Without the main callback nothing is walked, so the framing callbacks are not called either.
    t.root->UserProc(nullptr, &none, Before, After);
    EXPECT_TRUE(none.log.empty());
    Visit bare;
    t.a2->UserProc(Up, &bare);
    EXPECT_EQ(bare.log, (std::vector<std::string> { "up a2", "up a21" }));
}

TEST(KivoNode, MutexIsReentrant)
{
    TKivo_Mutex m("unused");
    std::atomic<bool> acquired { false };
    m.lock();
    m.lock(); // the holder may enter again
    std::thread other([&] {
        m.lock();
        acquired = true;
        m.unlock();
    });
    // If the other thread is slow to start, the check below still passes: too short a wait can
    // hide an error but not report a false one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired);
    m.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired); // still held once
    m.unlock();
    // Joining waits until the other thread has had the lock, so the last check does not depend on
    // timing.
    other.join();
    EXPECT_TRUE(acquired);
}

} // namespace
