// The main window's part of the hosting service: the album-management page of a hosting target
// on the "Edit" page, shown when the target is picked in the tree or its settings change, and
// from Tools > "Server". The page's address holds the account's password: it is never logged.
#include "F_Main.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <utility>

#include "HostingPage.h"
#include "HostingService.h"
#include "MainNodeViews.h"
#include "U_Kivo_Server.h"
#include "U_Morb3_StructView.h"
#include "WebView.h"

namespace {

constexpr int kPictureListPage = 1;
constexpr int kEditPage = 2;

} // namespace

webview::IWebView& TFrmMain::HostingBrowser()
{
    if (!FHostingBrowser)
        FHostingBrowser
            = webview::MakeWebViewIn(findChild<QWidget*>(QStringLiteral("WebBrowser2")));
    return *FHostingBrowser;
}

void TFrmMain::SetHostingBrowser(std::unique_ptr<webview::IWebView> browser)
{
    FHostingPage.reset();
    FHostingBrowser = std::move(browser);
}

hostingpage::THostingPage* TFrmMain::HostingPage()
{
    if (!FHostingPage) {
        const std::string webHost = hosting::ReadHostingSettings().webUrl;
        if (webHost.empty())
            return nullptr;
        FHostingPage = std::make_unique<hostingpage::THostingPage>(
            HostingBrowser(), QString::fromStdString(webHost));
        FHostingPage->SetServerSource([this] { return CurrentServer(); });
        FHostingPage->OnShowEdit = [this](bool edit) { ShowHostingEdit(edit); };
    }
    return FHostingPage.get();
}

void TFrmMain::ShowHostingEdit(bool edit)
{
    QTabBar* tabs = pc_base->tabBar();
    tabs->setTabVisible(edit ? kPictureListPage : kEditPage, false);
    tabs->setTabVisible(edit ? kEditPage : kPictureListPage, true);
    ShowPage(edit ? kEditPage : kPictureListPage);
}

void TFrmMain::ShowHostingPage()
{
    // Binding a target asks several times (its frame's refreshes report changes too): the page
    // is shown once, when the views are done.
    FHostingPagePicked = FHostingPagePicked || (FViews && FViews->Binding());
    if (FHostingPageDue)
        return;
    FHostingPageDue = true;
    QTimer::singleShot(0, this, [this] { ShowHostingPageNow(); });
}

void TFrmMain::ShowHostingPageNow()
{
    const bool picked = std::exchange(FHostingPagePicked, false);
    FHostingPageDue = false;
    // The target's own page only while the target itself is current: its frame also asks when
    // it refreshes on the way to one of the target's albums.
    const TKivo_Server* target = CurrentServer();
    const bool hosting = target != nullptr && target->ServerType() == 1 && CurrentNode() == target;
    hostingpage::THostingPage* page = hosting ? HostingPage() : nullptr;
    if (page == nullptr) {
        ShowHostingEdit(false);
        return;
    }
    // The desktop's browser opens a window of its own each time: it does so when the user
    // picks the target, not on every change typed into the target's settings.
    if (!picked && !HostingBrowser().ShowsPages())
        return;
    page->ShowHostingPage();
}

void TFrmMain::xi_DirhuButtonServerClick()
{
    TKivo_Server* target = CurrentServer();
    if (target == nullptr) {
        if (hostingpage::THostingPage* page = HostingPage())
            page->ShowServicePage();
        return;
    }
    // Focusing the entry binds the target, which shows its page; an entry that already has
    // the focus binds nothing, so the binding runs here.
    const QModelIndex entry = StructView->Get(target);
    const bool focused = entry.isValid() && StructView->currentIndex() == entry;
    if (SelectTreeNode(target) && focused && FViews)
        FViews->DoBindNode(TViewSender::StructView, target);
}
