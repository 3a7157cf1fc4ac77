// Keeping the structure tree, the thumbnail panel and the parameter panel on the same node.
#include "MainNodeViews.h"

#include <QMenu>
#include <QWidget>
#include <utility>

#include "KivoScrollPanel.h"
#include "U_AlbarixData.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_AlbumMenu.h"
#include "U_Kivo_AlbumVisitors.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_BoxListRenderer.h"
#include "U_Kivo_CommandManager.h"
#include "U_Kivo_ManagedEngine.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"
#include "U_Morb3_StructView.h"

namespace {

// `x` is `node` or lies below it.
bool Inside(const TKivo_Node* x, const TKivo_Node* node)
{
    return x != nullptr && node != nullptr && (x == node || node->isHerited(x));
}

// Calls `visit` for `node` and every node below it, in preorder.
void Walk(TKivo_Node* node, const std::function<void(TKivo_Node*)>& visit)
{
    if (node == nullptr)
        return;
    visit(node);
    const int n = node->GetChildCount();
    for (int i = 0; i < n; ++i)
        Walk(node->GetChild(i), visit);
}

TKivo_BoxList* FirstAlbum(TKivo_Node* node)
{
    if (node == nullptr)
        return nullptr;
    if (auto* album = dynamic_cast<TKivo_BoxList*>(node))
        return album;
    const int n = node->GetChildCount();
    for (int i = 0; i < n; ++i)
        if (TKivo_BoxList* album = FirstAlbum(node->GetChild(i)))
            return album;
    return nullptr;
}

// The position of `child` among the children of `parent`, -1 when it is none of them. Looks
// from the last child back: a new node is mostly the last of an album of thousands.
int LastIndexOf(const TKivo_Node* parent, const TKivo_Node* child)
{
    for (int i = parent->GetChildCount() - 1; i >= 0; --i)
        if (parent->GetChild(i) == child)
            return i;
    return -1;
}

} // namespace

TAlbarixProjectItem::TAlbarixProjectItem(QObject* parent)
    : QAction(parent)
{
}

void TAlbarixProjectItem::SetProject(TKivo_Project* value)
{
    if (value == nullptr)
        return;
    FProject = value;
    setText(QString::fromStdString(value->Name()));
}

int binding::GreyedChannel(int c)
{
    return c - c / 2 + 127;
}

namespace {

// Controls of an editor frame keep their own state: some share a command's name (the visitor
// toolbar's "xi_edit" and the Edit menu).
bool InEditorFrame(const QObject* object)
{
    for (const QObject* o = object->parent(); o != nullptr; o = o->parent())
        if (qobject_cast<const TKivoW_AttributeFrame*>(o) != nullptr)
            return true;
    return false;
}

} // namespace

void binding::ApplyCommandsByName(QObject* root, const std::set<std::string>& enabled)
{
    if (root == nullptr)
        return;
    for (const std::string& name : AllCommandNames()) {
        const bool on = enabled.count(name) != 0;
        const QString objectName = QString::fromStdString(name);
        if (root->objectName() == objectName) {
            if (auto* widget = qobject_cast<QWidget*>(root))
                widget->setEnabled(on);
            else if (auto* action = qobject_cast<QAction*>(root))
                action->setEnabled(on);
        }
        for (QAction* action : root->findChildren<QAction*>(objectName))
            if (!InEditorFrame(action))
                action->setEnabled(on);
        for (QWidget* widget : root->findChildren<QWidget*>(objectName))
            if (!InEditorFrame(widget))
                widget->setEnabled(on);
    }
}

using namespace binding;

NodeViews::NodeViews(TKivo_ManagedEngine& engine, T_Morb3_StructView& tree, TKivoScrollPanel& panel)
    : FKivo(engine)
    , FTree(tree)
    , FPanel(panel)
{
}

NodeViews::~NodeViews()
{
    // The album's prerender thread must not reach us once we are gone.
    if (FBoxList != nullptr)
        FBoxList->SetOnPrerendered(nullptr);
    FTree.OnBindNode = nullptr;
    FTree.OnSelectNode = nullptr;
    FTree.OnMoveNode = nullptr;
    // A run cut short by our end leaves the tree drawing again.
    if (FRunDepth > 0)
        FTree.EndUpdate();
}

