// The main window's project and album commands: new, open (with the loading window), save,
// save as, close, and the commands that add an album of each kind to the current publish
// target. In the user's eyes one project is open at a time: New, Open and Close first close
// every open project, each with its own questions.
#include "F_Main.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "AppEventHub.h"
#include "F_AddPhoto.h"
#include "F_Loading.h"
#include "F_MainCommands.h"
#include "F_NewAlbum.h"
#include "F_NewProject.h"
#include "F_Properties.h"
#include "F_Published.h"
#include "F_SelectAlbum.h"
#include "FileFilters.h"
#include "FileResult.h"
#include "Format.h"
#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "Prompter.h"
#include "QtPlatform.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"
#include "U_Kivo_VideoAlbum.h"
#include "U_Localise.h"
#include "U_Morb3_StructView.h"
#include "U_UniFile.h"

namespace {

// SaveProjectAs appends this to the suggested name, and to a chosen name that has no extension.
constexpr const char* kProjectExtension = ".zarn";
// Pairs of caption and pattern parted by bars; filedialogs::QtFileFilter converts them before they
// reach a prompt.
constexpr const char* kOpenProjectFilter = "Albarix Project (*.zarn)|*.zarn| All files (*.*)|*.*";
constexpr const char* kSaveProjectFilter = "Albarix Project (*.zarn)|*.zarn";

// The follow-ups of the album commands.
enum FollowUp { kFollowPictures, kFollowVideos, kFollowVideoFile };

// Returns the id of the pressed button. Callers compare it with IDYES, so another answer counts as
// a refusal. The text passes through Localise here, so pass the untranslated wording.
int Ask(const std::string& text, unsigned buttons)
{
    return platform::CurrentPrompter().MessageBox(
        Localise(text), Localise("Albarix"), buttons | platform::MB_ICONWARNING);
}

// Unlike Ask, shows the message as it comes, without Localise, because it is used for file names
// and for texts returned by a load or save.
void ShowError(const std::string& message)
{
    platform::CurrentPrompter().MessageBox(
        message, Localise("Albarix"), platform::MB_OK | platform::MB_ICONERROR);
}

// A project of a newer version, or an edited one, may hold items this version does not know:
// they are skipped, and a save over that file loses them, so the user is asked before such a
// save. "Save as" writes another file and keeps the first.
bool MaySaveWithoutSkippedItems(const TKivo_Project& project)
{
    // Without skipped items the test stops here and no box appears. Otherwise only Yes lets the
    // save go on.
    return project.SkippedItems().empty()
        || platform::CurrentPrompter().MessageBox(
               platform::Format(Localise("Saving over the project's file leaves out the items "
                                         "that this version of Albarix cannot keep:\n%s\nSave "
                                         "anyway?"),
                   { project.SkippedItemsText() }),
               Localise("Albarix"), platform::MB_YESNO | platform::MB_ICONWARNING)
        == platform::IDYES;
}

// Name, folder, title, comments and template of a new album of any kind: each kind starts on its
// own default template (the video kinds' page plays videos).
void FillAlbum(TKivo_Node& node, const TFrmMain::TNewAlbumAnswer& answer)
{
    // This flag picks the template and nothing else. The fields below are filled by the node's
    // type, where a pointer also called video hides this flag.
    const bool video = dynamic_cast<TKivo_VideoAlbum*>(&node) != nullptr
        || dynamic_cast<TKivo_MediaChannel*>(&node) != nullptr;
    const std::string templatePath
        = video ? DefaultVideoTemplatePath() : TKivo_BoxList::TemplateFolder() + "Default/";
    node.SetName(answer.name);
    // The picture list type is tried first. A node that is neither a TKivo_BoxList nor a
    // TKivo_VideoAlbum gets its name and nothing more.
    if (auto* album = dynamic_cast<TKivo_BoxList*>(&node)) {
        album->SetFolderName(answer.name);
        album->SetTitle(answer.title);
        album->SetComments(answer.comments);
        album->SetTemplatePath(templatePath);
    } else if (auto* video = dynamic_cast<TKivo_VideoAlbum*>(&node)) {
        video->SetFolderName(answer.name);
        video->Set(&TKivo_VideoAlbum::Values::Title, answer.title);
        video->SetComments(answer.comments);
        video->SetTemplatePath(templatePath);
    }
}

// The publish target of a new project: a copy of the one saved hosting account when there is
// exactly one, otherwise a new target (a local-folder target without a hosting service).
std::unique_ptr<TKivo_Clip> NewProjectTarget(const TKivo_AlbarixEngine& engine)
{
    // Holds the last matching account found, so it has a meaning only when accounts ends at 1.
    const TKivo_Server* account = nullptr;
    int accounts = 0;
    // Direct children that are TKivo_Server nodes with server type 1 are counted. With types 0, 1
    // and 2 saved the count is 1 and that account is cloned; with two of type 1 the count is 2 and
    // a new target is made.
    if (const TKivoZarn_FTPServers* saved = AlbarixData()->FTPServers())
        for (int i = 0; i < saved->GetChildCount(); ++i)
            if (const auto* server = dynamic_cast<const TKivo_Server*>(saved->GetChild(i)))
                if (server->ServerType() == 1) {
                    account = server;
                    ++accounts;
                }
    std::unique_ptr<TKivo_Node> node
        = accounts == 1 ? account->Clone() : engine.GenInstance(std::string_view("Server"));
    // Also catches a null node, since dynamic_cast of null gives null. A node of another type is
    // freed here by its unique_ptr.
    if (dynamic_cast<TKivo_Clip*>(node.get()) == nullptr)
        return nullptr;
    // Released only after the type test, so ownership passes straight from the base pointer to the
    // typed one and the early return above cannot leak the node.
    return std::unique_ptr<TKivo_Clip>(static_cast<TKivo_Clip*>(node.release()));
}

// One row of settings for NewProjectOfKind: the type name goes to GenInstance by way of
// CreateAlbumProject, and the follow-up goes to RunFollowUp.
struct AlbumKind {
    const char* typeName;
    const char* caption; // the command's caption, the new-album dialog's caption
    bool hide; // a grid of pictures: shown only while current
    // A FollowUp value, used when the dialog ends with 6.
    int followUp;
};

// The kinds of NewProjectOfKind, by kind number.
const AlbumKind* ProjectKind(int kind)
{
    // The row order is the kind number less one: kind 4 reads kinds[3], the VideoAlbum row. The
    // table is static because callers keep a pointer into it.
    static const AlbumKind kinds[] = {
        { "Album", "Create new album", true, kFollowPictures },
        { "Slide", "Create new slide", true, kFollowPictures },
        { "ImageWall", "Create new image wall", true, kFollowPictures },
        { "VideoAlbum", "Create new video", false, kFollowVideoFile },
        { "MediaChannel", "Create new video channel", true, kFollowVideos },
        { "Piclens", "Create new Piclens album", true, kFollowPictures },
    };
    // Kinds run from 1 to 6; 0 or 7 gives null, which callers take as "do nothing". The bound must
    // change together with the number of rows.
    return kind >= 1 && kind <= 6 ? &kinds[kind - 1] : nullptr;
}

} // namespace

