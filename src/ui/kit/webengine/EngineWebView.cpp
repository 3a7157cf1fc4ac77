/*
 * Shows pages in a Qt WebEngine view and turns the engine's signals into the events of the common
 * interface. A top-level navigation passes through Page, which asks the owner and notes a refused
 * address in FRefused; the end of a load then reaches LoadEnded, which uses that note to keep
 * refusals out of OnError. The parent widget may delete the view first, so the methods check FView
 * before using it.
 */
#include "EngineWebView.h"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace webview {

// Asks the owner's OnBeforeNavigate before the top page changes, whoever started the change:
// the program or a link on the page. Frames inside a page load without asking.
class EngineWebView::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, EngineWebView& owner, QObject* parent)
        : QWebEnginePage(profile, parent)
        , FOwner(owner)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        const QString address = url.toString();
        if (FOwner.MayNavigate(address))
            return true;
        FOwner.FRefused = address;
        return false;
    }

private:
    EngineWebView& FOwner;
};

EngineWebView::EngineWebView(QWidget* parent)
    : FProfile(std::make_unique<QWebEngineProfile>()) // no storage name: off the record
    , FView(new QWebEngineView(parent))
{
    FView->setObjectName(QStringLiteral("EngineWebView"));
    // The page is a child of the view and goes with it, which lets the destructor free both before
    // the profile.
    auto* page = new Page(FProfile.get(), *this, FView);
    FView->setPage(page);
    // With the view as context object, the connection ends when the view does. Other states, such
    // as a load starting or being stopped, are ignored.
    QObject::connect(
        page, &QWebEnginePage::loadingChanged, FView, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                LoadEnded(info.url().toString(), true);
            else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                LoadEnded(info.url().toString(), false);
        });
}

EngineWebView::~EngineWebView()
{
    // Runs before the members are destroyed, so the profile is still alive; if the parent already
    // freed the view, this deletes null and does nothing.
    delete FView.data();
}

void EngineWebView::LoadEnded(const QString& address, bool succeeded)
{
    if (succeeded) {
        FRefused.clear();
        if (OnLoaded)
            OnLoaded(address);
        return;
    }
    // One refusal excuses one failure of the same address; a failure of another address is still
    // reported.
    if (!FRefused.isEmpty() && address == FRefused) {
        FRefused.clear();
        return;
    }
    if (OnError)
        OnError(address);
}

void EngineWebView::Navigate(const QString& address)
{
    if (FView)
        FView->setUrl(QUrl::fromUserInput(address));
}

void EngineWebView::Reload()
{
    if (FView && !FView->url().isEmpty())
        FView->reload();
}

QString EngineWebView::Address() const
{
    return FView ? FView->url().toString() : QString();
}

void EngineWebView::PageHtml(std::function<void(const QString& html)> done)
{
    if (!FView) {
        QTimer::singleShot(0, [done = std::move(done)] { done(QString()); });
        return;
    }
    FView->page()->runJavaScript(QStringLiteral("document.documentElement.outerHTML"),
        [done = std::move(done)](const QVariant& html) { done(html.toString()); });
}

QWidget* EngineWebView::Widget() const
{
    return FView.data();
}

QWebEngineView* EngineWebView::View() const
{
    return FView.data();
}

} // namespace webview
