/*
 * Implements the edits that a history can run forwards and backwards on a project's tree. Setters
 * turn node pointers into preorder indexes through the project, so the project must be set before
 * them; redo and undo turn the indexes back into nodes at each run. Commands that take a node out
 * of the tree own it until it goes back, while the field commands hold just values. Indexes are
 * read again after an edit that may have shifted them. A false result from redo makes the manager
 * drop a newly executed command.
 */
#include "U_Kivo_Command.h"

#include <algorithm>

#include "U_Kivo_Clip.h"
#include "U_Kivo_Project.h"

// ---------------------------------------------------------------------------------------------
// Commands

namespace {

// A node that leaves the tree and stays with a command lets go of what it prepared for
// drawing: the history can hold many such subtrees.
void ReleaseHeld(TKivo_Node* node)
{
    if (auto* renderable = dynamic_cast<TKivo_Renderable*>(node))
        renderable->PostRender(PRL_HIGH);
}

} // namespace

TKivo_AddNodeCommand::TKivo_AddNodeCommand(std::unique_ptr<TKivo_Node> node)
    : FNode(std::move(node))
{
}

TKivo_AddNodeCommand::~TKivo_AddNodeCommand() = default;

void TKivo_AddNodeCommand::SetParent(TKivo_Node* parent)
{
    // Without a project or a parent the index stays as it was, initially -1.
    if (FProject != nullptr && parent != nullptr)
        FParentIndex = FProject->Geti(parent);
}

TKivo_Node* TKivo_AddNodeCommand::Parent() const
{
    if (FProject == nullptr || FNodeIndex < 0)
        return nullptr;
    return FProject->GetParentNode(FProject->Getn(FNodeIndex));
}

bool TKivo_AddNodeCommand::Put(TKivo_Node* parent)
{
    // AddNode takes no parent and works on the project's bound node, so `parent` is bound for the
    // call and the former binding is put back whether or not the node was taken.
    TKivo_Node* previous = FProject->Node();
    FProject->BindNode(parent);
    const bool taken = FProject->AddNode(FNode);
    FProject->BindNode(previous);
    return taken;
}

bool TKivo_AddNodeCommand::redo()
{
    if (FProject == nullptr || !FNode)
        return false;
    TKivo_Node* parent = FProject->Getn(FParentIndex);
    if (parent == nullptr)
        return false;
    // Put can empty FNode, so the raw pointer is kept to look up where the node landed.
    TKivo_Node* node = FNode.get();
    const bool taken = Put(parent);
    FNodeIndex = taken ? FProject->Geti(node) : -1;
    return taken;
}

bool TKivo_AddNodeCommand::undo()
{
    if (FProject == nullptr)
        return false;
    if (FNodeIndex < 0)
        return true; // the add did not take place
    // A parent comes before its descendants in preorder, so the add did not shift FParentIndex: a
    // leaf appended to parent 3, whose subtree ends at 5, gets index 6 and the parent stays 3. The
    // isChild test refuses the undo if the two no longer belong together.
    TKivo_Node* node = FProject->Getn(FNodeIndex);
    TKivo_Node* parent = FProject->Getn(FParentIndex);
    if (node == nullptr || parent == nullptr || !parent->isChild(node))
        return false;
    FProject->Forget(node);
    FNode = parent->Extract(node);
    if (!FNode)
        return false;
    FNodeIndex = -1;
    FProject->DoExtractNode(parent, node);
    ReleaseHeld(node);
    return true;
}

TKivo_InsertNodeCommand::TKivo_InsertNodeCommand(std::unique_ptr<TKivo_Node> node)
    : TKivo_AddNodeCommand(std::move(node))
{
}

bool TKivo_InsertNodeCommand::Put(TKivo_Node* parent)
{
    TKivo_Node* previous = FProject->Node();
    FProject->BindNode(parent);
    const bool taken = FProject->InsertNode(FIndex, FNode);
    FProject->BindNode(previous);
    return taken;
}

TKivo_AddClipCommand::TKivo_AddClipCommand(std::unique_ptr<TKivo_Clip> clip)
    : FClip(std::move(clip))
{
}

TKivo_AddClipCommand::~TKivo_AddClipCommand() = default;

bool TKivo_AddClipCommand::redo()
{
    if (FProject == nullptr || !FClip)
        return false;
    // The count before the append is the new clip's index: with two clips it is 2, which undo then
    // compares with the new count less one.
    FIndex = FProject->Count();
    return FProject->AddClip(FClip);
}