// Must run before a project command is used, since the commands reach these dialogs through plain
// pointers without testing most of them.
void TFrmMain::BuildProjectCommands()
{
    // The hub comes first because the loading window is built on a reference to it.
    FEvents = std::make_unique<appevents::EventHub>();
    FLoading = std::make_unique<publishwin::TFrmLoading>(*FEvents);
    // These dialogs have the main window as Qt parent, which deletes them; the hub and the loading
    // window are held by smart pointers instead.
    FNewProject = new TfrmNewProject(this);
    FNewAlbum = new TFrmNewAlbum(this);
    FSelectAlbum = new TFrmSelectAlbum(this);
    FPublished = new TfrmPublished(this);
    // Hidden with the other commands that have no use yet.
    FNewProject->bt_newVideo->hide();
    FNewProject->bt_newVideoChannel->hide();
}

// Finds a form by its exact class name. The comparison is case-sensitive and the names mix "Tfrm"
// and "TFrm", so the spelling matters.
QWidget* TFrmMain::OwnedForm(std::string_view className) const
{
    // Built anew on each call, so it holds the current pointers. A known name whose form does not
    // exist yet gives null, just as an unknown name does.
    const std::pair<std::string_view, QWidget*> forms[]
        = { { "TfrmNewProject", FNewProject }, { "TFrmNewAlbum", FNewAlbum },
              { "TFrmSelectAlbum", FSelectAlbum }, { "TfrmPublished", FPublished },
              { "TFrmLoading", FLoading.get() }, { "TfrmAddPhoto", FAddPhoto } };
    for (const auto& [name, form] : forms)
        if (name == className)
            return form;
    return nullptr;
}

