// The structure tree: every node of the engine's bound project as a tree entry. Entries are
// made lazily from child counts; the main window tells the tree of every structural change
// (InsertClip, InsertVirtualNode, RemoveVirtualNode) so that it never walks the project to
// find out. Selection keeps to one class of node; dragging entries asks the window to move the
// selection. Main thread only.
#pragma once

#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

class TKivo;
class TKivo_Clip;
class TKivo_Node;
class T_Morb3_StructView;

// Where a drop lands relative to the entry under the pointer.
enum TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };

using TStructBindNodeEvent = std::function<void(T_Morb3_StructView* Sender, TKivo_Node* node)>;
using TStructSelectNodeEvent
    = std::function<void(T_Morb3_StructView* Sender, TKivo_Node* node, bool Selected)>;
// Src is a temporary group naming the nodes to move (in selection order) without owning them.
using TStructMoveNodeEvent
    = std::function<void(T_Morb3_StructView* Sender, TKivo_Node* Dst, int index, TKivo_Node* Src)>;

class T_Morb3_StructView : public QTreeView {
public:
    explicit T_Morb3_StructView(QWidget* parent = nullptr);
    ~T_Morb3_StructView() override;

    TKivo* Kivo() const;
    // Shows the engine's bound project (nothing without one), rebuilding every entry; nil is
    // ignored.
    void SetKivo(TKivo* kivo);
    // Lets go of the engine and shows nothing until SetKivo: nothing pending in the view may
    // reach a node once the engine may free it.
    void ReleaseKivo();
    // One more root entry: the bound project's clip at `range`.
    void InsertClip(TKivo_Clip* Clip, int range);

    // The entry that shows `node`, searched below `from` (the whole tree when invalid); an
    // invalid index when the node has no entry. Costs the node's depth.
    QModelIndex Get(const TKivo_Node* node, const QModelIndex& from = QModelIndex()) const;
    // The node an entry shows; nil for an invalid index.
    TKivo_Node* GetNode(const QModelIndex& entry) const;
    TKivo_Node* GetFirstSelectedNode() const;
    // The selected nodes in selection order, less those with a selected ancestor after them.
    const std::vector<TKivo_Node*>& GetSelectedNode() const;
    bool IsEntrySelected(const QModelIndex& entry) const;
    // Selects or deselects one entry (selecting is subject to AcceptsInSelection).
    void SetEntrySelected(const QModelIndex& entry, bool value);
    // Adds the child entry for the node's child that is not shown yet: last for an index
    // below 0, first for 0, otherwise after the child at index - 1. Nothing when the entry
    // has as many children as its node, or the node has not been shown.
    void InsertVirtualNode(const QModelIndex& entry, int index);
    // `node` now stands at `index` among the children of `parent`, which changed their order
    // only (an album sorted): when the tree shows it elsewhere, the parent's entries take the
    // parent's order again, keeping their selection, focus and expansion. Nothing when the
    // parent's entries are not made yet.
    void MoveVirtualNode(TKivo_Node* parent, TKivo_Node* node, int index);
    // Takes the entry's text and width again from its node and repaints it.
    void ReinitNode(const QModelIndex& entry);
    // Removes an entry with everything below it.
    void RemoveVirtualNode(const QModelIndex& entry);
    // Expands the entry (the whole tree for an invalid index) and every entry below it.
    void ExpandAll(const QModelIndex& entry);
    // Between BeginUpdate and EndUpdate (they nest) the tree takes in new entries without
    // laying itself out or painting: a run that adds thousands of pictures and lets the event
    // loop turn after each would otherwise lay out every shown entry each time. The last
    // EndUpdate lays the tree out once and repaints it.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateDepth > 0; }
    void doItemsLayout() override;
    // Whether the entry may join the selection: always when nothing is selected, otherwise
    // only when its node is of exactly the class of the first selected node.
    virtual bool AcceptsInSelection(const QModelIndex& entry) const;

    // Dragging. DragStart records the dragged nodes: the entry's node, then the selection.
    // DragOver answers whether a drop in `mode` on `entry` is allowed; DragDrop asks for the
    // move through OnMoveNode. DropModeAt maps a point inside an entry's rectangle to a mode.
    void DragStart(const QModelIndex& entry);
    bool DragOver(TDropMode mode, const QModelIndex& entry) const;
    void DragDrop(TDropMode mode, const QModelIndex& entry);
    static TDropMode DropModeAt(const QRect& entryRect, const QPoint& point);

    TStructBindNodeEvent OnBindNode;
    TStructSelectNodeEvent OnSelectNode;
    TStructMoveNodeEvent OnMoveNode;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(
        const QItemSelection& selected, const QItemSelection& deselected) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    class Model;
    class Selection;
    class Delegate;
    friend class Selection;

    // FSelected rebuilt from the selection order.
    void PruneSelected();
    // Every entry made again for `kivo` (none for nil), with nothing selected or dragged.
    void ShowKivo(TKivo* kivo);
    // The layout an update held back, done now.
    void LayOutHeldBack();

    std::unique_ptr<Model> FModel;
    std::vector<TKivo_Node*> FDraggedNodes; // not owned
    std::vector<TKivo_Node*> FSelectionOrder; // every selected node, in the order selected
    std::vector<TKivo_Node*> FSelected; // not owned
    int FTextMargin = 79;
    int FUpdateDepth = 0;
    bool FLayoutHeldBack = false;
};
