// Publishing from the main window on the real engine: a new project publishes into its local
// folder and the publish window names the page it wrote; Cancel stops a run that still works
// before the command returns; "publish again" starts a fresh run; Publish selected sends one
// album; without pictures the command asks for them instead; the edit mode shows the local
// preview in the window's browser, and the preview frame's Refresh builds it again; the preview
// window's Cancel stops its run before the command returns.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "AppEventHub.h"
#include "Component.h"
#include "Dispatcher.h"
#include "F_Main.h"
#include "F_Publish.h"
#include "FakeWebViewSupport.h"
#include "File.h"
#include "MainNodeViews.h"
#include "MainWindowSupport.h"
#include "PhotoProjectSupport.h"
#include "TestSupport.h"
#include "U_AlbarixEngine.h"
#include "U_KivoWA_WebPreview.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_Project.h"
#include "U_LogComponent.h"
#include "UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

using uitest::OnEachShow;

// Upper limit in milliseconds, not a delay: each wait that uses it ends as soon as its condition
// holds, so the full 30 seconds pass only when something fails.
constexpr int kWaitMs = 30000;

class MainWindowPublish : public ::testing::Test {
protected:
    // The window comes first because both forms are built from its event hub, and the publish form
    // from its log as well. The window gets the forms as plain pointers, so the fixture keeps
    // owning them.
    void SetUp() override
    {
        window = std::make_unique<TFrmMain>(application, std::vector<std::string> {});
        publish = std::make_unique<publishwin::TfrmPublish>(window->Events(), window->Log());
        preview = std::make_unique<publishwin::TfrmUpdatePreview>(window->Events());
        window->SetPublishForms(publish.get(), preview.get());
        auto fake = std::make_unique<testsupport::FakeWebView>();
        // The plain pointer is taken before the move, since the window owns the fake afterwards.
        // It is valid until TearDown resets the window.
        browser = fake.get();
        window->SetPreviewBrowser(std::move(fake));
        uitest::ShowAndActivate(*window);
        ASSERT_NE(window->Views(), nullptr);
    }
    // The window must go while the forms it points to still exist. Left to the member order,
    // destruction would run the other way round: preview, publish, then window.
    void TearDown() override
    {
        window.reset();
        preview.reset();
        publish.reset();
    }

    // A new project as the user makes one: a new target (a local folder in the documents, as no
    // hosting service is configured) with one photo album of two pictures per name (none for
    // `pictures` false), made current; its first album becomes the current node.
    void MakeProject(const std::vector<std::string>& albums, bool pictures = true)
    {
        // Each call adds another project and points `project` and `target` at it, so a test may
        // call this more than once in the same window.
        TKivo_AlbarixEngine& engine = *window->Engine();
        project = engine.AddProject();
        project->SetProperties(New<TKivo_AlbarixProjectProperties>());
        engine.BindProject(project);
        target = uitest::AddTarget(*project);
        for (const std::string& name : albums) {
            std::vector<std::string> files;
            // "holiday" gives holiday-1.jpg and holiday-2.jpg. Tests look for these names in the
            // output, so a change here must be followed there.
            if (pictures)
                files = { name + "-1.jpg", name + "-2.jpg" };
            uitest::AddPhotoAlbum(*target, name, uitest::TestFolder(), files);
        }
        // The project was bound while it was still empty. The views are refreshed now that it has
        // its target and albums, and before it becomes current.
        window->RefreshProjectViews();
        window->SetCurrentProject(project);
    }

    // Only builds the path and does not look at the disk. Tests also compare it as text with the
    // address label and the opened pages, so separators must match exactly.
    std::string PublishedPage(const std::string& album) const
    {
        return uitest::DocumentsFolder() + "/Albarix/" + album + "/index.html";
    }

    // Waits in the publish window's loop until the run has succeeded.
    bool WaitForSuccess() const
    {
        // qWaitFor keeps handling events while it polls, so the run's reports still reach the
        // window. A run that fails is seen here as false after the time limit, not earlier.
        return QTest::qWaitFor([this] { return publish->ButtonOpensAddress(); }, kWaitMs);
    }

