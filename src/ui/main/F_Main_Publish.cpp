// The main window's publishing: Publish and Publish selected with the publish window, the edit
// mode that switches the thumbnail panel to the local web preview, and the preview run behind
// it with its progress window.
#include "F_Main.h"

#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QSystemTrayIcon>

#include <utility>

#include "AppEventHub.h"
#include "F_Publish.h"
#include "File.h"
#include "MainNodeViews.h"
#include "StartPage.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_KivoWA_WebPreview.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_AlbumVisitors.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_BoxListRenderer.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"
#include "U_LogComponent.h"
#include "WebView.h"
#include "XdgFolders.h"

namespace {

// The program's data files (templates, viewers, the main menu) stand beside it.
std::string ProgramDataFolder()
{
    return platform::ParentFolder(platform::ExecutablePath()) + "/data";
}

} // namespace

void TFrmMain::BuildPublishing()
{
    // Registered between the two cell-size frames (see CreateViewModeFrames): shown by its
    // place while the preview is up, as it takes no node.
    FWebPreview = new TKivoWA_WebPreview(p_ViewMode);
    FWebPreview->hide();
    FWebPreview->SetOnRefresh([this](QObject*) { DoRefreshPreview(); });

    connect(FActions.Publish, &QAction::triggered, this, [this] { bt_exportallClick(); });
    connect(FActions.PublishSelected, &QAction::triggered, this, [this] { bt_exportClick(); });
    connect(FActions.Server, &QAction::triggered, this, [this] { xi_DirhuButtonServerClick(); });
    connect(FActions.ViewPictureList, &QAction::triggered, this, [this] { SetEditMode(0); });
    // The popup's "Preview" is a twin of this one.
    connect(FActions.ViewPreview, &QAction::triggered, this, [this] { SetEditMode(1); });
    connect(cb_editmode, &QComboBox::currentIndexChanged, this,
        [this](int index) { SetEditMode(index); });
    // A run that ended may change what can be done; not while the preview is shown.
    auto runEnded = [this] {
        if (pc_main->currentIndex() != 1 && CurrentProject() != nullptr)
            UpdateCommands();
        if (std::exchange(FDepotAfterRun, false))
            ImportDepotFile();
    };
    connect(FEvents.get(), &appevents::EventHub::runEnded, this, runEnded, Qt::QueuedConnection);
    // After a publication the start page says so and offers the first steps again.
    connect(
        FEvents.get(), &appevents::EventHub::success, this,
        [this] { SetNavState(startpage::kPublished); }, Qt::QueuedConnection);
    connect(
        FEvents.get(), &appevents::EventHub::previewEnded, this, runEnded, Qt::QueuedConnection);
}

void TFrmMain::ConnectPublishing()
{
    appevents::EventHub* hub = FEvents.get();
    TKivo_AlbarixEngine& engine = *FAlbarix;
    engine.OnConnectionError
        = [hub](const std::string& text, int) { hub->DoConnectionError(text); };
    engine.OnError = [hub](const std::string& text, int code) { hub->DoError(text, code); };
    engine.OnYN = [hub](const std::string& question) { return hub->DoYN(question); };
    engine.OnProgress = [hub](float fraction) { hub->DoProgress(fraction); };
    engine.OnSuccess = [hub](const std::string& address) { hub->DoSuccess(address); };
    engine.OnWarning = [hub](const std::string& text) { hub->DoWarning(text); };
    engine.OnTerminate = [hub](TKivo_AlbarixEngine*) { hub->DoTerminate(); };
}

void TFrmMain::SetPublishForms(
    publishwin::TfrmPublish* publish, publishwin::TfrmUpdatePreview* preview)
{
    FPublishForm = publish;
    FPreviewForm = preview;
    SetPublishWindow(publish, nullptr);
    if (publish == nullptr)
        return;
    publish->StopRun = [this] { StopRun(); };
    connect(publish, &publishwin::TfrmPublish::trayHint, this,
        [this](const QString& hint) { ti_tray->setToolTip(hint); });
    connect(publish, &publishwin::TfrmPublish::minimised, this, [this] { Seticonized(true); });
    QPointer<publishwin::TfrmPublish> window(publish);
    FLog->SetOnLogAdded([window](TCustomLog&, const TLogRecord&) {
        if (window)
            window->InfoLog->LogLogAdded();
    });
}

webview::IWebView& TFrmMain::PreviewBrowser()
{
    if (!FPreviewBrowser)
        FPreviewBrowser = webview::MakeWebViewIn(findChild<QWidget*>(QStringLiteral("wb_preview")));
    return *FPreviewBrowser;
}

