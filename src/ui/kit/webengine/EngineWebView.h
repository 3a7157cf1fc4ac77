// The web view on the embedded browser engine: pages shown inside the window, in a profile of
// the view's own that is kept off the record (no cookies, cache or history reach the disk).
// Main thread only.
#pragma once

#include <QPointer>

#include <memory>

#include "WebView.h"

class QWebEngineProfile;
class QWebEngineView;

namespace webview {

class EngineWebView : public IWebView {
public:
    explicit EngineWebView(QWidget* parent);
    // Frees the view and its page before their profile, as the engine requires.
    ~EngineWebView() override;
    EngineWebView(const EngineWebView&) = delete;
    EngineWebView& operator=(const EngineWebView&) = delete;

    // An absolute path is shown as the local file it names; anything else as a web address.
    void Navigate(const QString& address) override;
    void Reload() override;
    QString Address() const override;
    void PageHtml(std::function<void(const QString& html)> done) override;
    bool ShowsPages() const override { return true; }
    QWidget* Widget() const override;

    QWebEngineView* View() const;
    QWebEngineProfile* Profile() const { return FProfile.get(); }

private:
    class Page;
    void LoadEnded(const QString& address, bool succeeded);

    std::unique_ptr<QWebEngineProfile> FProfile;
    QPointer<QWebEngineView> FView; // a child of the parent widget, which may free it first
    // The last address OnBeforeNavigate refused: the engine may report it as a failed load,
    // which it is not.
    QString FRefused;
};

} // namespace webview