    // Declared before the application and the window, so that it and the opener are built first
    // and destroyed last.
    uitest::ScriptedPrompter prompter;
    uitest::RecordingOpener opener;
    components::Application application;
    std::unique_ptr<TFrmMain> window;
    std::unique_ptr<publishwin::TfrmPublish> publish;
    std::unique_ptr<publishwin::TfrmUpdatePreview> preview;
    // Not owned: the window holds the fake browser once SetUp has handed it over.
    testsupport::FakeWebView* browser = nullptr;
    TKivo_Project* project = nullptr;
    TKivo_Server* target = nullptr;
};

} // namespace

TEST_F(MainWindowPublish, ANewProjectPublishesIntoItsLocalFolderAndOkOpensThePage)
{
    MakeProject({ "holiday" });
    EXPECT_LT(target->ServerType(), 0); // a local folder
    QString shown;
    // The handler has to be in place before the command is triggered, because trigger() returns
    // only after the window has closed. An ASSERT in it leaves the handler alone, not the test.
    OnEachShow act(*publish, [&](int) {
        ASSERT_TRUE(WaitForSuccess());
        shown = publish->lb_url->text();
        // After a success this button opens the published page as well as closing the window,
        // which is why the opener has one entry below.
        publish->bt_cancel->click();
    });
    window->Actions().Publish->trigger();
    EXPECT_EQ(act.Shows(), 1);
    EXPECT_EQ(shown.toStdString(), PublishedPage("holiday"));
    EXPECT_TRUE(fs::is_regular_file(PublishedPage("holiday")));
    EXPECT_EQ(opener.Opened(), std::vector<std::string> { PublishedPage("holiday") });
}

TEST_F(MainWindowPublish, CancelStopsAWorkingRunBeforeTheCommandReturns)
{
    testsupport::SilentPeer peer;
    ASSERT_NE(peer.Port(), 0);
    MakeProject({ "holiday" });
    // Type 0 replaces the negative local folder type, so the run has to go through the peer on
    // this machine instead of writing files.
    target->SetServerType(0);
    target->SetHost("127.0.0.1");
    target->SetPort(peer.Port());
    target->SetUser("ann");
    OnEachShow act(*publish, [&](int) {
        // Events are handled during the wait, so the run can get going. The check that follows
        // makes sure Cancel meets a working run; without it the test could pass on a run that had
        // already ended.
        QTest::qWait(300);
        EXPECT_TRUE(window->Engine()->Exporting());
        publish->bt_cancel->click();
    });
    window->Actions().Publish->trigger();
    EXPECT_EQ(act.Shows(), 1);
    // Checked straight after trigger() with no further waiting: the run must have ended and its
    // thread be gone by then. Before a success the same button opens no page.
    EXPECT_FALSE(window->Engine()->Exporting());
    EXPECT_EQ(window->Engine()->Thread(), nullptr);
    EXPECT_TRUE(opener.Opened().empty());
}

TEST_F(MainWindowPublish, PublishAgainStartsAFreshRunInTheSameCommand)
{
    MakeProject({ "holiday" });
    OnEachShow act(*publish, [&](int show) {
        ASSERT_TRUE(WaitForSuccess());
        // Shows count from 1: the first is closed with the "publish again" result, the second with
        // the button. Closing by result opens nothing, so two runs leave a single opened page.
        if (show == 1)
            publish->done(publishwin::kResultPublishAgain);
        else
            publish->bt_cancel->click();
    });
    window->Actions().Publish->trigger();
    EXPECT_EQ(act.Shows(), 2);
    EXPECT_EQ(opener.Opened(), std::vector<std::string> { PublishedPage("holiday") });
}