bool TKivo_AddClipCommand::undo()
{
    if (FProject == nullptr || FIndex < 0 || FIndex != FProject->Count() - 1)
        return false; // only the last clip can be taken back
    TKivo_Clip* clip = FProject->Clip(FIndex);
    // RemoveClip hands no clip back, so a clone is kept for the next redo. That redo therefore
    // puts in a different object, and pointers to the old clip must not be kept.
    std::unique_ptr<TKivo_Node> copy = clip->Clone();
    auto* asClip = dynamic_cast<TKivo_Clip*>(copy.get());
    if (asClip == nullptr)
        return false;
    // Ownership passes from the base pointer to the clip pointer. The cast was checked first, so
    // on failure `copy` still frees the clone.
    copy.release();
    FClip.reset(asClip);
    FProject->Forget(clip);
    FIndex = -1;
    return FProject->RemoveClip();
}

namespace {

template <class V> TFieldOf<V>* FieldOf(TKivo_Node* node, const std::string& name)
{
    if (node == nullptr)
        return nullptr;
    // The cast gives null for an unknown name and also for a field whose value type is not V. Both
    // accessors are required because callers read the old value before writing.
    auto* field = dynamic_cast<TFieldOf<V>*>(node->GetField(name));
    if (field == nullptr || !field->getMethod || !field->setMethod)
        return nullptr;
    return field;
}

} // namespace

template <class V> void TKivo_SetFieldCommand<V>::SetNode(TKivo_Node* node)
{
    if (FProject != nullptr && node != nullptr)
        FNodeRange = FProject->Geti(node);
}

template <class V> TKivo_Node* TKivo_SetFieldCommand<V>::Node() const
{
    return FProject != nullptr ? FProject->Getn(FNodeRange) : nullptr;
}

template <class V> bool TKivo_SetFieldCommand<V>::Swap()
{
    if (FProject == nullptr)
        return false;
    TFieldOf<V>* field = FieldOf<V>(FProject->Getn(FNodeRange), FFieldName);
    if (field == nullptr)
        return false;
    // With 2 in the field and 5 in the command, one call leaves 5 in the field and 2 in the
    // command; the next call reverses it. This relies on redo and undo alternating.
    V current = field->getMethod();
    field->setMethod(FValue);
    FValue = std::move(current);
    return true;
}

template <class V> void TKivo_SetFieldKeepCommand<V>::SetNode(TKivo_Node* node)
{
    if (FProject != nullptr && node != nullptr)
        FNodeRange = FProject->Geti(node);
}

template <class V> TKivo_Node* TKivo_SetFieldKeepCommand<V>::Node() const
{
    return FProject != nullptr ? FProject->Getn(FNodeRange) : nullptr;
}

template <class V> bool TKivo_SetFieldKeepCommand<V>::redo()
{
    if (FProject == nullptr)
        return false;
    TFieldOf<V>* field = FieldOf<V>(FProject->Getn(FNodeRange), FFieldName);
    if (field == nullptr)
        return false;
    // Read afresh at each redo, so undo restores what stood there just before. FValue is not
    // changed, unlike in the swapping command.
    FOldValue = field->getMethod();
    field->setMethod(FValue);
    return true;
}

template <class V> bool TKivo_SetFieldKeepCommand<V>::undo()
{
    if (FProject == nullptr)
        return false;
    TFieldOf<V>* field = FieldOf<V>(FProject->Getn(FNodeRange), FFieldName);
    if (field == nullptr)
        return false;
    field->setMethod(FOldValue);
    return true;
}

// The template bodies are in this source file, so each value type used elsewhere needs a line here
// and a matching extern declaration in the header.
template class TKivo_SetFieldCommand<bool>;
template class TKivo_SetFieldCommand<double>;
template class TKivo_SetFieldCommand<std::int32_t>;
template class TKivo_SetFieldCommand<std::string>;
template class TKivo_SetFieldCommand<TColor4b>;
template class TKivo_SetFieldKeepCommand<TVector3f>;
template class TKivo_SetFieldKeepCommand<TRotationf>;