void NodeViews::Attach()
{
    FKivo.SetOnInsertClip([this](TKivo_Project* Sender, TKivo_Clip* Clip, int range) {
        DoInsertClip(Sender, Clip, range);
    });
    FKivo.SetOnInsertNode([this](TKivo_Project* Sender, TKivo_Node* Parent, TKivo_Node* Node) {
        DoInsertNode(Sender, Parent, Node);
    });
    FKivo.SetOnExtractNode([this](TKivo_Project* Sender, TKivo_Node* Parent, TKivo_Node* Node) {
        DoExtractNode(Sender, Parent, Node);
    });
    FKivo.SetOnMoveNode([this](TKivo_Project* Sender, TKivo_Node* Node, TKivo_Node* Parent,
                            int index) { DoReorderNode(Sender, Node, Parent, index); });
    FKivo.SetOnBindNode(
        [this](TKivo_Project*, TKivo_Node* Node) { DoBindNode(TViewSender::Engine, Node); });
    FTree.OnBindNode = [this](T_Morb3_StructView*, TKivo_Node* node) {
        DoBindNode(TViewSender::StructView, node);
    };
    FTree.OnSelectNode = [this](T_Morb3_StructView*, TKivo_Node* node, bool Selected) {
        DoSelectNode(TViewSender::StructView, nullptr, node, Selected);
    };
    FTree.OnMoveNode = [this](T_Morb3_StructView*, TKivo_Node* Dst, int index, TKivo_Node* Src) {
        DoMoveNode(TViewSender::StructView, Dst, index, Src);
    };
}

// ---------------------------------------------------------------------------------------------
// Structure events

void NodeViews::DoInsertClip(TKivo_Project* Sender, TKivo_Clip* Clip, int range)
{
    if (Sender == FKivo.BindedProject())
        FTree.InsertClip(Clip, range);
    AttachAlbums(reinterpret_cast<TKivo_Node*>(Clip));
    UpdateCommands(FProject != nullptr);
}

void NodeViews::DoInsertNode(TKivo_Project* Sender, TKivo_Node* Parent, TKivo_Node* Node)
{
    UpdateUndoRedo();
    if (Parent == nullptr || Node == nullptr)
        return;
    // A clip reports what goes into its group as its own child.
    int at = LastIndexOf(Parent, Node);
    if (at < 0 && Sender != nullptr)
        if (TKivo_Node* holder = Sender->GetParentNode(Node)) {
            Parent = holder;
            at = LastIndexOf(Parent, Node);
        }
    const QModelIndex entry = FTree.Get(Parent);
    if (entry.isValid()) {
        FTree.InsertVirtualNode(entry, at);
        FTree.expand(entry);
        if (auto* picture = dynamic_cast<TKivo_PhotoBoxList*>(Node))
            FTree.SetEntrySelected(FTree.Get(Node, entry), picture->Selected());
    }
    AttachAlbums(Node);
    UpdateCommands(FProject != nullptr);
}

void NodeViews::DoExtractNode(TKivo_Project*, TKivo_Node*, TKivo_Node* Node)
{
    if (Node == nullptr)
        return;
    // The history may free the node later: nothing of ours may keep it.
    const bool current = Inside(FNode, Node) || Inside(FBoxList, Node) || Inside(FServer, Node)
        || Inside(FRoot, Node);
    TStructSelectNodeEvent onSelect = std::move(FTree.OnSelectNode);
    TStructBindNodeEvent onBind = std::move(FTree.OnBindNode);
    FTree.OnSelectNode = nullptr;
    FTree.OnBindNode = nullptr;
    const QModelIndex entry = FTree.Get(Node);
    if (entry.isValid())
        FTree.RemoveVirtualNode(entry);
    FTree.OnSelectNode = std::move(onSelect);
    FTree.OnBindNode = std::move(onBind);
    Walk(Node, [this](TKivo_Node* node) {
        if (auto* album = dynamic_cast<TKivo_BoxList*>(node)) {
            album->SetOnPrerendered(nullptr);
            FPanel.ExtractNode(album);
        }
    });
    if (current)
        DoBindNode(TViewSender::Window, FTree.GetNode(FTree.currentIndex()));
    UpdateUndoRedo();
    UpdateCommands(FProject != nullptr);
}

