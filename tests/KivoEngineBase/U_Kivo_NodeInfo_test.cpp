// The node-type registry: filing by category, the two-pass lookup, prototypes and clones.
#include <gtest/gtest.h>

#include "KivoSampleNodes.h"
#include "U_Bitmap32.h"
#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_NodeInfo.h"

namespace {

// A type whose node type differs from its class name and from its display name.
class TKivoTest_Gouraud : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivoTest_Gouraud";
    const char* ClassName() const override { return kClassName; }
    int tag = 0;
    void InitInfo() override { MakeNodeInfo("GouraudTest"); }
    std::string GetNodeType() const override { return "Gouraud"; }
    std::unique_ptr<TKivo_Node> Clone() const override
    {
        auto n = New<TKivoTest_Gouraud>();
        n->Assign(*this);
        n->tag = tag;
        return n;
    }
};

// A class whose node type is another class's name.
class TKivoTest_Impostor : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivoTest_Impostor";
    const char* ClassName() const override { return kClassName; }
    std::string GetNodeType() const override { return "TKivoTest_Gouraud"; }
    std::unique_ptr<TKivo_Node> Clone() const override { return New<TKivoTest_Impostor>(); }
};

// A type whose nodes share one icon, as every node class of the engine has: the bitmap the
// imaging library makes is the one the node descriptors hold.
class TKivoTest_Iconic : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivoTest_Iconic";
    const char* ClassName() const override { return kClassName; }
    static TBitmap32& ClassIcon()
    {
        static TBitmap32 icon(32, 32);
        return icon;
    }
    void InitInfo() override { MakeNodeInfo("Iconic", &ClassIcon()); }
    std::string GetNodeType() const override { return "Iconic"; }
    std::unique_ptr<TKivo_Node> Clone() const override { return New<TKivoTest_Iconic>(); }
};

class KivoRegistry : public ::testing::Test {
protected:
    void SetUp() override { KivoNodeInfosInit(); }
    void TearDown() override { KivoNodeInfosDone(); }
};

TEST_F(KivoRegistry, LookupByClassNameFirstThenNodeType)
{
    EXPECT_EQ(RegisterNodeType(New<TKivoTest_Impostor>(), "Object"), 1);
    EXPECT_EQ(RegisterNodeType(New<TKivoTest_Gouraud>(), "Material"), 1);
    EXPECT_EQ(RegisterSampleNodeTypes(), 2);

    struct Case {
        const char* name;
        const char* classFound; // nil: nothing
    } cases[] = {
        { "TKivoTest_Gouraud", "TKivoTest_Gouraud" }, // its class name beats the impostor's type
        { "Gouraud", "TKivoTest_Gouraud" },
        { "GouraudTest", nullptr }, // display names are not looked up
        { "gouraud", nullptr }, // letter case counts
        { "TKivoTest_Sample", "TKivoTest_Sample" },
        { "Sample", "TKivoTest_Sample" },
        { "sample", nullptr },
        { "TKivoTest_Leaf", "TKivoTest_Leaf" },
        { "", nullptr },
    };
    for (const Case& c : cases) {
        const TKivo_NodeInfo* info = FindNodeInfo(c.name);
        if (c.classFound == nullptr) {
            EXPECT_EQ(info, nullptr) << c.name;
        } else {
            ASSERT_NE(info, nullptr) << c.name;
            EXPECT_STREQ(info->instance->ClassName(), c.classFound) << c.name;
        }
    }
    EXPECT_EQ(TKivo_Node::GenInstance(FindNodeInfo("nothing")), nullptr);
}

TEST_F(KivoRegistry, EarliestRegistrationWinsAndCategoriesIgnoreCase)
{
    auto first = New<TKivoTest_Gouraud>();
    first->tag = 1;
    TKivo_Node* firstRaw = first.get();
    auto second = New<TKivoTest_Gouraud>();
    second->tag = 2;
    TKivo_Node* secondRaw = second.get();
    EXPECT_EQ(RegisterNodeType(std::move(first), "Clip"), 1);
    EXPECT_EQ(RegisterNodeType(New<TKivoTest_Leaf>(), "Object"), 1);
    EXPECT_EQ(RegisterNodeType(std::move(second), "clip"), 1);

    EXPECT_EQ(FindNodeInfo("TKivoTest_Gouraud")->instance, firstRaw);
    EXPECT_EQ(FindNodeInfo("Gouraud")->instance, firstRaw);
    const TKivo_NodeInfos* reg = NodeInfos();
    ASSERT_EQ(reg->CategoryNames(), (std::vector<std::string> { "Clip", "Object" }));
    ASSERT_EQ(reg->Category(0).size(), 2u);
    EXPECT_EQ(reg->Category(0)[1]->instance, secondRaw);
    EXPECT_EQ(reg->Category(0)[1]->entry, "clip"); // the descriptor keeps what it was given
}

