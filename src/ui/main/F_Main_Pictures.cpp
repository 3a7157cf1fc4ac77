// The main window's picture and editing commands, its start page and the hand-over import:
// the window's half of them (dialogs, focus, pages, status text); the work is done by
// pictures::PictureCommands and handover::DepotImport.
#include "F_Main.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>

#include <functional>
#include <optional>
#include <utility>

#include "AppMessages.h"
#include "DepotFile.h"
#include "DepotImport.h"
#include "F_About.h"
#include "F_AddPhoto.h"
#include "F_Buy.h"
#include "FileFilters.h"
#include "Format.h"
#include "KivoRenderPanel.h"
#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "PictureCommands.h"
#include "Process.h"
#include "Prompter.h"
#include "ServerFrameKit.h"
#include "StartPage.h"
#include "U_AlbarixEngine.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_AlbumVisitors.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_VideoAlbum.h"
#include "U_Localise.h"
#include "U_LogComponent.h"
#include "U_LogFile.h"
#include "U_Morb3_StructView.h"
#include "WidgetKit.h"

namespace {

// Searches the window's whole object tree and compares the entire text, so "&About" or a
// translated caption does not match "About". The set-up methods therefore look items up once,
// under their English captions, and hang their handlers on the pointers found. With two items of
// one caption the first found wins; with none the result is null, which each caller checks.
QAction* FindItem(QWidget* window, const char* caption)
{
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == QString::fromUtf8(caption))
            return action;
    return nullptr;
}

// The Delete key in the structure tree or the thumbnail panel, while it has the focus.
class DeleteKeyFilter : public QObject {
public:
    DeleteKeyFilter(QObject* parent, std::function<void()> onDelete)
        : QObject(parent)
        , FOnDelete(std::move(onDelete))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A key that the focused widget leaves unhandled travels on to its parents and passes this
        // filter again. Comparing with the focus widget lets only the tree or the panel itself
        // count, so Delete pressed in an editor nested inside them does not remove nodes.
        if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad flag is masked out, so the Del key of the number block works too.
            // Shift+Delete or Ctrl+Delete keep their modifier and pass through untouched.
            if (key->key() == Qt::Key_Delete
                && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                FOnDelete();
                // Ends the key's journey here: the watched widget does not also act on it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnDelete;
};

// A file choice titled with the item's caption.
platform::FileChoice ChoiceTitledBy(const QAction* item)
{
    platform::FileChoice choice;
    // The text is a copy, so the item keeps its mnemonic mark: "&Load" gives the title "Load" and
    // the menu stays as it was.
    choice.title = item->text().remove(QLatin1Char('&')).toStdString();
    return choice;
}

} // namespace

// Makes the commands at the first request and again whenever the window has another views object,
// since they hold references to the engine and the views. The result is null without views or an
// engine. Handlers ask for it at each use instead of keeping the pointer, which a later call may
// have replaced.
pictures::PictureCommands* TFrmMain::Pictures()
{
    binding::NodeViews* views = Views();
    if (views == nullptr || !FAlbarix) {
        FPictures.reset();
        FPicturesViews = nullptr;
        return nullptr;
    }
    if (FPictures && FPicturesViews == views)
        return FPictures.get();
    FPictures = std::make_unique<pictures::PictureCommands>(
        *FAlbarix, *views, *StructView, *KivoScrollPanel1);
    FPicturesViews = views;
    pictures::PictureCommands& commands = *FPictures;
    // The progress dialog is made at the top of ConnectPictureCommands, before any handler there
    // can ask for the commands.
    commands.SetProgress(FAddPhoto);
    commands.EnableWindow = [this](bool on) { setEnabled(on); };
    // The commands show only the picture count, which a language change composes again.
    commands.SetStatusText = [this](const std::string&) { ShowPictureCount(); };
    // Remembers the folder, in which the dialogs of AddPictures and AddFolder then open.
    commands.SetPictureFolder = [this](const std::string& folder) { FMyPic = folder; };
    commands.RefreshParameterPanel = [this] {
        if (TKivoWAPanel* panel = ParameterPanel())
            panel->refresh();
    };
    handover::ImportDialogs dialogs;
    dialogs.NewProject = [this] { NewProject({}, false); };
    dialogs.AddAlbum = [this] { AddAlbum({}, false); };
    // The dialog works on a temporary group, but its index is applied to the list passed in, so
    // both must hold the same albums in the same order. Index 2 returns albums[2]; a negative
    // index, or one past the end, returns null.
    dialogs.SelectAlbum = [this](const std::vector<TKivo_Node*>& albums) -> TKivo_Node* {
        auto group = New<TKivo_Group>();
        GetAlbumList(CurrentProject(), group.get());
        const int index = AskSelectAlbum(group.get());
        // The group only lends the albums to the dialog. Each is taken out and its owning pointer
        // let go without deleting, otherwise the group would destroy the albums when it goes out
        // of scope. Taking child 0 until the count is 0 avoids skipping any as the others move up.
        while (group->GetChildCount() > 0)
            (void)group->Extract(group->GetChild(0)).release();
        return index >= 0 && index < static_cast<int>(albums.size()) ? albums[index] : nullptr;
    };
    // The import refers to the same commands and views, so it is made anew together with them.
    FDepotImport = std::make_unique<handover::DepotImport>(
        commands, *views, *StructView, std::move(dialogs));
    return FPictures.get();
}

