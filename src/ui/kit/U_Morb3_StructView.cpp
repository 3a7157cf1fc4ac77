// The structure tree: a model that mirrors the bound project's nodes as far as the view has
// asked for them, a selection model that keeps the selection to one class of node, and a
// delegate that draws each entry's icon and name.
#include "U_Morb3_StructView.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "U_Bitmap32Qt.h"
#include "U_Kivo.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_Clip.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Project.h"

namespace {

// The format of our own drags; the data itself is the tree's dragged-node list.
constexpr const char* kDragFormat = "application/x-albarix-structure-entries";
constexpr int kLeftMargin = 4;
constexpr int kRowHeight = 20;

std::string EntryText(const TKivo_Node* node)
{
    std::string text = node->DisplayName();
    return text.empty() ? node->Name() : text;
}

} // namespace

// The mirror of the project's tree. Each known node has an entry: its parent (nil for the
// clips at the top) and, once the view asked for them, its children in order. The entries
// change only through the window's structure calls, so a node that has already left the
// project's tree (some removals report afterwards) is still found where the view shows it.
class T_Morb3_StructView::Model : public QAbstractItemModel {
public:
    TKivo* FKivo = nullptr;

    TKivo_Project* Project() const { return FKivo != nullptr ? FKivo->BindedProject() : nullptr; }

    void Reset(TKivo* kivo)
    {
        beginResetModel();
        // The top entry too: mirrored before, it would list entries that no longer exist.
        FEntries.clear();
        FTop = Entry {};
        FKivo = kivo;
        endResetModel();
    }

    TKivo_Node* NodeOf(const QModelIndex& index) const
    {
        return index.isValid() ? static_cast<TKivo_Node*>(index.internalPointer()) : nullptr;
    }

