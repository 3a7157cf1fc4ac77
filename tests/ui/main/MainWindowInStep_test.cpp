// The main window's parts kept in step, on the program's own windows: whatever command makes a
// node current, the structure tree highlights the node that the Parameters panel shows and the
// status bar counts the pictures of its album (or says nothing without one); the status bar
// follows a language change at once; Tools > Server is enabled only while it can act.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "F_NewAlbum.h"
#include "LocaliserSupport.h"
#include "ProgramFormsSupport.h"
#include "TestSupport.h"
#include "U_Localiser.h"
#include "U_Morb3_StructView.h"

namespace {

// The new-album dialog answered with a name and OK.
std::function<int(QDialog&)> NameAndOk(const char* name)
{
    return [name](QDialog& dialog) {
        auto& album = static_cast<TFrmNewAlbum&>(dialog);
        QTest::keyClicks(album.ed_albumName, QString::fromUtf8(name));
        album.bt_OK->click();
        return album.result();
    };
}

class ProgramInStep : public uitest::ProgramForms {
protected:
    QLabel* Status() const { return Main().findChild<QLabel*>(QStringLiteral("lb_info1")); }

    // The tree highlights exactly `node`, which the views hold as current and the Parameters
    // panel shows (unless no frame edits nodes of its kind: then it shows none); the status
    // bar says `status`.
    void ExpectInStep(
        const char* step, TKivo_Node* node, const std::string& status, bool edited = true)
    {
        SCOPED_TRACE(step);
        ASSERT_NE(node, nullptr);
        Main().Views()->FlushCommands();
        QApplication::processEvents();
        EXPECT_EQ(Main().CurrentNode(), node) << node->Name();
        const TKivoW_AttributeFrame* frame = ShownFrame();
        if (edited)
            EXPECT_TRUE(frame != nullptr && frame->Node() == node);
        else
            EXPECT_EQ(frame, nullptr);
        EXPECT_EQ(Main().StructTree()->GetSelectedNode(), std::vector<TKivo_Node*> { node });
        EXPECT_EQ(Status()->text().toStdString(), status);
    }
    // The group of a target's albums, which the tree shows below the target.
    TKivo_Node* AlbumsOfTarget() const
    {
        return Main().CurrentProject()->GetParentNode(NodeNamed("holiday"));
    }
};

} // namespace

// Every command that makes another node current: open, a pick in the tree, the album commands
// of each kind, delete and its undo and redo, paste, a new project; then closing.
TEST_F(ProgramInStep, TheTreeHighlightsWhatParametersShowAndTheStatusCountsItsAlbum)
{
    uitest::ScriptedPrompter prompter;
    const std::string path = WriteProject();
    TFrmMain& main = Start();
    const TFrmMainActions& a = main.Actions();
    T_Morb3_StructView& tree = *main.StructTree();

    OpenThroughTheDialog(prompter, path);
    ExpectInStep("open", NodeNamed("holiday"), "2 photos in album");
    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("a.jpg")));
    ExpectInStep("a picture picked", NodeNamed("a.jpg"), "2 photos in album");

    // The album commands, from a picture of another album: each new album becomes current.
    // Their follow-up dialogs (pictures, the video file, videos) are cancelled.
    struct Kind {
        QAction* item;
        const char* name;
        const char* status;
        bool edited;
    } kinds[] = {
        { a.AddAlbum, "trip", "0 photos in album", true },
        { a.AddVideo, "film", "", true }, // a video album is no album of pictures
        { a.AddVideoChannel, "channel", "0 photos in album", false },
        { a.AddSlide, "tale", "0 photos in album", true },
    };
    for (const Kind& kind : kinds) {
        prompter.ExpectDialog("FrmNewAlbum", NameAndOk(kind.name));
        prompter.ExpectOpenFile(std::nullopt);
        emit kind.item->triggered(false); // some of them are hidden items: the command itself
        ExpectInStep(kind.name, NodeNamed(kind.name), kind.status, kind.edited);
    }

    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("Target")));
    ExpectInStep("the target picked", NodeNamed("Target"), "");

    // Deleting an album leaves what held it current, the target's albums; Undo and Redo keep
    // it so.
    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("trip")));
    GiveFocus(&tree);
    QTest::keyClick(&tree, Qt::Key_Delete);
    ASSERT_EQ(NodeNamed("trip"), nullptr);
    ExpectInStep("album deleted", AlbumsOfTarget(), "", false);
    Trigger(a.Undo);
    ASSERT_NE(NodeNamed("trip"), nullptr);
    ExpectInStep("delete undone", AlbumsOfTarget(), "", false);
    Trigger(a.Redo);
    ASSERT_EQ(NodeNamed("trip"), nullptr);
    ExpectInStep("delete redone", AlbumsOfTarget(), "", false);

    // A picture copied into the photo story: the story stays current and counts it.
    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("a.jpg")));
    GiveFocus(&tree);
    Trigger(a.Copy);
    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("story")));
    GiveFocus(&tree);
    Trigger(a.Paste);
    ASSERT_EQ(NodeNamed("story")->GetChildCount(), 1);
    ExpectInStep("pasted", NodeNamed("story"), "1 photos in album");

    // A new project after the save question: its album.
    prompter.ExpectMessage("Do you want to save your project", platform::IDNO);
    prompter.ExpectDialog("FrmNewAlbum", NameAndOk("fresh"));
    prompter.ExpectOpenFile(std::nullopt);
    Trigger(a.CreateNewAlbum);
    ExpectInStep("new project", NodeNamed("fresh"), "0 photos in album");

    prompter.ExpectMessage("Do you want to save your project", platform::IDNO);
    Trigger(a.Close);
    EXPECT_TRUE(Status()->text().isEmpty()) << Status()->text().toStdString();
    EXPECT_TRUE(tree.GetSelectedNode().empty());
}