TEST_F(MainWindowPublish, PublishSelectedSendsTheCurrentAlbumAndEnablesAllAgain)
{
    MakeProject({ "spring", "autumn" });
    auto* spring = dynamic_cast<TKivo_Album*>(target->Group()->GetChild(0));
    auto* autumn = dynamic_cast<TKivo_Album*>(target->Group()->GetChild(1));
    // MakeProject leaves the first album, spring, current. Choosing the second one tells "the
    // selected album" apart from "the first album".
    window->Views()->DoBindNode(TViewSender::Window, autumn);
    ASSERT_EQ(window->CurrentAlbum(), autumn);
    OnEachShow act(*publish, [&](int) {
        ASSERT_TRUE(WaitForSuccess());
        publish->bt_cancel->click();
    });
    window->Actions().PublishSelected->trigger();
    EXPECT_TRUE(fs::is_regular_file(PublishedPage("autumn")));
    EXPECT_FALSE(fs::exists(PublishedPage("spring")));
    // Both albums must be enabled for export afterwards, including spring, which this run left
    // out.
    EXPECT_TRUE(spring->ExportEnabled());
    EXPECT_TRUE(autumn->ExportEnabled());
}

TEST_F(MainWindowPublish, WithoutACurrentTargetOnlyAProjectsSingleTargetIsPublished)
{
    MakeProject({ "holiday" });
    // Binding no node clears the current target, so the command has to find the project's single
    // one by itself.
    window->Views()->DoBindNode(TViewSender::Window, nullptr);
    ASSERT_EQ(window->CurrentServer(), nullptr);
    OnEachShow act(*publish, [&](int) {
        ASSERT_TRUE(WaitForSuccess());
        publish->bt_cancel->click();
    });
    window->Actions().Publish->trigger();
    EXPECT_EQ(act.Shows(), 1);
    EXPECT_TRUE(fs::is_regular_file(PublishedPage("holiday")));

    // With a second target there is no telling which one: nothing starts.
    uitest::AddTarget(*project);
    // The handler is still in place and its count runs on over both commands, so 1 means that this
    // second command showed no window.
    window->Actions().Publish->trigger();
    EXPECT_EQ(act.Shows(), 1);
    // The window (and the engine) go while the tree has the new target's layout pending.
}