// The window is the context object of these connections, so Qt drops them when it is destroyed and
// no lambda runs on a dead window.
void TFrmMain::ConnectProjectCommands()
{
    const TFrmMainActions& a = FActions;
    // NewProject closes nothing itself, so the open projects are closed here first, and a refusal
    // stops the command.
    connect(a.CreateNewAlbum, &QAction::triggered, this, [this] {
        if (CloseAllProjects())
            NewProject({}, true);
    });
    // The kind is tested before anything is closed: a dialog result outside 1 to 6 leaves the open
    // projects alone. NewProjectOfKind does the closing.
    connect(a.EmptyProject, &QAction::triggered, this, [this] {
        const int kind = FNewProject->ShowModal();
        if (ProjectKind(kind) != nullptr)
            NewProjectOfKind(kind, {}, true);
    });
    connect(a.Open, &QAction::triggered, this, [this] { OpenProject(); });
    connect(a.ProjectProperties, &QAction::triggered, this, [this] { ShowProjectProperties(); });
    connect(a.Save, &QAction::triggered, this, [this] { SaveProject(); });
    connect(a.SaveAs, &QAction::triggered, this, [this] { SaveProjectAs(); });
    // Both actions do the same. The view without a project is shown only when no question was
    // refused.
    for (QAction* close : { a.Close, a.CloseAll })
        connect(close, &QAction::triggered, this, [this] {
            if (CloseAllProjects())
                ShowNoProject();
        });
    connect(a.AddAlbum, &QAction::triggered, this, [this] { AddAlbum({}, true); });
    connect(a.AddSlide, &QAction::triggered, this, [this] { AddSlide({}, true); });
    connect(a.AddImageWall, &QAction::triggered, this, [this] { AddImageWall({}, true); });
    connect(a.AddCooliris, &QAction::triggered, this, [this] { AddPiclens({}, true); });
    connect(a.AddVideoChannel, &QAction::triggered, this, [this] { AddMediaChannel({}, true); });
    connect(a.AddVideo, &QAction::triggered, this, [this] { AddVideo({}, true); });
    connect(a.AddMenu, &QAction::triggered, this, [this] { AddRootNode("AlbumMenu"); });
    connect(a.AddSlideShow, &QAction::triggered, this, [this] { AddRootNode("SlideShow"); });
}

// ---------------------------------------------------------------------------------------------
// Dialogs

TFrmMain::TNewAlbumAnswer TFrmMain::AskNewAlbum(const QString& caption)
{
    if (!caption.isEmpty())
        FNewAlbum->setWindowTitle(caption);
    FNewAlbum->SetAlbarix(FAlbarix.get());
    TNewAlbumAnswer answer;
    // 1 means create, 6 means create and go on to the follow-up; callers drop other results. The
    // fields below are read whatever the result, so test it before using them.
    answer.result = FNewAlbum->ShowModal();
    answer.name = FNewAlbum->ed_albumName->text().toStdString();
    answer.title = FNewAlbum->ed_albumTitle->text().toStdString();
    answer.comments = FNewAlbum->ed_comments->toPlainText().toStdString();
    return answer;
}

int TFrmMain::AskSelectAlbum(const TKivo_Node* albums)
{
    FSelectAlbum->SetAlbums(albums);
    // -1 stands for "no album chosen"; the index is read only when the dialog ended with 1.
    return FSelectAlbum->ShowModal() == 1 ? FSelectAlbum->AlbumIndex() : -1;
}

void TFrmMain::ShowProjectProperties()
{
    TKivo_Project* project = CurrentProject();
    if (FPropertiesDialog == nullptr || project == nullptr)
        return;
    FPropertiesDialog->SetAlbarix(FAlbarix.get());
    FPropertiesDialog->SetProject(project);
    FPropertiesDialog->ShowModal();
    // The menus and commands are refreshed however the dialog was closed, as its result is not
    // looked at.
    if (FViews)
        FViews->FillProjectMenus();
    UpdateCommands();
}

// ---------------------------------------------------------------------------------------------
// Closing

bool TFrmMain::CloseAllProjects()
{
    // One project goes per pass, which is what ends the loop. A refusal returns false and keeps
    // the rest open, but projects closed in earlier passes stay closed: with three open and a
    // refusal at the second, two remain. With no engine or no project the result is true at once.
    while (FAlbarix && FAlbarix->Count() > 0) {
        if (FAlbarix->Exporting()) {
            if (Ask("Do you want to stop the publication", platform::MB_YESNO) != platform::IDYES)
                return false;
            FAlbarix->SetExporting(false);
        }
        if (!AskSaveProject())
            return false;
        CloseProject();
    }
    return true;
}

