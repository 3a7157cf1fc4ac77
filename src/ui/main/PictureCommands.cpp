// Filling albums with pictures and videos, and the selection's edits.
#include "PictureCommands.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "Format.h"
#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_ImageLoader.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_Kivo_CommandManager.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Renderer.h"
#include "U_Kivo_Server.h"
#include "U_Kivo_VideoAlbum.h"
#include "U_Localise.h"
#include "U_Morb3_StructView.h"
#include "U_UniFile.h"

namespace pictures {

namespace {

// The metadata parts an added picture reads: its dates, size and rating.
const TMetaDataType kPictureParts { mtSystem, mtImage, mtTesk, mtExif, mtIPTC, mtXMP };

// The file's date as a photo program shows it: when it was taken (EXIF), else when the file
// was made. A picture whose EXIF block carries no date keeps the file's.
double PictureDate(const TTeskMetaData& meta)
{
    if (meta.MetaDataType.Contains(mtExif) && meta.ExifData.Date != 0)
        return meta.ExifData.Date;
    return meta.SystemData.DateCreated;
}

bool IsBlank(const std::string& text)
{
    // An empty text has no such character either, so it counts as blank too.
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

// One adding run: the window is disabled and the progress shown while it works, and on every
// way out (the end, Cancel, an exception) the run leaves no Auto flag set and no undo group
// open, so the user's next edit is an undo step of its own.
class PictureCommands::Run {
public:
    // A run of few files (a drop, videos) shows no progress: `window` false.
    Run(PictureCommands& owner, int maximum, bool window = true)
        : FOwner(owner)
        , FWindow(window)
    {
        // Set before anything that pumps events, so a command arriving during the run is queued by
        // RunWhenFree and does not start a second run inside this one.
        FOwner.FRunning = true;
        // The undo position before the first change. The destructor closes a group only when the
        // position has grown since, so a run that added nothing leaves the history alone.
        if (auto* manager = FOwner.FAlbarix.CommandManager())
            FFirstRange = manager->Range();
        // Taken for runs without a window too; the destructor's EndRun is its only counterpart, so
        // the calls must stay paired.
        FOwner.FViews.BeginRun();
        if (!FWindow)
            return;
        if (FOwner.EnableWindow)
            FOwner.EnableWindow(false);
        if (FOwner.FProgress != nullptr)
            FOwner.FProgress->Begin(maximum);
        // An exception leaving the constructor would skip the destructor: the window would stay
        // disabled, FRunning set and the views' run open. It is therefore stopped here.
        try {
            FOwner.Pump();
        } catch (const std::exception&) {
            // The run has not begun: it starts with the first file.
        }
    }
    ~Run()
    {
        FOwner.FAlbarix.SetAuto(false);
        if (auto* manager = FOwner.FAlbarix.CommandManager();
            manager && manager->Range() > FFirstRange)
            manager->CloseGroup();
        // The views put off their layout and prerender while a run is open, so the run is closed
        // before the panel is prepared below.
        FOwner.FViews.EndRun();
        // A destructor must not let an exception out, as that would end the program; the steps
        // after this one also have to run, or the window would stay disabled.
        try {
            FOwner.PrerenderAndResize();
        } catch (const std::exception&) {
            // The pictures are in; a panel that could not prepare them now does it later.
        }
        if (FWindow && FOwner.EnableWindow)
            FOwner.EnableWindow(true);
        if (FWindow && FOwner.FProgress != nullptr)
            FOwner.FProgress->End();
        FOwner.ShowPictureCount();
        // Cleared before draining, because DrainQueued stops while a run is marked as working. The
        // window and the progress are already restored, so a queued command starts from the normal
        // state.
        FOwner.FRunning = false;
        FOwner.DrainQueued();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Without a progress display there is nothing to cancel with, and the run goes through to its
    // end.
    bool Cancelled() const { return FOwner.FProgress != nullptr && FOwner.FProgress->Cancelled(); }
    void Progress(int position, int done, int total)
    {
        if (FOwner.FProgress != nullptr)
            FOwner.FProgress->Progress(position, done, total);
        // Lets a click on Cancel arrive before the caller's next Cancelled check, and lets the
        // display repaint.
        FOwner.Pump();
    }

private:
    PictureCommands& FOwner;
    bool FWindow;
    int FFirstRange = -1;
};

PictureCommands::PictureCommands(TKivo_AlbarixEngine& engine, binding::NodeViews& views,
    T_Morb3_StructView& tree, TKivoScrollPanel& panel)
    : FAlbarix(engine)
    , FViews(views)
    , FTree(tree)
    , FPanel(panel)
{
}

PictureCommands::~PictureCommands() = default;

void PictureCommands::Pump()
{
    if (ProcessMessages)
        ProcessMessages();
    else
        QCoreApplication::processEvents();
}

bool PictureCommands::UseSubtitles() const
{
    // The hook, when set, decides alone; otherwise the stored import option does, and missing data
    // or options count as no.
    if (SubtitleFromFileName)
        return SubtitleFromFileName();
    return AlbarixData() != nullptr && AlbarixData()->ImportOption() != nullptr
        && AlbarixData()->ImportOption()->GetSubtitleFromFileName();
}

// Runs the command now, or keeps it until the present run ends. A queued command outlives its
// caller, so the callers capture their lists by value. It calls the whole method again, which
// looks up the current album at that later time.
void PictureCommands::RunWhenFree(std::function<void()> run)
{
    if (!run)
        return;
    if (FRunning) {
        FQueued.push_back(std::move(run));
        return;
    }
    run();
}

void PictureCommands::DrainQueued()
{
    // Each entry is taken out before it runs, since it may queue more or start a run whose end
    // drains the queue itself. Both conditions are therefore tested again on every turn.
    while (!FRunning && !FQueued.empty()) {
        std::function<void()> next = std::move(FQueued.front());
        FQueued.pop_front();
        next();
    }
}

// Adds one node of the given type to an album and returns it, or nil when there is no project or
// the new node is no picture box list. AddNode and InsertNode are given no parent, so the album is
// bound in the engine first and the node that was current is bound again at the end. A negative
// index appends, any other inserts there.
TKivo_PhotoBoxList* PictureCommands::MakeNode(TKivo_Node* album, const char* type,
    const std::string& path, int index, Naming naming, bool update,
    const std::function<void(TKivo_PhotoBoxList&)>& fill)
{
    TKivo_Project* project = FAlbarix.BindedProject();
    if (project == nullptr)
        return nullptr;
    FAlbarix.SetModified(true);
    TKivo_Node* keep = project->Node();
    FAlbarix.BindNode(album);
    const TKivo_NodeInfo* info = FindNodeInfo(type);
    TKivo_Node* node = index < 0 ? FAlbarix.AddNode(info) : FAlbarix.InsertNode(info, index);
    auto* picture = dynamic_cast<TKivo_PhotoBoxList*>(node);
    if (picture != nullptr) {
        picture->SetFileName(path);
        const std::string fileName = UniExtractFileName(path);
        // With baseName the node is named without the extension and its display name is left
        // alone; otherwise the full file name serves as both.
        picture->SetName(naming.baseName ? UniExtractFileBaseName(path) : fileName);
        if (!naming.baseName)
            picture->SetDisplayName(fileName);
        if (naming.comments)
            picture->SetComments(UniExtractFileBaseName(path));
        // The caller's fields go in before the views are told of the node, so they are updated
        // with the finished values.
        if (fill)
            fill(*picture);
        if (update)
            FViews.DoUpdateNode(TViewSender::Window, album, picture);
    }
    FAlbarix.BindNode(keep);
    return picture;
}

void PictureCommands::PrerenderAndResize()
{
    FPanel.RenderPanel()->PreRender(nullptr);
    FViews.UpdateVirtualSize();
}

bool PictureCommands::AddPictures(const std::vector<std::string>& files)
{
    TKivo_BoxList* album = FViews.BoxList();
    if (album == nullptr || files.empty())
        return false;
    // A false result here means postponed, not failed; the queued call adds the files after the
    // present run.
    if (FRunning) {
        RunWhenFree([this, files] { AddPictures(files); });
        return false;
    }
    FViews.SetEditMode(0);
    // Declared outside the try block, so its closing work happens after the catch and on every
    // return from here on.
    Run run(*this, static_cast<int>(files.size()));
    const Naming naming { UseSubtitles(), false };
    try {
        const int n = static_cast<int>(files.size());
        for (int i = 0; i < n; ++i) {
            const std::string& file = files[static_cast<size_t>(i)];
            // On for every file but the last, so the whole import is one undo step: for three
            // files the calls pass true, true, false. After Cancel or an exception the last file
            // is not reached, and the run's destructor closes the group.
            FAlbarix.SetAuto(i != n - 1);
            MakeNode(album, "PhotoAlbum", file, -1, naming, true, [&](TKivo_PhotoBoxList& node) {
                node.SetExt(UniExtractFileExt(file, false));
                // One record per file: a file that cannot be read keeps the node's defaults,
                // never the previous file's values.
                TTeskMetaData meta;
                const E_LOAD_RESULT result
                    = LoadPictureFile(nullptr, &meta, file, kPictureParts, LM_PREVIEW);
                // An incomplete load is accepted along with a full one; after any other result the
                // node keeps its defaults.
                if (result == LOAD_SUCCESS || result == LOAD_INCOMPLETE) {
                    node.SetDate(PictureDate(meta));
                    node.SetRange(meta.Interest);
                    // Kept in whole units of 1024 bytes with the rest cut off: 1535 bytes become
                    // 1, 1023 become 0.
                    node.SetSize(static_cast<std::int32_t>(meta.SystemData.Size / 1024));
                }
            });
            if (SetPictureFolder)
                SetPictureFolder(UniExtractFileDir(file));
            // Reported and checked after the file is added, so at least one file goes in and
            // Cancel keeps all that were added.
            run.Progress(i + 1, i + 1, n);
            if (run.Cancelled())
                break;
        }
    } catch (const std::exception&) {
        // The run ends quietly; what was added stays.
    }
    return true;
}

bool PictureCommands::AddFolder(const std::string& folder)
{
    TKivo_BoxList* album = FViews.BoxList();
    if (album == nullptr || folder.empty())
        return false;
    if (FRunning) {
        RunWhenFree([this, folder] { AddFolder(folder); });
        return false;
    }
    FViews.SetEditMode(0);
    // The number of files is not known until the folder has been listed below, so the run begins
    // with -1 in place of a maximum.
    Run run(*this, -1);
    const Naming naming { UseSubtitles(), false };
    try {
        std::vector<std::string> list;
        FAlbarix.GenFileList(folder, list);
        const int n = static_cast<int>(list.size());
        // The steps are spread over the range the display itself uses; without a display the file
        // count stands in.
        const int maximum = FProgress != nullptr ? FProgress->Maximum() : n;
        for (int i = 0; i < n; ++i) {
            const std::string& file = list[static_cast<size_t>(i)];
            // Files that cannot be loaded are passed over but still move the progress, whose total
            // counts every listed file.
            if (CanLoadPicture(file)) {
                MakeNode(
                    album, "PhotoAlbum", file, -1, naming, true, [&](TKivo_PhotoBoxList& node) {
                        TTeskMetaData meta;
                        if (LoadPictureFile(nullptr, &meta, file, kPictureParts, LM_PREVIEW)
                            == LOAD_INCOMPLETE)
                            node.SetDate(PictureDate(meta));
                    });
            }
            // A single file goes straight to the maximum, as n - 1 would divide by zero. With
            // maximum 100 and five files the positions are 0, 25, 50, 75 and 100.
            const int position = n == 1
                ? maximum
                : static_cast<int>(std::nearbyint(double(i) * maximum / double(n - 1)));
            run.Progress(position, i + 1, n);
            if (run.Cancelled())
                break;
        }
    } catch (const std::exception&) {
        // As with chosen files: the run ends quietly, what was added stays.
    }
    return true;
}

bool PictureCommands::DropFiles(const std::vector<std::string>& files, int index)
{
    TKivo_BoxList* album = FViews.BoxList();
    if (album == nullptr || files.empty())
        return false;
    if (FRunning) {
        RunWhenFree([this, files, index] { DropFiles(files, index); });
        return false;
    }
    // Inserting each at the same index from the last to the first keeps the dropped order;
    // the last one inserted closes the undo group.
    Run run(*this, 0, false);
    try {
        // The unsigned counter is tested before it is lowered, so the loop ends after k = 0. Files
        // A, B, C dropped at index 2 go in as C, B, A and end as A, B, C from 2. The index must
        // not be negative, since MakeNode would then append each one.
        for (size_t k = files.size(); k-- > 0;) {
            FAlbarix.SetAuto(k != 0);
            MakeNode(album, "PhotoAlbum", files[k], index, Naming {}, false);
        }
    } catch (const std::exception&) {
        // What was dropped so far stays.
    }
    return true;
}

bool PictureCommands::ImportPaths(const std::vector<std::string>& paths)
{
    TKivo_BoxList* album = FViews.BoxList();
    if (album == nullptr)
        return false;
    // Blank paths are dropped before the count is taken, so the last real path is the one that
    // closes the undo group, and a postponed call carries the cleaned list.
    std::vector<std::string> list;
    for (const std::string& path : paths)
        if (!IsBlank(path))
            list.push_back(path);
    // Nothing to add is a success, not a refusal: only the count is shown and no run is started.
    if (list.empty()) {
        ShowPictureCount();
        return true;
    }
    if (FRunning) {
        RunWhenFree([this, list] { ImportPaths(list); });
        return false;
    }
    Run run(*this, static_cast<int>(list.size()));
    const Naming naming { UseSubtitles(), false };
    try {
        const int n = static_cast<int>(list.size());
        for (int i = 0; i < n; ++i) {
            FAlbarix.SetAuto(i != n - 1);
            MakeNode(album, "PhotoAlbum", list[static_cast<size_t>(i)], -1, naming, true);
        }
    } catch (const std::exception&) {
    }
    return true;
}

bool PictureCommands::AddVideos(const std::vector<std::string>& files)
{
    // Videos go into the current node itself, which must be a media channel; the picture commands
    // use the nearest album instead.
    auto* channel = dynamic_cast<TKivo_MediaChannel*>(FViews.Node());
    if (channel == nullptr || files.empty())
        return false;
    if (FRunning) {
        RunWhenFree([this, files] { AddVideos(files); });
        return false;
    }
    FViews.SetEditMode(0);
    Run run(*this, 0, false);
    const Naming naming { UseSubtitles(), true };
    try {
        const int n = static_cast<int>(files.size());
        for (int i = 0; i < n; ++i) {
            // As with pictures, only the last video is added with the flag off, which makes all of
            // them one undo step.
            FAlbarix.SetAuto(i != n - 1);
            MakeNode(channel, "VideoAlbum", files[static_cast<size_t>(i)], -1, naming, true);
        }
    } catch (const std::exception&) {
        // The videos added so far stay.
    }
    return true;
}

bool PictureCommands::SetVideoFile(const std::string& file)
{
    auto* album = dynamic_cast<TKivo_VideoAlbum*>(FViews.Node());
    if (album == nullptr || file.empty())
        return false;
    FViews.SetEditMode(0);
    album->SetFileName(file);
    // The album is already current but is bound again, so the views are handed it with its new
    // file.
    FViews.DoBindNode(TViewSender::Window, album);
    ShowPictureCount();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Selection

void PictureCommands::CopySelection()
{
    FViews.SetEditMode(0);
    auto selection = New<TKivo_Group>();
    // The group gets clones, so the selected nodes keep their place in the project; a node that
    // gives no clone is left out.
    for (TKivo_Node* node : FTree.GetSelectedNode()) {
        std::unique_ptr<TKivo_Node> clone = node->Clone();
        if (clone)
            selection->Add(clone);
    }
    FAlbarix.CopyNodes(selection.get());
}

void PictureCommands::PasteSelection()
{
    FViews.SetEditMode(0);
    const bool pasted = FAlbarix.PasteNodes();
    // A paste that did nothing must not clear the mark left by earlier changes, so the old state
    // is kept alongside the result. Undo and Redo do the same.
    FAlbarix.SetModified(pasted || FAlbarix.Modified());
    if (!pasted)
        return;
    // As after adding: the new pictures ask for their thumbnails and the grid makes room.
    PrerenderAndResize();
    ShowPictureCount();
}

void PictureCommands::DeleteSelection()
{
    FViews.SetEditMode(0);
    // The tree drops entries as their nodes leave: work on a copy of the selection.
    const std::vector<TKivo_Node*> selected(
        FTree.GetSelectedNode().begin(), FTree.GetSelectedNode().end());
    TKivo_Server* target = FViews.Server();
    if (selected.empty())
        return;
    // The publish target cannot be deleted here: when it is the current node or is among the
    // selected ones, the whole command does nothing, even for the other selected nodes.
    if (target != nullptr
        && (FViews.Node() == target
            || std::find(selected.begin(), selected.end(), target) != selected.end()))
        return;
    FAlbarix.SetAuto(true);
    // All but the last are removed with the Auto flag on and the last with it off, so the deletion
    // is one undo step. RemoveNode takes no argument, so each node is bound first, and one that
    // cannot be bound is skipped.
    for (size_t i = 0; i + 1 < selected.size(); ++i)
        if (FAlbarix.BindNode(selected[i]))
            FAlbarix.RemoveNode();
    FAlbarix.SetAuto(false);
    if (FAlbarix.BindNode(selected.back())) {
        FAlbarix.SetModified(true);
        FAlbarix.RemoveNode();
    }
}

void PictureCommands::SelectAll()
{
    if (TKivo_BoxList* album = FViews.BoxList())
        album->SelectAll(true);
}

void PictureCommands::Rotate(int degrees)
{
    FViews.SetEditMode(0);
    // A copy, because binding the last node below may change the tree's selection while the list
    // is still in use.
    const std::vector<TKivo_Node*> selected(
        FTree.GetSelectedNode().begin(), FTree.GetSelectedNode().end());
    // Turns relative to the present angle and without wrapping: 270 turned by 90 is handed on as
    // 360. Nodes that are no pictures are passed over.
    auto turn = [&](TKivo_Node* node) {
        if (auto* picture = dynamic_cast<TKivo_PhotoBoxList*>(node))
            FAlbarix.SetFieldi(picture, picture->Rotation() + degrees, "Rotation");
    };
    if (!selected.empty()) {
        TKivo_CommandManager* manager = FAlbarix.CommandManager();
        // Compared with the range at the end to tell whether any turn made an edit; without one
        // there is no group to close.
        const int first = manager != nullptr ? manager->Range() : -1;
        FAlbarix.SetAuto(true);
        for (size_t i = 0; i + 1 < selected.size(); ++i)
            turn(selected[i]);
        FAlbarix.SetAuto(false);
        // The turn names its node directly, so only the last one is bound, which makes it current
        // after the command.
        if (FAlbarix.BindNode(selected.back())) {
            turn(selected.back());
            FAlbarix.SetModified(true);
        }
        // A last node without a rotation made no closing edit: the turns stay one step.
        if (manager != nullptr && manager->Range() > first)
            manager->CloseGroup();
    }
    FPanel.Invalidate();
    if (RefreshParameterPanel)
        RefreshParameterPanel();
}

void PictureCommands::Sort(TKivo_SORT_MODE mode)
{
    TKivo_BoxList* album = FViews.BoxList();
    switch (mode) {
    case KIVO_SORT_BY_NAME:
        FAlbarix.SortByName(album);
        break;
    case KIVO_SORT_BY_DATE:
        FAlbarix.SortByDate(album);
        break;
    case KIVO_SORT_BY_RANGE:
        FAlbarix.SortByRange(album);
        break;
    case KIVO_SORT_BY_TYPE:
        FAlbarix.SortByType(album);
        break;
    case KIVO_SORT_BY_SIZE:
        FAlbarix.SortBySize(album);
        break;
    // An unknown mode sorts nothing, so it leaves before the history and the tree are refreshed.
    default:
        return;
    }
    // The tree and the grid followed every picture that moved; the history has a new step
    // even when none did.
    FViews.UpdateUndoRedo();
    FTree.viewport()->update();
}

void PictureCommands::Undo()
{
    const bool undone = FAlbarix.undo();
    FAlbarix.SetModified(undone || FAlbarix.Modified());
    FViews.UpdateUndoRedo();
    if (RefreshParameterPanel)
        RefreshParameterPanel();
    if (RefreshViewModePanel)
        RefreshViewModePanel();
}

void PictureCommands::Redo()
{
    const bool redone = FAlbarix.redo();
    FAlbarix.SetModified(redone || FAlbarix.Modified());
    FViews.UpdateUndoRedo();
    if (RefreshParameterPanel)
        RefreshParameterPanel();
}

TKivo_PhotoBoxList* PictureCommands::SelectedPicture() const
{
    // Only the first selected node counts: when it is no picture the result is nil, even if a
    // later one is.
    const std::vector<TKivo_Node*>& selected = FTree.GetSelectedNode();
    return selected.empty() ? nullptr : dynamic_cast<TKivo_PhotoBoxList*>(selected.front());
}

bool PictureCommands::LoadTemplate(const std::string& file)
{
    TKivo_BoxList* album = FViews.BoxList();
    if (album == nullptr || file.empty())
        return false;
    album->ImportTemplate(file);
    if (RefreshParameterPanel)
        RefreshParameterPanel();
    return true;
}

platform::FileResult PictureCommands::SaveTemplate(const std::string& file)
{
    TKivo_BoxList* album = FViews.BoxList();
    if (album == nullptr)
        return platform::FileResult::Failure(
            platform::FileCode::NotFound, file, "no album to take the template from");
    return album->ExportTemplate(file);
}

std::string PictureCommands::PictureCountText() const
{
    TKivo_BoxList* album = FViews.BoxList();
    if (album == nullptr)
        return {};
    return platform::Format(Localise("%d photos in album"), { album->GetChildCount() });
}

void PictureCommands::ShowPictureCount()
{
    // Without an album the status text is left as it stands and is not overwritten with an empty
    // one.
    if (FViews.BoxList() != nullptr && SetStatusText)
        SetStatusText(PictureCountText());
}

// ---------------------------------------------------------------------------------------------
// Dialog filter and focus

std::string AddPicturesFilter()
{
    // The formats our loaders read besides the camera formats added below.
    const std::string allImages = Localise("All images") + "|";
    // Captions and their patterns alternate, separated by a bar, so an added format needs both
    // parts to keep the pairs in step.
    const std::string formats = allImages
        + "*.jpg;*.jpeg;*.jpe;*.jfif;*.gif;*.bmp;*.ico;*.tiff;"
          "*.webp;*.jp2;*.j2k|JPEG (*.jpg)|*.jpg;*.jpeg;*.jpe;*.jfif|"
          "GIF (*.gif)|*.gif|Bitmap (*.bmp)|*.bmp|Icon (*.ico)|*.ico|"
          "TIFF (*.tif)|*.tif;*.tiff|WebP (*.webp)|*.webp|"
          "JPEG 2000 (*.jp2)|*.jp2;*.j2k";
    std::string filter = formats
        + "|Portable Network Graphic (*.png)|*.png|Adobe (*.dng)|*.dng|Canon (*.cr2)|*.cr2|"
          "Nikon (*.nef)|*.nef|Minolta (*.mrw)|*.mrw";
    // Puts the other formats directly behind the first caption, so that "All images" matches them
    // too: its patterns become "*.png; *.tif; ... *.mrw; *.jpg;*.jpeg" and so on.
    if (filter.compare(0, allImages.size(), allImages) == 0)
        filter = allImages + "*.png; *.tif; *.dng; *.cr2; *.nef; *.mrw; "
            + filter.substr(allImages.size());
    return filter;
}

TFocusTarget FocusTargetOf(const QWidget* focus, const QWidget* panel, const QWidget* tree)
{
    if (focus == nullptr)
        return TFocusTarget::Other;
    // The parents are walked before the type is looked at, so an edit field inside the tree or the
    // panel counts as Views and not as TextEdit.
    for (const QWidget* w = focus; w != nullptr; w = w->parentWidget())
        if (w == panel || w == tree)
            return TFocusTarget::Views;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus)
        || qobject_cast<const QAbstractSpinBox*>(focus))
        return TFocusTarget::TextEdit;
    return TFocusTarget::Other;
}

namespace {

// Tells whether there was an edit of this type, not whether any text changed. A failed cast
// arrives as nil and gives false, so the caller can try the next type.
template <class Edit> bool Apply(Edit* edit, TTextEdit operation)
{
    if (edit == nullptr)
        return false;
    switch (operation) {
    case TTextEdit::Copy:
        edit->copy();
        break;
    case TTextEdit::Cut:
        edit->cut();
        break;
    case TTextEdit::Paste:
        edit->paste();
        break;
    }
    return true;
}

} // namespace

bool EditText(QWidget* focus, TTextEdit operation)
{
    // A spin box has no clipboard slots of its own, so the operation goes to the line edit inside
    // it.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
        focus = spin->findChild<QLineEdit*>();
    // Stops at the first type that fits; the result is false when the focus is nil or no text
    // field, so the operation was not handled here.
    return Apply(qobject_cast<QLineEdit*>(focus), operation)
        || Apply(qobject_cast<QTextEdit*>(focus), operation)
        || Apply(qobject_cast<QPlainTextEdit*>(focus), operation);
}

} // namespace pictures