    // The index of a known node; invalid for an unknown one.
    QModelIndex IndexOf(const TKivo_Node* node) const
    {
        if (node == nullptr)
            return {};
        const auto at = FEntries.find(node);
        if (at == FEntries.end())
            return {};
        const int row = RowIn(at->second.parent, node);
        return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<TKivo_Node*>(node));
    }

    // The index of a node of the bound project, making the entries of its ancestors on the
    // way down when they have not been made yet. Invalid for a node outside the project.
    QModelIndex Find(const TKivo_Node* node) const
    {
        TKivo_Project* project = Project();
        if (node == nullptr || project == nullptr)
            return {};
        Children(nullptr);
        std::vector<TKivo_Node*> chain;
        const TKivo_Node* up = node;
        while (!Known(up)) {
            TKivo_Node* parent = project->GetParentNode(up);
            if (parent == nullptr)
                return {};
            chain.push_back(parent);
            up = parent;
        }
        // chain ends with the known ancestor; make each level's children below it.
        for (auto at = chain.rbegin(); at != chain.rend(); ++at)
            Children(*at);
        return IndexOf(node);
    }

    bool Known(const TKivo_Node* node) const { return FEntries.count(node) != 0; }
    TKivo_Node* ParentOf(const TKivo_Node* node) const
    {
        const auto at = FEntries.find(node);
        return at == FEntries.end() ? nullptr : at->second.parent;
    }
    bool Fetched(const TKivo_Node* node) const
    {
        const auto at = FEntries.find(node);
        return at != FEntries.end() && at->second.fetched;
    }
    int MirroredCount(const TKivo_Node* node) const
    {
        const auto at = FEntries.find(node);
        return at == FEntries.end() ? 0 : static_cast<int>(at->second.children.size());
    }

    void InsertClip(TKivo_Clip* clip, int range)
    {
        Entry& top = Top();
        if (!top.fetched || clip == nullptr || Contains(top.children, clip))
            return;
        InsertChild(nullptr, clip, range);
    }

    // Mirrors `child` at `row` among the children of `parent` (nil: the top), once.
    void InsertChild(TKivo_Node* parent, TKivo_Node* child, int row)
    {
        if (parent != nullptr && !Known(parent))
            return;
        Entry& entry = parent == nullptr ? Top() : FEntries[parent];
        if (!entry.fetched || Contains(entry.children, child))
            return;
        row = std::clamp(row, 0, static_cast<int>(entry.children.size()));
        beginInsertRows(IndexOf(parent), row, row);
        Entry& same = parent == nullptr ? Top() : FEntries[parent];
        same.children.insert(same.children.begin() + row, child);
        Entry fresh;
        fresh.parent = parent;
        FEntries[child] = std::move(fresh);
        endInsertRows();
    }

    // Whether the mirror shows `child` at `row` among the children of the known `parent`.
    bool ShowsAt(const TKivo_Node* parent, const TKivo_Node* child, int row) const
    {
        const auto at = FEntries.find(parent);
        return at != FEntries.end() && row >= 0
            && row < static_cast<int>(at->second.children.size())
            && at->second.children[static_cast<size_t>(row)] == child;
    }

    // Takes the order of a fetched parent's children again from the project, when they are
    // the same nodes in another order; the view's persistent indexes (selection, focus,
    // expansion) follow their nodes.
    void Reorder(TKivo_Node* parent)
    {
        const auto at = FEntries.find(parent);
        if (parent == nullptr || at == FEntries.end() || !at->second.fetched)
            return;
        std::vector<TKivo_Node*>& mirrored = at->second.children;
        const int n = parent->GetChildCount();
        if (n != static_cast<int>(mirrored.size()))
            return;
        std::unordered_map<const TKivo_Node*, int> rows;
        for (int i = 0; i < n; ++i)
            rows[parent->GetChild(i)] = i;
        for (const TKivo_Node* child : mirrored)
            if (rows.count(child) == 0)
                return;
        const QModelIndex parentIndex = IndexOf(parent);
        emit layoutAboutToBeChanged({ QPersistentModelIndex(parentIndex) });
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            TKivo_Node* node = NodeOf(index);
            const auto row = rows.find(node);
            if (ParentOf(node) == parent && row != rows.end())
                after.append(createIndex(row->second, index.column(), node));
            else
                after.append(index);
        }
        for (int i = 0; i < n; ++i)
            mirrored[static_cast<size_t>(i)] = parent->GetChild(i);
        changePersistentIndexList(before, after);
        emit layoutChanged({ QPersistentModelIndex(parentIndex) });
    }

    // Removes a known node with everything mirrored below it.
    void Remove(TKivo_Node* node)
    {
        const auto at = FEntries.find(node);
        if (node == nullptr || at == FEntries.end())
            return;
        TKivo_Node* parent = at->second.parent;
        const int row = RowIn(parent, node);
        FRemoved = node;
        if (row >= 0) {
            beginRemoveRows(IndexOf(parent), row, row);
            Entry& entry = parent == nullptr ? Top() : FEntries[parent];
            entry.children.erase(entry.children.begin() + row);
            Forget(node);
            endRemoveRows();
        } else {
            Forget(node);
        }
        FRemoved = nullptr;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (column != 0 || row < 0)
            return {};
        const Entry& entry = Children(NodeOf(parent));
        if (row >= static_cast<int>(entry.children.size()))
            return {};
        return createIndex(row, 0, entry.children[row]);
    }

    QModelIndex parent(const QModelIndex& child) const override
    {
        return IndexOf(ParentOf(NodeOf(child)));
    }

    int rowCount(const QModelIndex& parent) const override
    {
        if (parent.column() > 0)
            return 0;
        return static_cast<int>(Children(NodeOf(parent)).children.size());
    }

    // Answered from the node's child count while the children are not mirrored yet, so that
    // collapsed entries stay unmade.
    bool hasChildren(const QModelIndex& parent) const override
    {
        TKivo_Node* node = NodeOf(parent);
        if (parent.isValid() && !Fetched(node))
            return node->GetChildCount() > 0;
        return rowCount(parent) > 0;
    }

    int columnCount(const QModelIndex&) const override { return 1; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        TKivo_Node* node = NodeOf(index);
        if (node == nullptr)
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return QString::fromStdString(EntryText(node));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
            | Qt::ItemIsDropEnabled;
    }

    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    struct Entry {
        TKivo_Node* parent = nullptr; // nil for the clips at the top
        std::vector<TKivo_Node*> children; // mirrored once fetched
        bool fetched = false;
    };

    static bool Contains(const std::vector<TKivo_Node*>& list, const TKivo_Node* node)
    {
        return std::find(list.begin(), list.end(), node) != list.end();
    }

    Entry& Top() const { return FTop; }

    int RowIn(const TKivo_Node* parent, const TKivo_Node* node) const
    {
        const Entry* entry = &FTop;
        if (parent != nullptr) {
            const auto at = FEntries.find(parent);
            if (at == FEntries.end())
                return -1;
            entry = &at->second;
        }
        // From the end: the entry asked for is mostly the one just added.
        const auto pos = std::find(entry->children.rbegin(), entry->children.rend(), node);
        return pos == entry->children.rend() ? -1
                                             : static_cast<int>(entry->children.rend() - pos) - 1;
    }

    // The entry of `node` (nil: the top) with its children mirrored from the project. A node
    // being removed is not counted again when its parent is asked for meanwhile.
    const Entry& Children(TKivo_Node* node) const
    {
        Entry& entry = node == nullptr ? FTop : FEntries[node];
        if (entry.fetched)
            return entry;
        entry.fetched = true;
        const TKivo_Node* source = node;
        if (source == nullptr)
            source = Project();
        if (source == nullptr)
            return entry;
        const int n = source->GetChildCount();
        std::vector<TKivo_Node*> children;
        children.reserve(n > 0 ? n : 0);
        for (int i = 0; i < n; ++i) {
            TKivo_Node* child = source->GetChild(i);
            if (child == nullptr || child == FRemoved)
                continue;
            children.push_back(child);
        }
        for (TKivo_Node* child : children)
            FEntries[child].parent = node;
        // FEntries may have rehashed: look the entry up again.
        Entry& same = node == nullptr ? FTop : FEntries[node];
        same.children = std::move(children);
        return same;
    }

    void Forget(const TKivo_Node* node)
    {
        const auto at = FEntries.find(node);
        if (at == FEntries.end())
            return;
        const std::vector<TKivo_Node*> children = std::move(at->second.children);
        FEntries.erase(at);
        for (const TKivo_Node* child : children)
            Forget(child);
    }

    mutable Entry FTop;
    mutable std::unordered_map<const TKivo_Node*, Entry> FEntries;
    TKivo_Node* FRemoved = nullptr; // the node whose entry is being removed
};

