#include "DepotImport.h"

#include <QItemSelectionModel>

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
{
}

void DepotImport::Request()
{
    if (FImporting) {
        FRequested = true;
        return;
    }
    FCommands.RunWhenFree([this] { ImportDepotFile(); });
}

bool DepotImport::ImportDepotFile()
{
    if (FImporting) {
        FRequested = true;
        return false;
    }
    FImporting = true;
    bool imported = false;
    try {
        imported = Import();
    } catch (...) {
        FImporting = false;
        throw;
    }
    FImporting = false;
    if (std::exchange(FRequested, false))
        Request();
    return imported;
}

bool DepotImport::Import()
{
    std::vector<std::string> paths;
    if (!TakeDepotFile(paths))
        return false;
    if (FViews.Project() == nullptr && FDialogs.NewProject)
        FDialogs.NewProject();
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
    if (FViews.BoxList() != nullptr)
        FCommands.ImportPaths(paths);
    FCommands.ShowPictureCount();
    return true;
}

} // namespace handover