// To be run once: a second run would connect each handler again, and one click would then act
// twice. The handlers fetch the commands when triggered, so they stay valid when Pictures()
// replaces them.
void TFrmMain::ConnectPictureCommands()
{
    FAddPhoto = new TfrmAddPhoto(this);
    TFrmMainActions& a = FActions;
    // Page 1, the picture list, is shown afterwards even if the file dialog was cancelled or no
    // album is current.
    connect(a.AddPictures, &QAction::triggered, this, [this] {
        AddPictures();
        ShowPage(1);
    });
    connect(a.AddFolder, &QAction::triggered, this, [this] {
        AddFolder();
        ShowPage(1);
    });
    // These hooks run the bare commands, without the switch to page 1 that the menu actions add.
    FollowAddPictures = [this] { AddPictures(); };
    FollowAddVideos = [this] { AddVideos(); };
    FollowSetVideoFile = [this] { SetVideoFile(); };
    // A language change calls this hook with 0, which composes the navigation text again from the
    // translated captions.
    SetNavStateHook = [this](int state) { ShowNavState(state); };
    connect(htl_Nav, &QLabel::linkActivated, this,
        [this](const QString& anchor) { htl_NavAnchorClick(anchor); });

    connect(
        a.Copy, &QAction::triggered, this, [this] { ClipboardCommand(pictures::TTextEdit::Copy); });
    connect(
        a.Cut, &QAction::triggered, this, [this] { ClipboardCommand(pictures::TTextEdit::Cut); });
    connect(a.Paste, &QAction::triggered, this,
        [this] { ClipboardCommand(pictures::TTextEdit::Paste); });
    // Unlike Cut, this does nothing for a focused text field; it acts on the selection of the
    // views only.
    connect(a.Delete, &QAction::triggered, this, [this] {
        if (ViewsFocused())
            DeleteSelection();
    });
    // One filter serves both widgets. It checks the focus itself, so DeleteSelection is called
    // without asking ViewsFocused.
    auto* deleteKey = new DeleteKeyFilter(this, [this] { DeleteSelection(); });
    StructView->installEventFilter(deleteKey);
    KivoScrollPanel1->RenderPanel()->installEventFilter(deleteKey);
    connect(a.SelectAll, &QAction::triggered, this, [this] {
        if (ViewsFocused())
            if (pictures::PictureCommands* commands = Pictures())
                commands->SelectAll();
    });
    // Angles count counterclockwise: a clockwise quarter turn is -90, the opposite command passes
    // 90.
    connect(a.RotateClockwise, &QAction::triggered, this, [this] {
        if (pictures::PictureCommands* commands = Pictures())
            commands->Rotate(-90);
    });
    connect(a.RotateCounterclockwise, &QAction::triggered, this, [this] {
        if (pictures::PictureCommands* commands = Pictures())
            commands->Rotate(90);
    });
    connect(a.AdditionalEditing, &QAction::triggered, this, [this] { OpenSelectedPicture(true); });
    connect(a.Undo, &QAction::triggered, this, [this] {
        if (pictures::PictureCommands* commands = Pictures())
            commands->Undo();
    });
    connect(a.Redo, &QAction::triggered, this, [this] {
        if (pictures::PictureCommands* commands = Pictures())
            commands->Redo();
    });
    const std::pair<const char*, TKivo_SORT_MODE> sorts[] = { { "By name", KIVO_SORT_BY_NAME },
        { "By date", KIVO_SORT_BY_DATE }, { "By range", KIVO_SORT_BY_RANGE },
        { "By type", KIVO_SORT_BY_TYPE }, { "By size", KIVO_SORT_BY_SIZE } };
    // A caption without an item is skipped. The mode is captured by value because the table ends
    // with this method while the handlers live on.
    for (const auto& [caption, mode] : sorts)
        if (QAction* item = FindItem(this, caption))
            connect(item, &QAction::triggered, this, [this, mode = mode] {
                if (pictures::PictureCommands* commands = Pictures())
                    commands->Sort(mode);
            });
    // Items are told apart by their exact untranslated text, so this must run before a language is
    // applied to the menu. The item is passed on so that the dialog's title follows its caption at
    // the time of the click.
    if (QMenu* templates = a.TemplateMenu->menu())
        for (QAction* item : templates->actions()) {
            if (item->text() == QStringLiteral("Load"))
                connect(
                    item, &QAction::triggered, this, [this, item] { xi_loadTemplateClick(item); });
            else if (item->text() == QStringLiteral("Save"))
                connect(
                    item, &QAction::triggered, this, [this, item] { xi_saveTemplateClick(item); });
        }
    connect(a.ShowLog, &QAction::triggered, this, [this] { OpenLogFile(); });
    if (QAction* item = FindItem(this, "Open log file"))
        connect(item, &QAction::triggered, this, [this] { OpenLogFile(); });
    ConnectWebPages();
    if (QAction* item = FindItem(this, "About"))
        connect(item, &QAction::triggered, this, [this] {
            if (auto* about = qobject_cast<TFrmAbout*>(Form("TFrmAbout")))
                about->ShowModal();
        });

    // The drop action and the last argument are ignored: a drop always adds the files at the given
    // index, whether the source offered a copy or a move.
    KivoScrollPanel1->RenderPanel()->SetOnDropFile(
        [this](
            TKivoPanel*, const std::vector<std::string>& files, Qt::DropAction, int index, bool) {
            if (pictures::PictureCommands* commands = Pictures())
                commands->DropFiles(files, index);
        });
    // A double click with no picture selected stays silent, while the menu command for additional
    // editing explains what is missing.
    KivoScrollPanel1->SetOnDblClick([this](TKivoPanel*) {
        if (KivoScrollPanel1->Focused())
            OpenSelectedPicture(false);
    });

    // A notification arrives as the registered message does, through the window's filter.
    FDepotListener = new handover::DepotListener(this);
    FDepotListener->OnDepotChanged = [this] {
        // The event queue takes ownership of the event. Posting also lets the listener's callback
        // return before the window handles the change.
        QCoreApplication::postEvent(this, new QEvent(appmessages::DepotFileChangedMessage()));
    };
    // Listening starts after the callback is set, so a notification cannot arrive with nobody to
    // take it.
    FDepotListener->Listen();
    ShowNavState(startpage::kWelcome);
}

