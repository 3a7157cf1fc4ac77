/*
 * Opens the album management page of a publish target in a web view and marks albums for a new
 * export when they are deleted there. ShowHostingPage builds the address and starts the load; the
 * handlers set in the constructor then report through OnShowEdit whether a usable page arrived.
 * The handler that runs before a navigation looks for a confirmed delete in the address.
 */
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

QString ManagementAddress(const QString& webHost, const QString& user, const QString& password)
{
    QString address
        = webHost + QLatin1String(kManagementPage) + QLatin1Char('?') + QLatin1String(kManageQuery);
    // The placeholders go in only when both values are empty. Otherwise user "Ann" with password
    // "a&b" gives "&login=ann&passw=a%26b": the name is lowercased, the password keeps its case,
    // and the encoding stops its "&" from starting a new parameter.
    if (user.isEmpty() && password.isEmpty())
        return address + QStringLiteral("&login=_&passw=_");
    return address + QStringLiteral("&login=") + Encoded(user.toLower()) + QStringLiteral("&passw=")
        + Encoded(password);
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
    // The search runs backwards from the delete marker, and everything between the key and the
    // marker is taken as the folder, so dir has to be the last parameter before it.
    // "&dir=My%20Trip&action=delete&b_yes=Oui" gives "My Trip".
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
    FView.OnLoaded = [this](const QString&) {
        FView.PageHtml([this](const QString& html) {
            if (OnShowEdit)
                OnShowEdit(!IsErrorPage(html));
        });
    };
    FView.OnError = [this](const QString&) {
        if (OnShowEdit)
            OnShowEdit(false);
    };
    FView.OnBeforeNavigate = [this](const QString& address) {
        if (const auto folder = DeletedAlbumFolder(address); folder && FServer)
            FServer->ResetExported(folder->toStdString());
        return true;
    };
}

THostingPage::~THostingPage()
{
    // The view is held by reference and these handlers capture this, so they are taken off before
    // the page goes.
    FView.OnLoaded = nullptr;
    FView.OnError = nullptr;
    FView.OnBeforeNavigate = nullptr;
}

bool THostingPage::ShowHostingPage()
{
    if (!FServer || FServer->ServerType() != 1) {
        if (OnShowEdit)
            OnShowEdit(false);
        return false;
    }
    const QString address = ManagementAddress(FWebHost, QString::fromStdString(FServer->User()),
        QString::fromStdString(FServer->Passwd()));
    // The desktop browser's deletes never come back here: every album goes again in full.
    if (!FView.ShowsPages())
        FServer->unckeckChildrenExportState(1);
    if (FView.Address() != address)
        FView.Navigate(address);
    else
        FView.Reload();
    // True means that the load was asked for; how it went is reported through OnShowEdit.
    return true;
}

} // namespace hostingpage