void TKivo_MoveNodeCommand::SetNode(const TKivo_Node* nodes)
{
    FRanges.clear();
    if (FProject == nullptr || nodes == nullptr)
        return;
    for (int i = 0; i < nodes->GetChildCount(); ++i) {
        TKivo_Node* node = nodes->GetChild(i);
        // The parent is asked of the project because `nodes` is just a selection and not where the
        // node really stands.
        TKivo_Node* parent = FProject->GetParentNode(node);
        if (node == nullptr || parent == nullptr)
            continue; // not in this project: nothing to move
        TKivo_MoveNodeRecord record;
        record.Node = node;
        record.NodeIndex = FProject->Geti(node);
        record.Parent = parent;
        record.ParentIndex = FProject->Geti(parent);
        record.ChildIndex = parent->getChildIndex(node);
        FRanges.push_back(record);
    }
}

void TKivo_MoveNodeCommand::SetDst(TKivo_Node* dst)
{
    if (FProject != nullptr && dst != nullptr)
        FDstIndex = FProject->Geti(dst);
}

bool TKivo_MoveNodeCommand::redo()
{
    if (FProject == nullptr || FRanges.empty())
        return false;
    TKivo_Node* dst = FProject->Getn(FDstIndex);
    if (dst == nullptr)
        return false;
    // The nodes must still stand where they were recorded (by index) and the destination
    // must take every one of them, or the move would lose a node half-way.
    for (TKivo_MoveNodeRecord& record : FRanges) {
        // The pointers are refreshed from the indexes, since undo and redo of other commands may
        // have replaced the objects. The whole loop runs before the first extraction, so a refusal
        // leaves the tree unchanged.
        record.Node = FProject->Getn(record.NodeIndex);
        record.Parent = FProject->Getn(record.ParentIndex);
        if (record.Node == nullptr || record.Parent == nullptr
            || !record.Parent->isChild(record.Node) || !dst->Accept(record.Node)
            || record.Node == dst || record.Node->isHerited(dst))
            return false;
    }
    // FRange counts positions before anything is taken out, so each moved child of dst that stood
    // ahead of it lowers the target by one. Moving A and B out of A B C D to position 3 gives 1,
    // and the result is C A B D.
    FComputedRange = FRange;
    std::vector<std::unique_ptr<TKivo_Node>> moving;
    for (const TKivo_MoveNodeRecord& record : FRanges) {
        FProject->DoExtractNode(record.Parent, record.Node);
        moving.push_back(record.Parent->Extract(record.Node));
        if (record.Parent == dst && record.ChildIndex < FRange)
            --FComputedRange;
    }
    for (size_t i = 0; i < moving.size(); ++i) {
        TKivo_Node* node = moving[i].get();
        if (!node)
            continue; // its parent kept it
        // Adding i keeps the moved nodes in their recorded order; the clamp keeps the position
        // within the children dst has now.
        const int at = std::clamp(FComputedRange + static_cast<int>(i), 0, dst->GetChildCount());
        if (dst->Insert(at, moving[i]) || dst->Add(moving[i])) {
            FProject->DoInsertNode(dst, node);
            if (FRanges[i].Parent != dst)
                node->MovedToOtherParent();
        } else {
            // Never drop a node: it goes back to where it came from.
            const TKivo_MoveNodeRecord& record = FRanges[i];
            const int back = std::clamp(record.ChildIndex, 0, record.Parent->GetChildCount());
            if (record.Parent->Insert(back, moving[i]) || record.Parent->Add(moving[i]))
                FProject->DoInsertNode(record.Parent, node);
        }
    }
    // Taking nodes from ahead of dst shifts its index: if a leaf at 2 moves into dst at 6, dst is
    // now at 5. Undo looks it up by this new value.
    FDstIndex = FProject->Geti(dst);
    return true;
}

