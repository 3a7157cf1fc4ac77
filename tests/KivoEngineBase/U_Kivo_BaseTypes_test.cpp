// The engine's own node types: every one registered under its category, found by its class
// name and its node type, with the display name its descriptor shows.
#include <gtest/gtest.h>

#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_Node.h"
#include "U_Kivo_NodeInfo.h"

namespace {

// className and nodeType are both keys FindNodeInfo accepts; displayName is only what the
// descriptor shows.
struct BaseType {
    const char* category;
    const char* className;
    const char* nodeType;
    const char* displayName;
};

// The order of the rows is part of the test: categories in order of registration, and types in
// order within each. A newly registered type needs its row at the matching place. Some rows differ
// between columns, such as Group, shown as AudioGroup, and TKivo_GouraudMaterial, whose node type
// is its class name.
constexpr BaseType kBaseTypes[] = {
    { "Clip", "TKivo_Video", "Video", "Video" },
    { "Clip", "TKivo_Menu", "Menu", "Menu" },
    { "Object", "TKivo_Group", "Group", "AudioGroup" },
    { "Object", "TKivo_Transform", "Transform", "Transform" },
    { "Object", "TKivo_Shape", "Shape", "Shape" },
    { "Object", "TKivo_ImageTexture", "Texture", "Texture" },
    { "Object", "TKivo_TextureTransform", "TextureTransform", "TextureTransform" },
    { "Object", "TKivo_Plane", "Plane", "Plane" },
    { "Object", "TKivo_Box", "Box", "Box" },
    { "Object", "TKivo_Switch", "Switch", "Switch" },
    { "Audio", "TKivo_Audio", "Audio", "Audio" },
    { "Animation", "TKivo_Timer", "Timer", "Timer" },
    { "Animation", "TKivo_Interpolatorv3fv", "Interpolatorv3fv", "Interpolatorv3fv" },
    { "Animation", "TKivo_Interpolatorc4bv", "Interpolatorc4bv", "Interpolatorc4bv" },
    { "Text", "TKivo_Text", "Text", "Text" },
    { "Text", "TKivo_FontStyle", "FontStyle", "FontStyle" },
    { "Material", "TKivo_GouraudMaterial", "TKivo_GouraudMaterial", "GouraudMaterial" },
};

// Creates an empty registry only. Registering is left to each test, because the first one checks
// what the registration call returns and reports.
class KivoBaseTypes : public ::testing::Test {
protected:
    void SetUp() override { KivoNodeInfosInit(); }
    void TearDown() override { KivoNodeInfosDone(); }
};

TEST_F(KivoBaseTypes, EveryEngineTypeIsRegisteredInOrder)
{
    std::vector<std::string> told;
    // The return value counts types, one for each table row, while the callback hears category
    // names, so `told` ends up much shorter than the count.
    ASSERT_EQ(RegisterBaseNodeTypes([&](const std::string& entry) { told.push_back(entry); }),
        static_cast<int>(std::size(kBaseTypes)));
    const std::vector<std::string> categories
        = { "Clip", "Object", "Audio", "Animation", "Text", "Material" };
    EXPECT_EQ(told, categories) << "the callback learns every category once, in order";
    EXPECT_EQ(NodeInfos()->CategoryNames(), categories);
    // The registry lists them category by category, in the table's order.
    std::vector<std::string> filed;
    for (size_t c = 0; c < NodeInfos()->CategoryNames().size(); ++c)
        for (const TKivo_NodeInfo* info : NodeInfos()->Category(c))
            filed.push_back(info->instance->ClassName());
    std::vector<std::string> expected;
    for (const BaseType& t : kBaseTypes)
        expected.push_back(t.className);
    // Comparing whole lists catches a missing, an extra and a misplaced type alike.
    EXPECT_EQ(filed, expected);
}

TEST_F(KivoBaseTypes, EachTypeIsFoundByClassNameAndNodeType)
{
    RegisterBaseNodeTypes();
    for (const BaseType& t : kBaseTypes) {
        SCOPED_TRACE(t.className);
        const TKivo_NodeInfo* byClass = FindNodeInfo(t.className);
        ASSERT_NE(byClass, nullptr);
        // Compares pointers: both keys must lead to the very same descriptor, not to two that look
        // equal.
        EXPECT_EQ(FindNodeInfo(t.nodeType), byClass);
        EXPECT_EQ(byClass->entry, t.category);
        EXPECT_EQ(byClass->objectName, t.displayName);
        EXPECT_EQ(byClass->instance->GetNodeType(), t.nodeType);
        // A node made for the type is of the prototype's class and named by its type.
        std::unique_ptr<TKivo_Node> made = TKivo_Node::GenInstance(byClass);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->ClassName(), t.className);
    }
    // This type serves for the check because its display name equals neither of its keys; for a
    // type such as Box all of them coincide and the lookup would succeed.
    EXPECT_EQ(FindNodeInfo("GouraudMaterial"), nullptr) << "a display name is not a type name";
}

} // namespace
