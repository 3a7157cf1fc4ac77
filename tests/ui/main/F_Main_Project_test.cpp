// The main window's project and album commands on the real engine, with the questions and
// dialogs answered from a script: new projects and their publish target, the album commands
// with and without a current target, open (with the loading window), save and save as, close.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "AppEventHub.h"
#include "Component.h"
#include "F_Loading.h"
#include "F_Main.h"
#include "F_MainCommands.h"
#include "F_NewAlbum.h"
#include "F_NewProject.h"
#include "F_Properties.h"
#include "F_Published.h"
#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "MainWindowSupport.h"
#include "PasswordBox.h"
#include "StructTreeSupport.h"
#include "TestSupport.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"
#include "U_Kivo_VideoAlbum.h"
#include "U_LogComponent.h"
#include "U_Morb3_StructView.h"
#include "UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

using treetest::Put;

// The new-album dialog's answers: a name typed, then OK; or Cancel.
std::function<int(QDialog&)> TypeAndOk(const char* name)
{
    // The lambda keeps only the pointer, so the name must outlive the scripted answer; the callers
    // pass string literals or table entries that do. The static cast is unchecked: queue this
    // answer for TFrmNewAlbum alone. It returns the dialog's own result, so a refused OK shows up
    // as a different number.
    return [name](QDialog& dialog) {
        auto& album = static_cast<TFrmNewAlbum&>(dialog);
        QTest::keyClicks(album.ed_albumName, QString::fromUtf8(name));
        QTest::keyClicks(album.ed_albumTitle, QStringLiteral("A title"));
        album.bt_OK->click();
        return album.result();
    };
}

// The returned result is what the code that opened the dialog goes on with, so the answer is the
// value the Cancel button really set and not one made up by the test.
int PressCancel(QDialog& dialog)
{
    static_cast<TFrmNewAlbum&>(dialog).bt_Cancel->click();
    return dialog.result();
}

// The child nodes of a publish target (kept in its group).
TKivo_Node* TargetChild(TKivo_Project* project, int index)
{
    // Looks only into the first clip of the project. A null project, a project without clips, a
    // clip without a group and an index past the end all give null, so tests can assert on the
    // result without checking each step. The index must not be negative.
    TKivo_Node* group
        = project != nullptr && project->Count() > 0 ? project->Clip(0)->Group() : nullptr;
    return group != nullptr && index < group->GetChildCount() ? group->GetChild(index) : nullptr;
}

// Runs the harness as a separate process and returns what it printed, so a saved file can be made
// or read without the window's engine.
std::string RunHarness(const std::string& arguments)
{
    // The command goes through the shell, which splits the arguments at spaces, so paths in them
    // must hold no blanks. Error output is merged into the normal output: a test that expects an
    // exact text also notices an error message.
    const std::string command = std::string(ALBARIX_HARNESS) + " " + arguments + " 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        // A line longer than 255 characters arrives in several pieces; appending them joins it
        // again, as the newline is kept only where the output had one.
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        // A non-zero exit status is added to the text, so comparing the output with "" or "1
        // clips\n" checks the exit status too.
        if (::pclose(pipe) != 0)
            output += "[failed]";
    }
    return output;
}

// Drives a real main window whose questions go to the scripted prompter. An answer has to be
// queued before the command that asks for it, because the command runs its dialogs before it
// returns. The three follow-up steps of the window are replaced by counters, so tests see which
// one was started without going through it.
class ProjectCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = uitest::StartMainWindow(application);
        ASSERT_NE(window->Views(), nullptr);
        window->FollowAddPictures = [this] { ++followPictures; };
        window->FollowAddVideos = [this] { ++followVideos; };
        // The current node is noted at the moment of the call, which lets a test prove that the
        // new node was already current when the follow-up began.
        window->FollowSetVideoFile = [this] {
            ++followVideoFile;
            followNode = window->CurrentNode();
        };
    }
    // The window goes first, while the application and the prompter are still there; only then are
    // the accounts taken out of the shared saved list, so that the next test does not find them.
    void TearDown() override
    {
        window.reset();
        RemoveSavedAccounts();
    }

    // Removes from the end until the list has its earlier length: with 1 account there before and
    // 2 added, the count goes 3, 2, 1 and the first one stays. With savedTargets at -1 nothing was
    // added and the loop does not run. Calling it twice is harmless, since the second call finds
    // the count already right.
    void RemoveSavedAccounts()
    {
        if (TKivoZarn_FTPServers* saved = AlbarixData()->FTPServers())
            while (savedTargets >= 0 && saved->GetChildCount() > savedTargets)
                saved->Remove(saved->GetChild(saved->GetChildCount() - 1));
    }

    // A menu command as the user gives it: its item is enabled by the command state of now.
    void Trigger(QAction* item)
    {
        // Brings the command state up to date first; without it the check below could see the
        // enabled state from before the last change.
        window->Views()->FlushCommands();
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        item->trigger();
    }

    // A new project through "Create new album", named `name`.
    TKivo_Project* CreateNewAlbum(const char* name = "trip")
    {
        // The answer is queued before the trigger, since the dialog opens and closes inside it. By
        // the time Trigger returns the project exists and is the current one.
        prompter.ExpectDialog("FrmNewAlbum", TypeAndOk(name));
        Trigger(window->Actions().CreateNewAlbum);
        return window->CurrentProject();
    }

    // The assertions leave only this function, which is why it returns void; a failed one does not
    // stop the calling test by itself.
    void AddSavedAccount(const std::string& name)
    {
        TKivoZarn_FTPServers* saved = AlbarixData()->FTPServers();
        ASSERT_NE(saved, nullptr);
        // The length is noted at the first addition only. Noting it again at the second would
        // count the first account as one that was there before, and it would be left in the list.
        if (savedTargets < 0)
            savedTargets = saved->GetChildCount();
        // The account is filled in before it is added, because Add takes over the unique_ptr's
        // node. The raw server pointer is just a typed view of the same object.
        std::unique_ptr<TKivo_Node> account = New<TKivo_Server>();
        auto* server = static_cast<TKivo_Server*>(account.get());
        server->SetName(name);
        server->SetServerType(1);
        server->SetUser(name);
        ASSERT_TRUE(saved->Add(account));
    }

    fs::path Folder() const { return uitest::TestFolder(); }

    // Declared before the application and the window, so it is destroyed after both and can still
    // answer while they shut down.
    uitest::ScriptedPrompter prompter;
    components::Application application;
    std::unique_ptr<TFrmMain> window;
    // The length of the saved list before the first added account, or -1 as long as none was
    // added.
    int savedTargets = -1;
    int followPictures = 0;
    int followVideos = 0;
    int followVideoFile = 0;
    // Borrowed from the project and used for comparing only; it is cleared before each case, so a
    // node of an earlier case cannot pass for the new one.
    TKivo_Node* followNode = nullptr;
};

} // namespace

