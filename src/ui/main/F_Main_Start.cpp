// The main window's start-up: what its creation prepares, and the first activation, which
// runs once after the window is first shown: the publish window's step, the localiser's
// start-up, then the main window's own steps in a fixed order (node types, engine, options,
// templates, the command line, folders, update check, the hand-over import, the log session).
#include "F_Main.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <system_error>

#include "AppMessages.h"
#include "C_NetUpdater.h"
#include "File.h"
#include "KivoScrollPanel.h"
#include "MainWindowPlacement.h"
#include "Prompter.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_CmdLine.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_Album_Reg.h"
#include "U_Kivo_Project.h"
#include "U_Localise.h"
#include "U_Localiser.h"
#include "U_LogComponent.h"
#include "U_SysUtils.h"
#include "U_UniFile.h"
#include "U_VersionInfo.h"
#include "XdgFolders.h"

// The application-wide message filter: sees every event of the main thread's queue, whatever
// object it was posted to.
class TFrmMain::AppEventFilter : public QObject {
public:
    explicit AppEventFilter(TFrmMain& owner)
        : QObject(&owner)
        , owner_(owner)
    {
        setObjectName(QStringLiteral("AppEvent"));
        qApp->installEventFilter(this);
    }
    ~AppEventFilter() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        bool handled = false;
        if (event->type() >= QEvent::User)
            owner_.AppEventMessage(event, handled);
        return handled || QObject::eventFilter(watched, event);
    }

private:
    TFrmMain& owner_;
};

void TFrmMain::FormCreate()
{
    FInitialized = false;
    // The picture loaders are registered by the program's start-up, in the order LoadPictureFile
    // tries them, before any window exists.
    FAppEvent = new AppEventFilter(*this);
    pc_base->tabBar()->setTabVisible(1, false);
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FActivated || FActivationQueued)
        return;
    FActivationQueued = true;
    QTimer::singleShot(0, this, [this] { FirstActivation(); });
}

void TFrmMain::FirstActivation()
{
    if (FActivated)
        return;
    FActivated = true;
    if (FPublishActivation) {
        Step("publish window");
        FPublishActivation();
    }
    Step("localiser");
    localisation::NotifyApplicationActivated();
    AppEventActivate();
}

void TFrmMain::AppEventActivate()
{
    if (FInitialized || FAlbarix)
        return;
    Step("hide unused commands");
    HideUnusedCommands();
    Step("pages");
    ShowPage(2);
    ShowPage(0);
    // The engine's own types are registered by the program's start-up; the album and option
    // types join them here.
    Step("node types");
    RegisterAlbumNodeTypes();
    Step("engine");
    FAlbarix = std::make_unique<TKivo_AlbarixEngine>();
    CreateNodeViews();
    ConnectPublishing();
    // The program's data files (templates, viewers, the main menu) stand beside it.
    FAlbarix->SetSoftwareFolder(platform::ParentFolder(platform::ExecutablePath()) + "/data");
    Step("version");
    TVersionInfo version;
    version.GetProcessInfos();
    FAlbarix->SetVersion(version.FileVersion());
    Step("parameter panel");
    SetUpParameterPanel();
    Step("edit mode");
    SetEditMode(0);
    Step("publish panel");
    dp_Export->hide();
    QCoreApplication::processEvents();
    dp_Export->show();
    QCoreApplication::processEvents();
    Step("options");
    AlbarixData()->LoadReg();
    FOptionsLoaded = true;
    Step("templates");
    LoadTemplates();
    for (QAction* hidden : { FActions.AddMenu, FActions.PopupAddMenu, FActions.ToolAddMenu,
             FActions.AddSlideShow, FActions.PopupAddSlideShow, FActions.ToolAddSlideShow })
        hidden->setVisible(false);
    ActivateOptionsDialog();
    ShowFramesToComponentLayer();
    Step("publish window place");
    PlacePublishWindow();
    Step("project views");
    RefreshProjectViews();

    Step("command line");
    const TCmdLine commandLine(FParameters);
    if (commandLine.FindSwitch("co")) {
        // A release step: the control file only, no project, folder or log session.
        FExitCode = FNetUpdater->WriteUpdateFile() ? 0 : 1;
        FTerminateRequested = true;
        QCoreApplication::exit(FExitCode);
        return;
    }
    TKivo_Project* project = nullptr;
    if (commandLine.Count() > 0) {
        Step("project");
        if (OpenCommandLineProject(commandLine[0]))
            project = FProject;
    }
    SetCurrentProject(project);
    FAlbarix->SetModified(false);
    UpdateCommands();

    Step("folders");
    const std::string documents = GetMyDocumentsFolder();
    if (!documents.empty()) {
        FMyDoc = UniIncludeTrailingBackslash(documents) + "Albarix";
        std::error_code error;
        std::filesystem::create_directories(FMyDoc, error);
    }
    FMyPic = documents;
    FInitialized = true;
    LocalizerLocaleFileChanged(*FLocalizer, nullptr);
    Step("update check");
    FNetUpdater->CheckUpdate(false);
    Step("work area");
    FitIntoWorkArea();
    if (project == nullptr) {
        Step("hand-over import");
        ImportDepotFile();
    }
    Step("log session");
    // The session started with the window; the basic information ends the start-up.
    FLog->Start();
    FLog->AddBasicInfo(LK_INFO);
}

