// The hand-over import: the list of the hand-over file goes into the current album, or into
// an album that the user creates or chooses first. The dialogs are the window's; the import
// reaches them through the hooks below.
#pragma once

#include <functional>
#include <vector>

class T_Morb3_StructView;
class TKivo_Node;
class TKivo_Project;

namespace binding {
class NodeViews;
}

namespace pictures {
class PictureCommands;
}

namespace handover {

struct ImportDialogs {
    // New project through the new-album dialog (no follow-up); the result does not matter.
    std::function<void()> NewProject;
    // "Add album" with its new-album dialog.
    std::function<void()> AddAlbum;
    // The select-album dialog over `albums`; the chosen one, nil for Cancel.
    std::function<TKivo_Node*(const std::vector<TKivo_Node*>& albums)> SelectAlbum;
};

// Every selected tree entry deselected, the node's entry selected and focused (which binds
// the node); false when the node has no entry.
bool SelectTreeNode(T_Morb3_StructView& tree, TKivo_Node* node);

// The albums of `project` (slide shows included) in preorder.
std::vector<TKivo_Node*> AlbumsOf(TKivo_Node* project);

// Imports the hand-over file: true when one existed (it is deleted then, whatever happens to
// its list). An import asked for while one runs (a dialog of it is open) or while an adding
// run works waits for its end.
class DepotImport {
public:
    DepotImport(pictures::PictureCommands& commands, binding::NodeViews& views,
        T_Morb3_StructView& tree, ImportDialogs dialogs);

    bool ImportDepotFile();
    // Runs ImportDepotFile now, or once the import or adding run at work has ended.
    void Request();

private:
    bool Import();

    pictures::PictureCommands& FCommands;
    binding::NodeViews& FViews;
    T_Morb3_StructView& FTree;
    ImportDialogs FDialogs;
    bool FImporting = false;
    bool FRequested = false;
};

} // namespace handover