TEST_F(ProjectCommands, CreateNewAlbumCopiesTheOneSavedHostingAccountOnly)
{
    // One account is the only count that leaves no choice to make. With none there is nothing to
    // copy, and with two the command does not pick one, so both cases expect a fresh target. The
    // table assumes that the saved list starts out empty.
    const struct {
        int accounts;
        bool copied;
    } cases[] = { { 0, false }, { 1, true }, { 2, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accounts);
        for (int i = 0; i < c.accounts; ++i)
            AddSavedAccount("account" + std::to_string(i + 1));
        TKivo_Project* project = CreateNewAlbum();
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->Count(), 1);
        auto* target = dynamic_cast<TKivo_Server*>(project->Clip(0));
        ASSERT_NE(target, nullptr);
        if (c.copied) {
            // The server type 1 comes from AddSavedAccount; a fresh target has -1, so the two
            // checks together tell a copy from a new target.
            EXPECT_EQ(target->Name(), "account1");
            EXPECT_EQ(target->ServerType(), 1);
        } else {
            // No hosting service is configured here: a fresh target writes into a folder.
            EXPECT_NE(target->Name().rfind("account", 0), 0u);
            EXPECT_EQ(target->ServerType(), -1);
            EXPECT_EQ(target->Folder(), uitest::DocumentsFolder() + "/Albarix");
        }
        // The typed name ends up both as the album's name and as its folder name, here "trip" for
        // both because it needs no change to be a valid web name.
        auto* album = dynamic_cast<TKivo_Album*>(TargetChild(project, 0));
        ASSERT_NE(album, nullptr);
        EXPECT_EQ(album->Name(), "trip");
        EXPECT_EQ(album->FolderName(), "trip");
        EXPECT_EQ(album->Title(), "A title");
        EXPECT_EQ(window->CurrentNode(), album);
        EXPECT_TRUE(window->Engine()->Modified());
        EXPECT_EQ(followPictures, 1);
        // Cleared for the next case: unmodified, so Close asks nothing.
        window->Engine()->SetModified(false);
        Trigger(window->Actions().Close);
        EXPECT_EQ(window->Engine()->Count(), 0);
        // The window and its counters serve all three cases, so the counter goes back to 0, and
        // the accounts are removed so that the next case starts from an empty list.
        followPictures = 0;
        RemoveSavedAccounts();
    }
}

TEST_F(ProjectCommands, CancellingTheNewAlbumDialogCreatesNothing)
{
    // Only the new-album dialog is scripted: after Cancel the command must end without another
    // question and without starting the picture follow-up.
    prompter.ExpectDialog("FrmNewAlbum", PressCancel);
    Trigger(window->Actions().CreateNewAlbum);
    EXPECT_EQ(window->Engine()->Count(), 0);
    EXPECT_EQ(window->CurrentProject(), nullptr);
    EXPECT_EQ(followPictures, 0);
}

TEST_F(ProjectCommands, NewProjectOfKindMakesTheKindsNodeAndItsFollowUp)
{
    // The last three columns are the calls expected of each follow-up. Each row has exactly one 1:
    // the picture kinds ask for pictures, kind 5 for videos and kind 4 for its single video file.
    const struct {
        int kind;
        const char* type;
        int pictures, videos, videoFile;
    } cases[] = {
        { 1, "Album", 1, 0, 0 },
        { 2, "Slide", 1, 0, 0 },
        { 3, "ImageWall", 1, 0, 0 },
        { 4, "VideoAlbum", 0, 0, 1 },
        { 5, "MediaChannel", 0, 1, 0 },
        { 6, "Piclens", 1, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        followPictures = followVideos = followVideoFile = 0;
        followNode = nullptr;
        prompter.ExpectDialog("FrmNewAlbum", TypeAndOk("trip"));
        window->NewProjectOfKind(c.kind, {}, true);
        TKivo_Project* project = window->CurrentProject();
        ASSERT_NE(project, nullptr);
        // Still 1 in the later rounds, although nothing was closed in between: a new project takes
        // the place of the one before it.
        EXPECT_EQ(window->Engine()->Count(), 1);
        TKivo_Node* node = TargetChild(project, 0);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetNodeType(), c.type);
        EXPECT_EQ(node->Name(), "trip");
        EXPECT_EQ(followPictures, c.pictures);
        EXPECT_EQ(followVideos, c.videos);
        EXPECT_EQ(followVideoFile, c.videoFile);
        if (c.videoFile)
            EXPECT_EQ(followNode, node) << "the video file is set on the new video album";
        // The grids of pictures: exactly one visible, the current one.
        if (auto* grid = dynamic_cast<TKivo_BoxList*>(node))
            EXPECT_TRUE(grid->Visible());
        // Creating the node left the project modified; without this the next round would first ask
        // whether to save, and the script has no answer for that.
        window->Engine()->SetModified(false);
    }
}