bool TFrmMain::OpenCommandLineProject(const std::string& fileName)
{
    TKivo_Project* project = FindOpenProject(fileName);
    if (project == nullptr) {
        TXMLParserInfo parserInfo;
        platform::FileResult result;
        project = FAlbarix->Load(fileName, parserInfo, &result);
        if (project == nullptr) {
            platform::CurrentPrompter().MessageBox(
                result.message.empty() ? fileName : result.message, Localise("Albarix"),
                platform::MB_OK | platform::MB_ICONERROR);
            return false;
        }
        KivoScrollPanel1->AddListeners(project);
        if (project->Properties() == nullptr)
            project->SetProperties(New<TKivo_AlbarixProjectProperties>());
        if (auto* properties = dynamic_cast<TKivo_AlbarixProjectProperties*>(project->Properties()))
            properties->SetFileName(fileName);
        ShowPictureList();
        RefreshProjectViews();
        TellSkippedItems(*project);
    }
    FProject = project;
    return true;
}

void TFrmMain::HideUnusedCommands()
{
    const TFrmMainActions& a = FActions;
    // The commands behind these stay in working order; only their menu items, buttons and
    // popup items are hidden.
    for (QAction* hidden :
        { a.PopupPreviewSeparator, a.PopupPreview, a.EditModeBar, a.ViewPictureList, a.ViewPreview,
            a.ViewSeparator, a.EmptyProject, a.ToolEmptyProject, a.AddSlide, a.PopupAddSlide,
            a.AddImageWall, a.PopupAddImageWall, a.ObjectSeparator1, a.ObjectSeparator2,
            a.AddCooliris, a.PopupAddCooliris, a.ToolAddCooliris, a.PopupPublishSelectedSeparator,
            a.PopupPublishSelected, a.PublishSelected, a.ToolPublishSelected, a.AddVideo,
            a.PopupAddVideo, a.AddVideoChannel, a.PopupAddVideoChannel })
        hidden->setVisible(false);
    if (QWidget* modeBar = findChild<QWidget*>(QStringLiteral("tb_ScrollPanelMode")))
        modeBar->hide();
    if (QWidget* button = findChild<QWidget*>(QStringLiteral("jbt_publishselected")))
        button->hide();
    tb_scObject2->hide();
}

void TFrmMain::LoadTemplates()
{
    FAlbarix->UpdateTemplateList(FAlbarix->SoftwareFolder() + "/Template");
    SetFrameTemplates();
}

void TFrmMain::PlacePublishWindow()
{
    if (FPublishWindow == nullptr)
        return;
    const QRect place = mainwindow::PublishWindowPlace(
        geometry(), FPublishWindow->geometry(), *AlbarixData()->WindowsEditorOption());
    FPublishWindow->setGeometry(place);
}

void TFrmMain::FitIntoWorkArea()
{
    QRect area;
    if (FWorkArea)
        area = *FWorkArea;
    else if (const QScreen* s = screen())
        area = s->availableGeometry();
    if (!area.isValid())
        return;
    const QRect fitted = mainwindow::FitToWorkArea(geometry(), area);
    if (fitted != geometry())
        setGeometry(fitted);
}

void TFrmMain::AppEventMessage(QEvent* event, bool& handled)
{
    // A run's success and end reach the window through the event hub (BuildPublishing).
    if (event->type() == appmessages::DepotFileChangedMessage()) {
        ImportDepotFile();
        handled = true;
    }
}
