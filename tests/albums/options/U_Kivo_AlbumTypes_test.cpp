// Registration of the album and option node types, and their icons.
#include <gtest/gtest.h>

#include <set>

#include "U_Bitmap32.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_KivoZarn_LangOption.h"
#include "U_KivoZarn_Options.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_Album.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_AlbumMenu.h"
#include "U_Kivo_Album_Reg.h"
#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Server.h"
#include "U_Kivo_VideoAlbum.h"

namespace {

// A registry of the engine's own types, as the main window has it before adding ours; the
// process-wide one is put back the same way afterwards.
class AlbumTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        KivoNodeInfosInit();
        RegisterBaseNodeTypes();
    }
    void TearDown() override
    {
        KivoNodeInfosInit();
        RegisterBaseNodeTypes();
    }
};

} // namespace

TEST_F(AlbumTypes, OptionGroupIsRegisteredInOrderAfterTheGroupsAreAnnounced)
{
    std::vector<std::string> announced;
    const int registered
        = RegisterAlbumNodeTypes([&](const std::string& entry) { announced.push_back(entry); });
    EXPECT_EQ(announced, (std::vector<std::string> { "Albarix", "AlbarixOption" }));
    EXPECT_EQ(registered, 18);

    const auto& names = NodeInfos()->CategoryNames();
    const auto at = std::find(names.begin(), names.end(), "AlbarixOption");
    ASSERT_NE(at, names.end());
    std::vector<std::string> types;
    for (const TKivo_NodeInfo* info : NodeInfos()->Category(at - names.begin())) {
        EXPECT_EQ(info->entry, "AlbarixOption");
        types.push_back(info->instance->GetNodeType());
    }
    EXPECT_EQ(types,
        (std::vector<std::string> { "FTPServers", "ImagePanel", "ImportOption", "LangOption",
            "Zarn_Options", "PublishOption", "WindowsEditorOption" }));

    // A node made from the registry is a fresh copy of its class.
    std::unique_ptr<TKivo_Node> panel = TKivo_Node::GenInstance(FindNodeInfo("ImagePanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->ClassName(), TKivoZarn_ImagePanel::kClassName);
    EXPECT_NE(FindNodeInfo(TKivoZarn_Options::kClassName), nullptr);
}

TEST_F(AlbumTypes, WithoutCallbackTheSameTypesAreRegistered)
{
    EXPECT_EQ(RegisterAlbumNodeTypes(), 18);
    EXPECT_NE(FindNodeInfo("WindowsEditorOption"), nullptr);
    // Without a registry nothing can be added.
    KivoNodeInfosDone();
    EXPECT_EQ(RegisterAlbumNodeTypes(), 0);
}

TEST_F(AlbumTypes, EveryOptionClassHasAnIconOfItsOwn)
{
    std::set<const TBitmap32*> seen;
    for (const char* className : { "TKivoZarn_FTPServers", "TKivoZarn_ImagePanel",
             "TKivoZarn_ImportOption", "TKivoZarn_LangOption", "TKivoZarn_Options",
             "TKivoZarn_PublishOption", "TKivoZarn_WindowsEditorOption" }) {
        const TBitmap32* icon = AlbumNodeIcon(className);
        ASSERT_NE(icon, nullptr) << className;
        EXPECT_EQ(icon->Width(), 32);
        EXPECT_EQ(icon->Height(), 32);
        EXPECT_TRUE(seen.insert(icon).second) << className;
    }
    EXPECT_EQ(AlbumNodeIcon("TKivo_Group"), nullptr);
}

// The icon table names the classes as text, below the libraries that define them: each class's
// own name finds its icon.
TEST_F(AlbumTypes, EveryAlbumAndOptionClassFindsItsIconByItsClassName)
{
    for (const char* className :
        { TKivo_Album::kClassName, TKivo_PhotoAlbum::kClassName, TKivo_Slide::kClassName,
            TKivo_ImageWall::kClassName, TKivo_SlideShow::kClassName, TKivo_PicLens::kClassName,
            TKivo_AlbumMenu::kClassName, TKivo_Server::kClassName, TKivo_VideoAlbum::kClassName,
            TKivo_MediaChannel::kClassName, TKivoZarn_FTPServers::kClassName,
            TKivoZarn_ImagePanel::kClassName, TKivoZarn_ImportOption::kClassName,
            TKivoZarn_LangOption::kClassName, TKivoZarn_Options::kClassName,
            TKivoZarn_PublishOption::kClassName, TKivoZarn_WindowsEditorOption::kClassName })
        EXPECT_NE(AlbumNodeIcon(className), nullptr) << className;
}