// Refuses additions that AcceptsInSelection does not accept; a refused call changes nothing.
class T_Morb3_StructView::Selection : public QItemSelectionModel {
public:
    Selection(T_Morb3_StructView* view, QAbstractItemModel* model)
        : QItemSelectionModel(model)
        , FView(view)
    {
    }

    void select(const QModelIndex& index, SelectionFlags command) override
    {
        select(QItemSelection(index, index), command);
    }

    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        if (!Accepts(selection, command))
            return;
        QItemSelectionModel::select(selection, command);
    }

private:
    bool Accepts(const QItemSelection& selection, SelectionFlags command) const
    {
        if (!(command & (Select | Toggle)))
            return true;
        const bool cleared = (command & Clear) != 0;
        std::vector<TKivo_Node*> added;
        for (const QModelIndex& index : selection.indexes()) {
            if (index.column() != 0)
                continue;
            if (!cleared && isSelected(index))
                continue;
            if (TKivo_Node* node = FView->GetNode(index))
                added.push_back(node);
        }
        if (added.empty())
            return true;
        // With the selection cleared first, the first added entry sets the class.
        const TKivo_Node* first = nullptr;
        if (!cleared && !FView->FSelectionOrder.empty())
            first = FView->FSelectionOrder.front();
        if (first == nullptr)
            first = added.front();
        return std::all_of(added.begin(), added.end(), [first](const TKivo_Node* node) {
            return std::strcmp(node->ClassName(), first->ClassName()) == 0;
        });
    }

    T_Morb3_StructView* FView;
};

