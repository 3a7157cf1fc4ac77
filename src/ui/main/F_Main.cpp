// The main window's construction: its widgets, menus, toolbars, dock panels and non-visual
// components, each named as the translation files and the other windows know it.
#include "F_Main.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "AppEventHub.h"
#include "C_NetUpdater.h"
#include "CatalogueExclusions.h"
#include "Component.h"
#include "DepotImport.h"
#include "EditorFrames.h"
#include "F_Loading.h"
#include "F_MainCommands.h"
#include "GridPictures.h"
#include "HostingPage.h"
#include "HostingService.h"
#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "NetUpdaterSetup.h"
#include "PasswordBox.h"
#include "PictureCommands.h"
#include "Prompter.h"
#include "U_AlbarixEngine.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_Project.h"
#include "U_Localise.h"
#include "U_Localiser.h"
#include "U_LogComponent.h"
#include "U_Morb3_StructView.h"
#include "WebView.h"

namespace {

QAction* AddItem(QMenu* menu, const char* caption, const QKeySequence& shortcut = {})
{
    // The menu owns the new action; callers keep the pointer without having to free it.
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QAction* AddCheckItem(QMenu* menu, const char* caption)
{
    QAction* action = AddItem(menu, caption);
    action->setCheckable(true);
    return action;
}

// A named place that a later window part fills (a web view, an editor-frame panel).
QWidget* NamedPlace(const char* name, QWidget* parent)
{
    auto* place = new QWidget(parent);
    place->setObjectName(QString::fromUtf8(name));
    // A layout built with a widget as its parent installs itself there, so layout() on the next
    // line is not null. Whatever is added to it later fills the place.
    new QVBoxLayout(place);
    place->layout()->setContentsMargins(0, 0, 0, 0);
    return place;
}

// Names a command after the rule that enables it (see F_MainCommands.h).
QAction* Named(QAction* action, const char* name)
{
    action->setObjectName(QString::fromUtf8(name));
    return action;
}

// The parameter panel's place in its dock: it scrolls when the dock is lower (or narrower)
// than the frame shown, and asks for room for its vertical scroll bar beside the widest frame.
class FrameScrollArea : public QScrollArea {
public:
    explicit FrameScrollArea(QWidget* parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("sb_Parameters"));
        setFrameShape(QFrame::NoFrame);
        // Lets the panel grow with the dock; without it the panel would keep its own size and
        // leave the rest of the area blank.
        setWidgetResizable(true);
    }
    QSize sizeHint() const override
    {
        // The hint follows the frame shown at the moment. A panel asking for 240 by 400 with a
        // scroll bar 14 wide gives 254 by 400, so the bar can appear without covering the frame or
        // forcing a horizontal one.
        const QSize inner = widget() != nullptr ? widget()->sizeHint() : QSize();
        return QSize(inner.width() + verticalScrollBar()->sizeHint().width(), inner.height());
    }
};

QToolBar* NamedToolBar(const char* name, const char* title, QWidget* parent)
{
    auto* bar = new QToolBar(QString::fromUtf8(title), parent);
    bar->setObjectName(QString::fromUtf8(name));
    return bar;
}

} // namespace

TFrmMain::TFrmMain(
    components::Application& application, std::vector<std::string> parameters, QWidget* parent)
    : QMainWindow(parent)
    , FParameters(std::move(parameters))
{
    setObjectName(QStringLiteral("FrmMain"));
    // The order matters. The components and the log come first, so the log already runs while the
    // window is built. BuildWindow then makes the widgets and fills FActions, so both exist when
    // the connecting steps and FormCreate run.
    BuildNonVisual(application);
    BuildWindow();
    BuildProjectCommands();
    ConnectProjectCommands();
    ConnectPictureCommands();
    FormCreate();
    FIgnoreErrorMessages = false;
    BuildPublishing();
    ShowToComponentLayer(application);
    // A save with a key file that cannot be read keeps the stored passwords as they were: the
    // user is told once, when the main loop comes back.
    passwords::SetOnKeyUnavailable([](const std::string& keyFile) {
        // The path is captured by value, because the reference is no longer valid when the timer
        // fires. The context is qApp and the lambda does not use the window, so the message does
        // not depend on the window's lifetime.
        QTimer::singleShot(0, qApp, [keyFile] {
            platform::CurrentPrompter().MessageBox(
                Localise("The key file that protects stored passwords cannot be read:") + "\n"
                    + keyFile + "\n"
                    + Localise("The passwords stay stored as they were; a password changed now is "
                               "not saved until the key file can be read again."),
                Localise("Albarix"), platform::MB_OK | platform::MB_ICONWARNING);
        });
    });
}

TFrmMain::~TFrmMain()
{
    // Takes back the handler that the constructor installed, before the rest of the window is
    // taken down.
    passwords::SetOnKeyUnavailable(nullptr);
    FormDestroy();
    // FLocalizer and FNetUpdater point into this component and dangle once it has been removed, so
    // nothing may use them after this. Without an owner there is nothing to remove it from.
    if (FComponents != nullptr && FComponents->Owner() != nullptr)
        FComponents->Owner()->Remove(FComponents); // freed here with the localiser and checker
}

