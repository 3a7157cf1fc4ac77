// The hand-over import: the list of the hand-over file goes into the current album, or into
// an album that the user creates or chooses first. The dialogs are the window's; the import
// reaches them through the hooks below.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class QObject;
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
// its list). Requests made while an import runs (a dialog of it is open, its adding run pumps
// events) or while another adding run works become one pending request, taken from the event
// loop once that work has ended: another program that keeps notifying can neither pile up
// work nor nest one import inside the last.
class DepotImport {
public:
    DepotImport(pictures::PictureCommands& commands, binding::NodeViews& views,
        T_Morb3_StructView& tree, ImportDialogs dialogs);
    ~DepotImport();

    bool ImportDepotFile();
    // Runs ImportDepotFile now when nothing is at work; otherwise one pending request stands
    // for any number of them.
    void Request();

private:
    bool Import();
    // Takes the pending request from the event loop, or leaves it to the work at hand.
    void PostPending();
    void TakePending();

    pictures::PictureCommands& FCommands;
    binding::NodeViews& FViews;
    T_Morb3_StructView& FTree;
    ImportDialogs FDialogs;
    // Main thread only.
    bool FImporting = false;
    bool FPending = false; // a request waits
    bool FPosted = false; // TakePending is queued, in the event loop or after an adding run
    std::unique_ptr<QObject> FContext; // queued calls die with it
};

} // namespace handover