bool TFrmMain::ViewsFocused() const
{
    return pictures::FocusTargetOf(QApplication::focusWidget(), KivoScrollPanel1, StructView)
        == pictures::TFocusTarget::Views;
}

// The widget with the focus decides what the command means: the views copy, cut or paste their
// selection, a text field edits its text, and anything else, such as a button, ignores it.
void TFrmMain::ClipboardCommand(pictures::TTextEdit operation)
{
    QWidget* focus = QApplication::focusWidget();
    switch (pictures::FocusTargetOf(focus, KivoScrollPanel1, StructView)) {
    case pictures::TFocusTarget::Views:
        if (operation == pictures::TTextEdit::Copy) {
            CopySelection();
        } else if (operation == pictures::TTextEdit::Cut) {
            // Copy comes first, because after the deletion there would be no selection left to
            // copy.
            CopySelection();
            DeleteSelection();
        } else {
            PasteSelection();
        }
        break;
    case pictures::TFocusTarget::TextEdit:
        pictures::EditText(focus, operation);
        break;
    case pictures::TFocusTarget::Other:
        break;
    }
}

void TFrmMain::AddPictures()
{
    pictures::PictureCommands* commands = Pictures();
    if (commands == nullptr || CurrentAlbum() == nullptr)
        return;
    // Views() needs no check here, since Pictures() returns null when there are none. The mode is
    // set before the dialog opens, so it stays changed even when the user cancels.
    Views()->SetEditMode(0);
    platform::FileChoice choice;
    choice.title = FActions.AddPictures->text().remove(QLatin1Char('&')).toStdString();
    choice.folder = FMyPic;
    choice.filter = filedialogs::QtFileFilter(pictures::AddPicturesFilter());
    const std::vector<std::string> files = platform::CurrentPrompter().ChooseOpenFiles(choice);
    // The list is handed on as the dialog returned it, with no test here for an empty choice.
    commands->AddPictures(files);
}