void TFrmMain::BuildNonVisual(components::Application& application)
{
    // The application takes the component over; FComponents, and the localiser and updater
    // pointers got from it, are plain references that do not own anything.
    FComponents
        = application.Insert(std::make_unique<components::Component>("FrmMain", "TFrmMain"));
    FLocalizer = FComponents->Add<TLocaliser>("Localizer");
    localisation::SetProgramLocaliserSettings(*FLocalizer);
    uikit::ExcludeCodeSetTexts(FLocalizer->prop_list());
    // Settings, exclusions and the command line all go in before Loaded, so the localiser does not
    // start on a half-filled configuration.
    FLocalizer->set_parameters(FParameters);
    // Its start-up waits for the application's first activation.
    FLocalizer->Loaded();
    FNetUpdater = FComponents->Add<TNetUpdater>("NetUpdater");
    updater::ConfigureForProgram(*FNetUpdater);
    // The session starts with the window: what the first activation logs (a hand-over file
    // that cannot be read, a project on the command line that does not open) is kept.
    FLog = std::make_unique<Tlog>();
    // The files are set before Start, so the session begins with them.
    SetProgramLogFiles(*FLog);
    FLog->Start();
}

void TFrmMain::BuildWindow()
{
    setWindowTitle(QStringLiteral("Albarix"));
    setMinimumSize(640, 480);
    resize(1000, 750);
    // There may be no primary screen; the window then keeps the position the system gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        // The available area leaves out panels and task bars. On an area of 1920 by 1040 at the
        // origin its centre is 959,519, which puts the 1000 by 750 window at 460,145.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    // The menus come first, because the toolbars, docks and popups make twins of their actions.
    // The popups come last, because they connect to StructView from BuildDocks and to
    // KivoScrollPanel1 from BuildPages.
    BuildMenus();
    BuildToolbars();
    BuildDocks();
    BuildPages();
    BuildPopups();

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("TBXStatusBar1"));
    lb_info1 = new QLabel(status);
    lb_info1->setObjectName(QStringLiteral("lb_info1"));
    status->addWidget(lb_info1, 1);
    setStatusBar(status);

    struct DialogName {
        const char* name;
        QFileDialog::FileMode mode;
    };
    // The dialogs are kept in no member: they are children of the window and can be found again by
    // their object names, so a changed name here breaks such a look-up. ExistingFiles lets the
    // user pick several files, ExistingFile a single one, AnyFile also a name that does not exist
    // yet.
    for (const DialogName& d : { DialogName { "OpenDialog", QFileDialog::ExistingFiles },
             DialogName { "SaveDialog", QFileDialog::AnyFile },
             DialogName { "OpenProjectDialog", QFileDialog::ExistingFile },
             DialogName { "od_import", QFileDialog::ExistingFiles },
             DialogName { "sd_selectfolder", QFileDialog::Directory } }) {
        auto* dialog = new QFileDialog(this);
        dialog->setObjectName(QString::fromUtf8(d.name));
        dialog->setFileMode(d.mode);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    }

    ti_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    ti_tray->setObjectName(QStringLiteral("ti_tray"));
    ti_tray->setToolTip(QStringLiteral("Albarix"));
    // The reason is not looked at: a click, a double click and a request for a context menu all
    // end in Seticonized(false).
    connect(ti_tray, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason) { Seticonized(false); });
    // The connections come after the building steps, when the widgets, dialogs and actions they
    // may refer to exist.
    ConnectWindowCommands();
    ConnectLanguageAndUpdates();
}