void TFrmMain::SetPreviewBrowser(std::unique_ptr<webview::IWebView> browser)
{
    FPreviewBrowser = std::move(browser);
}

std::string TFrmMain::PreviewFolder()
{
    std::string logFolder = ProgramLogFolder();
    while (logFolder.size() > 1 && logFolder.back() == '/')
        logFolder.pop_back();
    return platform::ParentFolder(logFolder) + "/AlbarixTmp";
}

void TFrmMain::StopRun()
{
    // A run thread waiting for an answer would never see the stop: its question goes first.
    FEvents->AbandonQuestions();
    if (FAlbarix)
        FAlbarix->SetExporting(false);
}

void TFrmMain::bt_exportallClick()
{
    TKivo_Server* target = AlbumTarget();
    // One run at a time: the publish window of the working one is up (or in the tray).
    if (!FAlbarix || FPublishForm == nullptr || target == nullptr || FAlbarix->Exporting())
        return;
    if (CountImages(target) == 0) {
        if (target->Group()->GetChildCount() > 0) {
            if (CountAlbums(target) > 0 && CurrentAlbum() != nullptr) {
                FActions.AddPictures->trigger();
                return;
            }
        } else if (!SelectTreeNode(GetFirstAlbum(CurrentProject()))) {
            FActions.AddAlbum->trigger();
            return;
        }
    }
    FAlbarix->SetSoftwareFolder(ProgramDataFolder());
    int result = publishwin::kResultPublishAgain;
    while (result == publishwin::kResultPublishAgain) {
        FEvents->StartPublication();
        GlobalAddLog(LK_DECORATION, "");
        if (const TAlbarixData* data = AlbarixData()) {
            FAlbarix->SetSendEmail(data->PublishOption()->GetSendEmail());
            FAlbarix->SetNumberOfThread(data->PublishOption()->GetConnections());
        }
        FAlbarix->FTPExport(false);
        UpdateCommands();
        ShowPage(1);
        // The checks may have made another album, and so another target, current.
        FPublishForm->SetServer(AlbumTarget());
        result = FPublishForm->ShowModal();
        if (result == publishwin::kResultCancel || result == publishwin::kResultPublishAgain)
            StopRun();
    }
}

void TFrmMain::bt_exportClick()
{
    TKivo_BoxList* album = CurrentAlbum();
    TKivo_Server* target = AlbumTarget();
    if (album == nullptr || target == nullptr)
        return;
    MarkExportEnabled(target, album, false);
    bt_exportallClick();
    MarkExportEnabled(target, nullptr, true);
}

int TFrmMain::EditMode() const
{
    return FViews ? FViews->EditMode() : -1;
}

void TFrmMain::SetEditMode(int Value)
{
    if (!FViews || Value == FViews->EditMode())
        return;
    FViews->SetEditMode(Value);
    UpdateViewMode();
    if (Value == 1)
        UpdatePreview(CurrentAlbum());
    const QSignalBlocker quiet(cb_editmode);
    cb_editmode->setCurrentIndex(Value);
}

bool TFrmMain::UpdatePreview(TKivo_BoxList* album)
{
    if (album == nullptr || !FAlbarix || FPreviewForm == nullptr)
        return false;
    appevents::EventHub* hub = FEvents.get();
    FAlbarix->SetSoftwareFolder(ProgramDataFolder());
    FAlbarix->OnPreviewProgress = [hub](float fraction) { hub->DoPreviewProgress(fraction); };
    FAlbarix->OnPreviewTerminate = [hub](TKivo_AlbarixEngine*) { hub->DoPreviewTerminate(); };
    FAlbarix->SetPreviewFolder(PreviewFolder());
    FAlbarix->FTPExportPreview();
    UpdateCommands();
    const int result = FPreviewForm->ShowModal();
    if (result != publishwin::kResultOK) {
        // A cancelled run left a half-written preview: the browser keeps what it shows.
        StopRun();
        return false;
    }
    // The page the preview wrote for this album (the kinds name their pages differently).
    const publishing::Exportable* exportable = AsExportable(album);
    const std::string page = exportable != nullptr ? exportable->PageName(true) : "index.html";
    PreviewBrowser().Navigate(QString::fromStdString(PreviewFolder() + "/test/" + page));
    return true;
}

void TFrmMain::DoRefreshPreview()
{
    // The preview run ends by showing its page again, so the refresh needs no load of its own.
    if (TKivo_BoxList* album = CurrentAlbum())
        UpdatePreview(album);
}