TEST_F(MainWindowPublish, WithoutPicturesPublishAsksForThemOrForAnAlbum)
{
    struct Case {
        const char* name;
        bool album;
        const char* asked; // the command run instead
    };
    const Case cases[] = {
        { "an album without pictures, current", true, "AddPictures" },
        { "a target without albums", false, "AddAlbum" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeProject(
            c.album ? std::vector<std::string> { "empty" } : std::vector<std::string> {}, false);
        // Only whether the command is asked for counts here, not what it then does.
        QAction* pictures = window->Actions().AddPictures;
        QAction* album = window->Actions().AddAlbum;
        // Null receiver and method remove all connections of the signal, the window's own handler
        // included. The spies must therefore be attached afterwards, or they would be cut off too.
        QObject::disconnect(pictures, &QAction::triggered, nullptr, nullptr);
        QObject::disconnect(album, &QAction::triggered, nullptr, nullptr);
        QSignalSpy addPictures(pictures, &QAction::triggered);
        QSignalSpy addAlbum(album, &QAction::triggered);
        // No window is expected. Should one appear, it is closed at once, so the failure shows as
        // a wrong count and not as a command that never returns.
        OnEachShow act(*publish, [&](int) { publish->bt_cancel->click(); });
        window->Actions().Publish->trigger();
        EXPECT_EQ(act.Shows(), 0);
        // Each case expects one request for its own command and none for the other: "AddPictures"
        // gives counts of 1 and 0, "AddAlbum" 0 and 1.
        EXPECT_EQ(addPictures.count(), std::string(c.asked) == "AddPictures" ? 1 : 0);
        EXPECT_EQ(addAlbum.count(), std::string(c.asked) == "AddAlbum" ? 1 : 0);
        EXPECT_EQ(window->Engine()->Thread(), nullptr);
    }
}

TEST_F(MainWindowPublish, PreviewModeShowsTheLocalPreviewAndRefreshBuildsItAgain)
{
    MakeProject({ "holiday" });
    auto* modes = window->findChild<QComboBox*>(QStringLiteral("cb_editmode"));
    auto* pages = window->findChild<QStackedWidget*>(QStringLiteral("pc_main"));
    ASSERT_NE(modes, nullptr);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(window->EditMode(), 0);

    modes->setCurrentIndex(1); // the preview window closes itself when the run ends
    const QString page = QString::fromStdString(TFrmMain::PreviewFolder() + "/test/index.html");
    EXPECT_EQ(window->EditMode(), 1);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(window->ViewModePanel()->Frame(), window->WebPreviewFrame());
    // The whole list is compared, so a second navigation to the same page would fail here. Refresh
    // then adds exactly one more entry.
    EXPECT_EQ(browser->Navigations, QStringList { page });
    EXPECT_TRUE(fs::is_regular_file(page.toStdString()));

    window->WebPreviewFrame()->xi_refresh->trigger();
    EXPECT_EQ(browser->Navigations, (QStringList { page, page }));

    modes->setCurrentIndex(0);
    EXPECT_EQ(window->EditMode(), 0);
    EXPECT_EQ(pages->currentIndex(), 0);
    // Going back to the first mode must not navigate: the count stays at the two entries from
    // before.
    EXPECT_EQ(browser->Navigations.size(), 2);
}

TEST_F(MainWindowPublish, PreviewCancelStopsTheRunBeforeTheCommandReturns)
{
    constexpr int kPictures = 12;
    std::vector<std::string> files;
    for (int i = 0; i < kPictures; ++i)
        files.push_back("still-" + std::to_string(i) + ".jpg");
    // MakeProject gives an album two pictures at most, so it makes just the target here. The
    // larger album is added by hand, which is why the views are refreshed and the album bound
    // again below.
    MakeProject({});
    TKivo_Album* album = uitest::AddPhotoAlbum(*target, "holiday", uitest::TestFolder(), files);
    window->RefreshProjectViews();
    window->Views()->DoBindNode(TViewSender::Window, album);

    // The run's first progress report holds its worker until the run is told to stop, so that
    // Cancel always meets a working run, however fast the machine.
    std::atomic<bool> held { false };
    // Shared between the worker, which polls it, and the main thread, which sets it; hence atomic.
    // Null means that the worker has not been told its run yet and keeps waiting.
    std::atomic<TKivo_AlbarixEngineThread*> run { nullptr };
    const QMetaObject::Connection hold
        = QObject::connect(&window->Events(), &appevents::EventHub::previewProgress, [&](int) {
              // A report emitted on the main thread must pass: holding it would stop the event
              // loop that has to deliver the Cancel press.
              if (platform::dispatcher::IsMainThread())
                  return;
              held = true;
              const auto giveUp
                  = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
              // The time limit lets the worker go on if Cancel never stops the run, so a fault
              // ends in failed checks and not in a hang.
              while (std::chrono::steady_clock::now() < giveUp) {
                  const TKivo_AlbarixEngineThread* thread = run.load();
                  if (thread != nullptr && thread->IsTerminated())
                      break;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          });
    OnEachShow act(*preview, [&](int) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }, kWaitMs));
        // Stored before the button is pressed: with `run` still null the worker could not see the
        // stop and would be held until its time limit.
        run = window->Engine()->Thread();
        EXPECT_TRUE(window->Engine()->Exporting());
        QTest::mousePress(preview->bt_cancel, Qt::LeftButton);
    });
    EXPECT_FALSE(window->UpdatePreview(album));
    // The function refers to local variables of this test, so the connection must end before they
    // do.
    QObject::disconnect(hold);
    // The browser keeps what it showed: the half-written preview is not loaded.
    EXPECT_TRUE(browser->Navigations.isEmpty());
    EXPECT_EQ(act.Shows(), 1);
    EXPECT_EQ(window->Engine()->Thread(), nullptr);
    EXPECT_FALSE(window->Engine()->Exporting());
    // The run ended where it was held: a finished preview has every picture in its "images".
    int written = 0;
    const fs::path images = fs::path(TFrmMain::PreviewFolder()) / "test" / "images";
    // The run may stop before the folder exists; the count then stays 0, which is also a valid
    // result.
    if (fs::is_directory(images))
        for (const auto& entry : fs::directory_iterator(images))
            written += entry.path().filename().string().rfind("still-", 0) == 0;
    EXPECT_LT(written, kPictures);
}