TEST_F(ProjectCommands, AnAddedAlbumIsNoUndoStepButThePicturesAddedBeforeAre)
{
    TKivo_Project* project = CreateNewAlbum();
    ASSERT_NE(project, nullptr);
    TKivo_AlbarixEngine& engine = *window->Engine();
    auto* first = static_cast<TKivo_BoxList*>(TargetChild(project, 0));
    // Binding the album makes it the place where AddNode puts the picture. This is the undoable
    // step that the album added later must leave intact.
    engine.BindNode(first);
    engine.AddNode(FindNodeInfo("PhotoAlbum"));
    ASSERT_EQ(first->GetChildCount(), 1);

    prompter.ExpectDialog("FrmNewAlbum", TypeAndOk("second"));
    Trigger(window->Actions().AddAlbum);
    TKivo_Node* second = TargetChild(project, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Name(), "second");
    EXPECT_EQ(window->CurrentNode(), second);
    EXPECT_TRUE(window->StructTree()->Get(second).isValid()) << "the tree shows the new album";
    // Adding an album moves the view along with it: the old grid is hidden and the new one shown,
    // so that one grid is visible at a time.
    EXPECT_FALSE(first->Visible());
    EXPECT_TRUE(static_cast<TKivo_BoxList*>(second)->Visible());

    // The picture came first and the album second. Had the album been recorded as a step, this one
    // undo would take the album away and leave the picture, the reverse of what is checked here.
    engine.undo();
    EXPECT_EQ(TargetChild(project, 1), second) << "Undo keeps the album";
    EXPECT_EQ(first->GetChildCount(), 0) << "Undo removed the picture added before it";
}

TEST_F(ProjectCommands, AnAlbumAddedBeforeUndoableNodesLeavesNoHistoryThatWouldMissThem)
{
    // Two targets; a picture added to the second target's album is undoable.
    TKivo_Project* project = CreateNewAlbum();
    ASSERT_NE(project, nullptr);
    std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
    // The raw pointer is taken before AddClip, which takes over the clip; the unique_ptr is not to
    // be used for it afterwards.
    TKivo_Clip* second = clip.get();
    project->AddClip(clip);
    TKivo_Album* later = Put<TKivo_Album>(second, "later");
    TKivo_AlbarixEngine& engine = *window->Engine();
    engine.BindNode(later);
    engine.AddNode(FindNodeInfo("PhotoAlbum"));
    ASSERT_EQ(later->GetChildCount(), 1);
    // Needed for the later check to mean something: the history must hold a step here, or finding
    // it empty after AddAlbum would prove nothing.
    ASSERT_TRUE(engine.CommandManager()->Undoable());

    // An album into the first target comes before that picture in the project.
    window->Views()->DoBindNode(TViewSender::Window, TargetChild(project, 0));
    prompter.ExpectDialog("FrmNewAlbum", TypeAndOk("between"));
    TKivo_Node* added = window->AddAlbum({}, false);
    ASSERT_NE(added, nullptr);
    // The history found its nodes by their place: it is given up rather than undo another node.
    EXPECT_FALSE(engine.CommandManager()->Undoable());
    // With the history given up, undo has nothing to work on: the picture in the second target
    // stays, and the new album stays at index 1 of the first target, behind "trip".
    engine.undo();
    EXPECT_EQ(later->GetChildCount(), 1);
    EXPECT_EQ(TargetChild(project, 1), added);
}

TEST_F(ProjectCommands, AlbumCommandsWithoutACurrentTargetUseTheProjectsOnlyTarget)
{
    TKivo_Project* project = CreateNewAlbum();
    ASSERT_NE(project, nullptr);
    // Binding null leaves the project open but with no current node, and so no current server,
    // which is the state this test is about.
    window->Views()->DoBindNode(TViewSender::Window, nullptr);
    ASSERT_EQ(window->CurrentServer(), nullptr);
    prompter.ExpectDialog("FrmNewAlbum", TypeAndOk("more"));
    ASSERT_NE(window->AddAlbum({}, false), nullptr);
    EXPECT_EQ(TargetChild(project, 1)->Name(), "more");

    // Two targets and none current: which one is not ours to guess; no dialog, nothing added.
    std::unique_ptr<TKivo_Clip> other = New<TKivo_Server>();
    project->AddClip(other);
    window->Views()->DoBindNode(TViewSender::Window, nullptr);
    EXPECT_EQ(window->AddAlbum({}, false), nullptr);
    EXPECT_EQ(window->AddMediaChannel({}, false), nullptr);
    // The first target holds "trip" and "more", which makes 2, and the second is still empty:
    // neither of the two refused commands added a node anywhere.
    EXPECT_EQ(project->Clip(0)->Group()->GetChildCount(), 2);
    EXPECT_EQ(project->Clip(1)->Group()->GetChildCount(), 0);
}