// Asks nothing and saves nothing: the caller must have settled both before. It closes one project
// and makes a neighbour current.
void TFrmMain::CloseProject()
{
    if (!FAlbarix || FAlbarix->Count() == 0)
        return;
    // With no current project the first one is closed, so a loop that calls this until Count() is
    // 0 still moves on.
    TKivo_Project* closing = CurrentProject();
    if (closing == nullptr)
        closing = FAlbarix->Project(0);
    int index = 0;
    while (index < FAlbarix->Count() && FAlbarix->Project(index) != closing)
        ++index;
    // Chosen before the removal, while the indexes still hold. Of A, B and C, closing B gives C,
    // closing C gives B, and closing a sole project gives null.
    TKivo_Project* next = index + 1 < FAlbarix->Count() ? FAlbarix->Project(index + 1)
        : index > 0                                     ? FAlbarix->Project(index - 1)
                                                        : nullptr;
    // Nothing of the views may keep a node of the project once it is freed.
    SetCurrentProject(nullptr);
    // Has to come before RemoveProject, while the project's nodes still exist.
    ExtractAlbumsFromPanel(closing);
    FAlbarix->RemoveProject(closing);
    // The closed project must not be used from here on, so this pointer is emptied before the
    // neighbour becomes current.
    FProject = nullptr;
    SetCurrentProject(next);
    RefreshProjectViews();
    if (next == nullptr)
        ShowPage(0);
}

// ---------------------------------------------------------------------------------------------
// New projects and albums

TKivo_Node* TFrmMain::CreateAlbumProject(
    const char* typeName, bool hide, const TNewAlbumAnswer& answer)
{
    // Builds a project, its publish target and one album, from the outside in. The project is
    // added and made current even if the target or the album could not be made; the null result
    // then tells the caller to skip the follow-up.
    TKivo_Project* project = FAlbarix->AddProject();
    // Built quietly: the views take the whole project when it becomes current.
    project->SetCallbackEnabled(false);
    project->SetProperties(New<TKivo_AlbarixProjectProperties>());
    TKivo_Node* album = nullptr;
    if (std::unique_ptr<TKivo_Clip> target = NewProjectTarget(*FAlbarix)) {
        // The plain pointer is taken first, because AddClip is handed the owning pointer itself
        // and the target is still needed below.
        TKivo_Clip* clip = target.get();
        project->AddClip(target);
        if (std::unique_ptr<TKivo_Node> node = FAlbarix->GenInstance(std::string_view(typeName))) {
            FillAlbum(*node, answer);
            // Hiding applies to TKivo_BoxList nodes; for other types the flag has no effect.
            if (auto* grid = dynamic_cast<TKivo_BoxList*>(node.get()); grid && hide)
                grid->SetVisible(false);
            // Kept before Add takes the owning pointer. If Add refuses, the album is not part of
            // the project, so null is returned and not a pointer to a node about to be freed.
            album = node.get();
            if (!clip->Add(node))
                album = nullptr;
        }
    }
    // Switched on again before the views are refreshed and the project becomes current.
    project->SetCallbackEnabled(true);
    RefreshProjectViews();
    FAlbarix->SetModified(true);
    SetCurrentProject(project);
    FAlbarix->SetModified(true);
    UpdateCommands();
    return album;
}

// Expects the open projects to be closed already; the CreateNewAlbum command does that before
// calling.
void TFrmMain::NewProject(const std::string& kindName, bool follow)
{
    (void)kindName;
    if (!FAlbarix)
        return;
    const TNewAlbumAnswer answer = AskNewAlbum();
    if (answer.result != 1 && answer.result != 6)
        return;
    TKivo_Node* album = CreateAlbumProject("Album", true, answer);
    // The follow-up needs three things: result 6, a caller that allows it, and an album that was
    // really made.
    if (answer.result == 6 && follow && album != nullptr)
        RunFollowUp(kFollowPictures, album);
    ShowPictureList();
    SetNavState(1);
    // The first row is selected only if there is one; an index into an empty model would be
    // invalid.
    if (StructView->model()->rowCount() > 0)
        StructView->SetEntrySelected(StructView->model()->index(0, 0), true);
}

void TFrmMain::NewProjectOfKind(int kind, const std::string& kindName, bool follow)
{
    (void)kindName;
    const AlbumKind* albumKind = ProjectKind(kind);
    // The order matters: the engine and the kind are tested before CloseAllProjects, so a bad kind
    // neither asks a question nor closes a project.
    if (!FAlbarix || albumKind == nullptr || !CloseAllProjects())
        return;
    // Kind 1 takes its caption from the menu action, so its caption in the table is not used here.
    const TNewAlbumAnswer answer = AskNewAlbum(
        kind == 1 ? FActions.CreateNewAlbum->text() : Localise(albumKind->caption).c_str());
    if (answer.result != 1 && answer.result != 6)
        return;
    // Kind 4, for example, makes a VideoAlbum with hide false, and result 6 then leads to the
    // video file follow-up.
    TKivo_Node* album = CreateAlbumProject(albumKind->typeName, albumKind->hide, answer);
    if (answer.result == 6 && follow && album != nullptr)
        RunFollowUp(albumKind->followUp, album);
    ShowPictureList();
}

