#include "U_Kivo_CommandManager.h"

#include <algorithm>

TKivo_Command::~TKivo_Command() = default;

bool TKivo_Command::redo()
{
    return true;
}

bool TKivo_Command::undo()
{
    return true;
}

TKivo_CommandManager::TKivo_CommandManager() = default;
TKivo_CommandManager::~TKivo_CommandManager() = default;

TKivo_Command* TKivo_CommandManager::Get(int index) const
{
    return index >= 0 && index < Size() ? FList[static_cast<size_t>(index)].get() : nullptr;
}

void TKivo_CommandManager::SetMaxSize(int value)
{
    FMaxSize = value;
    while (Size() > std::max(value, 0))
        FList.pop_back();
    FRange = std::min(FRange, Size() - 1);
}

void TKivo_CommandManager::SetUndoSteps(int value)
{
    FUndoSteps = std::max(value, 1);
    Trim();
}

void TKivo_CommandManager::push_back(std::unique_ptr<TKivo_Command> command)
{
    FList.resize(static_cast<size_t>(FRange + 1));
    FList.push_back(std::move(command));
}

bool TKivo_CommandManager::Execute(std::unique_ptr<TKivo_Command> command)
{
    if (!command)
        return false;
    push_back(std::move(command));
    ++FRange;
    if (!FList.back()->redo()) {
        // It changed nothing: keeping it would only leave a step that does nothing (or worse,
        // one that a later undo runs against nodes it never touched).
        FList.pop_back();
        --FRange;
        return false;
    }
    Trim();
    return true;
}

void TKivo_CommandManager::Clear()
{
    FList.clear();
    FRange = -1;
}

void TKivo_CommandManager::CloseGroup()
{
    if (TKivo_Command* last = Get(FRange))
        last->SetAuto(false);
}

void TKivo_CommandManager::Trim()
{
    // Count the groups of the history from the newest; a group is a run of Auto commands
    // closed by one that is not (an open run at the end counts as one group too).
    int groups = 0;
    int cut = -1; // the last command to drop
    for (int i = Size() - 1; i >= 0; --i) {
        const bool startsGroup = i == Size() - 1 || !FList[static_cast<size_t>(i)]->Auto();
        if (startsGroup && ++groups > FUndoSteps) {
            cut = i;
            break;
        }
    }
    if (cut < 0 || cut > FRange)
        return; // only executed commands are dropped
    FList.erase(FList.begin(), FList.begin() + cut + 1);
    FRange -= cut + 1;
}

bool TKivo_CommandManager::redo()
{
    return Redo(true);
}

bool TKivo_CommandManager::undo()
{
    return Undo(true);
}

bool TKivo_CommandManager::Redo(bool mayRollBack)
{
    bool redone = false;
    // The Auto commands of the next group, when a closing command follows them.
    if (Size() - 1 - FRange >= 2) {
        while (FRange + 1 < Size() && FList[static_cast<size_t>(FRange + 1)]->Auto()) {
            ++FRange;
            FList[static_cast<size_t>(FRange)]->redo();
            redone = true;
        }
    }
    if (FRange + 1 < Size()) {
        ++FRange;
        if (FList[static_cast<size_t>(FRange)]->redo())
            return true;
        if (mayRollBack)
            Undo(false);
    }
    return redone;
}

bool TKivo_CommandManager::Undo(bool mayRollForward)
{
    bool undone = false;
    bool rolledForward = false;
    // Auto commands standing at the position; a failure rolls the group forward again and
    // ends the undo (going on would undo the same command again, for ever).
    auto undoAutos = [&] {
        while (!rolledForward && FRange >= 0 && FList[static_cast<size_t>(FRange)]->Auto()) {
            const bool ok = FList[static_cast<size_t>(FRange)]->undo();
            --FRange;
            if (ok) {
                undone = true;
            } else if (mayRollForward) {
                Redo(false);
                rolledForward = true;
            }
        }
    };
    undoAutos();
    if (!rolledForward && FRange >= 0) {
        FList[static_cast<size_t>(FRange)]->undo();
        --FRange;
        undone = true;
        undoAutos();
    }
    return undone;
}
