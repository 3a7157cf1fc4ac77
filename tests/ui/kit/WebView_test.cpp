// Which back end shows the program's web pages: the embedded engine when the program has it,
// except for root without an explicit sandbox switch, where the engine would end the program.
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WebView.h"

namespace {

using webview::EBackEnd;

TEST(WebViewBackEnd, RootNeedsAnExplicitSandboxSwitch)
{
    constexpr auto Engine = EBackEnd::Engine;
    constexpr auto Browser = EBackEnd::SystemBrowser;
    struct Case {
        bool built;
        bool root;
        std::optional<std::string> disableSandbox;
        const char* flags;
        EBackEnd expected;
    };
    const Case cases[] = {
        { true, false, std::nullopt, "", Engine },
        { true, true, std::nullopt, "", Browser },
        { true, true, "1", "", Engine },
        { true, true, "", "", Engine }, // set but empty still switches the sandbox off
        { true, true, std::nullopt, "--disable-gpu --no-sandbox", Engine },
        { true, true, std::nullopt, "--no-sandboxes", Browser },
        { true, true, std::nullopt, "--disable-gpu", Browser },
        { false, false, std::nullopt, "", Browser },
        { false, true, "1", "--no-sandbox", Browser },
    };
    for (const Case& c : cases)
        EXPECT_EQ(webview::ChooseBackEnd(c.built, c.root, c.disableSandbox, c.flags), c.expected)
            << c.built << c.root << c.disableSandbox.value_or("(unset)") << " " << c.flags;
}

TEST(WebViewBackEnd, ThisProcessChoosesFromItsUserAndEnvironment)
{
    testsupport::ScopedEnv sandbox("QTWEBENGINE_DISABLE_SANDBOX", std::nullopt);
    testsupport::ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", std::nullopt);
#if ALBARIX_WEBENGINE
    const EBackEnd unswitched = ::geteuid() == 0 ? EBackEnd::SystemBrowser : EBackEnd::Engine;
#else
    const EBackEnd unswitched = EBackEnd::SystemBrowser;
#endif
    EXPECT_EQ(webview::ChooseBackEnd(), unswitched);
    if (unswitched == EBackEnd::SystemBrowser) {
        // Made without starting any engine: the desktop's browser, with no widget.
        const std::unique_ptr<webview::IWebView> view = webview::MakeWebView(nullptr);
        EXPECT_FALSE(view->ShowsPages());
        EXPECT_EQ(view->Widget(), nullptr);
    }
}

} // namespace