TKivo_Server* TFrmMain::AlbumTarget() const
{
    if (TKivo_Server* current = CurrentServer())
        return current;
    // Toolbar buttons allow the album commands with no current target: the project's only
    // target stands in; with several it is not ours to guess.
    TKivo_Project* project = CurrentProject();
    if (project == nullptr)
        return nullptr;
    TKivo_Server* only = nullptr;
    for (int i = 0; i < project->Count(); ++i)
        if (auto* server = dynamic_cast<TKivo_Server*>(project->Clip(i))) {
            // A second server ends the search with null, and AddAlbumKind then does nothing. Clips
            // that are not servers do not count.
            if (only != nullptr)
                return nullptr;
            only = server;
        }
    return only;
}

// The common path of the Add commands. Null means that nothing was added: no target, a dismissed
// dialog, an unknown type or a target that refused the node.
TKivo_Node* TFrmMain::AddAlbumKind(
    const char* typeName, const char* caption, bool hide, int followUp, bool follow)
{
    // Comes before the tests, so edit mode is left even when the command then does nothing.
    SetEditMode(0);
    TKivo_Server* target = AlbumTarget();
    TKivo_Project* project = CurrentProject();
    if (!FAlbarix || target == nullptr || project == nullptr)
        return nullptr;
    const TNewAlbumAnswer answer = AskNewAlbum(Localise(caption).c_str());
    if (answer.result != 1 && answer.result != 6)
        return nullptr;
    std::unique_ptr<TKivo_Node> node = FAlbarix->GenInstance(std::string_view(typeName));
    if (!node)
        return nullptr;
    FillAlbum(*node, answer);
    if (auto* grid = dynamic_cast<TKivo_BoxList*>(node.get()); grid && hide)
        grid->SetVisible(false);
    // Taken before Add is handed the owning pointer; the views and the follow-up below work with
    // it.
    TKivo_Node* album = node.get();
    // Straight into the target, outside the history: adding an album is no undo step.
    if (!target->Add(node))
        return nullptr;
    // The history finds its nodes by their place in the project: one added before any of
    // them would make Undo act on another node. Only an album of the last target comes
    // after every node.
    if (target != project->Clip(project->Count() - 1))
        project->History().Clear();
    project->SetCallbackEnabled(true);
    // The views are told of the node by hand. The node must already be in the project, as its
    // parent is looked up there.
    if (FViews)
        FViews->DoInsertNode(project, project->GetParentNode(album), album);
    RefreshProjectViews();
    FAlbarix->SetModified(true);
    SetCurrentProject(project);
    // Done after SetCurrentProject, so that the new album ends up as the current node.
    if (FViews)
        FViews->DoBindNode(TViewSender::Window, album);
    FAlbarix->SetModified(true);
    UpdateCommands();
    // Must stay after the binding above: the pictures follow-up binds no node itself and works
    // with what is current.
    if (answer.result == 6 && follow)
        RunFollowUp(followUp, album);
    ShowPictureList();
    return album;
}

// This command and the next four differ only in the values they pass on. The unnamed string plays
// no part.
TKivo_Node* TFrmMain::AddAlbum(const std::string&, bool follow)
{
    return AddAlbumKind("Album", "Add album", true, kFollowPictures, follow);
}

TKivo_Node* TFrmMain::AddSlide(const std::string&, bool follow)
{
    return AddAlbumKind("Slide", "Add slide", true, kFollowPictures, follow);
}

TKivo_Node* TFrmMain::AddImageWall(const std::string&, bool follow)
{
    return AddAlbumKind("ImageWall", "Add image wall", true, kFollowPictures, follow);
}

TKivo_Node* TFrmMain::AddPiclens(const std::string&, bool follow)
{
    return AddAlbumKind("Piclens", "Add Cooliris", true, kFollowPictures, follow);
}

TKivo_Node* TFrmMain::AddMediaChannel(const std::string&, bool follow)
{
    return AddAlbumKind("MediaChannel", "Add video channel", false, kFollowVideos, follow);
}

