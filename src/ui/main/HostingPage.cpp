#include "HostingPage.h"

#include "U_Kivo_Server.h"
#include "WebView.h"

#include <QUrl>

namespace hostingpage {

namespace {

constexpr const char* kManagementPage = "/sequenceur_app.php";
constexpr const char* kManageQuery = "mod=manage_album";
constexpr const char* kConfirmedDelete = "&action=delete&b_yes=Oui";
constexpr const char* kDirKey = "&dir=";

QString Encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString ManagementPage(const QString& webHost)
{
    return webHost + QLatin1String(kManagementPage) + QLatin1Char('?')
        + QLatin1String(kManageQuery);
}

QString ManagementAddress(const QString& webHost, const QString& user, const QString& password)
{
    const QString address = ManagementPage(webHost);
    if (user.isEmpty() && password.isEmpty())
        return address + QStringLiteral("&login=_&passw=_");
    return address + QStringLiteral("&login=") + Encoded(user.toLower()) + QStringLiteral("&passw=")
        + Encoded(password);
}

QString ManagementLoginAddress(const QString& webHost, const QString& user)
{
    const QString address = ManagementPage(webHost);
    return user.isEmpty() ? address : address + QStringLiteral("&login=") + Encoded(user.toLower());
}

bool IsErrorPage(const QString& html)
{
    return html.contains(QStringLiteral("<META zarn_error"), Qt::CaseInsensitive);
}

std::optional<QString> DeletedAlbumFolder(const QString& address)
{
    if (!address.contains(QLatin1String(kManagementPage))
        || !address.contains(QLatin1String(kManageQuery)))
        return std::nullopt;
    const qsizetype end = address.indexOf(QLatin1String(kConfirmedDelete));
    if (end < 0)
        return std::nullopt;
    const qsizetype dir = address.lastIndexOf(QLatin1String(kDirKey), end);
    if (dir < 0)
        return std::nullopt;
    const qsizetype begin = dir + qsizetype(std::char_traits<char>::length(kDirKey));
    const QString folder = QUrl::fromPercentEncoding(address.mid(begin, end - begin).toLatin1());
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

THostingPage::THostingPage(webview::IWebView& view, QString webHost)
    : FView(view)
    , FWebHost(std::move(webHost))
{
    FView.OnBeforeNavigate
        = [this](const QString& address) { return WebBrowser2BeforeNavigate2(address); };
    FView.OnLoaded = [this](const QString& address) { WebBrowser2DocumentComplete(address); };
    FView.OnError = [this](const QString& address) { WebBrowser2NavigateError(address); };
}

THostingPage::~THostingPage()
{
    FView.OnLoaded = nullptr;
    FView.OnError = nullptr;
    FView.OnBeforeNavigate = nullptr;
}

bool THostingPage::ShowHostingPage()
{
    TKivo_Server* server = Server();
    if (server == nullptr || server->ServerType() != 1) {
        if (OnShowEdit)
            OnShowEdit(false);
        return false;
    }
    const QString user = QString::fromStdString(server->User());
    if (!FView.ShowsPages()) {
        // The desktop browser's deletes never come back here: every album goes again in full.
        server->unckeckChildrenExportState(1);
        Show(ManagementLoginAddress(FWebHost, user));
        return true;
    }
    Show(ManagementAddress(FWebHost, user, QString::fromStdString(server->Passwd())));
    return true;
}

void THostingPage::ShowServicePage()
{
    Show(ManagementPage(FWebHost));
}

void THostingPage::Show(const QString& address)
{
    if (FView.Address() != address)
        FView.Navigate(address);
    else
        FView.Reload();
}

bool THostingPage::WebBrowser2BeforeNavigate2(const QString& address)
{
    const auto folder = DeletedAlbumFolder(address);
    TKivo_Server* server = folder ? Server() : nullptr;
    if (server != nullptr)
        server->ResetExported(folder->toStdString());
    return true;
}

void THostingPage::WebBrowser2DocumentComplete(const QString&)
{
    // The page's HTML comes later: this page may be gone by then.
    FView.PageHtml([this, alive = std::weak_ptr<bool>(FAlive)](const QString& html) {
        if (!alive.expired() && OnShowEdit)
            OnShowEdit(!IsErrorPage(html));
    });
}

void THostingPage::WebBrowser2NavigateError(const QString&)
{
    if (OnShowEdit)
        OnShowEdit(false);
}

} // namespace hostingpage