// Every album command gives its kind the template that kind publishes with: the video kinds
// their own, so that their page plays the video at the template's 640 x 480.
TEST_F(ProjectCommands, EachAlbumCommandGivesItsKindItsOwnDefaultTemplate)
{
    TKivo_Project* project = CreateNewAlbum();
    ASSERT_NE(project, nullptr);
    // The paths are compared as whole strings, so the slash at the end counts: the photo template
    // has one and the video template has none.
    const std::string photo = TKivo_BoxList::TemplateFolder() + "Default/";
    const std::string video = TKivo_BoxList::TemplateFolder() + "Video/Cinema";
    struct Case {
        const char* name;
        // A pointer to a member function, which lets one loop run all five commands; it works
        // because they share the same parameters and return type.
        TKivo_Node* (TFrmMain::*command)(const std::string&, bool);
        std::string templatePath;
    };
    const Case cases[] = {
        { "story", &TFrmMain::AddSlide, photo },
        { "wall", &TFrmMain::AddImageWall, photo },
        { "rss", &TFrmMain::AddPiclens, photo },
        { "channel", &TFrmMain::AddMediaChannel, video },
        { "video", &TFrmMain::AddVideo, video },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each command makes its own node current, so the first album is bound again to start
        // every case from the same place in the same target.
        window->Views()->DoBindNode(TViewSender::Window, TargetChild(project, 0));
        prompter.ExpectDialog("FrmNewAlbum", TypeAndOk(c.name));
        // The operator ->* is not defined for unique_ptr, hence the raw pointer from get().
        TKivo_Node* added = (window.get()->*c.command)({}, false);
        ASSERT_NE(added, nullptr);
        // The type of the new node decides where its template path is read: from the grid itself,
        // or from the settings of a video album, which also carry the size of the video.
        if (auto* grid = dynamic_cast<TKivo_BoxList*>(added))
            EXPECT_EQ(grid->TemplatePath(), c.templatePath);
        if (auto* clip = dynamic_cast<TKivo_VideoAlbum*>(added)) {
            EXPECT_EQ(clip->Get().TemplatePath, c.templatePath);
            EXPECT_EQ(clip->Get().MaxImageWidth, 640);
            EXPECT_EQ(clip->Get().MaxImageHeight, 480);
        }
    }
}

TEST_F(ProjectCommands, OpeningOverAModifiedProjectAsksAndCancelKeepsIt)
{
    TKivo_Project* project = CreateNewAlbum();
    ASSERT_TRUE(window->Engine()->Modified());
    // Cancel has to end the whole command. No file dialog is scripted, so going on to choose a
    // file would meet a question without an answer.
    prompter.ExpectMessage("Do you want to save your project", platform::IDCANCEL);
    Trigger(window->Actions().Open);
    EXPECT_EQ(window->CurrentProject(), project);
    EXPECT_EQ(window->Engine()->Count(), 1);
    EXPECT_TRUE(window->Engine()->Modified());
}

TEST_F(ProjectCommands, SaveAsAddsTheExtensionAndSaveWritesThereWithoutADialog)
{
    TKivo_Project* project = CreateNewAlbum();
    // The dialog answers with the name without an extension; the file must appear under the second
    // name only, and the project must remember that one, or the next Save would go elsewhere.
    const fs::path bare = Folder() / "trip";
    const fs::path file = Folder() / "trip.zarn";
    prompter.ExpectSaveFile(bare.string());
    Trigger(window->Actions().SaveAs);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(bare));
    EXPECT_FALSE(window->Engine()->Modified());
    auto* properties = dynamic_cast<TKivo_AlbarixProjectProperties*>(project->Properties());
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->FileName(), file.string());

    // A change, then Save: the same file, no dialog (the script has none left).
    static_cast<TKivo_BoxList*>(TargetChild(project, 0))->SetTitle("Changed");
    window->Engine()->SetModified(true);
    // The file is removed first, so that finding it again can only be the work of this save and
    // not a leftover from "Save as".
    fs::remove(file);
    EXPECT_TRUE(window->SaveProject());
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(window->Engine()->Modified());
    // Read back from outside.
    const std::string output = RunHarness(
        "project roundtrip " + file.string() + " " + (Folder() / "back.zarn").string());
    // The harness reads the saved file and writes it out again as back.zarn. The one clip is the
    // publish target, and the title found in the copy has survived a write, a read and another
    // write.
    EXPECT_EQ(output, "1 clips\n");
    std::ifstream back(Folder() / "back.zarn");
    const std::string text(
        (std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Changed"), std::string::npos);
}

// The key file was damaged after the passwords were stored: File > Save keeps them as they
// were and says so once.
TEST_F(ProjectCommands, SaveWithADamagedKeyFileKeepsTheStoredPasswordsAndSaysSoOnce)
{
    TKivo_Project* project = CreateNewAlbum();
    static_cast<TKivo_Server*>(project->Clip(0))->SetPasswd("target-s3cret");
    const fs::path file = Folder() / "kept.zarn";
    prompter.ExpectSaveFile(file.string());
    Trigger(window->Actions().SaveAs);
    // Reads the file anew at each call and returns the text from the first Passwd element up to,
    // but not including, its closing bracket: <Passwd Value="abc"/> gives <Passwd Value="abc"/
    // without the last character. An element that is missing gives an empty string.
    const auto passwd = [&file] {
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::size_t at = text.find("<Passwd Value=\"");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('>', at) - at);
    };
    const std::string stored = passwd();
    // Makes sure that a protected password was stored at all. Two empty strings would also be
    // equal in the loop below.
    ASSERT_NE(stored.find("ALBARIX-SECRETBOX-1:"), std::string::npos) << stored;

    // The temporary stream is closed at the end of the statement, so the damaged content is on
    // disk before the first save reads the key file.
    std::ofstream(passwords::KeyFilePath(), std::ios::trunc) << "damaged";
    prompter.ExpectMessage("The key file that protects stored passwords cannot be read:\n"
            + passwords::KeyFilePath()
            + "\nThe passwords stay stored as they were; a password changed now is not saved "
              "until the key file can be read again.",
        platform::IDOK);
    // Two saves against one scripted message: the second save has to write the same password again
    // without another word. The short wait lets the event loop deliver a message that was queued
    // during the save.
    for (int save = 0; save < 2; ++save) {
        window->Engine()->SetModified(true);
        EXPECT_TRUE(window->SaveProject());
        QTest::qWait(10);
        EXPECT_EQ(passwd(), stored);
    }
}