void NodeViews::DoReorderNode(TKivo_Project*, TKivo_Node* Node, TKivo_Node* Parent, int index)
{
    FTree.MoveVirtualNode(Parent, Node, index);
    // The grid lays its cells out again when it is drawn next.
    if (Parent != nullptr && Parent == FBoxList)
        FPanel.Invalidate();
    UpdateUndoRedo();
}

// ---------------------------------------------------------------------------------------------
// Binding and selection

void NodeViews::DoBindNode(TViewSender Sender, TKivo_Node* node)
{
    if (node == nullptr)
        FNode = nullptr;
    if (FBinding)
        return;
    FBinding = true;
    FNode = node;
    FRoot = GetRootOf(node);
    FServer = GetServerOf(node);
    TKivo_BoxList* album = GetAlbumOf(node);
    const bool refreshPreview = FEditMode == 1 && album != FBoxList;
    if (album != FBoxList) {
        if (FBoxList != nullptr) {
            FBoxList->SetOnPrerendered(nullptr);
            FBoxList->SetVisible(false);
        }
        FBoxList = album;
        if (FProject != nullptr)
            FProject->SetFocused(album);
        if (album != nullptr) {
            album->SetOnPrerendered([this](TKivo_Renderable*) { DoPrerendered(); });
            album->SetVisible(true);
            album->RefreshMissingPictures();
        }
    }
    if (Sender != TViewSender::ThumbnailPanel) {
        if (FBoxList != nullptr && node != nullptr && FBoxList->isChild(node))
            FBoxList->SetFocused(FBoxList->getChildIndex(node));
        FPanel.AddNode(FBoxList);
        FPanel.BindNode(FBoxList);
        PrerenderPanel();
    }
    if (Sender != TViewSender::StructView && node != nullptr) {
        const QModelIndex entry = FTree.Get(node);
        if (entry.isValid()) {
            ExpandAncestors(node);
            FTree.selectionModel()->setCurrentIndex(entry, QItemSelectionModel::NoUpdate);
        }
    }
    // The album's own clicks and keys keep the tree's selection in step themselves.
    if (Sender != TViewSender::StructView && Sender != TViewSender::ThumbnailPanel)
        HighlightEntry(node);
    if (Sender != TViewSender::ParameterPanel && BindParameterPanel)
        BindParameterPanel(FNode);
    UpdateCommands(FProject != nullptr);
    if (Sender == TViewSender::StructView && node != nullptr) {
        if (dynamic_cast<TKivo_Server*>(node) != nullptr) {
            if (ShowHostingPage)
                ShowHostingPage();
        } else if (HideEditPage) {
            HideEditPage();
        }
        if (ShowPictureListPage)
            ShowPictureListPage();
    }
    UpdateVirtualSize();
    FBinding = false;
    if (ShowPictureCount)
        ShowPictureCount();
    if (refreshPreview && UpdatePreview)
        UpdatePreview(FBoxList);
    if (UpdateViewMode)
        UpdateViewMode();
}

void NodeViews::HighlightEntry(TKivo_Node* node)
{
    const QModelIndex entry = node != nullptr ? FTree.Get(node) : QModelIndex();
    // Part of the selection already (one of several pictures picked): it stays as it is.
    if (entry.isValid() ? FTree.IsEntrySelected(entry) : FTree.GetSelectedNode().empty())
        return;
    // As a click on the entry would: that entry alone, and the album's pictures selected as
    // their entries are. The caller binds the parameter panel once, not once per entry.
    TStructSelectNodeEvent onSelect = std::move(FTree.OnSelectNode);
    FTree.OnSelectNode = nullptr;
    FTree.clearSelection();
    FTree.SetEntrySelected(entry, true);
    FTree.OnSelectNode = std::move(onSelect);
    AlbumFollowsTree();
    if (entry.isValid() && ShowParameterPanel)
        ShowParameterPanel();
}

void NodeViews::AlbumFollowsTree()
{
    if (FBoxList == nullptr)
        return;
    const int n = FBoxList->GetChildCount();
    for (int i = 0; i < n; ++i) {
        const QModelIndex entry = FTree.Get(FBoxList->GetChild(i));
        if (entry.isValid())
            FBoxList->SetSelected(i, FTree.IsEntrySelected(entry));
    }
    PrerenderPanel();
}

