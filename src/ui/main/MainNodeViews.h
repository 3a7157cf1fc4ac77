// The three views of the current project kept in step: the structure tree, the thumbnail panel
// and the parameter panel. The main window owns one and hands it the engine's structure events
// and the views' binding, selection and move events; what the window itself shows (pages,
// frames, status text, the commands' state) it reaches through the hooks below, each of which
// may stay empty. Main thread only, except DoPrerendered.
#pragma once

#include <QAction>
#include <QObject>
#include <atomic>
#include <functional>
#include <set>
#include <string>

#include "F_MainCommands.h"

class QMenu;
class T_Morb3_StructView;
class TKivoScrollPanel;
class TKivo_AlbarixProjectProperties;
class TKivo_BoxList;
class TKivo_Clip;
class TKivo_ManagedEngine;
class TKivo_Node;
class TKivo_Project;
class TKivo_Server;

// Where a binding, selection, move or update comes from.
enum class TViewSender {
    Window, // the main window's own calls and commands
    StructView, // the structure tree
    ThumbnailPanel, // an album shown in the thumbnail panel
    ParameterPanel, // the editor frame of the current node
    ViewModePanel, // the renderer frames above the thumbnail panel
    Engine, // the engine's own OnBindNode
};

// A menu item naming one open project; clicking it makes the project current.
class TAlbarixProjectItem : public QAction {
public:
    explicit TAlbarixProjectItem(QObject* parent = nullptr);
    TKivo_Project* project() const { return FProject; }
    // Nil is ignored; otherwise the project is stored and its name becomes the caption.
    void SetProject(TKivo_Project* value);

private:
    TKivo_Project* FProject = nullptr; // not owned
};

namespace binding {

// The colour of the structure tree without a project: each channel c of the button face
// becomes c - floor(c / 2) + 127.
int GreyedChannel(int c);

// Enables exactly the named commands among every action and widget below `root` whose object
// name UpdateCommands decides on.
void ApplyCommandsByName(QObject* root, const std::set<std::string>& enabled);

class NodeViews {
public:
    NodeViews(TKivo_ManagedEngine& engine, T_Morb3_StructView& tree, TKivoScrollPanel& panel);
    ~NodeViews();
    NodeViews(const NodeViews&) = delete;
    NodeViews& operator=(const NodeViews&) = delete;

    // Assigns the engine's structure events and the tree's events to this object.
    void Attach();

    // The engine's structure events.
    void DoInsertClip(TKivo_Project* Sender, TKivo_Clip* Clip, int range);
    void DoInsertNode(TKivo_Project* Sender, TKivo_Node* Parent, TKivo_Node* Node);
    // A node that leaves the project is kept nowhere afterwards: when the current node, album,
    // target or root lies inside it, the node taking the tree's focus is bound first.
    void DoExtractNode(TKivo_Project* Sender, TKivo_Node* Parent, TKivo_Node* Node);
    // A node changed place among its parent's children, which stayed the same (an album
    // sorted, its undo, its redo): the tree shows the new order and the grid is drawn again.
    void DoReorderNode(TKivo_Project* Sender, TKivo_Node* Node, TKivo_Node* Parent, int index);

    // Makes `node` current in every view but the one it came from. Nil clears the current
    // node; calls made while a binding runs change nothing else.
    void DoBindNode(TViewSender Sender, TKivo_Node* node);
    // `SenderNode` is the album an album's event comes from (nil otherwise).
    void DoSelectNode(TViewSender Sender, TKivo_Node* SenderNode, TKivo_Node* node, bool Selected);
    void DoMoveNode(TViewSender Sender, TKivo_Node* Dst, int index, TKivo_Node* Src);
    // Moves the nodes `Src` names into Dst at index as one undo step; the current node stays.
    void MoveSelection(TKivo_Node* Dst, int index, TKivo_Node* Src);
    void DoUpdateNode(TViewSender Sender, TKivo_Node* Parent, TKivo_Node* Node);
    // The image panel's options changed: the thumbnails are made again.
    void DoPrerender();
    // Pictures of the current album whose files were deleted since their thumbnails were
    // made are drawn as pictures that cannot be shown (asked when the album is shown and when
    // the window is active again).
    void RefreshMissingPictures();
    // Any thread (the album's prerender thread): asks for one repaint of the thumbnail panel;
    // calls before that repaint ran add nothing.
    void DoPrerendered();