void TFrmMain::BuildMenus()
{
    // The menu bar lives inside a fixed toolbar instead of being set as the window's own menu bar,
    // so it takes its place in the toolbar area.
    dp_Menu = NamedToolBar("dp_Menu", "Menu", this);
    dp_Menu->setMovable(false);
    auto* bar = new QMenuBar(dp_Menu);
    bar->setObjectName(QStringLiteral("tb_menu"));
    // On a desktop with a global menu a native bar would move out of the window and leave this
    // toolbar empty.
    bar->setNativeMenuBar(false);
    dp_Menu->addWidget(bar);
    addToolBar(Qt::TopToolBarArea, dp_Menu);
    // The break puts the toolbars that BuildToolbars adds later on a row below the menu.
    addToolBarBreak(Qt::TopToolBarArea);
    TFrmMainActions& a = FActions;

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    QMenu* fileNew = file->addMenu(QStringLiteral("New"));
    // A submenu is reached through its menuAction, the entry that stands for it in the menu above;
    // hiding or disabling that action affects the whole submenu.
    a.FileNew = fileNew->menuAction();
    a.CreateNewAlbum = AddItem(fileNew, "Create new album");
    a.EmptyProject = AddItem(fileNew, "Empty project");
    a.Open = AddItem(file, "Open");
    // The name is what ApplyCommandsByName goes by in CreateNodeViews. Entries such as Open and
    // Exit get none, so no rule can address them by one.
    a.Save = Named(AddItem(file, "Save"), commands::kSave);
    a.SaveAs = Named(AddItem(file, "Save as..."), commands::kSaveAs);
    a.Close = Named(AddItem(file, "Close"), commands::kClose);
    a.CloseAll = AddItem(file, "Close All");
    a.Import = AddItem(file, "Import");
    a.ProjectProperties = Named(AddItem(file, "Project properties"), commands::kProjectProperties);
    file->addSeparator();
    a.Exit = AddItem(file, "Exit");
    // Hidden entries are still created, because FActions and the twins refer to them: the project
    // pane's Import button, for one, emits this Import action.
    a.CloseAll->setVisible(false);
    a.Import->setVisible(false);

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    Named(edit->menuAction(), commands::kEditMenu);
    a.Undo = Named(AddItem(edit, "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)), commands::kUndo);
    a.Redo = Named(AddItem(edit, "Redo", QKeySequence(Qt::CTRL | Qt::Key_Y)), commands::kRedo);
    edit->addSeparator();
    a.Cut = AddItem(edit, "Cut", QKeySequence(Qt::CTRL | Qt::Key_X));
    a.Copy = AddItem(edit, "Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    a.Paste = AddItem(edit, "Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    // With Ctrl held, the shortcut leaves the plain Delete key to the widget that has the focus,
    // such as a text field.
    a.Delete = AddItem(edit, "Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    a.SelectAll = AddItem(edit, "Select All", QKeySequence(Qt::CTRL | Qt::Key_A));

    QMenu* object = bar->addMenu(QStringLiteral("Object"));
    Named(object->menuAction(), commands::kObjectMenu);
    a.AddAlbum = Named(AddItem(object, "Add album"), commands::kAddAlbum);
    a.AddSlide = Named(AddItem(object, "Add slide"), commands::kAddSlide);
    a.AddImageWall = AddItem(object, "Add image wall");
    a.AddMenu = Named(AddItem(object, "Add menu"), commands::kAddMenu);
    a.AddSlideShow = AddItem(object, "Add slideshow");
    // Separators are kept as well, so that one can be shown or hidden along with the entries
    // around it.
    a.ObjectSeparator1 = object->addSeparator();
    a.AddVideo = Named(AddItem(object, "Add video"), commands::kAddVideo);
    a.AddVideoChannel = Named(AddItem(object, "Add video channel"), commands::kAddVideoChannel);
    a.ObjectSeparator2 = object->addSeparator();
    a.AddPictures = Named(AddItem(object, "Add pictures"), commands::kAddPictures);
    a.AddFolder = Named(AddItem(object, "Add folder"), commands::kAddFolder);
    a.AddCooliris = Named(AddItem(object, "Add Cooliris"), commands::kAddCooliris);
    // Hiding a menu entry here does not hide its twins on the toolbars and in the popups: they are
    // actions of their own, and Twin copies no visibility.
    for (QAction* hidden : { a.AddSlide, a.AddImageWall, a.AddMenu, a.AddSlideShow, a.AddVideo,
             a.AddVideoChannel, a.AddCooliris })
        hidden->setVisible(false);

    QMenu* projects = bar->addMenu(QStringLiteral("Projects"));
    Named(projects->menuAction(), commands::kProjectsMenu);
    // These two submenus stay empty here. They are members because CreateNodeViews hands them to
    // the node views, and SetCurrentProject has them filled through FillProjectMenus.
    FProjectMenu = projects->addMenu(QStringLiteral("Project"));
    Named(FProjectMenu->menuAction(), commands::kProjectMenu)->setVisible(false);
    FAlbumsMenu = projects->addMenu(QStringLiteral("Albums"));
    Named(FAlbumsMenu->menuAction(), commands::kAlbumsMenu);
    a.ProjectsMenu = projects->menuAction();
    a.ProjectsMenu->setVisible(false);

    QMenu* action = bar->addMenu(QStringLiteral("Action"));
    Named(action->menuAction(), commands::kActionMenu);
    a.Publish = Named(AddItem(action, "Publish"), commands::kPublish);
    a.PublishSelected
        = Named(AddItem(action, "Publish selected album"), commands::kPublishSelectedAlbum);
    a.PublishSelected->setVisible(false);

    QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
    a.Options = AddItem(tools, "Options");
    QMenu* templ = tools->addMenu(QStringLiteral("Template"));
    AddItem(templ, "Load");
    AddItem(templ, "Save");
    AddItem(templ, "Save as...");
    a.TemplateMenu = Named(templ->menuAction(), commands::kTemplateMenu);
    a.TemplateMenu->setVisible(false);
    QMenu* photo = tools->addMenu(QStringLiteral("Photo"));
    Named(photo->menuAction(), commands::kPhotoMenu);
    a.RotateClockwise = AddItem(photo, "Rotate clockwise");
    a.RotateCounterclockwise = AddItem(photo, "Rotate Counterclockwise");
    a.AdditionalEditing = AddItem(photo, "Additional editing");
    a.ShowLog = AddItem(tools, "Log");
    a.Server = Named(AddItem(tools, "Server"), commands::kServer);

    QMenu* view = bar->addMenu(QStringLiteral("View"));
    Named(view->menuAction(), commands::kViewMenuBar);
    a.ViewPictureList = AddItem(view, "Picture list");
    a.ViewPreview = AddItem(view, "Preview");
    a.ViewSeparator = view->addSeparator();
    QMenu* sort = view->addMenu(QStringLiteral("Sort"));
    Named(sort->menuAction(), commands::kSortMenu);
    // The sort modes, like the help entries below, are kept in no member and can be reached only
    // through their menu. A changed caption or order therefore matters to code that looks for them
    // there.
    for (const char* mode : { "By name", "By date", "By range", "By type", "By size" })
        AddItem(sort, mode);
    a.SortAscending = AddItem(sort, "Ascending");
    a.SortDescending = AddItem(sort, "Descending");
    for (QAction* hidden : { a.ViewPictureList, a.ViewPreview, a.SortAscending, a.SortDescending })
        hidden->setVisible(false);

    QMenu* window = bar->addMenu(QStringLiteral("Window"));
    Named(window->menuAction(), commands::kWindowMenu);
    a.WindowProject = AddCheckItem(window, "Project");
    a.WindowParameters = AddCheckItem(window, "Parameters");
    a.WindowExport = AddCheckItem(window, "Export");
    QMenu* shortCut = window->addMenu(QStringLiteral("Short cut"));
    a.ShortCutObject = AddCheckItem(shortCut, "Object");
    a.ShortCutExport = AddCheckItem(shortCut, "Export");
    a.ShortCutFile = AddCheckItem(shortCut, "File");
    window->addSeparator();
    a.WindowStart = AddCheckItem(window, "Start");
    a.WindowEdit = AddCheckItem(window, "Edit");

    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    for (const char* item : { "Add more web space", "Albarix help", "Open log file",
             "Corvantis home page", "Albarix home page", "About" })
        AddItem(help, item);
    // The icons must be in place before BuildToolbars, BuildDocks and BuildPopups run: Twin copies
    // an entry's icon once, and an icon set later would not reach the twin.
    SetMenuIcons(bar);
}

void TFrmMain::SetMenuIcons(QMenuBar* bar)
{
    // The desktop's icon theme first; what it lacks comes from Adwaita, which the program's
    // dependencies bring along. Without a desktop (no theme, or only its base "hicolor") the
    // icons are Adwaita's, looked for in the system's data folders.
    QStringList folders = QIcon::themeSearchPaths();
    // A data folder such as /usr/share adds /usr/share/icons to the search, unless the list
    // already has it. The folders that Qt found itself stay in front.
    for (const QString& data :
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (!folders.contains(data + QStringLiteral("/icons")))
            folders.append(data + QStringLiteral("/icons"));
    QIcon::setThemeSearchPaths(folders);
    // The fallback theme is asked for an icon that the current theme lacks. The current theme
    // itself is replaced only when it is empty or the bare base theme, so a desktop's own choice
    // is kept.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // The pairs tie pointers to names, so the actions must have been created by now; a null one
    // would be dereferenced in the loop.
    const TFrmMainActions& a = FActions;
    const std::pair<QAction*, const char*> items[] = { { a.CreateNewAlbum, "document-new" },
        { a.EmptyProject, "document-new" }, { a.Open, "document-open" },
        { a.Save, "document-save" }, { a.SaveAs, "document-save-as" }, { a.Close, "window-close" },
        { a.ProjectProperties, "document-properties" }, { a.Exit, "application-exit" },
        { a.Undo, "edit-undo" }, { a.Redo, "edit-redo" }, { a.Cut, "edit-cut" },
        { a.Copy, "edit-copy" }, { a.Paste, "edit-paste" }, { a.Delete, "edit-delete" },
        { a.SelectAll, "edit-select-all" }, { a.AddAlbum, "folder-new" },
        { a.AddSlide, "x-office-presentation" }, { a.AddImageWall, "image-x-generic" },
        { a.AddVideo, "video-x-generic" }, { a.AddVideoChannel, "camera-video" },
        { a.AddPictures, "insert-image" }, { a.AddFolder, "folder" },
        { a.Publish, "document-send" }, { a.PublishSelected, "document-send" },
        { a.Options, "preferences-system" }, { a.RotateClockwise, "object-rotate-right" },
        { a.RotateCounterclockwise, "object-rotate-left" },
        { a.AdditionalEditing, "image-x-generic" }, { a.ShowLog, "text-x-generic" },
        { a.Server, "network-server" } };
    // A name found in no theme gives a null icon, and the entry then shows its caption alone.
    for (const auto& [item, name] : items)
        item->setIcon(QIcon::fromTheme(QString::fromLatin1(name)));
    // These entries have no member in FActions, so they are found by caption.
    const std::pair<const char*, const char*> byCaption[] = { { "Sort", "view-sort-ascending" },
        { "Add more web space", "list-add" }, { "Albarix help", "help-browser" },
        { "Open log file", "text-x-generic" }, { "Corvantis home page", "go-home" },
        { "Albarix home page", "web-browser" }, { "About", "help-about" } };
    // The comparison is with the English captions that BuildMenus sets, so this has to run before
    // they are translated. findChildren goes down through the submenus too, and Sort is matched by
    // the action that stands for its submenu. Each entry that has the caption gets the icon.
    for (const auto& [caption, name] : byCaption)
        for (QAction* item : bar->findChildren<QAction*>())
            if (item->text() == QString::fromUtf8(caption))
                item->setIcon(QIcon::fromTheme(QString::fromLatin1(name)));
}

void TFrmMain::BuildToolbars()
{
    TFrmMainActions& a = FActions;
    tb_scfile = NamedToolBar("tb_scfile", "File", this);
    // Here the menu's own action goes on the bar, so caption, icon and enabled state are shared
    // with the menu. Entries made from a text, like the next one, are separate actions that can be
    // shown, hidden and enabled by themselves; Twin ties them to the menu entry's command.
    tb_scfile->addAction(a.CreateNewAlbum);
    a.ToolEmptyProject = tb_scfile->addAction(QStringLiteral("Empty project"));
    a.ToolEmptyProject->setVisible(false);
    tb_scfile->addAction(a.Open);
    a.ToolSave = tb_scfile->addAction(QStringLiteral("Save"));
    Twin(a.ToolSave, a.Save, commands::kToolSave);
    // With no name given, the twin gets its icon and its command but no enabling rule of its own.
    Twin(a.ToolEmptyProject, a.EmptyProject, nullptr);

    tb_scObject = NamedToolBar("tb_scObject", "Object", this);
    a.ToolAddAlbum = tb_scObject->addAction(QStringLiteral("Add album"));
    Twin(a.ToolAddAlbum, a.AddAlbum, commands::kToolAddAlbum);
    a.ToolAddMenu = tb_scObject->addAction(QStringLiteral("Add menu"));
    Twin(a.ToolAddMenu, a.AddMenu, commands::kToolAddMenu);
    a.ToolAddSlideShow = tb_scObject->addAction(QStringLiteral("Add slideshow"));
    Twin(a.ToolAddSlideShow, a.AddSlideShow, commands::kToolAddSlideshow);
    a.ToolAddPictures = tb_scObject->addAction(QStringLiteral("Add pictures"));
    Twin(a.ToolAddPictures, a.AddPictures, commands::kToolAddPictures);
    a.ToolAddFolder = tb_scObject->addAction(QStringLiteral("Add folder"));
    Twin(a.ToolAddFolder, a.AddFolder, commands::kToolAddFolder);

    tb_scExport = NamedToolBar("tb_scExport", "Export", this);
    a.ToolPublish = tb_scExport->addAction(QStringLiteral("Publish"));
    Twin(a.ToolPublish, a.Publish, commands::kToolPublish);
    a.ToolPublishSelected = tb_scExport->addAction(QStringLiteral("Publish selected album"));
    Twin(a.ToolPublishSelected, a.PublishSelected, commands::kToolPublishSelectedAlbum);

    tb_sctools = NamedToolBar("tb_sctools", "Tools", this);
    tb_sctools->addAction(a.Server);
    // Hidden explicitly before it joins the window; otherwise the bar would appear together with
    // the window. The same holds for tb_scObject2 below.
    tb_sctools->setVisible(false);

    tb_scObject2 = NamedToolBar("tb_scObject2", "Photo objects", this);
    BuildPhotoObjectPalette();
    a.ToolAddCooliris = tb_scObject2->addAction(QStringLiteral("Cooliris"));
    Twin(a.ToolAddCooliris, a.AddCooliris, commands::kToolCooliris);
    tb_scObject2->setVisible(false);

    // The order of this list is the order of the bars in the row below the menu.
    for (QToolBar* bar : { tb_scfile, tb_scObject, tb_scExport, tb_sctools, tb_scObject2 })
        addToolBar(Qt::TopToolBarArea, bar);
    // The buttons show their icons, their captions as hints; "Add pictures" shows its caption.
    if (auto* button = qobject_cast<QToolButton*>(tb_scObject->widgetForAction(a.ToolAddPictures)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TFrmMain::BuildDocks()
{
    TFrmMainActions& a = FActions;
    dp_project = new QDockWidget(QStringLiteral("Project"), this);
    dp_project->setObjectName(QStringLiteral("dp_project"));
    QWidget* projectPane = new QWidget(dp_project);
    auto* projectLayout = new QVBoxLayout(projectPane);
    projectLayout->setContentsMargins(0, 0, 0, 0);
    // This bar belongs to the pane's layout and not to the window's toolbar area, so it moves,
    // floats and hides with the dock.
    QToolBar* tb_project = NamedToolBar("tb_project", "Project", projectPane);
    Twin(tb_project->addAction(QStringLiteral("Properties")), a.ProjectProperties,
        commands::kProjectProperties2);
    a.ProjectImport = tb_project->addAction(QStringLiteral("Import"));
    Twin(a.ProjectImport, a.Import, commands::kProjectImport);
    a.ProjectImport->setVisible(false);
    a.ProjectAddPicture = tb_project->addAction(QStringLiteral("Add Picture"));
    Twin(a.ProjectAddPicture, a.AddPictures, commands::kProjectAddPicture);
    auto* addObject = new QMenu(QStringLiteral("Add object"), tb_project);
    // The three entries carry no names. What governs them is the name given to the menu's own
    // action below: while that action is disabled, the menu cannot be opened from the bar.
    Twin(addObject->addAction(QStringLiteral("Add album")), a.AddAlbum, nullptr);
    Twin(addObject->addAction(QStringLiteral("Add pictures")), a.AddPictures, nullptr);
    Twin(addObject->addAction(QStringLiteral("Add folder")), a.AddFolder, nullptr);
    // Set by hand, because the menu has no entry in the menu bar from which Twin could copy an
    // icon.
    addObject->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    tb_project->addAction(Named(addObject->menuAction(), commands::kProjectAddObject));
    projectLayout->addWidget(tb_project);
    StructView = new T_Morb3_StructView(projectPane);
    StructView->setObjectName(QStringLiteral("StructView"));
    // Without this policy the tree would not emit customContextMenuRequested, to which BuildPopups
    // connects pm_structview.
    StructView->setContextMenuPolicy(Qt::CustomContextMenu);
    projectLayout->addWidget(StructView, 1);
    dp_project->setWidget(projectPane);

    dp_Parameters = new QDockWidget(QStringLiteral("Parameters"), this);
    dp_Parameters->setObjectName(QStringLiteral("dp_Parameters"));
    dp_Parameters->setMinimumSize(250, 250);
    auto* parameters = new FrameScrollArea(dp_Parameters);
    // setWidget hands the panel to the scroll area, which frees it and takes its size hint for the
    // dock.
    parameters->setWidget(editorframes::MakeParameterPanel(parameters));
    dp_Parameters->setWidget(parameters);

    dp_Export = new QDockWidget(QStringLiteral("Publish"), this);
    dp_Export->setObjectName(QStringLiteral("dp_Export"));
    QWidget* buttons = new QWidget(dp_Export);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(4, 2, 4, 2);
    auto* publish = new QPushButton(QStringLiteral("Publish"), buttons);
    publish->setObjectName(QStringLiteral("jbt_publish"));
    auto* publishSelected = new QPushButton(QStringLiteral("Publish selected"), buttons);
    publishSelected->setObjectName(QStringLiteral("jbt_publishselected"));
    // The push buttons are no actions, so Twin cannot serve them. They trigger the menu's action
    // itself, and whatever is connected to that action handles them too.
    connect(publish, &QPushButton::clicked, a.Publish, &QAction::trigger);
    connect(publishSelected, &QPushButton::clicked, a.PublishSelected, &QAction::trigger);
    buttonLayout->addWidget(publish);
    buttonLayout->addWidget(publishSelected);
    buttons->setFixedHeight(40);
    dp_Export->setWidget(buttons);

    // Docks added to the same area are placed one below the other, in the order of this list.
    for (QDockWidget* dock : { dp_project, dp_Parameters, dp_Export })
        addDockWidget(Qt::RightDockWidgetArea, dock);
}

void TFrmMain::BuildPages()
{
    pc_base = new QTabWidget(this);
    pc_base->setObjectName(QStringLiteral("pc_base"));
    ts_start = new QWidget(pc_base);
    ts_start->setObjectName(QStringLiteral("ts_start"));
    ts_edit = new QWidget(pc_base);
    ts_edit->setObjectName(QStringLiteral("ts_edit"));
    ts_server = new QWidget(pc_base);
    ts_server->setObjectName(QStringLiteral("ts_server"));
    // The order fixes the page indexes that other methods use: CreateNodeViews shows page 1 for
    // the picture list and hides page 2. Go by index and not by name, because ts_edit carries the
    // caption "Picture List" and ts_server the caption "Edit".
    pc_base->addTab(ts_start, QStringLiteral("Start"));
    pc_base->addTab(ts_edit, QStringLiteral("Picture List"));
    pc_base->addTab(ts_server, QStringLiteral("Edit"));
    // Page 2 starts out hidden. Hiding the tab leaves the page in place, so the indexes of the
    // others do not shift.
    pc_base->tabBar()->setTabVisible(2, false);
    setCentralWidget(pc_base);

    auto* startLayout = new QVBoxLayout(ts_start);
    htl_Nav = new QLabel(ts_start);
    htl_Nav->setObjectName(QStringLiteral("htl_Nav"));
    htl_Nav->setTextFormat(Qt::RichText);
    htl_Nav->setAlignment(Qt::AlignCenter);
    // Long translations wrap rather than widen the window past the panels beside the page.
    htl_Nav->setWordWrap(true);
    htl_Nav->setText(QStringLiteral("<h2>Albarix</h2>"));
    startLayout->addWidget(htl_Nav, 1);

    auto* editLayout = new QVBoxLayout(ts_edit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    p_ViewMode = new TKivoWAPanel(ts_edit);
    p_ViewMode->setObjectName(QStringLiteral("p_ViewMode"));
    p_ViewMode->setMinimumHeight(40);
    editLayout->addWidget(p_ViewMode);
    QToolBar* modeBar = NamedToolBar("tb_ScrollPanelMode", "Mode", ts_edit);
    cb_editmode = new QComboBox(modeBar);
    cb_editmode->setObjectName(QStringLiteral("cb_editmode"));
    // The entries stand in the same order as the pages of pc_main below: 0 is the picture list, 1
    // the preview. Changing one order means changing the other.
    cb_editmode->addItems({ QStringLiteral("Picture list"), QStringLiteral("Preview") });
    // The action shows and hides the bar and is kept in FActions; the bar itself has no member of
    // its own.
    FActions.EditModeBar = modeBar->toggleViewAction();
    modeBar->addWidget(cb_editmode);
    editLayout->addWidget(modeBar);
    pc_main = new QStackedWidget(ts_edit);
    pc_main->setObjectName(QStringLiteral("pc_main"));
    QWidget* imageView = NamedPlace("ts_ImageView", pc_main);
    KivoScrollPanel1 = new TKivoScrollPanel(imageView, QStringLiteral("KivoScrollPanel1"));
    KivoScrollPanel1->setObjectName(QStringLiteral("KivoScrollPanel1"));
    KivoScrollPanel1->setAcceptDrops(true);
    // What a cell shows while its thumbnail loads, and for a file it cannot show.
    KivoScrollPanel1->SetPictureImage(*gridpictures::WaitPicture());
    KivoScrollPanel1->SetInvalidPictureImage(*gridpictures::InvalidPicture());
    // Called once the name and both images are set, so the panel finishes its set-up with them in
    // place.
    KivoScrollPanel1->Loaded();
    imageView->layout()->addWidget(KivoScrollPanel1);
    QWidget* preview = NamedPlace("ts_Preview", pc_main);
    // The inner place has its own name inside the preview page, so a view can be put into
    // wb_preview without touching the page in pc_main.
    preview->layout()->addWidget(NamedPlace("wb_preview", preview));
    pc_main->addWidget(imageView);
    pc_main->addWidget(preview);
    editLayout->addWidget(pc_main, 1);

    auto* serverLayout = new QVBoxLayout(ts_server);
    serverLayout->setContentsMargins(0, 0, 0, 0);
    serverLayout->addWidget(NamedPlace("WebBrowser2", ts_server));
}

void TFrmMain::BuildPopups()
{
    TFrmMainActions& a = FActions;
    pm_structview = new QMenu(this);
    pm_structview->setObjectName(QStringLiteral("pm_structview"));
    // Each popup item runs its menu twin's command under a name of its own.
    auto popupItem = [this](QMenu* menu, const char* caption, QAction* item, const char* name) {
        // A new action is needed for each popup, since a single action could not carry a second
        // name with an enabling rule of its own.
        QAction* twin = AddItem(menu, caption);
        Twin(twin, item, name);
        return twin;
    };
    using namespace commands;
    popupItem(pm_structview, "Cut", a.Cut, kTreeCut);
    popupItem(pm_structview, "Copy", a.Copy, kTreeCopy);
    popupItem(pm_structview, "Paste", a.Paste, kTreePaste);
    popupItem(pm_structview, "Delete", a.Delete, kTreeDelete);
    pm_structview->addSeparator();
    popupItem(pm_structview, "Clockwise rotation", a.RotateClockwise, kTreeRotateClockwise);
    popupItem(pm_structview, "Counterclockwise rotation", a.RotateCounterclockwise,
        kTreeRotateCounterclockwise);
    QMenu* addObject = pm_structview->addMenu(QStringLiteral("Add object"));
    popupItem(addObject, "Add pictures", a.AddPictures, kTreeAddPictures);
    popupItem(addObject, "Add picture folder", a.AddFolder, kTreeAddFolder);
    popupItem(addObject, "Album", a.AddAlbum, kTreeAlbum);
    // The popup entries kept in FActions are twins of entries that BuildMenus hides. Twin does not
    // pass visibility on, so these have to be shown or hidden separately.
    a.PopupAddMenu = popupItem(addObject, "Menu", a.AddMenu, kTreeMenu);
    a.PopupAddSlide = popupItem(addObject, "Slide", a.AddSlide, kTreeSlide);
    a.PopupAddImageWall = popupItem(addObject, "Image wall", a.AddImageWall, nullptr);
    a.PopupAddSlideShow = popupItem(addObject, "SlideShow", a.AddSlideShow, nullptr);
    a.PopupAddVideo = popupItem(addObject, "Video", a.AddVideo, kTreeVideo);
    a.PopupAddVideoChannel
        = popupItem(addObject, "Video channel", a.AddVideoChannel, kTreeVideoChannel);
    a.PopupAddCooliris = popupItem(addObject, "Cooliris", a.AddCooliris, kTreeCooliris);
    a.PopupPublishSelectedSeparator = pm_structview->addSeparator();
    a.PopupPublishSelected = popupItem(
        pm_structview, "Publish selected album", a.PublishSelected, kTreePublishSelectedAlbum);
    // The signal gives a position within the widget, while popup wants one on the screen. popup
    // returns at once, so the handler does not sit in a nested event loop as it would with exec.
    connect(StructView, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { pm_structview->popup(StructView->mapToGlobal(at)); });

    pm_ImageListView = new QMenu(this);
    pm_ImageListView->setObjectName(QStringLiteral("pm_ImageListView"));
    popupItem(pm_ImageListView, "Add pictures", a.AddPictures, kThumbAddPictures);
    popupItem(pm_ImageListView, "Add picture folder", a.AddFolder, kThumbAddFolder);
    a.PopupPreviewSeparator = pm_ImageListView->addSeparator();
    a.PopupPreview = popupItem(pm_ImageListView, "Preview", a.ViewPreview, nullptr);
    pm_ImageListView->addSeparator();
    popupItem(pm_ImageListView, "Cut", a.Cut, kThumbCut);
    popupItem(pm_ImageListView, "Copy", a.Copy, kThumbCopy);
    popupItem(pm_ImageListView, "Paste", a.Paste, kThumbPaste);
    popupItem(pm_ImageListView, "Delete", a.Delete, kThumbDelete);
    popupItem(pm_ImageListView, "Clockwise rotation", a.RotateClockwise, kThumbRotateClockwise);
    popupItem(pm_ImageListView, "Counterclockwise rotation", a.RotateCounterclockwise,
        kThumbRotateCounterclockwise);
    // As for the tree, the panel emits the signal connected below only under this policy.
    KivoScrollPanel1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(KivoScrollPanel1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { pm_ImageListView->popup(KivoScrollPanel1->mapToGlobal(at)); });
}

// Makes the twin run the item's command: when the twin is triggered, the item's own triggered
// signal is emitted, so whatever is connected to the item runs once for either of them. The twin's
// checked state goes along as the argument, but the item's own check mark does not change. The
// item is the context of the connection, which therefore ends when either of the two is destroyed.
void TFrmMain::Twin(QAction* twin, QAction* item, const char* name)
{
    if (name != nullptr)
        twin->setObjectName(QString::fromUtf8(name));
    // An icon the twin already has is kept; otherwise the item's present icon is copied.
    if (twin->icon().isNull())
        twin->setIcon(item->icon());
    // Emitted directly: the twin's own rule decides, not whether the menu item is enabled.
    connect(
        twin, &QAction::triggered, item, [item](bool checked) { emit item->triggered(checked); });
}

void TFrmMain::CreateNodeViews()
{
    // The engine, the tree and the panel are dereferenced here, so FAlbarix must have been made
    // before. The views work on these objects without owning them, which is why ReleaseEngineViews
    // drops the views first.
    FViews = std::make_unique<binding::NodeViews>(*FAlbarix, *StructView, *KivoScrollPanel1);
    binding::NodeViews& views = *FViews;
    views.SetProjectMenus(FProjectMenu, FAlbumsMenu);
    // The hooks capture the window. That holds because the window owns the views, and they are
    // gone before it is.
    views.ApplyCommands = [this](const std::set<std::string>& enabled) {
        binding::ApplyCommandsByName(this, enabled);
        UpdatePhotoObjectPalette(enabled);
    };
    views.ApplyWindowOptions = [this] { ApplyWindowOptions(nullptr); };
    views.HideEditPage = [this] { pc_base->tabBar()->setTabVisible(2, false); };
    views.ShowPictureListPage = [this] {
        // The tab may be hidden, so it is made visible before the window switches to it.
        pc_base->tabBar()->setTabVisible(1, true);
        ShowPage(1);
    };
    views.ShowPictureCount = [this] { ShowPictureCount(); };
    views.ShowHostingPage = [this] { ShowHostingPage(); };
    // The service page counts as present only when the hosting settings name a web address; an
    // empty one gives false.
    views.SetServicePage(!hosting::ReadHostingSettings().webUrl.empty());
    views.BindParameterPanel = [this](TKivo_Node* node) {
        // The panel is looked up at the time of the call and may be absent; the node is then
        // simply not shown there.
        if (TKivoWAPanel* panel = ParameterPanel())
            panel->Bind(node);
    };
    views.ShowParameterPanel = [this] {
        if (TKivoWAPanel* panel = ParameterPanel())
            panel->show();
    };
    views.UpdatePreview = [this](TKivo_BoxList* album) { UpdatePreview(album); };
    // Attach comes after the hooks are set, so that whatever it brings about finds them in place.
    views.Attach();
    CreateViewModeFrames();
}

void TFrmMain::SetCurrentProject(TKivo_Project* project)
{
    // Kept even when the views exist, because CurrentProject falls back to it while there are
    // none.
    FProject = project;
    if (FViews) {
        FViews->SetCurrentProject(project);
        // Filled after the change, so the menus are built with the new project already current.
        FViews->FillProjectMenus();
    } else if (project != nullptr && FAlbarix) {
        // Without views the project is bound through the engine directly. A null project then only
        // clears FProject.
        FAlbarix->BindProject(project);
    }
}

void TFrmMain::UpdateCommands()
{
    // Before the views are made and after they are released there are no rules to apply, so the
    // call does nothing.
    if (FViews)
        FViews->UpdateCommands(CurrentProject() != nullptr);
}

void TFrmMain::ExtractAlbumsFromPanel(TKivo_Node* node)
{
    if (node == nullptr)
        return;
    // The node itself comes first and its children after it, down to the leaves, so an album
    // nested in another one is taken out too. The loop goes by index and relies on ExtractNode
    // leaving the node's list of children as it is.
    KivoScrollPanel1->ExtractNode(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        ExtractAlbumsFromPanel(node->GetChild(i));
}

void TFrmMain::ReleaseEngineViews()
{
    // Without an engine no project or node views can be attached, so there is nothing to undo.
    if (!FAlbarix)
        return;
    // The views go first, as they refer to the engine, the tree and the panel. From here on
    // CurrentNode, CurrentAlbum, CurrentServer and CurrentRoot give null, and CurrentProject
    // answers with FProject.
    FViews.reset();
    // The callbacks are cleared before the albums are taken out, so that neither this work nor the
    // engine's later end calls into views that no longer exist.
    FAlbarix->SetOnInsertClip(nullptr);
    FAlbarix->SetOnInsertNode(nullptr);
    FAlbarix->SetOnExtractNode(nullptr);
    FAlbarix->SetOnMoveNode(nullptr);
    FAlbarix->SetOnBindNode(nullptr);
    // Goes through every project the engine holds and not just the current one, because the panel
    // may still know albums of the others.
    for (int i = 0; i < FAlbarix->Count(); ++i)
        ExtractAlbumsFromPanel(FAlbarix->Project(i));
    // Unbound last, after the albums have been taken out of it.
    KivoScrollPanel1->BindNode(nullptr);
    // A layout the tree still has pending must not reach the nodes of a freed engine.
    StructView->ReleaseKivo();
}

TKivo_Project* TFrmMain::CurrentProject() const
{
    // The views' project has precedence while they exist, even when it is null; FProject serves
    // before they are made and after they are released.
    return FViews ? FViews->Project() : FProject;
}

TKivo_Node* TFrmMain::CurrentNode() const
{
    // Null can mean either that there are no views or that no node is bound, so callers have to
    // check. The same goes for the album, server and root below.
    return FViews ? FViews->Node() : nullptr;
}

TKivo_BoxList* TFrmMain::CurrentAlbum() const
{
    return FViews ? FViews->BoxList() : nullptr;
}

TKivo_Server* TFrmMain::CurrentServer() const
{
    return FViews ? FViews->Server() : nullptr;
}

TKivo_Node* TFrmMain::CurrentRoot() const
{
    return FViews ? FViews->Root() : nullptr;
}

TKivo_AlbarixProjectProperties* TFrmMain::CurrentProperties() const
{
    const TKivo_Project* project = CurrentProject();
    // The cast also gives null when the properties are of another type or absent, so one null
    // check at the caller covers these cases and a missing project.
    return project != nullptr ? dynamic_cast<TKivo_AlbarixProjectProperties*>(project->Properties())
                              : nullptr;
}

void TFrmMain::SetPublishWindow(QWidget* window, std::function<void()> activationStep)
{
    // The window and its step are replaced together, so a step is not left behind for an earlier
    // window.
    FPublishWindow = window;
    FPublishActivation = std::move(activationStep);
}

void TFrmMain::SetWorkAreaForTest(const QRect& area)
{
    FWorkArea = area;
}

void TFrmMain::SetStatusText(const QString& text)
{
    // A fixed text drops the function kept by ShowStatus; otherwise FStatusText would still stand
    // for a status that is no longer shown.
    FStatusText = nullptr;
    lb_info1->setText(text);
}

void TFrmMain::ShowStatus(std::function<std::string()> compose)
{
    // The function is kept and not just its result, so the same status can be composed again
    // later.
    FStatusText = std::move(compose);
    // The member is called and not the parameter, which has been moved from. An empty function
    // clears the label; calling it would throw std::bad_function_call.
    lb_info1->setText(FStatusText ? QString::fromStdString(FStatusText()) : QString());
}