// Draws an entry: the node type's icon in a square of the row's height, then the display name
// (or the name), on one line, vertically centred.
class T_Morb3_StructView::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(T_Morb3_StructView* view)
        : QStyledItemDelegate(view)
        , FView(view)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        const TKivo_Node* node = FView->GetNode(index);
        if (node == nullptr)
            return;
        QStyleOptionViewItem panel = option;
        initStyleOption(&panel, index);
        panel.text.clear();
        QStyle* style = FView->style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, FView);

        painter->save();
        QRect text = option.rect.adjusted(kLeftMargin, 0, 0, 0);
        const TKivo_NodeInfo* info = node->NodeInfo();
        if (info != nullptr && info->icon32x32 != nullptr) {
            const int side = option.rect.height();
            const QRect square(option.rect.left(), option.rect.top(), side, side);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(square, qtview::AsQImage(*info->icon32x32));
            text.setLeft(square.right() + 1 + kLeftMargin);
        }
        const bool selected = (option.state & QStyle::State_Selected) && FView->hasFocus();
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
        painter->setFont(option.font);
        const QString name = QString::fromStdString(EntryText(node));
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
            option.fontMetrics.elidedText(name, Qt::ElideRight, text.width()));
        painter->restore();
    }

    // Twice the left margin plus the text, and the icon's square.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TKivo_Node* node = FView->GetNode(index);
        if (node == nullptr)
            return { 0, kRowHeight };
        const int text
            = option.fontMetrics.horizontalAdvance(QString::fromStdString(EntryText(node)));
        return { 2 * kLeftMargin + text + kRowHeight, kRowHeight };
    }

private:
    T_Morb3_StructView* FView;
};

T_Morb3_StructView::T_Morb3_StructView(QWidget* parent)
    : QTreeView(parent)
    , FModel(std::make_unique<Model>())
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setModel(FModel.get());
    QItemSelectionModel* standard = selectionModel();
    setSelectionModel(new Selection(this, FModel.get()));
    delete standard;
    setItemDelegate(new Delegate(this));
}

T_Morb3_StructView::~T_Morb3_StructView()
{
    // The view lets go of the model before the model goes, telling no one.
    OnBindNode = nullptr;
    OnSelectNode = nullptr;
    OnMoveNode = nullptr;
    FModel->FKivo = nullptr;
    QItemSelectionModel* selection = selectionModel();
    setModel(nullptr);
    delete selection;
}

TKivo* T_Morb3_StructView::Kivo() const
{
    return FModel->FKivo;
}

void T_Morb3_StructView::SetKivo(TKivo* kivo)
{
    if (kivo != nullptr)
        ShowKivo(kivo);
}

void T_Morb3_StructView::ReleaseKivo()
{
    ShowKivo(nullptr);
}

void T_Morb3_StructView::ShowKivo(TKivo* kivo)
{
    FSelectionOrder.clear();
    FSelected.clear();
    FDraggedNodes.clear();
    FModel->Reset(kivo);
}

void T_Morb3_StructView::InsertClip(TKivo_Clip* Clip, int range)
{
    FModel->InsertClip(Clip, range);
}

QModelIndex T_Morb3_StructView::Get(const TKivo_Node* node, const QModelIndex& from) const
{
    const QModelIndex found = FModel->Find(node);
    if (!found.isValid() || !from.isValid())
        return found;
    // Below `from`: one of the found entry's ancestors must be it.
    for (QModelIndex up = found; up.isValid(); up = up.parent())
        if (up == from)
            return found;
    return {};
}

TKivo_Node* T_Morb3_StructView::GetNode(const QModelIndex& entry) const
{
    return FModel->NodeOf(entry);
}

TKivo_Node* T_Morb3_StructView::GetFirstSelectedNode() const
{
    return FSelectionOrder.empty() ? nullptr : FSelectionOrder.front();
}

const std::vector<TKivo_Node*>& T_Morb3_StructView::GetSelectedNode() const
{
    return FSelected;
}

bool T_Morb3_StructView::IsEntrySelected(const QModelIndex& entry) const
{
    return entry.isValid() && selectionModel()->isSelected(entry);
}

