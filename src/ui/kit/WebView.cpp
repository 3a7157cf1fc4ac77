/*
 * Decides what shows web pages, builds that view, and implements the view that passes addresses to
 * the desktop's browser. MakeWebView acts on ChooseBackEnd, whose form without arguments gathers
 * the effective user and two environment variables for the form that decides from its arguments
 * alone. In a build without the engine its class is not even included, and the desktop's browser
 * is the one outcome.
 */
#include "WebView.h"

#include "Process.h"

#include <QLayout>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#ifndef ALBARIX_WEBENGINE
#define ALBARIX_WEBENGINE 0
#endif
#if ALBARIX_WEBENGINE
#include "EngineWebView.h"
#endif

namespace webview {

namespace {

bool HasToken(const std::string& text, const std::string& token)
{
    // Whole words are compared, so "--no-sandbox-x" does not count as "--no-sandbox".
    std::istringstream words(text);
    std::string word;
    while (words >> word)
        if (word == token)
            return true;
    return false;
}

std::optional<std::string> Environment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

} // namespace

void SystemBrowserView::Navigate(const QString& address)
{
    if (!MayNavigate(address))
        return;
    // Kept before the opening is tried, so Reload can repeat one that failed; a refused address
    // leaves the former one in place.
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
    QTimer::singleShot(0, [done = std::move(done)] { done(QString()); });
}

EBackEnd ChooseBackEnd(bool builtWithEngine, bool root,
    const std::optional<std::string>& disableSandbox, const std::string& chromiumFlags)
{
    if (!builtWithEngine)
        return EBackEnd::SystemBrowser;
    // The engine's own check counts the variable as set whatever its value, even empty.
    const bool sandboxOff = disableSandbox.has_value() || HasToken(chromiumFlags, "--no-sandbox");
    return root && !sandboxOff ? EBackEnd::SystemBrowser : EBackEnd::Engine;
}

EBackEnd ChooseBackEnd()
{
    return ChooseBackEnd(ALBARIX_WEBENGINE != 0, ::geteuid() == 0,
        Environment("QTWEBENGINE_DISABLE_SANDBOX"),
        Environment("QTWEBENGINE_CHROMIUM_FLAGS").value_or(std::string()));
}

std::unique_ptr<IWebView> MakeWebView(QWidget* parent)
{
#if ALBARIX_WEBENGINE
    if (ChooseBackEnd() == EBackEnd::Engine)
        return std::make_unique<EngineWebView>(parent);
#else
    (void)parent;
#endif
    return std::make_unique<SystemBrowserView>();
}

std::unique_ptr<IWebView> MakeWebViewIn(QWidget* place)
{
    // A view without a widget is returned as it is, and a place without a layout gets the widget
    // as a plain child.
    std::unique_ptr<IWebView> view = MakeWebView(place);
    if (QWidget* widget = view->Widget(); widget != nullptr && place != nullptr && place->layout())
        place->layout()->addWidget(widget);
    return view;
}

} // namespace webview