void TFrmMain::AddFolder()
{
    pictures::PictureCommands* commands = Pictures();
    if (commands == nullptr || CurrentAlbum() == nullptr)
        return;
    Views()->SetEditMode(0);
    platform::FileChoice choice;
    choice.title = Localise("Add picture folder");
    choice.folder = FMyPic;
    // A cancelled dialog gives no value, and nothing is added.
    if (std::optional<std::string> folder = platform::CurrentPrompter().ChooseFolder(choice))
        commands->AddFolder(*folder);
}

void TFrmMain::AddVideos()
{
    pictures::PictureCommands* commands = Pictures();
    if (commands == nullptr)
        return;
    // Here the mode is reset before the node's type is checked, so it changes even when the
    // current node is no media channel and the method then returns.
    Views()->SetEditMode(0);
    if (dynamic_cast<TKivo_MediaChannel*>(CurrentNode()) == nullptr)
        return;
    platform::FileChoice choice;
    choice.title = Localise("Add videos");
    choice.filter = filedialogs::QtFileFilter(filedialogs::kVideoFilter);
    commands->AddVideos(platform::CurrentPrompter().ChooseOpenFiles(choice));
}

void TFrmMain::SetVideoFile()
{
    pictures::PictureCommands* commands = Pictures();
    if (commands == nullptr)
        return;
    Views()->SetEditMode(0);
    // The file is set on a video album only; with any other current node no dialog opens.
    if (dynamic_cast<TKivo_VideoAlbum*>(CurrentNode()) == nullptr)
        return;
    platform::FileChoice choice;
    choice.title = Localise("Add video file");
    choice.filter = filedialogs::QtFileFilter(filedialogs::kVideoFilter);
    if (std::optional<std::string> file = platform::CurrentPrompter().ChooseOpenFile(choice))
        commands->SetVideoFile(*file);
}

void TFrmMain::CopySelection()
{
    if (pictures::PictureCommands* commands = Pictures())
        commands->CopySelection();
}

void TFrmMain::PasteSelection()
{
    if (pictures::PictureCommands* commands = Pictures())
        commands->PasteSelection();
}

void TFrmMain::DeleteSelection()
{
    if (pictures::PictureCommands* commands = Pictures())
        commands->DeleteSelection();
}

void TFrmMain::ShowPictureCount()
{
    // The status takes a function, not a finished text, so that the count can be composed again in
    // another language. It fetches the commands on each run, as a captured pointer could be
    // outdated by then, and gives an empty text when there are none.
    ShowStatus([this] {
        const pictures::PictureCommands* commands = Pictures();
        return commands != nullptr ? commands->PictureCountText() : std::string();
    });
}

void TFrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; isActiveWindow()
    // keeps only the gain. Picture files may have been moved or restored in another program
    // meanwhile. The views may not exist yet when the first such event arrives.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FViews)
        FViews->RefreshMissingPictures();
}

void TFrmMain::OpenSelectedPicture(bool explain)
{
    pictures::PictureCommands* commands = Pictures();
    TKivo_PhotoBoxList* picture = commands != nullptr ? commands->SelectedPicture() : nullptr;
    if (picture != nullptr)
        OpenForUser(picture->FileName());
    else if (explain)
        ShowNotice(Localise("Select a picture first."));
}

void TFrmMain::OpenLogFile()
{
    // The log is written now, then shown in the user's text editor.
    if (FLog->Files().Count() == 0)
        return;
    // The first log file is taken as the main one; the count check before it keeps the index
    // valid.
    TLogFile& main = FLog->Files()[0];
    main.DoSave();
    OpenForUser(main.FqFileName());
}

void TFrmMain::ConnectWebPages()
{
    // The maker's pages are settings: an item without a web address is disabled.
    const std::pair<const char*, std::function<std::string()>> pages[] = {
        { "Add more web space", [] { return serverframes::WebSpacePurchasePage(); } },
        { "Albarix help", [] { return aboutbox::MakerPage("HelpUrl"); } },
        { "Albarix home page", [] { return aboutbox::MakerHomePage(); } },
        { "Corvantis home page", [] { return aboutbox::MakerPage("CompanyUrl"); } },
    };
    for (const auto& [caption, address] : pages) {
        QAction* item = FindItem(this, caption);
        if (item == nullptr)
            continue;
        item->setEnabled(serverframes::IsWebAddress(address()));
        // The address is asked for at set-up to enable the item and again at each click. The
        // setting may have changed in between while the item's state did not, hence the second
        // check. The function is copied because the table is local.
        connect(item, &QAction::triggered, this, [this, address = address] {
            // A translation may replace the address, but only with another web address.
            const std::string page = address();
            if (serverframes::IsWebAddress(page))
                OpenForUser(uikit::LocalisedWebAddress(page));
        });
    }
}

