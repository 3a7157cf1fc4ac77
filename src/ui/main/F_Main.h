// The main window: the shell of the whole program. It owns the one engine, hosts the structure
// tree, the thumbnail panel and the editor-frame panels, carries the menus, toolbars and dock
// panels from which every command starts, runs the program's start-up at its first activation
// and asks the stop and save questions before the program ends. Main thread only.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTranslator>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Registry.h"

class QAction;
class QComboBox;
class QDockWidget;
class QEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QTabWidget;
class QToolBar;
class T_Morb3_StructView;
class TKivoScrollPanel;
class TKivoWAPanel;
class TKivo_AlbarixEngine;
class TKivo_AlbarixProjectProperties;
class TKivo_BoxList;
class TKivo_Node;
class TKivo_Project;
class TKivo_Server;
class TFrmNewAlbum;
class TKivoWAPanel;
class TFrmProperties;
class TKivoWA_WebPreview;
class TFrmSelectAlbum;
class TFrmOptions;
class TLocale_file;
class TLocaliser;
class TfrmNewProject;
class TfrmPublished;
class TfrmAddPhoto;
class TNetUpdater;
class Tlog;

namespace appevents {
class EventHub;
} // namespace appevents

namespace binding {
class NodeViews;
} // namespace binding

namespace hostingpage {
class THostingPage;
} // namespace hostingpage

namespace handover {
class DepotImport;
class DepotListener;
} // namespace handover

namespace pictures {
class PictureCommands;
enum class TTextEdit;
} // namespace pictures

namespace publishwin {
class TFrmLoading;
} // namespace publishwin

namespace components {
class Application;
class Component;
} // namespace components

namespace palette {
class PhotoObjectPalette;
} // namespace palette

namespace publishwin {
class TfrmPublish;
class TfrmUpdatePreview;
} // namespace publishwin