void NodeViews::DoSelectNode(
    TViewSender Sender, TKivo_Node* SenderNode, TKivo_Node* node, bool Selected)
{
    const bool fromAlbum
        = Sender == TViewSender::ThumbnailPanel && SenderNode != nullptr && SenderNode == FBoxList;
    if (!fromAlbum || dynamic_cast<TKivo_BoxList*>(node) != nullptr)
        AlbumFollowsTree();
    if (node != nullptr) {
        if (ShowParameterPanel)
            ShowParameterPanel();
        if (BindParameterPanel)
            BindParameterPanel(node);
    }
    if (Sender == TViewSender::StructView || node == nullptr)
        return;
    // From an album: the tree follows the album's selection.
    TStructSelectNodeEvent onSelect = std::move(FTree.OnSelectNode);
    FTree.OnSelectNode = nullptr;
    const std::vector<TKivo_Node*> selected(
        FTree.GetSelectedNode().begin(), FTree.GetSelectedNode().end());
    for (TKivo_Node* other : selected)
        if (dynamic_cast<TKivo_PhotoBoxList*>(other) == nullptr)
            FTree.SetEntrySelected(FTree.Get(other), false);
    if (FTree.Get(node).isValid())
        ExpandAncestors(node);
    if (FBoxList != nullptr) {
        const int n = FBoxList->GetChildCount();
        for (int i = 0; i < n; ++i) {
            TKivo_Node* item = FBoxList->GetChild(i);
            const bool want = item == node ? Selected : FBoxList->GetSelected(i);
            const QModelIndex entry = FTree.Get(item);
            if (entry.isValid() && FTree.IsEntrySelected(entry) != want)
                FTree.SetEntrySelected(entry, want);
        }
    }
    FTree.OnSelectNode = std::move(onSelect);
}

void NodeViews::DoMoveNode(TViewSender, TKivo_Node* Dst, int index, TKivo_Node* Src)
{
    MoveSelection(Dst, index, Src);
}

void NodeViews::MoveSelection(TKivo_Node* Dst, int index, TKivo_Node* Src)
{
    TKivo_Node* keep = FNode;
    FKivo.SetModified(true);
    FKivo.MoveNodes(Dst, index, Src);
    // Moving takes nodes out and puts them back: the current node is still in the project.
    TKivo_Project* project = FKivo.BindedProject();
    if (keep != nullptr && project != nullptr && project->GetParentNode(keep) != nullptr)
        FNode = keep;
    DoBindNode(TViewSender::Window, FNode);
}

void NodeViews::DoUpdateNode(TViewSender Sender, TKivo_Node*, TKivo_Node* Node)
{
    UpdateUndoRedo();
    if (Sender != TViewSender::ViewModePanel)
        FTree.ReinitNode(FTree.Get(Node));
    if (dynamic_cast<TKivo_BoxListRenderer*>(Node) != nullptr) {
        FPanel.ListenerChangeMode(FBoxList);
    } else if (dynamic_cast<TKivo_Server*>(Node) != nullptr) {
        if (ShowHostingPage)
            ShowHostingPage();
    } else if (dynamic_cast<TKivo_PhotoBoxList*>(Node) != nullptr) {
        PrerenderPanel();
    }
    FPanel.Invalidate();
    UpdateCommands(FKivo.BindedProject() != nullptr);
}

void NodeViews::DoPrerender()
{
    FPanel.RenderPanel()->PostRender(PRL_HIGH);
    PrerenderPanel();
}

void NodeViews::RefreshMissingPictures()
{
    if (FBoxList != nullptr && FBoxList->RefreshMissingPictures() > 0)
        PrerenderPanel();
}

void NodeViews::DoPrerendered()
{
    if (FRepaintPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        &FContext,
        [this] {
            FRepaintPending.store(false);
            FPanel.Invalidate();
        },
        Qt::QueuedConnection);
}

void NodeViews::PrerenderPanel()
{
    if (FRunDepth > 0) {
        FPrerenderDeferred = true;
        return;
    }
    FPanel.RenderPanel()->PreRender(nullptr);
    FPanel.Invalidate();
}