void TFrmMain::OpenForUser(const std::string& target)
{
    // The failure callback may run after this call has returned. The guarded pointer turns null if
    // the window is gone by then, and the notice is dropped; the target is captured by copy for
    // the same reason.
    QPointer<TFrmMain> window(this);
    const auto cannotOpen = [window, target](int) {
        if (window)
            window->ShowNotice(
                platform::Format(Localise("No program could open \"%s\"."), { target }));
    };
    // Failure can be reported in two ways: by the callback, or at once by a false result. Both end
    // in the same notice, which ignores the code, so -1 is only a filler.
    if (!platform::OpenWithDefaultProgram(target, {}, cannotOpen))
        cannotOpen(-1);
}

void TFrmMain::ShowNotice(const std::string& text)
{
    platform::CurrentPrompter().MessageBox(
        text, Localise("Albarix"), platform::MB_OK | platform::MB_ICONWARNING);
}

void TFrmMain::xi_loadTemplateClick(QAction* Sender)
{
    pictures::PictureCommands* commands = Pictures();
    if (commands == nullptr || CurrentAlbum() == nullptr)
        return;
    if (std::optional<std::string> file
        = platform::CurrentPrompter().ChooseOpenFile(ChoiceTitledBy(Sender)))
        commands->LoadTemplate(*file);
}

void TFrmMain::xi_saveTemplateClick(QAction* Sender)
{
    pictures::PictureCommands* commands = Pictures();
    if (commands == nullptr || CurrentAlbum() == nullptr)
        return;
    const std::optional<std::string> file
        = platform::CurrentPrompter().ChooseSaveFile(ChoiceTitledBy(Sender));
    // No value means the dialog was cancelled, which is not an error and shows no message.
    if (!file)
        return;
    if (const platform::FileResult saved = commands->SaveTemplate(*file); !saved)
        platform::CurrentPrompter().MessageBox(
            saved.message, Localise("Albarix"), platform::MB_OK | platform::MB_ICONERROR);
}

// The captions are read from the live actions and the tab, so the page's links name the commands
// as the menus do. They are fixed in the text once set, so a language change has to call this
// again.
void TFrmMain::ShowNavState(int state)
{
    startpage::NavCaptions captions;
    captions.createNewAlbum = FActions.CreateNewAlbum->text().toStdString();
    captions.pictureList = pc_base->tabText(1).toStdString();
    captions.publish = FActions.Publish->text().toStdString();
    htl_Nav->setText(startpage::NavDisplayHtml(startpage::NavStateHtml(state, captions)));
}

// Links trigger the actions instead of calling the methods, so a disabled command stays without
// effect and adding photos also switches to the picture list. An unknown anchor is ignored.
void TFrmMain::htl_NavAnchorClick(const QString& Anchor)
{
    const TFrmMainActions& a = FActions;
    if (Anchor == QLatin1String(startpage::kNewAlbumLink))
        a.CreateNewAlbum->trigger();
    else if (Anchor == QLatin1String(startpage::kAddPhotosLink))
        a.AddPictures->trigger();
    else if (Anchor == QLatin1String(startpage::kOpenProjectLink))
        a.Open->trigger();
    else if (Anchor == QLatin1String(startpage::kPublishLink))
        a.Publish->trigger();
}

// Pictures() is called before FDepotImport is used because it is what creates the import; without
// views or an engine the request is dropped.
void TFrmMain::ImportDepotFile()
{
    // A publication works on the live project: the pictures wait for its end.
    if (FAlbarix && FAlbarix->Exporting()) {
        // Only a flag is kept, so several notifications during one publication leave a single
        // import due.
        FDepotAfterRun = true;
        return;
    }
    // Waits for an adding run or another import that is at work.
    if (Pictures() != nullptr)
        FDepotImport->Request();
}

// The result matters to callers: the server button binds the target again only when this returns
// true.
bool TFrmMain::SelectTreeNode(TKivo_Node* node)
{
    return handover::SelectTreeNode(*StructView, node);
}