namespace webview {
class IWebView;
} // namespace webview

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
    // Toolbar twins and popup items. A twin triggers its menu item's `triggered` signal even
    // while that item is disabled, so a command connects to its menu item only; each twin
    // carries the name its own enabling rule goes by.
    QAction* ToolSave = nullptr;
    QAction* ToolAddAlbum = nullptr;
    QAction* ToolAddPictures = nullptr;
    QAction* ToolAddFolder = nullptr;
    QAction* ToolPublish = nullptr;
    QAction* ProjectAddPicture = nullptr;
    QAction* ProjectImport = nullptr;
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
    // True: the main window and the publish window hide and the tray icon shows; without a
    // tray both are minimised instead.
    void Seticonized(bool value);
    // Whether the desktop shows tray icons (empty: ask Qt; tests stand in for a desktop).
    std::function<bool()> TrayAvailable;
    void RefreshProjectViews();
    void HideUnusedCommands();
    void LoadTemplates();
    // The last open project whose stored file name is exactly `fileName`; nil when none.
    TKivo_Project* FindOpenProject(const std::string& fileName) const;
    // Shows a window-menu page of pc_base (0 "Start", 1 "Picture List", 2 "Edit").
    void ShowPage(int index);

    // Node binding and command state: the structure tree, the thumbnail panel and the
    // parameter panel kept on one node (see MainNodeViews.h). The views exist from the engine's
    // creation at the first activation until FormDestroy; before and after, Views() is nil.
    // Makes `project` current in every view (nil: none) and binds its first album.
    void SetCurrentProject(TKivo_Project* project);
    // Works out which commands are enabled and applies that to the actions and widgets named
    // after them, once per turn of the event loop.
    void UpdateCommands();
    binding::NodeViews* Views() const { return FViews.get(); }
    T_Morb3_StructView* StructTree() const { return StructView; }
    TKivoScrollPanel* ThumbnailPanel() const { return KivoScrollPanel1; }
    // The current node, its album, its publish target and its root (album menu or target);
    // nil when none.
    TKivo_Node* CurrentNode() const;
    TKivo_BoxList* CurrentAlbum() const;
    TKivo_Server* CurrentServer() const;
    TKivo_Node* CurrentRoot() const;
    TKivo_AlbarixProjectProperties* CurrentProperties() const;

    void ImportDepotFile();
    // "Save as...": true when the project was written.
    bool SaveProjectAs();

    TKivo_AlbarixEngine* Engine() const { return FAlbarix.get(); }
    TKivo_Project* CurrentProject() const;
    const std::string& MyDocFolder() const { return FMyDoc; }
    const std::string& MyPicFolder() const { return FMyPic; }
    const TFrmMainActions& Actions() const { return FActions; }
    Tlog& Log() const { return *FLog; }
    TLocaliser& Localizer() const { return *FLocalizer; }
    TNetUpdater& NetUpdater() const { return *FNetUpdater; }
    // The screen area the window is fitted into at start-up (the screen's work area unless set).
    void SetWorkAreaForTest(const QRect& area);
    // The status bar's text, kept as it is at a language change.
    void SetStatusText(const QString& text);
    // The status bar's text as `compose` makes it now and again after each language change
    // (nil: no text).
    void ShowStatus(std::function<std::string()> compose);

    // ---- editor frames (F_Main_Frames.cpp) ----
    // The parameter panel with the editor frames of the current node.
    TKivoWAPanel* ParameterPanel() const;
    // Hides it, hands it the engine and the node views, registers its frames (first
    // activation).
    void SetUpParameterPanel();
    // Hands the loaded templates to the frames' choosers.
    void SetFrameTemplates();
    // ---- the view-mode panel above the thumbnail panel (F_Main_ViewMode.cpp) ----
    // The thumbnail-size frames (and the web preview's frame) on their panel.
    TKivoWAPanel* ViewModePanel() const { return p_ViewMode; }
    // Picture list (mode 0): the panel shows the frame of the current album's layout; web
    // preview (mode 1): the panel's second frame.
    void UpdateViewMode();

    // ---- publishing and the local preview (F_Main_Publish.cpp) ----
    // The publish and preview progress windows (not owned; nil until set): the program's window
    // list makes them, tests make their own.
    void SetPublishForms(publishwin::TfrmPublish* publish, publishwin::TfrmUpdatePreview* preview);
    // The browser of the local preview, made on first use (the embedded engine, or the desktop's
    // browser where the engine cannot run) unless one was set.
    webview::IWebView& PreviewBrowser();
    void SetPreviewBrowser(std::unique_ptr<webview::IWebView> browser);
    TKivoWA_WebPreview* WebPreviewFrame() const { return FWebPreview; }
    // "Publish": the whole project, shown in the publish window; again while it answers 4.
    void bt_exportallClick();
    // "Publish selected album": Publish with only the current album enabled.
    void bt_exportClick();
    // 0 the picture list, 1 the local web preview (-1 before the start-up).
    int EditMode() const;
    void SetEditMode(int Value);
    // Builds the local preview of the current target into PreviewFolder() and shows its page;
    // true when the run ended, false when it was cancelled or there was no album.
    bool UpdatePreview(TKivo_BoxList* album);
    void DoRefreshPreview();
    // "AlbarixTmp" beside the log folder.
    static std::string PreviewFolder();

    // ---- publish targets (F_Main_Server.cpp) ----
    // Offers to keep a corrected target among the saved targets of the options.
    void SaveServer(TKivo_Server* Server);

    // ---- project and album commands (F_Main_Project.cpp) ----
    // What the new-album dialog answered: 6 (OK) or 2 (Cancel), the reduced name, the title
    // and the comments.
    struct TNewAlbumAnswer {
        int result = 2;
        std::string name;
        std::string title;
        std::string comments;
    };
    // The new-album dialog under `caption` (its last caption when empty).
    TNewAlbumAnswer AskNewAlbum(const QString& caption = QString());
    // The select-album dialog over the children of `albums`: the chosen index, or -1 when it
    // was cancelled.
    int AskSelectAlbum(const TKivo_Node* albums);
    // The window's event hub: run, preview and load events reach the windows through it.
    appevents::EventHub& Events() const { return *FEvents; }
    publishwin::TFrmLoading& LoadingWindow() const { return *FLoading; }
    // The one window of a class the main window makes itself; nil for the others.
    QWidget* OwnedForm(std::string_view className) const;
    // The project-properties dialog "Project properties" shows (not owned; nil: nothing shown).
    void SetPropertiesDialog(TFrmProperties* dialog) { FPropertiesDialog = dialog; }
    // "Project properties": the dialog on the current project, then the project menus again.
    void ShowProjectProperties();

    // The closing loop before a new or opened project: stop question, save question, then
    // CloseProject, until no project is open. False when the user refused.
    bool CloseAllProjects();
    void CloseProject();
    // "Create new album": the new-album dialog, then a project with one photo album.
    void NewProject(const std::string& kindName, bool follow);
    // A new project starting with an album of `kind` (1 album, 2 slide, 3 image wall, 4 video
    // album, 5 media channel, 6 3D-wall feed) after the closing loop.
    void NewProjectOfKind(int kind, const std::string& kindName, bool follow);
    // The album commands: a new album of the kind in the current publish target (the
    // project's only target when none is current); nil when nothing was added.
    TKivo_Node* AddAlbum(const std::string& kindName, bool follow);
    TKivo_Node* AddSlide(const std::string& kindName, bool follow);
    TKivo_Node* AddImageWall(const std::string& kindName, bool follow);
    TKivo_Node* AddPiclens(const std::string& kindName, bool follow);
    TKivo_Node* AddMediaChannel(const std::string& kindName, bool follow);
    TKivo_Node* AddVideo(const std::string& kindName, bool follow);
    // A node of the type into the current root, as one undo step; nil without a root or type.
    TKivo_Node* AddRootNode(const std::string& typeName);
    // "Add video" with a media list current: the video files chosen in the open dialog become
    // video albums in the current album, as one undo step.
    void AddVideoFiles();
    // "Open": true when a project was opened.
    bool OpenProject();
    // Opens `fileName` after the closing loop, with the loading window; true when it opened.
    bool OpenProjectFile(const std::string& fileName);
    // "Save": to the project's file, or "Save as..." without one; true when it was written.
    bool SaveProject();
    // The publish target an album command adds to: the current one, else the project's only
    // target; nil otherwise.
    TKivo_Server* AlbumTarget() const;

    // What the picture commands do after a new album or project (each may stay empty; Add
    // pictures triggers the "Add pictures" item when empty).
    std::function<void()> FollowAddPictures;
    std::function<void()> FollowAddVideos;
    std::function<void()> FollowSetVideoFile;
    // The start page's navigation state (0 to 3); may stay empty.
    std::function<void(int)> SetNavStateHook;

    // ---- picture and editing commands, start page, hand-over import (F_Main_Pictures.cpp) ----
    // Each asks for its files with the window's dialogs, then adds them (see PictureCommands.h).
    void AddPictures();
    void AddFolder();
    void AddVideos();
    void SetVideoFile();
    void CopySelection();
    void PasteSelection();
    void DeleteSelection();
    // The status bar counts the current album's pictures; without an album it says nothing.
    void ShowPictureCount();
    void htl_NavAnchorClick(const QString& Anchor);
    // Tools > Template > Load / Save (hidden): the current album's template from / into a
    // file the user picks; a save that fails says why.
    void xi_loadTemplateClick(QAction* Sender);
    void xi_saveTemplateClick(QAction* Sender);
    // Every selected tree entry deselected, the node's entry selected and focused (which binds
    // the node); false when the node has no entry.
    bool SelectTreeNode(TKivo_Node* node);
    // The picture commands over the current views; nil while there are none.
    pictures::PictureCommands* Pictures();
    TfrmAddPhoto* AddPhotoWindow() const { return FAddPhoto; }
    // ---- language change, update check, options dialog (F_Main_Language.cpp) ----
    // The texts the localiser cannot reach by component path: option node names, twin items,
    // frames made at run time, the other windows' shared buttons. Nothing before the first
    // activation has done its work.
    void LocalizerLocaleFileChanged(TLocaliser& sender, const TLocale_file* NewFile);
    // A translation file that did not load: the English texts, and the window's own.
    void LocalizerAutoLoadFailed(TLocaliser& sender, const std::string& Filename);
    void LocalizerInitDone(TLocaliser& sender);
    // Whether the update check may ask the update site (the user's permission settings, or
    // the permission dialog).
    void NetUpdaterUpdateCheckRequest(TNetUpdater& sender, bool& CanUpdate);
    // An update offered (Yes opens the download page and closes the window), or the status
    // line and the log say that there is none.
    void NetUpdaterUpdateCheckReport(TNetUpdater& sender, bool UpdateAvail);
    // Logged only.
    void NetUpdaterUpdateCheckFailure(TNetUpdater& sender, const std::string& Reason, int Code);
    // Tools > Options: the options dialog, then the window options and the open albums'
    // borders.
    void xi_optionsClick();
    // The program's other windows by class name (nil for one it does not have); set by the
    // owner of the windows.
    void SetFormLookup(std::function<QWidget*(std::string_view)> lookup);
    QWidget* Form(std::string_view className) const;

    // ---- the photo-object palette (F_Main_Palette.cpp) ----
    // The hidden object toolbar's palette of four cells (pictures, album, slide, image wall).
    palette::PhotoObjectPalette* Palette() const { return tp_scphotoObject; }

    // ---- the hosting service's management page (F_Main_Hosting.cpp) ----
    // For a hosting target, its management page, on the "Edit" page once loaded; for any other
    // target (or without the service's web address) the picture list. Done once the event
    // loop turns, however often asked meanwhile.
    void ShowHostingPage();
    // Tools > "Server": the current target picked in the tree, which shows its page; without
    // one, the service's page without a login.
    void xi_DirhuButtonServerClick();
    // The browser of the "Edit" page, made on first use unless one was set.
    webview::IWebView& HostingBrowser();
    void SetHostingBrowser(std::unique_ptr<webview::IWebView> browser);

