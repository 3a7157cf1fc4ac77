// The hosting service's management page: its address, the error page, deletes made on it.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "FakeWebViewSupport.h"
#include "HostingPage.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Server.h"
#include "U_LogComponent.h"

namespace {

using hostingpage::DeletedAlbumFolder;
using hostingpage::ManagementAddress;

// There is no slash at the end: ManagementAddress is expected to give this text followed directly
// by "/sequenceur_app.php".
const QString kHost = QStringLiteral("https://hosting.example.org");

TEST(HostingPageAddress, LoginInLowerCaseAndBothPercentEncoded)
{
    struct Case {
        const char* user;
        const char* password;
        const char* query;
    };
    // The "_" stands in only when user and password are both empty. With one of them empty, as in
    // the last two rows, its key stays with nothing after the "=". Only the login is lowered, and
    // "ö" becomes %C3%B6 because its two UTF-8 bytes are encoded one by one.
    const Case cases[] = {
        { "Anna", "secret", "&login=anna&passw=secret" },
        { "", "", "&login=_&passw=_" },
        // A "&" or "#" in a password must not add keys or cut the address.
        { "anna", "a&login=eve", "&login=anna&passw=a%26login%3Deve" },
        { "anna", "p#ss word", "&login=anna&passw=p%23ss%20word" },
        { "Jörg", "", "&login=j%C3%B6rg&passw=" },
        { "", "only", "&login=&passw=only" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ManagementAddress(kHost, QString::fromUtf8(c.user), QString::fromUtf8(c.password))
                      .toStdString(),
            kHost.toStdString() + "/sequenceur_app.php?mod=manage_album" + c.query)
            << c.user << " / " << c.password;
}

TEST(HostingPageAddress, DeletedAlbumFolderOnlyForAConfirmedDelete)
{
    const std::string page = kHost.toStdString() + "/sequenceur_app.php?mod=manage_album";
    struct Case {
        std::string address;
        const char* folder; // null: no delete
    };
    // A delete counts only when the path, mod, action, b_yes and a folder that is not empty all
    // agree; the rows after the first two break one of these each. The second row also shows that
    // a login key in between does no harm and that the folder comes back decoded, "summer%202024"
    // as "summer 2024".
    const Case cases[] = {
        { page + "&dir=trip&action=delete&b_yes=Oui", "trip" },
        { page + "&login=anna&dir=summer%202024&action=delete&b_yes=Oui", "summer 2024" },
        { page + "&dir=trip&action=delete", nullptr }, // not confirmed
        { page + "&dir=trip&action=delete&b_yes=Non", nullptr },
        { page + "&action=delete&b_yes=Oui", nullptr }, // no folder named
        { page + "&dir=&action=delete&b_yes=Oui", nullptr },
        { kHost.toStdString() + "/other.php?mod=manage_album&dir=trip&action=delete&b_yes=Oui",
            nullptr },
        { kHost.toStdString() + "/sequenceur_app.php?mod=view&dir=trip&action=delete&b_yes=Oui",
            nullptr },
    };
    for (const Case& c : cases) {
        const auto folder = DeletedAlbumFolder(QString::fromStdString(c.address));
        if (c.folder) {
            // The assertion leaves the test here when there is no folder, since the next line
            // dereferences the optional.
            ASSERT_TRUE(folder.has_value()) << c.address;
            EXPECT_EQ(folder->toStdString(), c.folder);
        } else {
            EXPECT_FALSE(folder.has_value()) << c.address;
        }
    }
}

TEST(HostingPageAddress, ErrorPageMarker)
{
    // The marker counts with the tag in either letter case and with or without a value. A page
    // without any text is not an error page.
    EXPECT_TRUE(hostingpage::IsErrorPage(QStringLiteral("<html><head><META zarn_error>")));
    EXPECT_TRUE(hostingpage::IsErrorPage(QStringLiteral("<html><head><meta zarn_error=\"1\">")));
    EXPECT_FALSE(hostingpage::IsErrorPage(QStringLiteral("<html><head><meta charset=utf-8>")));
    EXPECT_FALSE(hostingpage::IsErrorPage(QString()));
}

// The view is declared before the page, so it exists when the page is built on it and is destroyed
// after it.
struct HostingPageView : testing::Test {
    testsupport::FakeWebView view;
    hostingpage::THostingPage page { view, kHost };
    TKivo_Server target;
    std::vector<bool> shown;

    HostingPageView()
    {
        // Type 1 is a target that has a hosting page; with type 0 ShowHostingPage refuses.
        target.SetServerType(1);
        target.SetUser("Anna");
        // The "&" makes the plain password differ from its encoded form, "pa%26ss", so the log
        // test can look for both.
        target.SetPasswd("pa&ss");
        page.SetServer(&target);
        page.OnShowEdit = [this](bool edit) { shown.push_back(edit); };
    }
    void Settle()
    {
        // Several turns, so that work queued by a handler during one turn has also run before the
        // expectations are checked.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(HostingPageView, ShowsTheEditPageUnlessThePageReportsAnError)
{
    // This must equal the address the page builds character for character, because the fake view
    // looks its pages up by it.
    const QString address
        = ManagementAddress(kHost, QStringLiteral("Anna"), QStringLiteral("pa&ss"));
    for (const bool error : { false, true }) {
        shown.clear();
        view.Pages[address] = error ? QStringLiteral("<html><head><meta zarn_error></head>")
                                    : QStringLiteral("<html><body>albums</body></html>");
        ASSERT_TRUE(page.ShowHostingPage());
        Settle();
        // Comparing the whole vector also checks that each showing reports exactly once.
        EXPECT_EQ(shown, std::vector<bool> { !error });
    }
    // The second showing of the same address reloaded it.
    EXPECT_EQ(view.Navigations, QStringList({ address, address }));
}

TEST_F(HostingPageView, LoadErrorAndOtherTargetsFallBackToThePictureList)
{
    // The call returns true because the navigation was started; the failure arrives later as
    // OnShowEdit(false).
    ASSERT_TRUE(page.ShowHostingPage()); // no page at that address: a load error
    Settle();
    EXPECT_EQ(shown, std::vector<bool> { false });

    shown.clear();
    target.SetServerType(0);
    EXPECT_FALSE(page.ShowHostingPage());
    // There is no Settle before this check: a refused target is reported during the call itself.
    EXPECT_EQ(shown, std::vector<bool> { false });
}

TEST_F(HostingPageView, AnAlbumDeletedOnThePageIsSentInFullNextTime)
{
    std::vector<TKivo_Album*> albums;
    for (const char* name : { "trip", "garden" }) {
        std::unique_ptr<TKivo_Node> node = New<TKivo_Album>();
        // The raw pointer is kept for use after the loop, when node is gone, so it relies on the
        // target's group holding the album.
        auto* album = static_cast<TKivo_Album*>(node.get());
        album->SetName(name);
        album->SetLastExportState("stored");
        ASSERT_TRUE(target.Group()->Add(node));
        albums.push_back(album);
    }
    // The folder in the link is matched with the album named "trip". Its emptied export state is
    // what makes the next export send it in full, while "garden" keeps its state.
    view.FollowLink(kHost
        + QStringLiteral("/sequenceur_app.php?mod=manage_album&dir=trip&action=delete&b_yes=Oui"));
    EXPECT_EQ(albums[0]->LastExportState(), "");
    EXPECT_EQ(albums[1]->LastExportState(), "stored");

    // The desktop browser's deletes are never seen: opening the page there sends every album
    // again.
    webview::SystemBrowserView browser;
    browser.Opener = [](const QString&) { return true; };
    hostingpage::THostingPage outside(browser, kHost);
    outside.SetServer(&target);
    ASSERT_TRUE(outside.ShowHostingPage());
    // This album still held "stored" after the link above, so an empty state here can only come
    // from the showing outside.
    EXPECT_EQ(albums[1]->LastExportState(), "");
}

TEST_F(HostingPageView, NeitherAddressNorPasswordReachTheLog)
{
    Tlog log;
    log.Start();
    ASSERT_TRUE(page.ShowHostingPage()); // fails to load: the error path runs too
    Settle();
    webview::SystemBrowserView browser;
    browser.Opener = [](const QString&) { return false; };
    hostingpage::THostingPage outside(browser, kHost);
    outside.SetServer(&target);
    // The opener fails, yet the call returns true; its error path is run for the log as well.
    ASSERT_TRUE(outside.ShowHostingPage());
    const auto records = log.LogEvents();
    // Without any record the loop below would pass without checking a thing.
    ASSERT_FALSE(records->empty());
    for (const auto& record : *records)
        for (const std::string& text : { record->Unlocalised, record->localised }) {
            EXPECT_EQ(text.find("pa&ss"), std::string::npos) << text;
            EXPECT_EQ(text.find("pa%26ss"), std::string::npos) << text;
            EXPECT_EQ(text.find("sequenceur_app"), std::string::npos) << text;
        }
}

TEST(SystemBrowserView, HandsTheAddressToTheOpenerAndReportsAFailure)
{
    webview::SystemBrowserView view;
    QStringList opened;
    bool opens = true;
    view.Opener = [&](const QString& address) {
        opened.push_back(address);
        return opens;
    };
    QStringList errors;
    view.OnError = [&](const QString& address) { errors.push_back(address); };
    // The refused address never reaches the opener and is no error either. Reload then repeats
    // ".../a", now with a failing opener, which gives two openings and one error.
    view.OnBeforeNavigate = [](const QString& address) { return !address.contains("refused"); };
    view.Navigate(QStringLiteral("https://example.org/refused"));
    view.Navigate(QStringLiteral("https://example.org/a"));
    opens = false;
    view.Reload();
    EXPECT_EQ(opened, QStringList({ "https://example.org/a", "https://example.org/a" }));
    EXPECT_EQ(errors, QStringList({ "https://example.org/a" }));
    EXPECT_FALSE(view.ShowsPages());
}

} // namespace