void T_Morb3_StructView::SetEntrySelected(const QModelIndex& entry, bool value)
{
    if (!entry.isValid() || IsEntrySelected(entry) == value)
        return;
    selectionModel()->select(
        entry, value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void T_Morb3_StructView::InsertVirtualNode(const QModelIndex& entry, int index)
{
    TKivo_Node* node = GetNode(entry);
    if (node == nullptr || !FModel->Fetched(node))
        return;
    const int mirrored = FModel->MirroredCount(node);
    const int count = node->GetChildCount();
    if (mirrored >= count)
        return;
    int row;
    if (index < 0)
        row = mirrored;
    else if (index == 0 || mirrored == 0)
        row = 0;
    else
        row = std::min(index, mirrored);
    // The new entry shows the node's child at that position.
    TKivo_Node* child = node->GetChild(row);
    if (child == nullptr)
        return;
    FModel->InsertChild(node, child, row);
}

void T_Morb3_StructView::MoveVirtualNode(TKivo_Node* parent, TKivo_Node* node, int index)
{
    // A sort reports every picture that moved: the first report puts all of them in place,
    // the others find theirs already there.
    if (node == nullptr || FModel->ShowsAt(parent, node, index))
        return;
    FModel->Reorder(parent);
}

void T_Morb3_StructView::ReinitNode(const QModelIndex& entry)
{
    if (entry.isValid())
        emit FModel->dataChanged(entry, entry);
}

void T_Morb3_StructView::RemoveVirtualNode(const QModelIndex& entry)
{
    TKivo_Node* node = GetNode(entry);
    if (node == nullptr)
        return;
    // The node and everything below it leave the selection first.
    const auto inside = [this, node](TKivo_Node* selected) {
        for (TKivo_Node* up = selected; up != nullptr; up = FModel->ParentOf(up))
            if (up == node)
                return true;
        return false;
    };
    std::erase_if(FSelectionOrder, inside);
    std::erase_if(FDraggedNodes, inside);
    PruneSelected();
    // Removing rows works on the laid-out entries: they must show the model first.
    LayOutHeldBack();
    FModel->Remove(node);
}

void T_Morb3_StructView::ExpandAll(const QModelIndex& entry)
{
    if (!entry.isValid()) {
        expandAll();
        return;
    }
    expandRecursively(entry);
}

void T_Morb3_StructView::BeginUpdate()
{
    if (FUpdateDepth++ == 0)
        setUpdatesEnabled(false);
}

void T_Morb3_StructView::EndUpdate()
{
    if (FUpdateDepth == 0 || --FUpdateDepth > 0)
        return;
    LayOutHeldBack();
    setUpdatesEnabled(true);
}

void T_Morb3_StructView::LayOutHeldBack()
{
    if (std::exchange(FLayoutHeldBack, false))
        QTreeView::doItemsLayout();
}

void T_Morb3_StructView::doItemsLayout()
{
    if (Updating()) {
        FLayoutHeldBack = true;
        return;
    }
    QTreeView::doItemsLayout();
}

void T_Morb3_StructView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    if (Updating()) {
        // What the tree view does when a layout is pending anyway: the entries are laid out
        // when the update ends.
        FLayoutHeldBack = true;
        QAbstractItemView::rowsInserted(parent, start, end);
        return;
    }
    QTreeView::rowsInserted(parent, start, end);
}

bool T_Morb3_StructView::AcceptsInSelection(const QModelIndex& entry) const
{
    const TKivo_Node* node = GetNode(entry);
    if (FSelectionOrder.empty())
        return true;
    return node != nullptr
        && std::strcmp(node->ClassName(), FSelectionOrder.front()->ClassName()) == 0;
}

void T_Morb3_StructView::PruneSelected()
{
    // A node is dropped when one of the nodes after it is its ancestor: moving or deleting the
    // ancestor takes it along anyway.
    std::unordered_map<const TKivo_Node*, size_t> last;
    for (size_t i = 0; i < FSelectionOrder.size(); ++i)
        last[FSelectionOrder[i]] = i;
    FSelected.clear();
    for (size_t i = 0; i < FSelectionOrder.size(); ++i) {
        bool covered = false;
        for (TKivo_Node* up = FModel->ParentOf(FSelectionOrder[i]); up != nullptr && !covered;
             up = FModel->ParentOf(up)) {
            const auto at = last.find(up);
            covered = at != last.end() && at->second > i;
        }
        if (!covered)
            FSelected.push_back(FSelectionOrder[i]);
    }
}

void T_Morb3_StructView::selectionChanged(
    const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    const QModelIndexList gone = deselected.indexes();
    const QModelIndexList added = selected.indexes();
    if (!gone.isEmpty()) {
        std::unordered_set<const TKivo_Node*> drop;
        for (const QModelIndex& index : gone)
            drop.insert(GetNode(index));
        std::erase_if(FSelectionOrder, [&drop](TKivo_Node* node) { return drop.count(node); });
    }
    for (const QModelIndex& index : added)
        if (TKivo_Node* node = GetNode(index); node != nullptr
            && std::find(FSelectionOrder.begin(), FSelectionOrder.end(), node)
                == FSelectionOrder.end())
            FSelectionOrder.push_back(node);
    PruneSelected();
    if (!OnSelectNode)
        return;
    if (gone.isEmpty() && added.isEmpty()) {
        OnSelectNode(this, nullptr, false);
        return;
    }
    for (const QModelIndex& index : gone)
        OnSelectNode(this, GetNode(index), false);
    for (const QModelIndex& index : added)
        OnSelectNode(this, GetNode(index), true);
}

void T_Morb3_StructView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    TKivo_Node* node = GetNode(current);
    if (TKivo* kivo = Kivo())
        kivo->BindNode(node);
    if (OnBindNode)
        OnBindNode(this, node);
}