TKivo_Node* TFrmMain::AddVideo(const std::string&, bool follow)
{
    // With a media list current its own "Add video" adds video files to it (a picture
    // command); otherwise a new video album.
    TKivo_Project* project = FAlbarix ? FAlbarix->BindedProject() : nullptr;
    if (project != nullptr && dynamic_cast<TKivo_MediaList*>(project->Node()) != nullptr) {
        AddVideoFiles();
        // Null here does not mean failure: the files may have been added, but there is no single
        // new album to return.
        return nullptr;
    }
    return AddAlbumKind("VideoAlbum", "Add video", false, kFollowVideoFile, follow);
}

void TFrmMain::AddVideoFiles()
{
    TKivo_BoxList* album = CurrentAlbum();
    // The dialog is found by its object name, not made here, so title, mode, folder and filters
    // are set before each run. If it is missing, the command does nothing.
    auto* dialog = findChild<QFileDialog*>(QStringLiteral("OpenDialog"));
    const TKivo_NodeInfo* type = FindNodeInfo("VideoAlbum");
    if (!FAlbarix || album == nullptr || dialog == nullptr || type == nullptr)
        return;
    dialog->setWindowTitle(FActions.AddVideo->text());
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setDirectory(QString::fromStdString(FMyPic));
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    // The converted filter is one string with ";;" between its entries, while setNameFilters wants
    // a list.
    dialog->setNameFilters(
        QString::fromStdString(filedialogs::QtFileFilter(filedialogs::kVideoFilter))
            .split(QStringLiteral(";;")));
    if (qtplatform::RunModal(*dialog) != QDialog::Accepted)
        return;
    const QStringList files = dialog->selectedFiles();
    TKivo_Project* project = FAlbarix->BindedProject();
    // The node that was current, bound again after each added file so that the run does not leave
    // the user on the album.
    TKivo_Node* previous = project != nullptr ? project->Node() : nullptr;
    const bool subtitles = AlbarixData()->ImportOption() != nullptr
        && AlbarixData()->ImportOption()->GetSubtitleFromFileName();
    FAlbarix->SetModified(true);
    // With three files Auto is true for the first two and false for the third, which closes the
    // undo step.
    for (int i = 0; i < files.size(); ++i) {
        const std::string path = files[i].toStdString();
        // One undo step for the whole run: every node but the last joins the next.
        FAlbarix->SetAuto(i + 1 < files.size());
        // Needed in each pass, since the pass before ended by binding the previous node and
        // AddNode works from the bound one.
        FAlbarix->BindNode(album);
        auto* video = dynamic_cast<TKivo_VideoAlbum*>(FAlbarix->AddNode(type));
        if (video == nullptr)
            continue;
        // The file name without folder and extension: "/films/beach.mp4" gives "beach", used as
        // name and, if the import option asks for it, as comments.
        const std::string base = UniChangeFileExt(UniExtractFileName(path), "");
        video->SetFileName(path);
        video->SetName(base);
        if (subtitles)
            video->SetComments(base);
        if (FViews)
            FViews->DoUpdateNode(TViewSender::Window, album, video);
        FAlbarix->BindNode(previous);
    }
    // Auto must not stay on after the run, or later edits would join its undo step.
    FAlbarix->SetAuto(false);
    if (FViews) {
        // Done once after the run and not per file, as it concerns the whole view.
        FViews->DoPrerender();
        FViews->UpdateVirtualSize();
    }
    UpdateCommands();
}

TKivo_Node* TFrmMain::AddRootNode(const std::string& typeName)
{
    SetEditMode(0);
    TKivo_Node* root = CurrentRoot();
    const TKivo_NodeInfo* info = FindNodeInfo(typeName);
    if (!FAlbarix || root == nullptr || info == nullptr)
        return nullptr;
    FAlbarix->SetModified(true);
    // AddNode works from the bound node, so the root is bound first. Unlike AddAlbumKind, this
    // goes through the engine's own AddNode and opens no dialog.
    FAlbarix->BindNode(root);
    return FAlbarix->AddNode(info);
}

void TFrmMain::RunFollowUp(int followUp, TKivo_Node* node)
{
    switch (followUp) {
    case kFollowPictures:
        // A hook, when set, takes the place of the action. Emitting the signal directly runs its
        // slots even while the action is disabled, which trigger() would not do.
        if (FollowAddPictures)
            FollowAddPictures();
        else
            emit FActions.AddPictures->triggered(false);
        break;
    case kFollowVideos: {
        // With the new channel current, then the current node as it was.
        TKivo_Node* previous = CurrentNode();
        if (FViews)
            FViews->DoBindNode(TViewSender::Window, node);
        if (FollowAddVideos)
            FollowAddVideos();
        // Skipped when the channel was current before, as after AddAlbumKind, which binds the new
        // node first.
        if (FViews && previous != node)
            FViews->DoBindNode(TViewSender::Window, previous);
        break;
    }
    default:
        // Takes kFollowVideoFile and any other value. Unlike the channel case, the node stays
        // current afterwards.
        if (FViews)
            FViews->DoBindNode(TViewSender::Window, node);
        if (FollowSetVideoFile)
            FollowSetVideoFile();
        break;
    }
}

