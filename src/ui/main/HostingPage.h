// The hosting service's album-management page, shown on the main window's "Edit" page for a
// hosting target: the address it opens, how a page reporting an error sends the user back to
// the picture list, and how an album deleted on the page is sent in full next time.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TKivo_Server;

namespace webview {
class IWebView;
}

namespace hostingpage {

// The management page of the service at `webHost` (scheme and host), without a login.
QString ManagementPage(const QString& webHost);
// The management page for a user: login in lower case and password, each percent-encoded; "_"
// for both when both are empty.
QString ManagementAddress(const QString& webHost, const QString& user, const QString& password);
// The management page for the desktop browser: the login only (lower case, percent-encoded),
// never the password, which would show in the process list and stay in the browser's history;
// the user logs in on the page. No login key for an empty user.
QString ManagementLoginAddress(const QString& webHost, const QString& user);

// Whether a page's HTML is the service's error page ("<META zarn_error"); browsers give tag
// names in either case.
bool IsErrorPage(const QString& html);

// The album folder a management-page address deletes ("&dir=" up to the confirmed delete),
// decoded; none for any other address.
std::optional<QString> DeletedAlbumFolder(const QString& address);

// Drives a web view as the management page of the current target.
class THostingPage {
public:
    THostingPage(webview::IWebView& view, QString webHost);
    ~THostingPage();
    THostingPage(const THostingPage&) = delete;
    THostingPage& operator=(const THostingPage&) = delete;

    // The current target (not owned), or null.
    void SetServer(TKivo_Server* server)
    {
        FServer = [server] { return server; };
    }
    // The current target, asked for whenever one is needed: a page event may come after the
    // target changed or was freed.
    void SetServerSource(std::function<TKivo_Server*()> current) { FServer = std::move(current); }
    // Shows the target's page (navigating when the view shows another address, reloading
    // otherwise); false when the target is no hosting target, so the picture list shows.
    bool ShowHostingPage();
    // Shows the management page without a login, for no target in particular.
    void ShowServicePage();

    // The view's events. Before a navigation: a confirmed delete of an album folder makes the
    // current target send that album in full next time; the navigation always goes on.
    bool WebBrowser2BeforeNavigate2(const QString& address);
    // A loaded page shows the "Edit" page unless it is the service's error page.
    void WebBrowser2DocumentComplete(const QString& address);
    // A page that could not be loaded sends the user back to the picture list.
    void WebBrowser2NavigateError(const QString& address);

    // true: the "Edit" page shows; false: the picture list does.
    std::function<void(bool showEdit)> OnShowEdit;

private:
    void Show(const QString& address);

    webview::IWebView& FView;
    QString FWebHost;
    TKivo_Server* Server() const { return FServer ? FServer() : nullptr; }

    std::function<TKivo_Server*()> FServer;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

} // namespace hostingpage