    void SetCurrentProject(TKivo_Project* project);
    // The command state is worked out and applied once per turn of the event loop, however
    // many changes asked for it (an import inserts thousands of nodes).
    void UpdateCommands(bool HasProject);
    void UpdateUndoRedo();
    // Applies a pending command update now (the loop runs it otherwise).
    void FlushCommands();
    // While a run of many changes works (adding pictures pumps the event loop after each
    // file), the structure tree's layout, the thumbnail panel's prerender and the command state
    // wait: the run's end does each once, when asked for meanwhile. Runs nest.
    void BeginRun();
    void EndRun();
    // The state UpdateCommands applies.
    TCommandState CommandState() const;
    // Whether the hosting service's own page can be shown (it has a web address).
    void SetServicePage(bool value) { FServicePage = value; }

    // The node or its nearest ancestor that is an album / a publish target / an album menu or
    // publish target; nil when none.
    TKivo_BoxList* GetAlbumOf(TKivo_Node* node) const;
    TKivo_Server* GetServerOf(TKivo_Node* node) const;
    TKivo_Node* GetRootOf(TKivo_Node* node) const;

    // The menus listing the open projects: set once, then filled and checked.
    void SetProjectMenus(QMenu* projectMenu, QMenu* albumsMenu);
    void FillProjectMenus();
    void CheckProjectMenus();
    void DoProjectItemClick(TAlbarixProjectItem* Sender);

    void ApplyAlbumAppearance();
    // The current album's ideal size for the panel's size becomes its virtual size.
    void UpdateVirtualSize();

    TKivo_Project* Project() const { return FProject; }
    TKivo_Node* Node() const { return FNode; }
    TKivo_BoxList* BoxList() const { return FBoxList; }
    TKivo_Server* Server() const { return FServer; }
    TKivo_Node* Root() const { return FRoot; }
    TKivo_AlbarixProjectProperties* Properties() const { return FProperties; }
    bool Binding() const { return FBinding; }
    int EditMode() const { return FEditMode; }
    void SetEditMode(int value) { FEditMode = value; }

    // The window's parts.
    std::function<void(TKivo_Node*)> BindParameterPanel;
    std::function<void()> ShowParameterPanel;
    std::function<void()> ShowHostingPage;
    std::function<void()> HideEditPage;
    std::function<void()> ShowPictureListPage;
    std::function<void()> ShowPictureCount;
    std::function<void(TKivo_BoxList*)> UpdatePreview;
    std::function<void()> UpdateViewMode;
    std::function<void()> ApplyWindowOptions;
    std::function<void(const std::set<std::string>&)> ApplyCommands;

private:
    // The tree highlights `node`'s entry, which the other views show (nothing for nil).
    void HighlightEntry(TKivo_Node* node);
    // Each picture of the current album takes the selection of its tree entry.
    void AlbumFollowsTree();
    void AttachAlbums(TKivo_Node* subtree);
    void ExpandAncestors(TKivo_Node* node);
    void PrerenderPanel();
    void ApplyCommandsNow();
    TKivo_Node* Ancestor(TKivo_Node* node, const std::function<bool(TKivo_Node*)>& is) const;

    TKivo_ManagedEngine& FKivo;
    T_Morb3_StructView& FTree;
    TKivoScrollPanel& FPanel;
    QObject FContext; // queued calls die with it

    TKivo_Project* FProject = nullptr;
    TKivo_Node* FNode = nullptr;
    TKivo_BoxList* FBoxList = nullptr;
    TKivo_Server* FServer = nullptr;
    TKivo_Node* FRoot = nullptr;
    TKivo_AlbarixProjectProperties* FProperties = nullptr;
    bool FBinding = false;
    int FEditMode = -1;

    QMenu* FProjectMenu = nullptr;
    QMenu* FAlbumsMenu = nullptr;
    bool FCommandsPending = false;
    bool FHasProject = false;
    bool FServicePage = false;
    int FRunDepth = 0;
    bool FPrerenderDeferred = false;
    bool FCommandsDeferred = false;
    // Set by the prerender thread, cleared by the main thread's repaint.
    std::atomic<bool> FRepaintPending { false };
};

} // namespace binding