void TFrmMain::ShowNoProject()
{
    // CloseProject only goes back to page 0; the tabs of pages 1 and 2 are hidden here.
    pc_base->tabBar()->setTabVisible(2, false);
    pc_base->tabBar()->setTabVisible(1, false);
    ShowPage(0);
    SetNavState(0);
    ShowStatus(nullptr);
}

void TFrmMain::ShowPictureList()
{
    // The tab may be hidden by ShowNoProject, so it is made visible before its page is shown.
    pc_base->tabBar()->setTabVisible(1, true);
    ShowPage(1);
}

void TFrmMain::SetNavState(int state)
{
    // Without a hook this does nothing. The states passed in this code are 0 with no project or
    // after a cancelled Open, 1 after NewProject and 2 after a loaded file.
    if (SetNavStateHook)
        SetNavStateHook(state);
}

// ---------------------------------------------------------------------------------------------
// Open, save

bool TFrmMain::OpenProject()
{
    if (!FAlbarix)
        return false;
    // Only questions are asked here and nothing is closed, so cancelling the file choice leaves
    // the project open. The closing happens in OpenProjectFile, once a file is known.
    if (FAlbarix->Count() > 0) {
        if (FAlbarix->Exporting()) {
            if (Ask("Do you want to stop the publication", platform::MB_YESNO) != platform::IDYES)
                return false;
            FAlbarix->SetExporting(false);
        }
        if (!AskSaveProject())
            return false;
    }
    platform::FileChoice choice;
    choice.title = Localise("Open project");
    choice.folder = FMyDoc;
    choice.filter = filedialogs::QtFileFilter(kOpenProjectFilter);
    const std::optional<std::string> chosen = platform::CurrentPrompter().ChooseOpenFile(choice);
    if (!chosen) {
        SetNavState(0);
        UpdateCommands();
        return false;
    }
    return OpenProjectFile(*chosen);
}

void TFrmMain::TellSkippedItems(const TKivo_Project& project)
{
    // This box only informs; the choice is offered later by MaySaveWithoutSkippedItems, when the
    // user saves over the file.
    if (project.SkippedItems().empty())
        return;
    platform::CurrentPrompter().MessageBox(
        platform::Format(Localise("This project holds items that this version of Albarix cannot "
                                  "keep:\n%s\nSaving the project over its file leaves them out; "
                                  "\"Save as\" keeps the file as it is."),
            { project.SkippedItemsText() }),
        Localise("Albarix"), platform::MB_OK | platform::MB_ICONWARNING);
}