void NodeViews::ExpandAncestors(TKivo_Node* node)
{
    for (QModelIndex up = FTree.Get(node).parent(); up.isValid(); up = up.parent())
        FTree.expand(up);
}

// Gives the grids below `subtree` the views' events and puts them into the thumbnail panel;
// only the current album stays visible.
void NodeViews::AttachAlbums(TKivo_Node* subtree)
{
    if (subtree == nullptr)
        return;
    bool any = false;
    Walk(subtree, [this, &any](TKivo_Node* node) {
        auto* album = dynamic_cast<TKivo_BoxList*>(node);
        if (album == nullptr)
            return;
        any = true;
        if (album != FBoxList)
            album->SetVisible(false);
        FPanel.AddNode(album);
    });
    if (!any)
        return;
    SetBoxListCallbacks(
        subtree,
        [this](TKivo_Node*, TKivo_Node* Dst, int index, TKivo_Node* Src) {
            DoMoveNode(TViewSender::ThumbnailPanel, Dst, index, Src);
        },
        [this](TKivo_Node* Sender, TKivo_Node* node, bool Selected) {
            DoSelectNode(TViewSender::ThumbnailPanel, Sender, node, Selected);
        },
        [this](TKivo_Node*, TKivo_Node* node) { DoBindNode(TViewSender::ThumbnailPanel, node); });
}

// ---------------------------------------------------------------------------------------------
// Project and command state

void NodeViews::SetCurrentProject(TKivo_Project* project)
{
    if (project != FProject) {
        FProject = project;
        FProperties = project != nullptr
            ? dynamic_cast<TKivo_AlbarixProjectProperties*>(project->Properties())
            : nullptr;
        FKivo.BindProject(project);
        CheckProjectMenus();
        FTree.SetKivo(&FKivo);
        PrerenderPanel();
        if (project != nullptr) {
            AttachAlbums(project);
        }
        // Without an album nothing of the previous project stays current.
        TKivo_BoxList* album = FirstAlbum(project);
        DoBindNode(TViewSender::Window, album);
    }
    UpdateCommands(FProject != nullptr);
}

void NodeViews::UpdateCommands(bool HasProject)
{
    FHasProject = HasProject;
    if (FCommandsPending)
        return;
    FCommandsPending = true;
    QMetaObject::invokeMethod(
        &FContext, [this] { ApplyCommandsNow(); }, Qt::QueuedConnection);
}

void NodeViews::UpdateUndoRedo()
{
    UpdateCommands(FProject != nullptr);
}

void NodeViews::FlushCommands()
{
    if (FCommandsPending)
        ApplyCommandsNow();
}

TCommandState NodeViews::CommandState() const
{
    TCommandState state;
    state.Project = FHasProject && FProject != nullptr;
    state.Modified = FKivo.Modified();
    if (dynamic_cast<TKivo_PhotoBoxList*>(FNode) != nullptr)
        state.Node = TCurrentNodeKind::Picture;
    else if (dynamic_cast<TKivo_BoxList*>(FNode) != nullptr)
        state.Node = TCurrentNodeKind::Album;
    else if (FNode != nullptr)
        state.Node = TCurrentNodeKind::Other;
    state.Root = FRoot != nullptr;
    state.Album = FBoxList != nullptr;
    state.Target = FServer != nullptr;
    state.ServicePage = FServicePage;
    state.AlbumSelected = FBoxList != nullptr ? FBoxList->SelectedCount() : 0;
    if (const TKivo_CommandManager* history = FKivo.CommandManager()) {
        state.CanUndo = history->Undoable();
        state.CanRedo = history->Redoable();
    }
    return state;
}

void NodeViews::BeginRun()
{
    if (FRunDepth++ == 0)
        FTree.BeginUpdate();
}

void NodeViews::EndRun()
{
    if (FRunDepth == 0 || --FRunDepth > 0)
        return;
    FTree.EndUpdate();
    if (std::exchange(FPrerenderDeferred, false))
        PrerenderPanel();
    if (std::exchange(FCommandsDeferred, false))
        ApplyCommandsNow();
}