void T_Morb3_StructView::DragStart(const QModelIndex& entry)
{
    FDraggedNodes.clear();
    if (TKivo_Node* node = GetNode(entry))
        FDraggedNodes.push_back(node);
    FDraggedNodes.insert(FDraggedNodes.end(), FSelected.begin(), FSelected.end());
}

bool T_Morb3_StructView::DragOver(TDropMode mode, const QModelIndex& entry) const
{
    TKivo_Node* target = GetNode(entry);
    TKivo_Project* project = FModel->Project();
    if (target == nullptr || project == nullptr)
        return false;
    if (mode == dmAbove || (mode == dmBelow && !isExpanded(entry)))
        target = project->GetParentNode(target);
    if (target == nullptr)
        return false;
    return std::none_of(
        FDraggedNodes.begin(), FDraggedNodes.end(), [target](const TKivo_Node* dragged) {
            return dragged == target || !target->Accept(dragged) || dragged->isHerited(target);
        });
}

void T_Morb3_StructView::DragDrop(TDropMode mode, const QModelIndex& entry)
{
    TKivo_Node* node = GetNode(entry);
    TKivo_Project* project = FModel->Project();
    if (node == nullptr || project == nullptr)
        return;
    TKivo_Node* destination = node;
    int index = node->GetChildCount();
    if (mode == dmAbove) {
        destination = project->GetParentNode(node);
        index = entry.row();
    } else if (mode == dmBelow) {
        if (isExpanded(entry)) {
            index = 0;
        } else {
            destination = project->GetParentNode(node);
            index = entry.row() + 1;
        }
    }
    if (destination == nullptr || !OnMoveNode)
        return;
    // The selection moves, not the drag list.
    boxlist::TNodeRefs moving;
    for (TKivo_Node* selected : FSelected)
        moving.Append(selected);
    OnMoveNode(this, destination, index, &moving);
}

TDropMode T_Morb3_StructView::DropModeAt(const QRect& entryRect, const QPoint& point)
{
    if (!entryRect.isValid() || !entryRect.contains(point))
        return dmNowhere;
    // As Qt places its drop indicator: a band at the top and at the bottom of the entry.
    const int margin = std::clamp(static_cast<int>(entryRect.height() / 5.5), 2, 12);
    if (point.y() - entryRect.top() < margin)
        return dmAbove;
    if (entryRect.bottom() - point.y() < margin)
        return dmBelow;
    return dmOnNode;
}

void T_Morb3_StructView::startDrag(Qt::DropActions)
{
    DragStart(currentIndex());
    if (FDraggedNodes.empty())
        return;
    auto* data = new QMimeData;
    data->setData(kDragFormat, QByteArray());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    FDraggedNodes.clear();
}

void T_Morb3_StructView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this && event->mimeData()->hasFormat(kDragFormat))
        event->acceptProposedAction();
    else
        event->ignore();
}

void T_Morb3_StructView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex entry = indexAt(at);
    if (event->source() == this && DragOver(DropModeAt(visualRect(entry), at), entry))
        event->acceptProposedAction();
    else
        event->ignore();
}

void T_Morb3_StructView::dropEvent(QDropEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex entry = indexAt(at);
    const TDropMode mode = DropModeAt(visualRect(entry), at);
    if (event->source() != this || !DragOver(mode, entry)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    DragDrop(mode, entry);
}

void T_Morb3_StructView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FTextMargin = width() / 4;
}