// Needs an engine, which it does not test, and callers that have already asked about unsaved work.
// False means a failed or a cancelled load, and the former projects are closed in both cases.
bool TFrmMain::OpenProjectFile(const std::string& fileName)
{
    // The questions were asked: what is still open is given up.
    while (FAlbarix->Count() > 0) {
        FAlbarix->SetModified(false);
        CloseProject();
    }
    publishwin::TFrmLoading& loading = *FLoading;
    loading.start();
    appevents::EventHub& events = *FEvents;
    TXMLParserInfo parserInfo;
    parserInfo.OnInvalidFileName
        = [&events](const std::string& path) { events.DoLoadMissingFile(path); };
    parserInfo.Progress = 0;
    parserInfo.Step = 100;
    // A long load shows its progress and can be cancelled: after each album the hub hears of
    // it and the loop runs, with the window disabled and the views detached from the engine.
    parserInfo.OnAlbumRead = [&events, &loading](int read, int total) {
        // Percent of albums read: 3 of 12 gives 25. A total of 0 gives 100 and avoids a division
        // by zero.
        events.DoLoadProgress(total > 0 ? 100.0f * static_cast<float>(read) / total : 100.0f);
        QCoreApplication::processEvents();
        // False asks the loader to stop. Events run just before this line, so a click on Cancel is
        // already seen here.
        return !loading.CancelRequested();
    };
    // Events are handled during the load, so without this a command could start on a half-read
    // project. The loading window is not built as a child of this one and can still take the
    // cancel click.
    setEnabled(false);
    // Read before the views are released, because the new views are given this mode after the
    // load.
    const int editMode = EditMode();
    ReleaseEngineViews();
    FAlbarix->BindProject(nullptr);
    platform::FileResult result;
    TKivo_Project* project = FAlbarix->Load(fileName, parserInfo, &result);
    setEnabled(true);
    // The views were released on every path, so they are made again after a failed load too.
    CreateNodeViews();
    FViews->SetEditMode(editMode);
    if (project != nullptr) {
        events.DoLoadProgress(100.0f);
        KivoScrollPanel1->AddListeners(project);
        // A file without properties gets fresh ones, so that there is a place for the file name
        // set below.
        if (project->Properties() == nullptr)
            project->SetProperties(New<TKivo_AlbarixProjectProperties>());
        // This name makes a later Save write to the opened file and not ask for one.
        if (auto* properties = dynamic_cast<TKivo_AlbarixProjectProperties*>(project->Properties()))
            properties->SetFileName(fileName);
        ShowPage(1);
    }
    RefreshProjectViews();
    SetCurrentProject(project);
    // Sent after failure and cancel as well, so that listeners hear of the end of every load.
    events.DoLoadDone();
    // Comes after the set-up steps, so a project just opened does not count as changed.
    FAlbarix->SetModified(false);
    if (project != nullptr) {
        SetNavState(2);
        pc_base->tabBar()->setTabVisible(1, true);
    } else {
        // Every project was closed before the load: the window is as without a project.
        ShowNoProject();
    }
    UpdateCommands();
    // A cancelled load gets no error box. When the loader gives no text, the file name is shown
    // instead.
    if (project == nullptr && !loading.CancelRequested())
        ShowError(result.message.empty() ? fileName : result.message);
    if (project != nullptr)
        TellSkippedItems(*project);
    return project != nullptr;
}

// True only when a file was written. No project, a refused question, a cancelled choice and a
// failed write all give false, and the commands are updated in each case.
bool TFrmMain::SaveProject()
{
    TKivo_AlbarixProjectProperties* properties = CurrentProperties();
    bool saved = false;
    if (FAlbarix && properties != nullptr) {
        TKivo_Project* project = CurrentProject();
        // A project never saved has no file name yet, so the user is asked for one.
        if (properties->FileName().empty()) {
            saved = SaveProjectAs();
        } else if (project != nullptr && !MaySaveWithoutSkippedItems(*project)) {
            saved = false;
        } else {
            platform::FileResult result;
            saved = FAlbarix->Save(properties->FileName(), &result);
            if (saved) {
                // Cleared only after a successful write; after a failure the project still counts
                // as unsaved.
                FAlbarix->SetModified(false);
                if (project != nullptr)
                    project->ForgetSkippedItems();
            } else {
                ShowError(result.message);
            }
        }
    }
    UpdateCommands();
    return saved;
}

bool TFrmMain::SaveProjectAs()
{
    TKivo_AlbarixProjectProperties* properties = CurrentProperties();
    TKivo_Project* project = CurrentProject();
    if (!FAlbarix || project == nullptr || properties == nullptr)
        return false;
    platform::FileChoice choice;
    choice.title = Localise("Save project as");
    choice.folder = FMyDoc;
    // The suggestion is the present file's name or, before the first save, the project's name:
    // "/docs/summer.zarn" gives "summer.zarn", and a new project "Holiday" gives "Holiday.zarn".
    choice.fileName = (properties->FileName().empty()
                              ? project->Name()
                              : UniChangeFileExt(UniExtractFileName(properties->FileName()), ""))
        + kProjectExtension;
    choice.filter = filedialogs::QtFileFilter(kSaveProjectFilter);
    std::optional<std::string> chosen = platform::CurrentPrompter().ChooseSaveFile(choice);
    if (!chosen || chosen->empty())
        return false;
    std::string fileName = *chosen;
    // "trip" becomes "trip.zarn", while a name with another extension, such as "trip.bak", is
    // kept.
    if (UniExtractFileExt(fileName).empty())
        fileName += kProjectExtension;
    // Save is given no project, so the one meant is bound first.
    FAlbarix->BindProject(project);
    platform::FileResult result;
    if (!FAlbarix->Save(fileName, &result)) {
        ShowError(result.message);
        return false;
    }
    // Changed only after the write succeeded: after a failure the project keeps its former file
    // name, and Save goes on using it.
    properties->SetFileName(fileName);
    project->ForgetSkippedItems(); // the file they stood in is left alone
    // The next Open or Save as starts in this folder.
    FMyDoc = UniExtractFileDir(fileName);
    FAlbarix->SetModified(false);
    UpdateCommands();
    return true;
}