TEST_F(ProjectCommands, OpenShowsTheLoadingWindowOnlyForMissingPictures)
{
    // A project whose pictures all exist, then one with two missing.
    const fs::path picture = Folder() / "there.jpg";
    // The file only has to exist. Its content is no picture, and the project still opens without
    // the loading window staying up.
    std::ofstream(picture) << "not really a picture";
    const fs::path complete = Folder() / "complete.zarn";
    // The first number is the count of albums and the second the pictures in each, so this project
    // has 2 albums of 3 pictures, all naming the same file. Empty output means that the harness
    // had nothing to report.
    ASSERT_EQ(RunHarness("project albums " + complete.string() + " 2 3 " + picture.string()), "");
    ASSERT_TRUE(window->OpenProjectFile(complete.string()));
    // Lets queued events run before the check, so a loading window that was about to appear would
    // be seen.
    QApplication::processEvents();
    EXPECT_FALSE(window->LoadingWindow().isVisible());
    EXPECT_EQ(window->CurrentProject()->Clip(0)->Group()->GetChildCount(), 2);

    const fs::path gone1 = Folder() / "gone1.jpg";
    const fs::path gone2 = Folder() / "gone2.jpg";
    const fs::path broken = Folder() / "broken.zarn";
    ASSERT_EQ(RunHarness("project albums " + broken.string() + " 1 1 " + gone1.string()), "");
    {
        // A second picture naming another missing file.
        std::ifstream in(broken);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string one = gone1.string();
        // The first picture element is cut out from its opening tag to just behind its closing
        // tag; find gives the start of the closing tag, so the tag's length is added. The copy
        // gets the other path and goes in right after the original, which fixes the order gone1,
        // gone2 in the list below.
        const std::size_t at = text.find("<PhotoAlbum>");
        const std::size_t end
            = text.find("</PhotoAlbum>", at) + std::string("</PhotoAlbum>").size();
        std::string second = text.substr(at, end - at);
        second.replace(second.find(one), one.size(), gone2.string());
        text.insert(end, second);
        std::ofstream(broken) << text;
    }
    window->Engine()->SetModified(false);
    ASSERT_TRUE(window->OpenProjectFile(broken.string()));
    QApplication::processEvents();
    const publishwin::TFrmLoading& loading = window->LoadingWindow();
    EXPECT_TRUE(loading.isVisible());
    EXPECT_EQ(loading.InvalidFiles(),
        QStringList(
            { QString::fromStdString(gone1.string()), QString::fromStdString(gone2.string()) }));
    EXPECT_EQ(loading.lb_warningmessage->text().toStdString(),
        "2 file(s) could not be loaded. They might have been moved or deleted.");
    // Missing pictures are reported but not dropped from the project, so merely opening it must
    // not lead to a save question later.
    EXPECT_FALSE(window->Engine()->Modified());
}

// A project that holds what this version cannot keep (here a picture element renamed by another
// program) opens with a word about it, and File > Save asks before writing over that file;
// "Save as" writes elsewhere without asking and leaves the file as it was. Texts that are not
// UTF-8 open repaired, and the log says so.
TEST_F(ProjectCommands, ItemsThisVersionCannotKeepAreToldAndSaveAsksBeforeDroppingThem)
{
    const fs::path picture = Folder() / "there.jpg";
    std::ofstream(picture) << "x";
    const fs::path newer = Folder() / "newer.zarn";
    ASSERT_EQ(RunHarness("project albums " + newer.string() + " 1 2 " + picture.string()), "");
    std::string text;
    {
        // Binary mode here and below keeps each byte as it is, since the file is later compared
        // with this text as a whole.
        std::ifstream in(newer, std::ios::binary);
        text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The numbers are the lengths of the two tags, 12 and 13. Each find stops at the first
        // match, so just the first of the two pictures is renamed; the second stays known, which
        // is why the album opens with 1 child.
        text.replace(text.find("<PhotoAlbum>"), 12, "<PhotoAlbum2>");
        text.replace(text.find("</PhotoAlbum>"), 13, "</PhotoAlbum2>");
        const std::string title = "<Title Value=\"";
        // The byte FF cannot occur in UTF-8. It opens as the replacement character, three bytes
        // long, so the repaired start is 4 + 3 + 1 = 8 bytes, the length compared below.
        text.insert(text.find(title) + title.size(), "Sea \xFF ");
        std::ofstream(newer, std::ios::binary) << text;
    }
    prompter.ExpectOpenFile(newer.string());
    prompter.ExpectMessage("cannot keep", platform::IDOK);
    Trigger(window->Actions().Open);
    TKivo_Project* project = window->CurrentProject();
    ASSERT_NE(project, nullptr);
    // The message has to name both the element and the album it sits in, so that the user can tell
    // what would be lost.
    EXPECT_NE(prompter.Asked().back().find("\"PhotoAlbum2\" in \"album1\""), std::string::npos)
        << prompter.Asked().back();
    auto* album = dynamic_cast<TKivo_BoxList*>(TargetChild(project, 0));
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->GetChildCount(), 1);
    EXPECT_EQ(album->Title().substr(0, 8), "Sea \xEF\xBF\xBD ");
    bool logged = false;
    // A record may carry its text in either of two fields, so both are searched, and one match
    // among all the records is enough.
    for (const auto& record : *window->Log().LogEvents())
        logged = logged || record->Unlocalised.find("not valid UTF-8") != std::string::npos
            || record->localised.find("not valid UTF-8") != std::string::npos;
    EXPECT_TRUE(logged);

    // Save over the file: asked, and No keeps the file as it was.
    album->SetTitle("Changed");
    window->Engine()->SetModified(true);
    prompter.ExpectMessage("Saving over the project's file", platform::IDNO);
    Trigger(window->Actions().Save);
    std::ifstream in(newer, std::ios::binary);
    EXPECT_EQ(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), text);
    // Answering No wrote nothing, so the change is still unsaved and must still count as such.
    EXPECT_TRUE(window->Engine()->Modified());

    // Save as: no question; from then on Save writes the new file without asking.
    const fs::path copy = Folder() / "copy.zarn";
    prompter.ExpectSaveFile(copy.string());
    Trigger(window->Actions().SaveAs);
    ASSERT_TRUE(fs::exists(copy));
    window->Engine()->SetModified(true);
    Trigger(window->Actions().Save);
    EXPECT_FALSE(window->Engine()->Modified());
    // The four are the file chosen to open, the word about the lost item, the question before
    // saving over the file and the name for "Save as". The last Save added none.
    EXPECT_EQ(prompter.Asked().size(), 4u);
}