TEST_F(MainWindowPublish, TheWindowNamesWhatASuccessfulRunCouldNotDo)
{
    MakeProject({ "holiday" });
    auto* album = dynamic_cast<TKivo_Album*>(target->Group()->GetChild(0));
    const std::string damaged = uitest::TestFolder() + "/damaged.jpg";
    ASSERT_TRUE(platform::ReplaceFile(damaged, "not a picture"));
    auto picture = New<TKivo_PhotoAlbum>();
    picture->SetFileName(damaged);
    // Add takes the base class pointer by reference, so the picture is first moved into a variable
    // of that type.
    std::unique_ptr<TKivo_Node> node = std::move(picture);
    ASSERT_TRUE(album->Add(node));
    album->SetPasswordEnabled(true);
    album->SetLogins({ "ann" });
    album->SetPasswords({ "secret" });
    QString warning, address;
    OnEachShow act(*publish, [&](int) {
        ASSERT_TRUE(WaitForSuccess());
        warning = publish->lb_warning->text();
        address = publish->lb_url->text();
        // Has to be checked while the window is open, since a closed window's label no longer
        // counts as visible.
        EXPECT_TRUE(publish->lb_warning->isVisible());
        publish->done(publishwin::kResultCancel);
    });
    window->Actions().Publish->trigger();
    EXPECT_EQ(address.toStdString(), PublishedPage("holiday"));
    // Compared in full: the protection notice comes first, then, on a new line, the number of
    // skipped pictures with the path.
    EXPECT_EQ(warning.toStdString(),
        "The album \"holiday\" is published without its visitor protection: only the hosting "
        "service can protect an album\n1 picture could not be read and was skipped: "
            + damaged);
}

TEST_F(MainWindowPublish, EachPreviewShowsTheAlbumItIsFor)
{
    MakeProject({ "spring", "autumn" });
    auto* spring = dynamic_cast<TKivo_Album*>(target->Group()->GetChild(0));
    auto* autumn = dynamic_cast<TKivo_Album*>(target->Group()->GetChild(1));
    // The same file for whichever album is previewed, so content left from the album before would
    // be found here.
    const std::string gallery = TFrmMain::PreviewFolder() + "/test/gallery.xml";
    // Spring comes twice so that going back to an album already previewed is covered: its pictures
    // must replace autumn's again.
    for (TKivo_Album* album : { spring, autumn, spring }) {
        SCOPED_TRACE(album->GetName());
        window->Views()->DoBindNode(TViewSender::Window, album);
        ASSERT_TRUE(window->UpdatePreview(album));
        std::string text;
        ASSERT_TRUE(platform::ReadRegularFile(gallery, text));
        EXPECT_EQ(text.find("spring-1.jpg") != std::string::npos, album == spring);
        EXPECT_EQ(text.find("autumn-1.jpg") != std::string::npos, album == autumn);
    }
}

TEST_F(MainWindowPublish, APictureMovedInTheTreeIsPublishedInItsNewAlbum)
{
    MakeProject({ "spring", "autumn" });
    auto* spring = dynamic_cast<TKivo_Album*>(target->Group()->GetChild(0));
    auto* autumn = dynamic_cast<TKivo_Album*>(target->Group()->GetChild(1));
    OnEachShow act(*publish, [&](int) {
        ASSERT_TRUE(WaitForSuccess());
        publish->done(publishwin::kResultCancel);
    });
    // The first run publishes the albums as they were, so the second has to cope with a move made
    // after an export.
    window->Actions().Publish->trigger();
    boxlist::TNodeRefs selection;
    // Child 1 is the second picture, spring-2.jpg. With it autumn has 2 + 1 = 3 children, and the
    // file is looked for in autumn's output folders.
    selection.Append(spring->GetChild(1));
    window->Views()->DoMoveNode(TViewSender::StructView, autumn, 0, &selection);
    ASSERT_EQ(autumn->GetChildCount(), 3);
    window->Actions().Publish->trigger();
    EXPECT_EQ(act.Shows(), 2);
    const std::string folder = uitest::DocumentsFolder() + "/Albarix/autumn/";
    for (const char* output : { "images", "thumbs", "piclens_thumbs" })
        EXPECT_TRUE(fs::is_regular_file(folder + output + "/spring-2.jpg")) << output;
}