bool TKivo_MoveNodeCommand::undo()
{
    if (FProject == nullptr || FRanges.empty())
        return true;
    TKivo_Node* dst = FProject->Getn(FDstIndex);
    if (dst == nullptr)
        return false;
    std::vector<std::pair<TKivo_MoveNodeRecord, std::unique_ptr<TKivo_Node>>> back;
    for (const TKivo_MoveNodeRecord& record : FRanges) {
        // Skips a node that did not end up in dst, such as one that redo returned to its former
        // parent.
        if (!dst->isChild(record.Node))
            continue;
        FProject->DoExtractNode(dst, record.Node);
        back.emplace_back(record, dst->Extract(record.Node));
    }
    // Put back in ascending order of the former indexes, so that each lands where it stood.
    std::stable_sort(back.begin(), back.end(),
        [](const auto& a, const auto& b) { return a.first.NodeIndex < b.first.NodeIndex; });
    for (auto& [record, node] : back) {
        // Thanks to the order, a node moved together with its own parent finds that parent already
        // back at its recorded index.
        TKivo_Node* parent = FProject->Getn(record.ParentIndex);
        TKivo_Node* raw = node.get();
        if (parent == nullptr || !raw)
            continue;
        const int at = std::clamp(record.ChildIndex, 0, parent->GetChildCount());
        if (parent->Insert(at, node) || parent->Add(node)) {
            FProject->DoInsertNode(parent, raw);
            if (parent != dst)
                raw->MovedToOtherParent();
        }
    }
    // The returned nodes may have shifted dst again, and the next redo needs its present index.
    FDstIndex = FProject->Geti(dst);
    return true;
}

TKivo_RemoveNodeCommand::~TKivo_RemoveNodeCommand() = default;

void TKivo_RemoveNodeCommand::SetNode(TKivo_Node* node)
{
    // FNode is a preorder index in this class, whereas FNodeIndex is the position among the
    // parent's children.
    if (FProject != nullptr && node != nullptr)
        FNode = FProject->Geti(node);
}

bool TKivo_RemoveNodeCommand::redo()
{
    if (FProject == nullptr || FRemoved)
        return false;
    TKivo_Node* node = FProject->Getn(FNode);
    if (node == nullptr)
        return false;
    // A node without a parent, such as the root, cannot be removed.
    TKivo_Node* parent = FProject->GetParentNode(node);
    if (parent == nullptr)
        return false;
    FNodeIndex = parent->getChildIndex(node);
    FParentIndex = FProject->Geti(parent);
    // Both calls run while the node still stands in the tree; Extract then passes ownership to the
    // command.
    FProject->DoExtractNode(parent, node);
    FProject->Forget(node);
    FRemoved = parent->Extract(node);
    if (!FRemoved)
        return false;
    ReleaseHeld(node);
    FProject->DoBindNode(parent);
    return true;
}

bool TKivo_RemoveNodeCommand::undo()
{
    if (FProject == nullptr || !FRemoved)
        return false;
    TKivo_Node* parent = FProject->Getn(FParentIndex);
    if (parent == nullptr)
        return false;
    TKivo_Node* node = FRemoved.get();
    if (!parent->Insert(FNodeIndex, FRemoved))
        return false;
    // Read again so that a following redo finds the node.
    FNode = FProject->Geti(node);
    FProject->DoInsertNode(parent, node);
    return true;
}

TKivo_PasteNodeCommand::~TKivo_PasteNodeCommand() = default;

void TKivo_PasteNodeCommand::SetNode(const TKivo_Node* node)
{
    // A clone is held, so the caller's node stays its own; null empties the command and redo then
    // fails.
    FNode = node != nullptr ? node->Clone() : nullptr;
}

void TKivo_PasteNodeCommand::SetDst(TKivo_Node* dst)
{
    if (FProject != nullptr && dst != nullptr)
        FDstIndex = FProject->Geti(dst);
}

bool TKivo_PasteNodeCommand::redo()
{
    if (FProject == nullptr || !FNode)
        return false;
    TKivo_Node* dst = FProject->Getn(FDstIndex);
    if (dst == nullptr)
        return false;
    TKivo_Node* node = FNode.get();
    if (!dst->Insert(FRange, FNode))
        return false;
    // The parent is asked of the project because it need not be dst: a clip hands an inserted node
    // to its group, which becomes the real parent.
    FProject->DoInsertNode(FProject->GetParentNode(node), node);
    FNodeIndex = FProject->Geti(node);
    return true;
}

bool TKivo_PasteNodeCommand::undo()
{
    // Nothing of ours stands in the tree while the command holds its node.
    if (FProject == nullptr || FNode || FNodeIndex < 0)
        return false;
    TKivo_Node* node = FProject->Getn(FNodeIndex);
    TKivo_Node* parent = FProject->GetParentNode(node);
    if (node == nullptr || parent == nullptr)
        return false;
    FProject->DoExtractNode(parent, node);
    FProject->Forget(node);
    FNode = parent->Extract(node);
    if (!FNode)
        return false;
    // Marks that nothing is in the tree, so a second undo is refused until redo has run.
    FNodeIndex = -1;
    ReleaseHeld(node);
    return true;
}
