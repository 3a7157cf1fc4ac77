// The main window's end and its window commands: the stop and save questions, what is stored
// when the window goes, the dock panels and toolbars that the Window menu and the window option
// show, the pages, and the tray icon.
#include "F_Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>

#include "PhotoObjectPalette.h"
#include "Prompter.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_Project.h"
#include "U_Localise.h"

namespace {

// The values travel as a plain int to FlipWindowOption, whose default branch handles kExportPanel.
// A new panel needs its own case there, or it would flip the export option.
enum WindowPanel { kProjectPanel, kParametersPanel, kExportPanel };

// Turns a dock panel's close button into the same flip as its Window menu item. The button
// closes the panel from inside the program (no spontaneous event); the window's own code only
// hides and shows panels, so every close is the user's.
class DockCloseWatcher : public QObject {
public:
    // The dock is the parent, so it deletes its watcher and the caller keeps no pointer.
    DockCloseWatcher(QDockWidget* dock, std::function<void()> onClose)
        : QObject(dock)
        , onClose_(std::move(onClose))
    {
        dock->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The flip runs before the dock handles the event. The base filter then returns false, so
        // the close goes on and the dock hides itself.
        if (event->type() == QEvent::Close)
            onClose_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClose_;
};

// Returns the id of the pressed button. The caller picks the button set, so the answer can also be
// Cancel; the warning icon is added here.
int AskYesNo(const std::string& text, unsigned buttons)
{
    return platform::CurrentPrompter().MessageBox(
        Localise(text), Localise("Albarix"), buttons | platform::MB_ICONWARNING);
}

} // namespace

void TFrmMain::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// True lets the window close. The publication question comes first, and any answer but Yes ends
// the method before the save question is put.
bool TFrmMain::FormCloseQuery()
{
    if (!FAlbarix || FAlbarix->Count() == 0)
        return true;
    if (FAlbarix->Exporting()) {
        if (AskYesNo("Do you want to stop the publication", platform::MB_YESNO) != platform::IDYES)
            return false;
        FAlbarix->SetExporting(false);
    }
    return AskSaveProject();
}

bool TFrmMain::AskSaveProject()
{
    if (!FAlbarix || !FAlbarix->Modified())
        return true;
    switch (AskYesNo("Do you want to save your project", platform::MB_YESNOCANCEL)) {
    case platform::IDYES:
        // A project that was not written is not given up.
        return SaveProject();
    case platform::IDNO:
        return true;
    // Cancel and any unexpected answer count as "do not go on", so unsaved changes are given up
    // only on an explicit No.
    default:
        return false;
    }
}

void TFrmMain::FormDestroy()
{
    // The flag is set before any work, so a repeated or nested call returns here and nothing is
    // stored or released twice.
    if (FDestroyed)
        return;
    FDestroyed = true;
    // Options that were never loaded must not be written back over the stored ones.
    if (FOptionsLoaded) {
        TKivoZarn_WindowsEditorOption& option = *AlbarixData()->WindowsEditorOption();
        if (FPublishWindow != nullptr) {
            const QRect place = FPublishWindow->geometry();
            option.SetInfologWindowX(place.left());
            option.SetInfologWindowY(place.top());
            option.SetInfologWindowWidth(place.width());
            option.SetInfologWindowHeight(place.height());
        }
        // Comes after the window's place has been copied into the option, so that the place is
        // stored too.
        AlbarixData()->SaveReg();
    }
    // The views let go of the engine's projects first; freeing the engine then stops a run
    // that still works and waits for it.
    ReleaseEngineViews();
    FAlbarix.reset();
}

// Call this once, after the actions, docks and toolbars exist. A second call would double the
// connections, and two flips per click would cancel each other out.
void TFrmMain::ConnectWindowCommands()
{
    TFrmMainActions& a = FActions;
    connect(a.Exit, &QAction::triggered, this, &QWidget::close);
    connect(a.WindowProject, &QAction::triggered, this,
        [this] { FlipWindowOption(kProjectPanel, FActions.WindowProject); });
    connect(a.WindowParameters, &QAction::triggered, this,
        [this] { FlipWindowOption(kParametersPanel, FActions.WindowParameters); });
    connect(a.WindowExport, &QAction::triggered, this,
        [this] { FlipWindowOption(kExportPanel, FActions.WindowExport); });
    new DockCloseWatcher(dp_project, [this] { FlipWindowOption(kProjectPanel, dp_project); });
    new DockCloseWatcher(
        dp_Parameters, [this] { FlipWindowOption(kParametersPanel, dp_Parameters); });
    new DockCloseWatcher(dp_Export, [this] { FlipWindowOption(kExportPanel, dp_Export); });

    const std::pair<QAction*, QToolBar*> shortCuts[] = { { a.ShortCutObject, tb_scObject },
        { a.ShortCutExport, tb_scExport }, { a.ShortCutFile, tb_scfile } };
    for (const auto& [item, bar] : shortCuts) {
        item->setChecked(true);
        // `bar = bar` copies the pointer into the lambda, as a structured binding cannot be
        // captured directly before C++20.
        connect(
            item, &QAction::triggered, bar, [bar = bar] { bar->setVisible(!bar->isVisible()); });
        // The tick follows the bar's real visibility. setChecked does not emit triggered, so this
        // cannot loop back into the lambda above.
        connect(bar, &QToolBar::visibilityChanged, item, &QAction::setChecked);
    }
    connect(a.WindowStart, &QAction::triggered, this, [this] { ShowPage(0); });
    connect(a.WindowEdit, &QAction::triggered, this, [this] { ShowPage(1); });
    connect(pc_base, &QTabWidget::currentChanged, this, [this](int index) {
        FActions.WindowStart->setChecked(index == 0);
        FActions.WindowEdit->setChecked(index == 1);
    });
    // currentChanged reports only later changes, so the first tick is set by hand.
    a.WindowStart->setChecked(true);
}

void TFrmMain::ShowPage(int index)
{
    pc_base->setCurrentIndex(index);
}

// Flips the option first and derives the view from it. Closing the project dock while its option
// is true makes the option false, clears the menu tick and leaves the dock to its own close.
void TFrmMain::FlipWindowOption(int which, QObject* sender)
{
    TKivoZarn_WindowsEditorOption& option = *AlbarixData()->WindowsEditorOption();
    switch (which) {
    case kProjectPanel:
        option.SetProjectWindow(!option.GetProjectWindow());
        break;
    case kParametersPanel:
        option.SetParametersWindow(!option.GetParametersWindow());
        break;
    default:
        option.SetExportWindow(!option.GetExportWindow());
        break;
    }
    ApplyWindowOptions(sender);
}

void TFrmMain::ApplyWindowOptions(QObject* sender)
{
    const TKivoZarn_WindowsEditorOption& option = *AlbarixData()->WindowsEditorOption();
    const std::pair<QDockWidget*, bool> panels[]
        = { { dp_Parameters, option.GetParametersWindow() },
              { dp_project, option.GetProjectWindow() }, { dp_Export, option.GetExportWindow() } };
    // A dock that is the sender is closing itself and is skipped. With a menu action as sender,
    // all three docks are set.
    for (const auto& [dock, visible] : panels)
        if (dock != sender)
            dock->setVisible(visible);
    FActions.WindowProject->setChecked(option.GetProjectWindow());
    FActions.WindowParameters->setChecked(option.GetParametersWindow());
    FActions.WindowExport->setChecked(option.GetExportWindow());
    // The very big size wins when both options are set: 40, not 24.
    const int iconSize = option.GetVeryBigIcons() ? 40 : option.GetBigIcons() ? 24 : 16;
    for (QToolBar* bar : { tb_scfile, tb_scObject, tb_scExport, tb_sctools, tb_scObject2 })
        bar->setIconSize(QSize(iconSize, iconSize));
    tp_scphotoObject->SetPictureSize(iconSize);
    tb_scObject2->hide();
}

void TFrmMain::Seticonized(bool value)
{
    if (value) {
        // A set TrayAvailable function replaces the system query.
        if (!(TrayAvailable ? TrayAvailable() : QSystemTrayIcon::isSystemTrayAvailable())) {
            // Without a tray there would be no way back to hidden windows: both are minimised.
            showMinimized();
            if (FPublishWindow != nullptr)
                FPublishWindow->showMinimized();
            return;
        }
        // Reached only with a tray present; the minimising branch above leaves FIconized as it
        // was.
        FIconized = true;
        ti_tray->show();
        hide();
        if (FPublishWindow != nullptr)
            FPublishWindow->hide();
        return;
    }
    FIconized = false;
    ti_tray->hide();
    if (FPublishWindow != nullptr)
        FPublishWindow->showNormal();
    showNormal();
    raise();
    // Raised after the main window, so the publish window ends up in front and active.
    if (FPublishWindow != nullptr) {
        FPublishWindow->show();
        FPublishWindow->raise();
        FPublishWindow->activateWindow();
    }
}

void TFrmMain::RefreshProjectViews()
{
    UpdateCommands();
}

// Returns null without an engine or a match. The names are compared as they stand, so another
// spelling of the same path does not match.
TKivo_Project* TFrmMain::FindOpenProject(const std::string& fileName) const
{
    TKivo_Project* found = nullptr;
    if (!FAlbarix)
        return found;
    // The loop does not stop at a hit, so of several projects with the same file name the last one
    // is returned.
    for (int i = 0; i < FAlbarix->Count(); ++i) {
        TKivo_Project* project = FAlbarix->Project(i);
        const auto* properties
            = dynamic_cast<const TKivo_AlbarixProjectProperties*>(project->Properties());
        // The cast gives null for properties of another type, and such projects are passed over.
        if (properties != nullptr && properties->FileName() == fileName)
            found = project;
    }
    return found;
}
