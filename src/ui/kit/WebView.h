// One interface for the program's web views, whatever shows the page: the embedded browser
// engine when the program is built with it, or the desktop's own browser, which only receives
// the address. Events are called on the main thread.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace webview {

class IWebView {
public:
    virtual ~IWebView() = default;
    virtual void Navigate(const QString& address) = 0;
    virtual void Reload() = 0;
    // The address shown now (empty before the first navigation).
    virtual QString Address() const = 0;
    // The outer HTML of the page's top element, handed to `done` later on the main thread;
    // empty when the view cannot read its page.
    virtual void PageHtml(std::function<void(const QString& html)> done) = 0;
    // Whether the view shows pages itself; false for the desktop browser, where page events
    // never come back.
    virtual bool ShowsPages() const = 0;
    // The widget that shows the pages, to be placed in a window; nil for the desktop browser.
    virtual QWidget* Widget() const { return nullptr; }

    // Before a navigation, also one a page starts: false refuses it (that is no load error).
    std::function<bool(const QString& address)> OnBeforeNavigate;
    // A page finished loading.
    std::function<void(const QString& address)> OnLoaded;
    // A page could not be loaded.
    std::function<void(const QString& address)> OnError;

protected:
    // Asks OnBeforeNavigate; true when the navigation may go on.
    bool MayNavigate(const QString& address) const
    {
        return !OnBeforeNavigate || OnBeforeNavigate(address);
    }
};

// Hands every address to the desktop's default browser through the opener. It shows no page
// of its own, so it reports no loads and reads no HTML.
class SystemBrowserView : public IWebView {
public:
    // Opens an address; without one xdg-open does. Answers false when nothing could open it.
    std::function<bool(const QString& address)> Opener;

    void Navigate(const QString& address) override;
    void Reload() override;
    QString Address() const override { return FAddress; }
    void PageHtml(std::function<void(const QString& html)> done) override;
    bool ShowsPages() const override { return false; }

private:
    QString FAddress;
};

enum class EBackEnd { Engine, SystemBrowser };

// Which back end shows pages. The engine needs the build to have it; run as root it also needs
// its sandbox switched off explicitly (QTWEBENGINE_DISABLE_SANDBOX set, to any value, or
// "--no-sandbox" among QTWEBENGINE_CHROMIUM_FLAGS), because otherwise it ends the program.
EBackEnd ChooseBackEnd(bool builtWithEngine, bool root,
    const std::optional<std::string>& disableSandbox, const std::string& chromiumFlags);
// The same for this process, from its user and environment.
EBackEnd ChooseBackEnd();

// A web view on the back end ChooseBackEnd() names; its widget, if any, is a child of `parent`.
std::unique_ptr<IWebView> MakeWebView(QWidget* parent);
// The same, its widget laid out to fill `place` (a widget with a layout; may be nil).
std::unique_ptr<IWebView> MakeWebViewIn(QWidget* place);

} // namespace webview
