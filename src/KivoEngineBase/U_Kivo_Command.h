// The undoable edits of a project's tree. A command never keeps a pointer to a node of the
// tree across undo and redo but addresses nodes by their preorder index inside the project
// (the root is 0), which stays valid as long as the tree changes only through the commands of
// the same history.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "U_Kivo_CommandManager.h"
#include "U_Kivo_Node.h"

class TKivo_Clip;
class TKivo_Project;

// ---------------------------------------------------------------------------------------------
// The commands of the managed engine. Each is made with its project set first, then its
// addressing.

// Puts a node into a parent (appended).
class TKivo_AddNodeCommand : public TKivo_Command {
public:
    explicit TKivo_AddNodeCommand(std::unique_ptr<TKivo_Node> node);
    ~TKivo_AddNodeCommand() override;
    bool redo() override;
    bool undo() override;
    // Setting stores the parent's index; reading gives the node's parent (nil while the
    // node is not in the tree).
    void SetParent(TKivo_Node* parent);
    TKivo_Node* Parent() const;
    // The node while the command holds it (not in the tree), else nil.
    TKivo_Node* Held() const { return FNode.get(); }

protected:
    // Puts FNode into `parent`; the insert command places it at its index.
    virtual bool Put(TKivo_Node* parent);

    std::unique_ptr<TKivo_Node> FNode;
    int FNodeIndex = -1;
    int FParentIndex = -1;
};

// Puts a node into a parent at a position among its children.
class TKivo_InsertNodeCommand : public TKivo_AddNodeCommand {
public:
    explicit TKivo_InsertNodeCommand(std::unique_ptr<TKivo_Node> node);
    int Index() const { return FIndex; }
    void SetIndex(int value) { FIndex = value; }

protected:
    bool Put(TKivo_Node* parent) override;

    int FIndex = 0;
};

// Appends a clip to the project.
class TKivo_AddClipCommand : public TKivo_Command {
public:
    explicit TKivo_AddClipCommand(std::unique_ptr<TKivo_Clip> clip);
    ~TKivo_AddClipCommand() override;
    bool redo() override;
    bool undo() override;
    TKivo_Clip* Clip() const { return FClip.get(); }

private:
    std::unique_ptr<TKivo_Clip> FClip;
    int FIndex = -1;
};

// Sets one field by name. Each call of redo or undo swaps the node's value with the one the
// command holds.
template <class V> class TKivo_SetFieldCommand : public TKivo_Command {
public:
    TKivo_SetFieldCommand(V value, std::string fieldName)
        : FValue(std::move(value))
        , FFieldName(std::move(fieldName))
    {
    }
    bool redo() override { return Swap(); }
    bool undo() override { return Swap(); }
    // Setting stores the node's index (when the command has a project); reading gives the node
    // at that index.
    void SetNode(TKivo_Node* node);
    TKivo_Node* Node() const;
    const V& Value() const { return FValue; }

private:
    bool Swap();

    V FValue;
    std::string FFieldName;
    int FNodeRange = -1;
};

// Sets a vector or rotation field by name: redo keeps the current value and sets the new one,
// undo sets the kept one.
template <class V> class TKivo_SetFieldKeepCommand : public TKivo_Command {
public:
    TKivo_SetFieldKeepCommand(V value, std::string fieldName)
        : FValue(std::move(value))
        , FFieldName(std::move(fieldName))
    {
    }
    bool redo() override;
    bool undo() override;
    void SetNode(TKivo_Node* node);
    TKivo_Node* Node() const;

private:
    V FValue;
    V FOldValue {};
    std::string FFieldName;
    int FNodeRange = -1;
};

using TKivo_SetFieldbCommand = TKivo_SetFieldCommand<bool>;
using TKivo_SetFielddCommand = TKivo_SetFieldCommand<double>;
using TKivo_SetFieldiCommand = TKivo_SetFieldCommand<std::int32_t>;
using TKivo_SetFieldsCommand = TKivo_SetFieldCommand<std::string>;
using TKivo_SetFieldc4bCommand = TKivo_SetFieldCommand<TColor4b>;
using TKivo_SetFieldv3fCommand = TKivo_SetFieldKeepCommand<TVector3f>;
using TKivo_SetFieldrfCommand = TKivo_SetFieldKeepCommand<TRotationf>;

extern template class TKivo_SetFieldCommand<bool>;
extern template class TKivo_SetFieldCommand<double>;
extern template class TKivo_SetFieldCommand<std::int32_t>;
extern template class TKivo_SetFieldCommand<std::string>;
extern template class TKivo_SetFieldCommand<TColor4b>;
extern template class TKivo_SetFieldKeepCommand<TVector3f>;
extern template class TKivo_SetFieldKeepCommand<TRotationf>;

// Where a moved node stood, taken when the command is made.
struct TKivo_MoveNodeRecord {
    int NodeIndex = -1;
    int ParentIndex = -1;
    int ChildIndex = -1;
    TKivo_Node* Node = nullptr;
    TKivo_Node* Parent = nullptr;
};

// Moves nodes (from anywhere in the project) into a destination at a position.
class TKivo_MoveNodeCommand : public TKivo_Command {
public:
    bool redo() override;
    bool undo() override;
    // The nodes to move: the children of `nodes`, in order (a selection that only refers to
    // them). The destination and the position are set after.
    void SetNode(const TKivo_Node* nodes);
    void SetDst(TKivo_Node* dst);
    void SetRange(int value) { FRange = value; }
    const std::vector<TKivo_MoveNodeRecord>& Records() const { return FRanges; }

private:
    int FDstIndex = -1;
    int FRange = 0;
    int FComputedRange = 0;
    std::vector<TKivo_MoveNodeRecord> FRanges;
};

// Takes a node out of the tree; undo puts it back where it stood.
class TKivo_RemoveNodeCommand : public TKivo_Command {
public:
    ~TKivo_RemoveNodeCommand() override;
    bool redo() override;
    bool undo() override;
    void SetNode(TKivo_Node* node);
    // The removed node while it is removed, else nil.
    TKivo_Node* Removed() const { return FRemoved.get(); }

private:
    int FNode = -1;
    int FNodeIndex = -1;
    int FParentIndex = -1;
    std::unique_ptr<TKivo_Node> FRemoved;
};

// Inserts a clone of a buffered node into a destination at a position.
class TKivo_PasteNodeCommand : public TKivo_Command {
public:
    ~TKivo_PasteNodeCommand() override;
    bool redo() override;
    bool undo() override;
    // Frees the node held so far and holds a clone of `node`.
    void SetNode(const TKivo_Node* node);
    void SetDst(TKivo_Node* dst);
    void SetRange(int value) { FRange = value; }
    TKivo_Node* Held() const { return FNode.get(); }

private:
    std::unique_ptr<TKivo_Node> FNode;
    int FDstIndex = -1;
    int FRange = 0;
    int FNodeIndex = -1;
};