// The status bar's texts (the picture count, the update check's answer) take the new language
// the moment it is chosen, without waiting for another node to become current.
TEST_F(ProgramInStep, TheStatusBarFollowsALanguageChangeAtOnce)
{
    const uitest::FrenchTexts french {
        { { "%d photos in album", "%d photos dans l'album" },
            { "No new version is available", "Aucune nouvelle version n'est disponible" } },
        {}
    };
    uitest::WriteFrenchTranslation(uitest::TestFolder() + "/Lang", french);
    uitest::ScriptedPrompter prompter;
    const std::string path = WriteProject();
    TFrmMain& main = Start([](TFrmMain& window) {
        window.Localizer().set_program_folder(uitest::TestFolder() + "/no-catalogue");
        window.Localizer().shipped_folder.clear();
    });
    TLocaliser& localiser = main.Localizer();
    ASSERT_GE(localiser.locale_files().Count(), 1u);
    TLocale_file* frenchFile = &localiser.locale_files().Items(0);
    localiser.set_selected(nullptr);
    OpenThroughTheDialog(prompter, path);
    EXPECT_EQ(Status()->text().toStdString(), "2 photos in album");
    localiser.set_selected(frenchFile);
    EXPECT_EQ(Status()->text().toStdString(), "2 photos dans l'album");
    localiser.set_selected(nullptr);
    EXPECT_EQ(Status()->text().toStdString(), "2 photos in album");

    main.NetUpdaterUpdateCheckReport(main.NetUpdater(), false);
    EXPECT_EQ(Status()->text().toStdString(), "No new version is available");
    localiser.set_selected(frenchFile);
    EXPECT_EQ(Status()->text().toStdString(), "Aucune nouvelle version n'est disponible");
    // The next node picked counts its album again.
    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("a.jpg")));
    EXPECT_EQ(Status()->text().toStdString(), "2 photos dans l'album");
}

// Tools > Server shows the current target's page, or without one the hosting service's own
// page: with neither it is disabled, as the Help items without a web address are.
TEST_F(ProgramInStep, ToolsServerIsEnabledOnlyWhileItCanAct)
{
    uitest::ScriptedPrompter prompter;
    const std::string path = WriteProject();
    TFrmMain& main = Start();
    QAction* server = main.Actions().Server;
    const auto enabled = [&] {
        main.Views()->FlushCommands();
        return server->isEnabled();
    };
    EXPECT_FALSE(enabled()) << "without a project";
    OpenThroughTheDialog(prompter, path);
    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("b.jpg")));
    ASSERT_TRUE(enabled()) << "with a target above the current node";
    Trigger(server);
    EXPECT_EQ(main.CurrentNode(), NodeNamed("Target"));
    EXPECT_EQ(
        main.StructTree()->GetSelectedNode(), std::vector<TKivo_Node*> { NodeNamed("Target") });
    Trigger(main.Actions().Close);
    EXPECT_FALSE(enabled()) << "after Close";

    // A hosting service with a web address: its page can be shown without any project.
    testsupport::ScopedEnv web("ALBARIX_HOSTING_WEB_URL", "http://127.0.0.1:9");
    TFrmMain& again = Start();
    again.Views()->FlushCommands();
    EXPECT_TRUE(again.Actions().Server->isEnabled());
}