// The registry finds names through an index; it must answer as the two passes over the
// categories would, also when a later registration lands in an earlier category.
TEST_F(KivoRegistry, LookupAnswersAsTheTwoPassScan)
{
    struct Step {
        const char* category;
        int kind; // 0 Gouraud, 1 Impostor, 2 Leaf, 3 Sample
    } const steps[] = {
        { "Material", 1 },
        { "Object", 0 },
        { "Object", 2 },
        { "material", 0 }, // joins the first category: stands before the one in "Object"
        { "Clip", 3 },
        { "Object", 1 },
        { "Material", 2 },
    };
    for (const Step& step : steps) {
        std::unique_ptr<TKivo_Node> node;
        switch (step.kind) {
        case 0:
            node = New<TKivoTest_Gouraud>();
            break;
        case 1:
            node = New<TKivoTest_Impostor>();
            break;
        case 2:
            node = New<TKivoTest_Leaf>();
            break;
        default:
            node = New<TKivoTest_Sample>();
            break;
        }
        ASSERT_EQ(RegisterNodeType(std::move(node), step.category), 1);
    }
    const TKivo_NodeInfos* reg = NodeInfos();
    const auto scan = [&](const std::string& name) -> const TKivo_NodeInfo* {
        for (size_t c = 0; c < reg->CategoryNames().size(); ++c)
            for (const TKivo_NodeInfo* info : reg->Category(c))
                if (name == info->instance->ClassName())
                    return info;
        for (size_t c = 0; c < reg->CategoryNames().size(); ++c)
            for (const TKivo_NodeInfo* info : reg->Category(c))
                if (name == info->instance->GetNodeType())
                    return info;
        return nullptr;
    };
    for (const char* name :
        { "TKivoTest_Gouraud", "Gouraud", "TKivoTest_Impostor", "TKivoTest_Leaf", "Leaf",
            "TKivoTest_Sample", "Sample", "gouraud", "GouraudTest", "Material", "" })
        EXPECT_EQ(FindNodeInfo(name), scan(name)) << name;
    // The Gouraud filed fourth, in the first category, is the one found.
    EXPECT_EQ(FindNodeInfo("Gouraud"), reg->Category(0)[1]);
}

TEST_F(KivoRegistry, DescriptorsAndClones)
{
    EXPECT_EQ(RegisterNodeType(nullptr, "Clip"), 0);
    TKivo_NodeInfo bare;
    EXPECT_EQ(RegisterNodeInfo(&bare), 0);
    EXPECT_TRUE(NodeInfos()->CategoryNames().empty());

    auto proto = New<TKivoTest_Gouraud>();
    proto->tag = 42;
    proto->SetName("prototype name");
    ASSERT_EQ(RegisterNodeType(std::move(proto), "Material"), 1);
    const TKivo_NodeInfo* info = FindNodeInfo("Gouraud");
    EXPECT_EQ(info->entry, "Material");
    EXPECT_EQ(info->objectName, "GouraudTest");

    // A node made for a descriptor carries the prototype's values and a fresh descriptor.
    auto made = TKivo_Node::GenInstance(info);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<TKivoTest_Gouraud*>(made.get())->tag, 42);
    EXPECT_EQ(made->Name(), "prototype name");
    EXPECT_NE(made->NodeInfo(), info);
    EXPECT_EQ(made->NodeInfo()->instance, made.get());
    EXPECT_EQ(made->NodeInfo()->entry, "");
    EXPECT_EQ(made->NodeInfo()->objectName, "GouraudTest");

    // Only the descriptor's own Clone copies category and display name.
    auto cloned = info->Clone();
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->NodeInfo()->entry, "Material");
    EXPECT_EQ(cloned->NodeInfo()->instance, cloned.get());
    EXPECT_EQ(bare.Clone(), nullptr);

    TKivo_NodeInfo copy;
    copy.Assign(*info);
    EXPECT_EQ(copy.entry, "Material");
    EXPECT_EQ(copy.instance, nullptr);
}

TEST_F(KivoRegistry, ClassIconTravelsWithTheDescriptor)
{
    TBitmap32& icon = TKivoTest_Iconic::ClassIcon();
    icon.Clear(0xFF204080u);
    icon.SetPixel(31, 0, 0x80FF0000u);
    ASSERT_EQ(RegisterNodeType(New<TKivoTest_Iconic>(), "Object"), 1);
    const TKivo_NodeInfo* info = FindNodeInfo("Iconic");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->icon32x32, &icon);
    EXPECT_EQ(info->icon32x32->Width(), 32);
    EXPECT_EQ(info->icon32x32->Pixel(0, 31), 0xFF204080u);
    EXPECT_EQ(info->icon32x32->Pixel(31, 0), 0x80FF0000u);
    // Nodes made for the type and clones of its descriptor show the same shared icon.
    auto made = TKivo_Node::GenInstance(info);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->NodeInfo()->icon32x32, &icon);
    EXPECT_EQ(info->Clone()->NodeInfo()->icon32x32, &icon);
    // A type that names no icon has none.
    ASSERT_EQ(RegisterNodeType(New<TKivoTest_Leaf>(), "Object"), 1);
    EXPECT_EQ(FindNodeInfo("TKivoTest_Leaf")->icon32x32, nullptr);
}

TEST_F(KivoRegistry, BaseRegistrationNamesItsCategoriesInOrder)
{
    std::vector<std::string> entries;
    const int registered
        = RegisterBaseNodeTypes([&](const std::string& e) { entries.push_back(e); });
    EXPECT_EQ(entries,
        (std::vector<std::string> { "Clip", "Object", "Audio", "Animation", "Text", "Material" }));
    // Every registration it reports is a type the registry now finds.
    int found = 0;
    for (size_t c = 0; c < NodeInfos()->CategoryNames().size(); ++c)
        found += static_cast<int>(NodeInfos()->Category(c).size());
    EXPECT_EQ(found, registered);
    EXPECT_EQ(RegisterBaseNodeTypes(), registered);
}

TEST(KivoRegistryLife, NoRegistryFindsNothing)
{
    KivoNodeInfosDone();
    EXPECT_EQ(NodeInfos(), nullptr);
    EXPECT_EQ(FindNodeInfo("Sample"), nullptr);
    EXPECT_EQ(RegisterNodeType(New<TKivoTest_Leaf>(), "Clip"), 0);
}

} // namespace
