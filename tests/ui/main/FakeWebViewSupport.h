// A web view for tests: pages are texts keyed by address; a navigation asks before-navigate,
// then reports the load (or the error of an unknown address) on the next turn of the queue.
#pragma once

#include <QMap>
#include <QTimer>

#include "WebView.h"

namespace testsupport {

class FakeWebView : public webview::IWebView {
public:
    QMap<QString, QString> Pages;
    QStringList Navigations; // every address loaded, reloads included
    int Refused = 0;

    void Navigate(const QString& address) override
    {
        if (!MayNavigate(address)) {
            ++Refused;
            return;
        }
        FAddress = address;
        Navigations.push_back(address);
        QTimer::singleShot(0, &FContext, [this, address] {
            if (Pages.contains(address)) {
                if (OnLoaded)
                    OnLoaded(address);
            } else if (OnError) {
                OnError(address);
            }
        });
    }
    void Reload() override
    {
        if (!FAddress.isEmpty())
            Navigate(FAddress);
    }
    QString Address() const override { return FAddress; }
    void PageHtml(std::function<void(const QString& html)> done) override
    {
        const QString html = Pages.value(FAddress);
        QTimer::singleShot(0, &FContext, [done = std::move(done), html] { done(html); });
    }
    bool ShowsPages() const override { return true; }

    // A link the page follows by itself.
    void FollowLink(const QString& address) { Navigate(address); }

private:
    QString FAddress;
    QObject FContext; // what the view still has to report dies with it
};

} // namespace testsupport
