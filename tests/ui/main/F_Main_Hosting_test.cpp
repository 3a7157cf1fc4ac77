// The hosting service's management page on the main window: a hosting target picked in the tree
// opens its page with the login and password encoded, and once the page has loaded the "Edit"
// tab takes the picture list's place; an error page, a failed load or another kind of target
// keep the picture list; an album deleted on the page is sent in full next time, and with the
// desktop's browser, which reports nothing back, every album is; Tools > "Server".
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "F_Main.h"
#include "FakeWebViewSupport.h"
#include "MainNodeViews.h"
#include "MainWindowSupport.h"
#include "PhotoProjectSupport.h"
#include "TestSupport.h"
#include "U_LogComponent.h"
#include "U_LogFile.h"
#include "UiTestSupport.h"
#include "WebView.h"

namespace {

constexpr const char* kWebHost = "https://hosting.example.org";
constexpr int kPictureListTab = 1;
constexpr int kEditTab = 2;

// Written out here rather than built: "&" and "#" in the password must not add keys or cut
// the address.
const std::string kAddress = "https://hosting.example.org/"
                             "sequenceur_app.php?mod=manage_album&login=anna&passw=pa%26ss%231";
const QString kPage = QString::fromStdString(kAddress);

class MainWindowHosting : public ::testing::Test {
protected:
    // The service's web address as the settings give it.
    virtual std::string WebHost() const { return kWebHost; }

    void SetUp() override
    {
        web.emplace("ALBARIX_HOSTING_WEB_URL", WebHost());
        window = uitest::StartMainWindow(application);
        ASSERT_NE(window->Views(), nullptr);
        auto fake = std::make_unique<testsupport::FakeWebView>();
        browser = fake.get();
        window->SetHostingBrowser(std::move(fake));
        project = uitest::AddBoundProject(*window->Engine());
        target = uitest::AddTarget(*project);
        target->SetServerType(1);
        target->SetUser("Anna");
        target->SetPasswd("pa&ss#1");
        trip = uitest::AddPhotoAlbum(*target, "trip", uitest::TestFolder(), { "trip-1.jpg" });
        garden = uitest::AddPhotoAlbum(*target, "garden", uitest::TestFolder(), { "garden-1.jpg" });
        for (TKivo_Album* album : { trip, garden })
            album->SetLastExportState("sent");
        window->RefreshProjectViews();
        window->SetCurrentProject(project);
    }
    void TearDown() override
    {
        // The tree lays out what it was handed before the window (and the engine) go.
        Settle();
        window.reset();
    }

    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    QTabWidget& Pages() const { return *window->findChild<QTabWidget*>(QStringLiteral("pc_base")); }
    bool EditShown() const
    {
        return Pages().tabBar()->isTabVisible(kEditTab) && Pages().currentIndex() == kEditTab
            && !Pages().tabBar()->isTabVisible(kPictureListTab);
    }
    bool PictureListShown() const
    {
        return Pages().tabBar()->isTabVisible(kPictureListTab)
            && Pages().currentIndex() == kPictureListTab
            && !Pages().tabBar()->isTabVisible(kEditTab);
    }
    // The addresses the page's browser loaded, in order.
    std::string Loaded() const
    {
        return browser->Navigations.join(QStringLiteral(" | ")).toStdString();
    }
    // Picks the node in the tree as the user does, after an album, so that the pick binds.
    void Pick(TKivo_Node* node)
    {
        ASSERT_TRUE(window->SelectTreeNode(node == trip ? garden : trip));
        ASSERT_TRUE(window->SelectTreeNode(node));
        Settle();
    }

    std::optional<testsupport::ScopedEnv> web;
    uitest::ScriptedPrompter prompter;
    uitest::RecordingOpener opener;
    components::Application application;
    std::unique_ptr<TFrmMain> window;
    testsupport::FakeWebView* browser = nullptr;
    TKivo_Project* project = nullptr;
    TKivo_Server* target = nullptr;
    TKivo_Album* trip = nullptr;
    TKivo_Album* garden = nullptr;
};

} // namespace