TEST_F(ProjectCommands, CancelWhileLoadingEndsAsAFailedLoad)
{
    const fs::path picture = Folder() / "there.jpg";
    std::ofstream(picture) << "x";
    const fs::path large = Folder() / "large.zarn";
    // 200 albums of 20 pictures make 4000 entries, enough for the load to report its progress many
    // times and for Cancel to fall in the middle of it.
    ASSERT_EQ(RunHarness("project albums " + large.string() + " 200 20 " + picture.string()), "");
    publishwin::TFrmLoading& loading = window->LoadingWindow();
    // The loading window shows its progress at once; Cancel is pressed a quarter of the way.
    std::int64_t now = 0;
    // Each reading moves the clock on by 1000, so any wait measured between two readings passes
    // without the test having to wait.
    loading.Clock = [&now] { return now += 1000; };
    int reports = 0;
    // Queued, as the loading window's own: it has shown the report when this runs.
    QObject::connect(
        &window->Events(), &appevents::EventHub::loadProgress, &loading,
        [&](int percentTimes100) {
            ++reports;
            EXPECT_FALSE(window->isEnabled()) << "the window waits for the load";
            EXPECT_TRUE(loading.isVisible());
            // The progress comes in hundredths of a percent, so 2500 is 25 percent. Reports still
            // queued after the click arrive as well; the check for an enabled button keeps them
            // from pressing it again.
            if (percentTimes100 >= 2500 && loading.bt_cancel->isEnabled())
                loading.bt_cancel->click();
        },
        Qt::QueuedConnection);
    EXPECT_FALSE(window->OpenProjectFile(large.string()));
    QApplication::processEvents();
    EXPECT_GT(reports, 0);
    EXPECT_LT(reports, 150) << "the load stopped soon after Cancel";
    // A cancelled load leaves no half-filled project: the engine, the current project and the tree
    // are all empty, and the window can be used again.
    EXPECT_EQ(window->Engine()->Count(), 0);
    EXPECT_EQ(window->CurrentProject(), nullptr);
    EXPECT_EQ(window->StructTree()->model()->rowCount(QModelIndex()), 0);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(loading.isVisible());
}

TEST_F(ProjectCommands, ClosingWhileARunWorksAsksToStopItFirst)
{
    testsupport::SilentPeer peer;
    ASSERT_NE(peer.Port(), 0);
    TKivo_Project* project = CreateNewAlbum();
    auto* target = static_cast<TKivo_Server*>(project->Clip(0));
    // The target points at a port on this machine that the test itself holds, so the run is still
    // going when Close is pressed. The assertion on Exporting makes sure of that before the
    // questions are tried.
    target->SetHost("127.0.0.1");
    target->SetPort(peer.Port());
    target->SetServerType(0);
    window->Engine()->FTPExport(false);
    ASSERT_TRUE(window->Engine()->Exporting());

    // No: the project and the run stay.
    prompter.ExpectMessage("Do you want to stop the publication", platform::IDNO);
    Trigger(window->Actions().Close);
    EXPECT_EQ(window->CurrentProject(), project);
    EXPECT_TRUE(window->Engine()->Exporting());
    // Yes: stopped, then the save question (No), then closed.
    prompter.ExpectMessage("Do you want to stop the publication", platform::IDYES);
    // The order matters: the run is stopped before the save question comes, and No to saving still
    // lets the project close.
    prompter.ExpectMessage("Do you want to save your project", platform::IDNO);
    Trigger(window->Actions().Close);
    EXPECT_FALSE(window->Engine()->Exporting());
    EXPECT_EQ(window->Engine()->Count(), 0);
    EXPECT_EQ(window->CurrentProject(), nullptr);
}

// ---- the new-album dialog on its own ----

class NewAlbumDialog : public ::testing::Test {
protected:
    // Builds the least the dialog looks at: a bound project with one target that holds an album
    // named "trip" and a slide named "slide". The test of taken names relies on both.
    void SetUp() override
    {
        TKivo_Project* project = engine.AddProject();
        engine.BindProject(project);
        std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
        TKivo_Clip* target = clip.get();
        project->AddClip(clip);
        Put<TKivo_Album>(target, "trip");
        Put<TKivo_Slide>(target, "slide");
        dialog.SetAlbarix(&engine);
    }

