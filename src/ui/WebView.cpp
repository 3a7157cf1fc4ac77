/*
 * Hands pages to the system's browser instead of showing them, remembering the last permitted
 * address so that Reload can open it again.
 */
#include "WebView.h"

#include "Process.h"

#include <QTimer>

namespace webview {

void SystemBrowserView::Navigate(const QString& address)
{
    if (!MayNavigate(address))
        return;
    FAddress = address;
    const bool opened
        = Opener ? Opener(address) : platform::OpenWithDefaultProgram(address.toStdString());
    if (!opened && OnError)
        OnError(address);
}

void SystemBrowserView::Reload()
{
    if (!FAddress.isEmpty())
        Navigate(FAddress);
}

void SystemBrowserView::PageHtml(std::function<void(const QString& html)> done)
{
    // The empty text arrives from the event loop, after PageHtml has returned.
    QTimer::singleShot(0, [done = std::move(done)] { done(QString()); });
}

} // namespace webview
