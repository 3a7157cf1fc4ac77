// The album menu's page, published by a local exporter into a temporary folder from snippet
// files made by the test.
#include <gtest/gtest.h>

#include "ExporterTestSupport.h"
#include "U_AlbarixLocalExporter.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_AlbumMenu.h"

using namespace exportertest;

namespace {

// Prepares the folders, snippets and exporter but publishes nothing until Publish is called, so a
// test can first remove a snippet or set the exporter's Root.
struct MenuRun {
    TempFolder program { "menu_program" };
    TempFolder out { "menu_out" };
    Recorder events;
    TAlbarixLocalExporter exporter;

    MenuRun()
    {
        // The first snippet opens the page, the second follows each link, the last one included,
        // and the third closes the page.
        WriteFile(program / "test1.html", "<head>\r\n");
        WriteFile(program / "test2.html", "|");
        WriteFile(program / "test3.html", "<tail>\r\n");
        exporter.SoftwareFolder = program.path();
        exporter.Folder = out.path();
        exporter.RetryCount = 1;
        exporter.Limits = QuickLimits();
        events.Attach(exporter);
    }

    // Runs the workers even after a false answer, so an empty folder afterwards proves that
    // nothing had been queued.
    bool Publish(TKivo_AlbumMenu& menu)
    {
        const bool answer = menu.FTPExport(exporter);
        exporter.NPStart(2);
        exporter.WaitForWorkers();
        return answer;
    }
};

// Hands the child over to the parent and returns a plain pointer, taken before the move and valid
// as long as the parent keeps the child.
template <class T> T* AddChild(TKivo_Node& parent, std::unique_ptr<T> child)
{
    T* added = child.get();
    std::unique_ptr<TKivo_Node> node = std::move(child);
    EXPECT_TRUE(parent.Add(node));
    return added;
}

} // namespace

TEST(AlbumMenu, LinksOnlyItsNestedMenusAndPublishesThem)
{
    MenuRun run;
    // No folder is set, so the page lands in a new menu's own one, "Menu".
    auto menu = New<TKivo_AlbumMenu>();
    AddChild(*menu, New<TKivo_Album>())->SetFolderName("summer");
    auto* nested = AddChild(*menu, New<TKivo_AlbumMenu>());
    nested->SetName("Été 2026");
    nested->SetFolder("ete");
    AddChild(*menu, New<TKivo_Slide>())->SetFolderName("story");

    ASSERT_TRUE(run.Publish(*menu));
    EXPECT_TRUE(run.events.errors.empty());
    const auto tree = ReadTree(run.out.path());
    // The link text is the node name in UTF-8, between the snippets copied byte for byte.
    EXPECT_EQ(tree.at("Menu/index.html"),
        "<head>\r\n<a href=\"./ete/index.html\">\xC3\x89t\xC3\xA9 2026</a>|<tail>\r\n");
    // The nested menu wrote its own page in its folder below; the albums published nothing.
    EXPECT_EQ(tree.at("Menu/ete/index.html"), "<head>\r\n<tail>\r\n");
    EXPECT_EQ(tree.size(), 2u);
    // The exporter's folder must be back at its start after a nested menu, or a following export
    // would land below it.
    EXPECT_EQ(run.exporter.Folder, run.out.path());
}

TEST(AlbumMenu, NamesAndFoldersOfTheLinksStayTextAndPath)
{
    MenuRun run;
    auto menu = New<TKivo_AlbumMenu>();
    auto* first = AddChild(*menu, New<TKivo_AlbumMenu>());
    first->SetName("<b>x");
    first->SetFolder("a&b");
    auto* second = AddChild(*menu, New<TKivo_AlbumMenu>());
    second->SetName("a & b \"c\"");
    second->SetFolder("100% #1");

    ASSERT_TRUE(run.Publish(*menu));
    // The link text escapes the ampersand and angle brackets but keeps quotes. In the path "%" and
    // "#" are percent-encoded, so "100% #1" becomes "100%25 %231", and the space stays.
    EXPECT_EQ(ReadTree(run.out.path()).at("Menu/index.html"),
        "<head>\r\n<a href=\"./a&amp;b/index.html\">&lt;b&gt;x</a>|"
        "<a href=\"./100%25 %231/index.html\">a &amp; b \"c\"</a>|<tail>\r\n");
}

TEST(AlbumMenu, EmptyMenuIsTheFirstAndLastSnippet)
{
    MenuRun run;
    auto menu = New<TKivo_AlbumMenu>();
    menu->SetFolder("site");
    ASSERT_TRUE(run.Publish(*menu));
    // Without links the middle snippet does not appear at all.
    EXPECT_EQ(ReadTree(run.out.path()).at("site/index.html"), "<head>\r\n<tail>\r\n");
}

TEST(AlbumMenu, MissingSnippetFailsTheRunAndWritesNoPage)
{
    for (const char* missing : { "test1.html", "test2.html", "test3.html" }) {
        SCOPED_TRACE(missing);
        MenuRun run;
        std::filesystem::remove(run.program / missing);
        auto menu = New<TKivo_AlbumMenu>();
        // A nested menu gives the page a link, which brings the middle snippet into use.
        AddChild(*menu, New<TKivo_AlbumMenu>())->SetFolder("inner");
        // The answer ends the run; the failure is reported once, naming the file.
        EXPECT_FALSE(run.Publish(*menu));
        ASSERT_EQ(run.events.errors.size(), 1u);
        EXPECT_NE(run.events.errors[0].text.find(missing), std::string::npos);
        // Neither page exists, not even a partial one when only the closing snippet is missing.
        EXPECT_TRUE(ReadTree(run.out.path()).empty());
    }
}

TEST(AlbumMenu, MenuOutsideThePublishedLineIsLeftAlone)
{
    MenuRun run;
    auto menu = New<TKivo_AlbumMenu>();
    auto stranger = New<TKivo_AlbumMenu>();
    // The root is a menu unrelated to the published one, neither above nor below it. Being passed
    // over is no failure, so the answer stays true.
    run.exporter.Root = stranger.get();
    ASSERT_TRUE(run.Publish(*menu));
    EXPECT_TRUE(ReadTree(run.out.path()).empty());
}