    // The members are destroyed in reverse order, so the dialog, which was given a pointer to the
    // engine, goes before the engine does.
    treetest::AlbumRegistry registry;
    TKivo_AlbarixEngine engine;
    uitest::ScriptedPrompter prompter;
    TFrmNewAlbum dialog;
};

TEST_F(NewAlbumDialog, NamesAreReducedToWebNamesOneUnderscorePerCharacter)
{
    // Replacement works per character and not per byte: "Été à Paris" loses É, é, à and two
    // blanks, which gives "_t____Paris", and two characters of three bytes each give "__". Blanks
    // alone are a name too, "___"; only an empty field switches OK off.
    const struct {
        const char* typed;
        const char* valid;
        bool ok;
    } cases[] = {
        { "holidays_07", "holidays_07", true },
        { "Été à Paris", "_t____Paris", true },
        { "my trip.2024", "my_trip_2024", true },
        { "   ", "___", true },
        { "\xe6\x97\x85\xe8\xa1\x8c", "__", true }, // two CJK characters
        { "a-b", "a-b", true },
        { "", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialog.ed_albumName->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.ValidAlbumName(), c.valid);
        EXPECT_EQ(dialog.bt_OK->isEnabled(), c.ok);
    }
}

TEST_F(NewAlbumDialog, EmptyNameKeepsOkAndEnterOff)
{
    dialog.show();
    // 0 is neither the 6 of OK nor the 2 of Cancel, so a result that is still 0 shows that no key
    // press ended the dialog.
    dialog.setResult(0);
    dialog.ed_albumName->setText(QString());
    EXPECT_FALSE(dialog.bt_OK->isEnabled());
    for (QWidget* field : std::initializer_list<QWidget*> {
             dialog.ed_albumName, dialog.ed_albumTitle, dialog.ed_comments })
        QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // With a name Enter in any field is OK.
    dialog.ed_albumName->setText(QStringLiteral("new"));
    QTest::keyClick(dialog.ed_comments, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), 6);
}

TEST_F(NewAlbumDialog, ATakenAlbumNameIsWarnedAndTheDialogStaysOpen)
{
    // Runs while ShowModal is waiting. The first OK is refused because the project already has an
    // album "trip"; the second, with another name, goes through, and its result is what ShowModal
    // returns.
    prompter.ExpectDialog("FrmNewAlbum", [this](QDialog&) {
        QTest::keyClicks(dialog.ed_albumName, QStringLiteral("trip"));
        dialog.bt_OK->click();
        EXPECT_EQ(dialog.result(), 2) << "still open after the warning";
        // The focus goes back to the name for correcting it. A widget has focus only in the active
        // window, so the check lets a window pass that was never activated.
        EXPECT_TRUE(dialog.ed_albumName->hasFocus() || !dialog.isActiveWindow());
        dialog.ed_albumName->setText(QStringLiteral("trip2"));
        dialog.bt_OK->click();
        return dialog.result();
    });
    // Asked while the dialog is open.
    prompter.ExpectMessage(
        "An album named \"trip\" already exists. Please use a different name.", platform::IDOK);
    EXPECT_EQ(dialog.ShowModal(), 6);
    EXPECT_EQ(dialog.ed_albumName->text(), QStringLiteral("trip2"));

    // A slide of that name does not count: only photo albums do.
    prompter.ExpectDialog("FrmNewAlbum", TypeAndOk("slide"));
    EXPECT_EQ(dialog.ShowModal(), 6);
    // Cancel and the close box give 2.
    prompter.ExpectDialog("FrmNewAlbum", PressCancel);
    EXPECT_EQ(dialog.ShowModal(), 2);
    prompter.ExpectDialog("FrmNewAlbum", [](QDialog& d) {
        d.reject();
        return d.result();
    });
    EXPECT_EQ(dialog.ShowModal(), 2);
}

TEST_F(ProjectCommands, AddVideoIntoAMediaListAddsTheChosenFilesAsOneUndoStep)
{
    prompter.ExpectDialog("FrmNewAlbum", TypeAndOk("channel"));
    window->NewProjectOfKind(5, {}, false);
    TKivo_Project* project = window->CurrentProject();
    ASSERT_NE(project, nullptr);
    auto* channel = dynamic_cast<TKivo_MediaList*>(TargetChild(project, 0));
    ASSERT_NE(channel, nullptr);
    // The bound media list is what makes AddVideo put the files into it as children instead of
    // adding a video album to the target.
    window->Engine()->BindNode(channel);
    // One extension is in lower case and one in upper case, to show that both are taken and that
    // the names keep their case: "one" and "TWO".
    for (const char* name : { "one.avi", "TWO.MKV" })
        std::ofstream(Folder() / name) << "video";
    prompter.ExpectDialog("OpenDialog", [this](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        // Either letter case matches the converted filter.
        EXPECT_TRUE(files.nameFilters()
                        .join(QStringLiteral(";;"))
                        .contains(QStringLiteral("*.[mM][kK][vV]")));
        files.setDirectory(QString::fromStdString(Folder().string()));
        // Several names go to the dialog in one string, each in quotes, the form in which its name
        // field takes a selection of more than one file.
        files.selectFile(QStringLiteral("\"one.avi\" \"TWO.MKV\""));
        return static_cast<int>(QDialog::Accepted);
    });
    window->AddVideo({}, true);
    ASSERT_EQ(channel->GetChildCount(), 2);
    EXPECT_EQ(channel->GetChild(0)->Name(), "one");
    EXPECT_EQ(channel->GetChild(1)->Name(), "TWO");
    auto* video = dynamic_cast<TKivo_VideoAlbum*>(channel->GetChild(1));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->FileName(), (Folder() / "TWO.MKV").string());
    EXPECT_EQ(project->Node(), channel) << "the bound node is bound again";
    // Two files were added, and a single undo has to empty the list; one step per file would leave
    // "one" behind.
    window->Engine()->undo();
    EXPECT_EQ(channel->GetChildCount(), 0) << "one Undo removes the whole run";
}

