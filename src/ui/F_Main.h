// The main window: the shell of the whole program. It owns the one engine, hosts the structure
// tree, the thumbnail panel and the editor-frame panels, carries the menus, toolbars and dock
// panels from which every command starts, runs the program's start-up at its first activation
// and asks the stop and save questions before the program ends. Main thread only.
#pragma once

#include <QMainWindow>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QDockWidget;
class QEvent;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QTabWidget;
class QToolBar;
class TKivoScrollPanel;
class TKivo_AlbarixEngine;
class TKivo_AlbarixProjectProperties;
class TKivo_BoxList;
class TKivo_Node;
class TKivo_Project;
class TKivo_Server;
class TLocaliser;
class TNetUpdater;
class Tlog;

namespace components {
class Application;
class Component;
} // namespace components

// The menu commands the window's own code and its tests reach (the captions may be translated).
struct TFrmMainActions {
    QAction* FileNew = nullptr;
    QAction* CreateNewAlbum = nullptr;
    QAction* EmptyProject = nullptr;
    QAction* Open = nullptr;
    QAction* Save = nullptr;
    QAction* SaveAs = nullptr;
    QAction* Close = nullptr;
    QAction* CloseAll = nullptr;
    QAction* Import = nullptr;
    QAction* ProjectProperties = nullptr;
    QAction* Exit = nullptr;
    QAction* Undo = nullptr;
    QAction* Redo = nullptr;
    QAction* Cut = nullptr;
    QAction* Copy = nullptr;
    QAction* Paste = nullptr;
    QAction* Delete = nullptr;
    QAction* SelectAll = nullptr;
    QAction* AddAlbum = nullptr;
    QAction* AddSlide = nullptr;
    QAction* AddImageWall = nullptr;
    QAction* AddMenu = nullptr;
    QAction* AddSlideShow = nullptr;
    QAction* AddVideo = nullptr;
    QAction* AddVideoChannel = nullptr;
    QAction* AddPictures = nullptr;
    QAction* AddFolder = nullptr;
    QAction* AddCooliris = nullptr;
    QAction* ProjectsMenu = nullptr;
    QAction* Publish = nullptr;
    QAction* PublishSelected = nullptr;
    QAction* Options = nullptr;
    QAction* TemplateMenu = nullptr;
    QAction* RotateClockwise = nullptr;
    QAction* RotateCounterclockwise = nullptr;
    QAction* AdditionalEditing = nullptr;
    QAction* ShowLog = nullptr;
    QAction* Server = nullptr;
    QAction* ViewPictureList = nullptr;
    QAction* ViewPreview = nullptr;
    QAction* ViewSeparator = nullptr;
    QAction* SortAscending = nullptr;
    QAction* SortDescending = nullptr;
    QAction* WindowProject = nullptr;
    QAction* WindowParameters = nullptr;
    QAction* WindowExport = nullptr;
    QAction* ShortCutObject = nullptr;
    QAction* ShortCutExport = nullptr;
    QAction* ShortCutFile = nullptr;
    QAction* WindowStart = nullptr;
    QAction* WindowEdit = nullptr;
    // Toolbar twins and popup items that the start-up hides with their menu items.
    QAction* ToolEmptyProject = nullptr;
    QAction* ToolAddMenu = nullptr;
    QAction* ToolAddSlideShow = nullptr;
    QAction* ToolAddCooliris = nullptr;
    QAction* ToolPublishSelected = nullptr;
    QAction* PopupPreview = nullptr;
    QAction* PopupPreviewSeparator = nullptr;
    QAction* PopupAddSlide = nullptr;
    QAction* PopupAddImageWall = nullptr;
    QAction* PopupAddMenu = nullptr;
    QAction* PopupAddSlideShow = nullptr;
    QAction* PopupAddVideo = nullptr;
    QAction* PopupAddVideoChannel = nullptr;
    QAction* PopupAddCooliris = nullptr;
    QAction* PopupPublishSelected = nullptr;
    QAction* PopupPublishSelectedSeparator = nullptr;
    QAction* ObjectSeparator1 = nullptr;
    QAction* ObjectSeparator2 = nullptr;
    QAction* EditModeBar = nullptr;
};

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window with its components and registers nothing yet: the start-up waits for
    // the first activation. `application` owns the window's components (the localiser finds its
    // catalogue through it) and outlives the window; `parameters` are the command line's.
    TFrmMain(components::Application& application, std::vector<std::string> parameters,
        QWidget* parent = nullptr);
    // Runs FormDestroy: the publish window's place and the option tree are stored, the engine is
    // freed (a working run is stopped and waited for).
    ~TFrmMain() override;

    // The publish window that the main window places, iconises and restores, and its own step
    // of the first activation (run before the localiser's); both may be empty.
    void SetPublishWindow(QWidget* window, std::function<void()> activationStep);

    // The first activation: the publish window's step, the localiser's start-up, then the
    // main window's start-up. Runs once; later calls do nothing.
    void FirstActivation();
    // The main window's part of the first activation (see FirstActivation).
    void AppEventActivate();
    bool Initialized() const { return FInitialized; }
    // What the first activation ran, in order, by step name.
    const std::vector<std::string>& StartSteps() const { return FStartSteps; }
    // True once the start-up told the application to end (the switch "co"); the exit code.
    bool TerminateRequested() const { return FTerminateRequested; }
    int ExitCode() const { return FExitCode; }

    // The close questions; false when the window must stay open.
    bool FormCloseQuery();
    // True when the project may be given up: not modified, or saved, or the user said No.
    bool AskSaveProject();

    void ApplyWindowOptions(QObject* sender);
    bool iconized() const { return FIconized; }
    void Seticonized(bool value);
    void RefreshProjectViews();
    void HideUnusedCommands();
    void LoadTemplates();
    // The last open project whose stored file name is exactly `fileName`; nil when none.
    TKivo_Project* FindOpenProject(const std::string& fileName) const;
    // Shows a window-menu page of pc_base (0 "Start", 1 "Picture List", 2 "Edit").
    void ShowPage(int index);

    // Node binding, command state and the hand-over import (their own units fill them in).
    void SetCurrentProject(TKivo_Project* project);
    void UpdateCommands();
    void ImportDepotFile();
    // "Save as...": true when the project was written.
    bool SaveProjectAs();

    TKivo_AlbarixEngine* Engine() const { return FAlbarix.get(); }
    TKivo_Project* CurrentProject() const { return FProject; }
    const std::string& MyDocFolder() const { return FMyDoc; }
    const std::string& MyPicFolder() const { return FMyPic; }
    const TFrmMainActions& Actions() const { return FActions; }
    Tlog& Log() const { return *FLog; }
    TLocaliser& Localizer() const { return *FLocalizer; }
    TNetUpdater& NetUpdater() const { return *FNetUpdater; }
    // The screen area the window is fitted into at start-up (the screen's work area unless set).
    void SetWorkAreaForTest(const QRect& area);
    // The status bar's text.
    void SetStatusText(const QString& text);

    // ---- publish targets (F_Main_Server.cpp) ----
    // Offers to keep a corrected target among the saved targets of the options.
    void SaveServer(TKivo_Server* Server);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class AppEventFilter;

    void BuildWindow();
    void BuildMenus();
    void BuildToolbars();
    void BuildDocks();
    void BuildPages();
    void BuildPopups();
    void BuildNonVisual(components::Application& application);
    void ConnectWindowCommands();
    void FormCreate();
    void Step(const char* name) { FStartSteps.emplace_back(name); }
    bool OpenCommandLineProject(const std::string& fileName);
    void PlacePublishWindow();
    void FitIntoWorkArea();
    void FormDestroy();
    void AppEventMessage(QEvent* event, bool& handled);
    void FlipWindowOption(int which, QObject* sender);

    // ---- the window's own fields ----
    std::unique_ptr<TKivo_AlbarixEngine> FAlbarix;
    TKivo_Project* FProject = nullptr;
    TKivo_Node* FNode = nullptr;
    TKivo_BoxList* FBoxList = nullptr;
    TKivo_Server* FServer = nullptr;
    TKivo_Node* FRoot = nullptr;
    TKivo_AlbarixProjectProperties* FProperties = nullptr;
    bool FBinding = false;
    int FEditMode = -1;
    bool FIgnoreErrorMessages = false;
    std::string FMyDoc;
    std::string FMyPic;
    bool FInitialized = false;
    bool FIconized = false;

    // ---- start-up and end ----
    std::vector<std::string> FParameters;
    std::vector<std::string> FStartSteps;
    bool FActivated = false;
    bool FActivationQueued = false;
    bool FTerminateRequested = false;
    int FExitCode = 0;
    bool FDestroyed = false;
    bool FOptionsLoaded = false; // only options that were read are written back
    std::optional<QRect> FWorkArea;
    QWidget* FPublishWindow = nullptr;
    std::function<void()> FPublishActivation;

    // ---- components ----
    components::Component* FComponents = nullptr; // owned by the application
    TLocaliser* FLocalizer = nullptr; // owned by FComponents
    TNetUpdater* FNetUpdater = nullptr; // owned by FComponents
    std::unique_ptr<Tlog> FLog;
    AppEventFilter* FAppEvent = nullptr; // a child of the window

    // ---- widgets (owned by the window) ----
    TFrmMainActions FActions;
    QToolBar* dp_Menu = nullptr;
    QToolBar* tb_scfile = nullptr;
    QToolBar* tb_scObject = nullptr;
    QToolBar* tb_scExport = nullptr;
    QToolBar* tb_sctools = nullptr;
    QToolBar* tb_scObject2 = nullptr;
    QDockWidget* dp_project = nullptr;
    QDockWidget* dp_Parameters = nullptr;
    QDockWidget* dp_Export = nullptr;
    QTabWidget* pc_base = nullptr;
    QWidget* ts_start = nullptr;
    QWidget* ts_edit = nullptr;
    QWidget* ts_server = nullptr;
    QLabel* htl_Nav = nullptr;
    QComboBox* cb_editmode = nullptr;
    QStackedWidget* pc_main = nullptr;
    TKivoScrollPanel* KivoScrollPanel1 = nullptr;
    QLabel* lb_info1 = nullptr;
    QMenu* pm_structview = nullptr;
    QMenu* pm_ImageListView = nullptr;
    QSystemTrayIcon* ti_tray = nullptr;
};