TEST_F(MainWindowHosting, AHostingTargetShowsItsPageOnTheEditTabUnlessThePageFails)
{
    struct Case {
        const char* name;
        const char* html; // null: the page does not load
        bool edit;
    };
    const Case cases[] = {
        { "the management page", "<html><body>your albums</body></html>", true },
        { "the service's error page", "<html><head><META zarn_error></head></html>", false },
        { "a page that does not load", nullptr, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browser->Pages.clear();
        if (c.html != nullptr)
            browser->Pages[kPage] = QString::fromUtf8(c.html);
        browser->Navigations.clear();
        Pick(target);
        EXPECT_EQ(window->CurrentNode(), target);
        EXPECT_EQ(Loaded(), kAddress);
        EXPECT_EQ(EditShown(), c.edit);
        EXPECT_EQ(PictureListShown(), !c.edit);
    }
    // An album picked afterwards brings the picture list back.
    browser->Pages[kPage] = QStringLiteral("<html></html>");
    Pick(target);
    ASSERT_TRUE(EditShown());
    Pick(trip);
    EXPECT_TRUE(PictureListShown());
}

TEST_F(MainWindowHosting, OtherTargetsKeepThePictureListAndOpenNoPage)
{
    browser->Pages[kPage] = QStringLiteral("<html></html>");
    for (const int type : { 0, -1 }) {
        SCOPED_TRACE(type);
        Pick(target);
        ASSERT_TRUE(EditShown());
        browser->Navigations.clear();
        // The target's frame switches its kind: the tree's entry changes, the page goes.
        target->SetServerType(type);
        window->Views()->DoUpdateNode(TViewSender::ParameterPanel, nullptr, target);
        Settle();
        EXPECT_TRUE(PictureListShown());
        Pick(target);
        EXPECT_TRUE(PictureListShown());
        EXPECT_EQ(Loaded(), "");
        target->SetServerType(1);
    }
}

class MainWindowWithoutHostingService : public MainWindowHosting {
protected:
    std::string WebHost() const override { return std::string(); }
};

TEST_F(MainWindowWithoutHostingService, AHostingTargetKeepsThePictureList)
{
    Pick(target);
    EXPECT_TRUE(PictureListShown());
    EXPECT_EQ(Loaded(), "");
    window->Actions().Server->trigger();
    EXPECT_EQ(Loaded(), "");
}

TEST_F(MainWindowHosting, AnAlbumDeletedOnThePageIsSentInFullNextTime)
{
    browser->Pages[kPage] = QStringLiteral("<html></html>");
    Pick(target);
    browser->FollowLink(QStringLiteral(
        "https://hosting.example.org/sequenceur_app.php?mod=manage_album&dir=trip&action=delete"));
    EXPECT_EQ(trip->LastExportState(), "sent") << "not confirmed yet";
    browser->FollowLink(QStringLiteral("https://hosting.example.org/sequenceur_app.php"
                                       "?mod=manage_album&dir=trip&action=delete&b_yes=Oui"));
    EXPECT_EQ(trip->LastExportState(), "");
    EXPECT_EQ(garden->LastExportState(), "sent");
    Settle();
}

TEST_F(MainWindowHosting, TheDesktopBrowserGetsThePageWhenPickedAndEveryAlbumGoesAgain)
{
    window->SetHostingBrowser(std::make_unique<webview::SystemBrowserView>());
    Pick(target);
    // Without the password: an address handed to the desktop shows in its process list and
    // stays in the browser's history. The user logs in on the page.
    EXPECT_EQ(opener.Opened(),
        std::vector<std::string> {
            "https://hosting.example.org/sequenceur_app.php?mod=manage_album&login=anna" });
    // Its deletes are never seen, so every album of the target is sent in full next time.
    EXPECT_EQ(trip->LastExportState(), "");
    EXPECT_EQ(garden->LastExportState(), "");
    // No page comes back: the picture list stays.
    EXPECT_TRUE(PictureListShown());

    // Typing into the target's settings opens no browser window per change.
    target->SetUser("Annabel");
    window->Views()->DoUpdateNode(TViewSender::ParameterPanel, nullptr, target);
    Settle();
    EXPECT_EQ(opener.Opened().size(), 1u);
}

TEST_F(MainWindowHosting, NeitherTheAddressNorThePasswordReachTheLogFile)
{
    Pick(target); // a failed load
    browser->Pages[kPage] = QStringLiteral("<html></html>");
    Pick(target);
    window->SetHostingBrowser(std::make_unique<webview::SystemBrowserView>());
    Pick(target);
    ASSERT_GT(window->Log().Files().Count(), 0);
    TLogFile& file = window->Log().Files()[0];
    ASSERT_TRUE(file.DoSave());
    std::ifstream in(file.FqFileName());
    ASSERT_TRUE(in) << file.FqFileName();
    std::ostringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    for (const char* secret : { "pa&ss", "pa%26ss", "sequenceur_app" })
        EXPECT_EQ(text.str().find(secret), std::string::npos) << secret;
}

TEST_F(MainWindowHosting, ServerCommandShowsTheCurrentTargetsPageOrTheServicesOwn)
{
    browser->Pages[kPage] = QStringLiteral("<html></html>");
    QAction* server = window->Actions().Server;

    // From an album of the target: the target is picked and its page shown.
    Pick(trip);
    server->trigger();
    Settle();
    EXPECT_EQ(window->CurrentNode(), target);
    EXPECT_EQ(Loaded(), kAddress);
    EXPECT_TRUE(EditShown());
    // Again with the target already picked: the page is loaded again.
    server->trigger();
    Settle();
    EXPECT_EQ(Loaded(), kAddress + " | " + kAddress);

    // Without a current target: the service's page without a login.
    window->Views()->DoBindNode(TViewSender::Window, nullptr);
    ASSERT_EQ(window->CurrentServer(), nullptr);
    browser->Navigations.clear();
    server->trigger();
    EXPECT_EQ(Loaded(), "https://hosting.example.org/sequenceur_app.php?mod=manage_album");
    Settle();
}