// ---- the other small dialogs ----

TEST_F(ProjectCommands, TheSelectAlbumDialogAnswersTheChosenIndex)
{
    // The dialog needs just a group to list, so this one comes from a sample project of its own
    // and the window has no project open.
    treetest::SampleProject sample;
    TKivo_Node* group = sample.target->Group();
    prompter.ExpectDialog("FrmSelectAlbum", [](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("bt_OK"))->click();
        return dialog.result();
    });
    EXPECT_EQ(window->AskSelectAlbum(group), 0) << "OK without touching the list";
    prompter.ExpectDialog("FrmSelectAlbum", [](QDialog& dialog) {
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("cb_list"));
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->itemText(1), QStringLiteral("Album 2"));
        list->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which Qt sends only for a choice by
        // the user, so the test sends it itself.
        emit list->activated(1);
        dialog.findChild<QPushButton*>(QStringLiteral("bt_OK"))->click();
        return dialog.result();
    });
    EXPECT_EQ(window->AskSelectAlbum(group), 1);
    prompter.ExpectDialog("FrmSelectAlbum", [](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    // Cancelling gives -1 because 0 is a real answer, the first album in the list.
    EXPECT_EQ(window->AskSelectAlbum(group), -1);
}

TEST_F(ProjectCommands, TheNewProjectDialogAnswersKindsAndMinusOneForCancel)
{
    auto* dialog = static_cast<TfrmNewProject*>(window->OwnedForm("TfrmNewProject"));
    ASSERT_NE(dialog, nullptr);
    // The two video buttons are hidden in the dialog but still answer with their kinds, as click()
    // works on a hidden button; the table below covers them as well.
    EXPECT_TRUE(dialog->bt_newVideo->isHidden());
    EXPECT_TRUE(dialog->bt_newVideoChannel->isHidden());
    const struct {
        QPushButton* button;
        int result;
    } cases[]
        = { { dialog->bt_newAlbum, 1 }, { dialog->bt_newslide, 2 }, { dialog->bt_newImageWall, 3 },
              { dialog->bt_newVideo, 4 }, { dialog->bt_newVideoChannel, 5 },
              { dialog->bt_newPiclens, 6 }, { dialog->bt_cancel, -1 }, { nullptr, -1 } };
    for (const auto& c : cases) {
        // The case is captured by reference, which holds because ShowModal runs the answer before
        // the loop moves on. A null button stands for the close box, which must give the same -1
        // as Cancel.
        prompter.ExpectDialog("frmNewProject", [&c](QDialog& d) {
            if (c.button != nullptr)
                c.button->click();
            else
                d.reject(); // the close box
            return d.result();
        });
        EXPECT_EQ(dialog->ShowModal(), c.result);
    }
}

TEST_F(ProjectCommands, ThePublishedDialogOpensItsAddress)
{
    // Has to exist before the click, since it records the address in place of opening it. The
    // comparison with a list of one also shows that the address was opened once.
    uitest::RecordingOpener opener;
    auto* dialog = static_cast<TfrmPublished*>(window->OwnedForm("TfrmPublished"));
    ASSERT_NE(dialog, nullptr);
    dialog->SetAddress(QStringLiteral("http://example.invalid/trip/"));
    dialog->show();
    QTest::mouseClick(dialog->lb_url, Qt::LeftButton);
    EXPECT_EQ(opener.Opened(), std::vector<std::string> { "http://example.invalid/trip/" });
    dialog->findChild<QPushButton*>(QStringLiteral("bt_OK"))->click();
    EXPECT_EQ(dialog->result(), 1);
}

TEST_F(ProjectCommands, ProjectPropertiesRenamesTheProjectInItsMenus)
{
    TFrmProperties dialog;
    // The window only borrows the dialog, which lives on the test's stack and ends before TearDown
    // destroys the window. That is why the pointer is taken back at the end of the test.
    window->SetPropertiesDialog(&dialog);
    TKivo_Project* project = CreateNewAlbum();
    ASSERT_NE(project, nullptr);
    prompter.ExpectDialog("FrmProperties", [&dialog](QDialog&) {
        dialog.ed_projectname->setText(QStringLiteral("Summer"));
        dialog.bt_OK->click();
        return dialog.result();
    });
    Trigger(window->Actions().ProjectProperties);
    EXPECT_EQ(project->Name(), "Summer");
    QMenu* albums = nullptr;
    // The menu is found by the object name of its action and not by its visible text, which may
    // change with the language.
    for (QMenu* menu : window->findChildren<QMenu*>())
        if (menu->menuAction()->objectName() == QLatin1String(commands::kAlbumsMenu))
            albums = menu;
    ASSERT_NE(albums, nullptr);
    // One project is open, so the menu has one entry, and that entry must already show the new
    // name.
    ASSERT_EQ(albums->actions().size(), 1);
    EXPECT_EQ(albums->actions().front()->text(), QStringLiteral("Summer"));
    window->SetPropertiesDialog(nullptr);
}
