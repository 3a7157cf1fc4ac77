/*
 * Takes the paths of a hand-over file into the current album, first seeing to it that a project
 * and a bound album exist. Request either runs ImportDepotFile at once or leaves a mark that
 * PostPending and TakePending carry through the event loop until nothing is running.
 * ImportDepotFile wraps Import with FImporting, so a request that arrives from a dialog inside it
 * becomes a pending one. The three flags are shared without a lock and have to stay on one thread.
 */
#include "DepotImport.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QPointer>

#include "DepotFile.h"
#include "MainNodeViews.h"
#include "PictureCommands.h"
#include "U_Kivo_AlbumVisitors.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_Project.h"
#include "U_Morb3_StructView.h"

namespace handover {

bool SelectTreeNode(T_Morb3_StructView& tree, TKivo_Node* node)
{
    const QModelIndex entry = tree.Get(node);
    if (!entry.isValid())
        return false;
    tree.clearSelection();
    tree.SetEntrySelected(entry, true);
    // NoUpdate moves the current index without touching the selection that the line above made.
    tree.selectionModel()->setCurrentIndex(entry, QItemSelectionModel::NoUpdate);
    tree.setFocus();
    return true;
}

std::vector<TKivo_Node*> AlbumsOf(TKivo_Node* project)
{
    std::vector<TKivo_Node*> albums;
    if (project == nullptr)
        return albums;
    auto group = New<TKivo_Group>();
    GetAlbumList(project, group.get());
    // The group only names the albums: take them out again before it goes.
    while (group->GetChildCount() > 0) {
        // Extract takes the album from the group and release lets go of it without deleting, so
        // the album is not destroyed with the group.
        TKivo_Node* album = group->GetChild(0);
        (void)group->Extract(album).release();
        albums.push_back(album);
    }
    return albums;
}

DepotImport::DepotImport(pictures::PictureCommands& commands, binding::NodeViews& views,
    T_Morb3_StructView& tree, ImportDialogs dialogs)
    : FCommands(commands)
    , FViews(views)
    , FTree(tree)
    , FDialogs(std::move(dialogs))
    , FContext(std::make_unique<QObject>())
{
}

DepotImport::~DepotImport() = default;

void DepotImport::Request()
{
    if (FImporting || FPosted || FCommands.Running()) {
        FPending = true;
        PostPending();
        return;
    }
    ImportDepotFile();
}

bool DepotImport::ImportDepotFile()
{
    if (FImporting) {
        FPending = true;
        return false;
    }
    FImporting = true;
    FPending = false;
    bool imported = false;
    try {
        imported = Import();
    } catch (...) {
        // Without this reset after a throw, later requests would only be marked pending.
        FImporting = false;
        throw;
    }
    FImporting = false;
    // The next one starts from the event loop, not from inside this one.
    if (FPending)
        PostPending();
    return imported;
}

void DepotImport::PostPending()
{
    if (FPosted || FImporting)
        return; // the import at work posts it when it ends
    FPosted = true;
    if (FCommands.Running()) {
        // Once the adding run has ended; only a post, so the run's end does not import.
        FCommands.RunWhenFree([context = QPointer<QObject>(FContext.get()), this] {
            // FCommands may call back after this object has gone; the guarded pointer is null by
            // then.
            if (context)
                QMetaObject::invokeMethod(
                    context, [this] { TakePending(); }, Qt::QueuedConnection);
        });
        return;
    }
    QMetaObject::invokeMethod(
        FContext.get(), [this] { TakePending(); }, Qt::QueuedConnection);
}

void DepotImport::TakePending()
{
    // Cleared before the checks, since PostPending returns early while it is set.
    FPosted = false;
    if (!FPending)
        return;
    if (FImporting || FCommands.Running()) {
        PostPending();
        return;
    }
    ImportDepotFile();
}

bool DepotImport::Import()
{
    std::vector<std::string> paths;
    if (!TakeDepotFile(paths))
        return false;
    if (FViews.Project() == nullptr && FDialogs.NewProject)
        FDialogs.NewProject();
    // Read again, as the dialog may have set a project or been cancelled.
    TKivo_Project* project = FViews.Project();
    if (project != nullptr && FViews.BoxList() == nullptr) {
        const std::vector<TKivo_Node*> albums = AlbumsOf(project);
        if (albums.empty()) {
            if (FDialogs.AddAlbum) {
                FDialogs.AddAlbum();
                const std::vector<TKivo_Node*> added = AlbumsOf(project);
                if (!added.empty())
                    SelectTreeNode(FTree, added.front());
            }
        } else if (albums.size() == 1) {
            SelectTreeNode(FTree, albums.front());
        } else if (FDialogs.SelectAlbum) {
            if (TKivo_Node* chosen = FDialogs.SelectAlbum(albums))
                SelectTreeNode(FTree, chosen);
        }
    }
    // Selecting an entry binds its album, so the views are asked again; after a Cancel there is
    // still none and the paths are dropped.
    if (FViews.BoxList() != nullptr)
        FCommands.ImportPaths(paths);
    FCommands.ShowPictureCount();
    return true;
}

} // namespace handover