private:
    // The page over HostingBrowser(); nil while the service has no web address.
    hostingpage::THostingPage* HostingPage();
    void ShowHostingPageNow();
    // true: the "Edit" page replaces the picture list's tab; false: the reverse.
    void ShowHostingEdit(bool edit);
    bool FHostingPageDue = false; // a showing is queued
    bool FHostingPagePicked = false; // and the user picked the target meanwhile
    std::unique_ptr<webview::IWebView> FHostingBrowser;
    std::unique_ptr<hostingpage::THostingPage> FHostingPage; // uses FHostingBrowser: freed first

protected:
    void showEvent(QShowEvent* event) override;
    // Back in the window, the grid shows which of its pictures were deleted meanwhile.
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class AppEventFilter;

    void BuildWindow();
    void BuildMenus();
    // The menu items' theme icons (their toolbar and popup twins take them too).
    void SetMenuIcons(QMenuBar* bar);
    void BuildToolbars();
    void BuildDocks();
    void BuildPages();
    void BuildPopups();
    void BuildNonVisual(components::Application& application);
    void ConnectWindowCommands();
    void FormCreate();
    void Step(const char* name) { FStartSteps.emplace_back(name); }
    bool OpenCommandLineProject(const std::string& fileName);
    // A project that holds items this version cannot keep says so when it opens.
    static void TellSkippedItems(const TKivo_Project& project);
    void PlacePublishWindow();
    void FitIntoWorkArea();
    void FormDestroy();
    void AppEventMessage(QEvent* event, bool& handled);
    void FlipWindowOption(int which, QObject* sender);
    // Makes the views over the new engine and gives them the window's parts. A topic whose
    // window part a view event drives sets its hook here: Open makes the views again, and a
    // hook set anywhere else would be lost with the views it was set on.
    void CreateNodeViews();
    // The view-mode panel gets the engine, its frames and the views' hook.
    void CreateViewModeFrames();
    // Takes `node`'s albums and those below it out of the thumbnail panel.
    void ExtractAlbumsFromPanel(TKivo_Node* node);
    // Before the engine goes: the views are freed and the panel holds no album of it.
    void ReleaseEngineViews();
    // The project commands' part of the window: dialogs, hub, loading window, handlers.
    void BuildProjectCommands();
    void ConnectProjectCommands();
    // A new project with a new target holding a new album of the type filled from the
    // dialog's answer, made current; the album, or nil.
    TKivo_Node* CreateAlbumProject(const char* typeName, bool hide, const TNewAlbumAnswer& answer);
    TKivo_Node* AddAlbumKind(
        const char* typeName, const char* caption, bool hide, int followUp, bool follow);
    void RunFollowUp(int followUp, TKivo_Node* node);
    void SetNavState(int state);
    void ShowPictureList();
    // The pages, start page and status line of a window without a project.
    void ShowNoProject();
    // Forwards the twin's trigger to `item`'s triggered signal (see TFrmMainActions).
    void Twin(QAction* twin, QAction* item, const char* name);

    // ---- language change, update check, options dialog (F_Main_Language.cpp) ----
    void ConnectLanguageAndUpdates();
    // The options dialog's and the server dialogs' own first activation (their frames).
    void ActivateOptionsDialog();
    // The editor frames of every window, made by now, are shown to the component layer under
    // their classes, so that a language change translates them by component path too.
    void ShowFramesToComponentLayer();
    // Each frame walked afresh (two frames of one class share their entries) and given the
    // language in force, then its shared texts and the renderer frames' "Size".
    void TranslateFrames();
    void CopyTwinTexts();
    // The toolkit's own texts (its file dialogs, its standard buttons and menus) in the language
    // of `file` when the system holds the toolkit's translation of it; its English without.
    void ApplyToolkitLanguage(const TLocale_file* file);
    QPointer<QTranslator> FToolkitTranslator;
    TFrmOptions* OptionsDialog() const;
    // Shows the window and the dialogs it owns to the component layer, so that their captions
    // are translated by component path; the menu items get their component names first.
    void ShowToComponentLayer(components::Application& application);
    void NameMenuItems();
    std::function<QWidget*(std::string_view)> FFormLookup;
    // The editor frames shown to the component layer, with their components (owned by the
    // application's component tree, which frees one with its frame).
    std::vector<std::pair<QPointer<QWidget>, components::Component*>> FFrameComponents;

    // ---- the photo-object palette (F_Main_Palette.cpp) ----
    void BuildPhotoObjectPalette();
    // A cell is enabled when its item's command rule is in `enabled`, or when no rule
    // governs the item.
    void UpdatePhotoObjectPalette(const std::set<std::string>& enabled);
    palette::PhotoObjectPalette* tp_scphotoObject = nullptr; // on tb_scObject2

    // ---- the window's own fields ----
    // Makes the status bar's text in the language in force; nil for a fixed text.
    std::function<std::string()> FStatusText;
    std::unique_ptr<TKivo_AlbarixEngine> FAlbarix;
    // Made after the engine, freed before it.
    std::unique_ptr<binding::NodeViews> FViews;
    // The current project until the views exist (the views then keep it).
    TKivo_Project* FProject = nullptr;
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
    QPointer<QWidget> FPublishWindow; // not owned: may go before the window
    std::function<void()> FPublishActivation;

    // ---- publishing and the local preview (F_Main_Publish.cpp) ----
    void BuildPublishing();
    // The engine's run events to the hub.
    void ConnectPublishing();
    // Stops a working run and waits for its thread.
    void StopRun();
    publishwin::TfrmPublish* FPublishForm = nullptr;
    publishwin::TfrmUpdatePreview* FPreviewForm = nullptr;
    std::unique_ptr<webview::IWebView> FPreviewBrowser;
    TKivoWA_WebPreview* FWebPreview = nullptr; // a child of p_ViewMode

    // ---- project commands ----
    std::unique_ptr<appevents::EventHub> FEvents;
    std::unique_ptr<publishwin::TFrmLoading> FLoading; // a window of its own: stays enabled
    TfrmNewProject* FNewProject = nullptr; // children of the window
    TFrmNewAlbum* FNewAlbum = nullptr;
    TFrmSelectAlbum* FSelectAlbum = nullptr;
    TfrmPublished* FPublished = nullptr;
    TFrmProperties* FPropertiesDialog = nullptr; // not owned

    // ---- picture and editing commands, start page, hand-over import (F_Main_Pictures.cpp) ----
    void ConnectPictureCommands();
    bool ViewsFocused() const;
    void ClipboardCommand(pictures::TTextEdit operation);
    // The selected picture in the user's program; without one, `explain` says why nothing
    // opens.
    void OpenSelectedPicture(bool explain);
    void OpenLogFile();
    // The Help menu's web pages of the maker.
    void ConnectWebPages();
    // A file or web address in the user's program; says so when no program opens it.
    void OpenForUser(const std::string& target);
    // A warning box under the program's title.
    void ShowNotice(const std::string& text);
    void ShowNavState(int state);
    std::unique_ptr<pictures::PictureCommands> FPictures;
    const binding::NodeViews* FPicturesViews = nullptr; // the views FPictures works on
    std::unique_ptr<handover::DepotImport> FDepotImport;
    bool FDepotAfterRun = false; // a hand-over arrived while a run worked
    handover::DepotListener* FDepotListener = nullptr; // a child of the window
    TfrmAddPhoto* FAddPhoto = nullptr; // a child of the window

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
    T_Morb3_StructView* StructView = nullptr;
    QDockWidget* dp_Parameters = nullptr;
    TKivoWAPanel* p_ViewMode = nullptr;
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
    QMenu* FProjectMenu = nullptr; // the hidden "Project" submenu: the open projects
    QMenu* FAlbumsMenu = nullptr; // "Albums" of the hidden Projects menu: the same
    QSystemTrayIcon* ti_tray = nullptr;
};

// The integer value `valueName` of the key `keyPath`; `defaultValue` when the key or the value
// does not exist or cannot be read as one.
int ReadRegistryInteger(
    platform::RegRoot root, std::string_view keyPath, std::string_view valueName, int defaultValue);