void NodeViews::ApplyCommandsNow()
{
    FCommandsPending = false;
    if (FRunDepth > 0) {
        FCommandsDeferred = true;
        return;
    }
    const TCommandState state = CommandState();
    if (ApplyCommands)
        ApplyCommands(::UpdateCommands(state));
    if (ApplyWindowOptions)
        ApplyWindowOptions();
    ApplyAlbumAppearance();
    QPalette palette = FTree.palette();
    QColor base = Qt::white;
    if (!state.Project) {
        const QColor face = FTree.palette().color(QPalette::Button);
        base = QColor(
            GreyedChannel(face.red()), GreyedChannel(face.green()), GreyedChannel(face.blue()));
    }
    palette.setColor(QPalette::Base, base);
    FTree.setPalette(palette);
}

TKivo_Node* NodeViews::Ancestor(TKivo_Node* node, const std::function<bool(TKivo_Node*)>& is) const
{
    for (TKivo_Node* up = node; up != nullptr;
         up = FProject != nullptr ? FProject->GetParentNode(up) : nullptr)
        if (is(up))
            return up;
    return nullptr;
}

TKivo_BoxList* NodeViews::GetAlbumOf(TKivo_Node* node) const
{
    return static_cast<TKivo_BoxList*>(
        Ancestor(node, [](TKivo_Node* n) { return dynamic_cast<TKivo_BoxList*>(n) != nullptr; }));
}

TKivo_Server* NodeViews::GetServerOf(TKivo_Node* node) const
{
    return static_cast<TKivo_Server*>(
        Ancestor(node, [](TKivo_Node* n) { return dynamic_cast<TKivo_Server*>(n) != nullptr; }));
}

TKivo_Node* NodeViews::GetRootOf(TKivo_Node* node) const
{
    return Ancestor(node, [](TKivo_Node* n) {
        return dynamic_cast<TKivo_AlbumMenu*>(n) != nullptr
            || dynamic_cast<TKivo_Server*>(n) != nullptr;
    });
}

// ---------------------------------------------------------------------------------------------
// Project menus, appearance, size

void NodeViews::SetProjectMenus(QMenu* projectMenu, QMenu* albumsMenu)
{
    FProjectMenu = projectMenu;
    FAlbumsMenu = albumsMenu;
}

void NodeViews::FillProjectMenus()
{
    for (QMenu* menu : { FProjectMenu, FAlbumsMenu }) {
        if (menu == nullptr)
            continue;
        menu->clear();
        for (int i = 0; i < FKivo.Count(); ++i) {
            auto* item = new TAlbarixProjectItem(menu);
            item->SetProject(FKivo.Project(i));
            item->setCheckable(true);
            QObject::connect(
                item, &QAction::triggered, item, [this, item] { DoProjectItemClick(item); });
            menu->addAction(item);
        }
    }
    CheckProjectMenus();
}

void NodeViews::CheckProjectMenus()
{
    for (QMenu* menu : { FProjectMenu, FAlbumsMenu }) {
        if (menu == nullptr)
            continue;
        for (QAction* action : menu->actions())
            if (auto* item = dynamic_cast<TAlbarixProjectItem*>(action))
                item->setChecked(item->project() == FProject && FProject != nullptr);
    }
}

void NodeViews::DoProjectItemClick(TAlbarixProjectItem* Sender)
{
    if (Sender != nullptr)
        SetCurrentProject(Sender->project());
}

void NodeViews::ApplyAlbumAppearance()
{
    const TAlbarixData* data = AlbarixData();
    if (data == nullptr)
        return;
    for (int i = 0; i < FKivo.Count(); ++i)
        SetAlbumAppearance(FKivo.Project(i), *data);
}

void NodeViews::UpdateVirtualSize()
{
    if (FBoxList != nullptr) {
        kivo3d::Viewport viewport;
        viewport.Width = static_cast<std::uint32_t>(std::max(FPanel.PanelWidth(), 0));
        viewport.Height = static_cast<std::uint32_t>(std::max(FPanel.PanelHeight(), 0));
        int width = 0, height = 0;
        GetIdealViewport(FBoxList, viewport, width, height);
        FPanel.SetVirtualWidth(width);
        FPanel.SetVirtualHeight(height);
    }
    FPanel.Invalidate();
}
