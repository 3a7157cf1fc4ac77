// Undoable commands and the history that undoes and redoes them by groups.
#pragma once

#include <memory>
#include <vector>

class TKivo_Project;

class TKivo_Command {
public:
    virtual ~TKivo_Command();
    // Does the change (again). False when the nodes it addresses cannot be found; then
    // nothing changed.
    virtual bool redo();
    // Takes the change back; same failure rule.
    virtual bool undo();

    // An Auto command is undone and redone together with the commands that follow it, up to
    // and including the next command that is not Auto.
    bool Auto() const { return FAuto; }
    void SetAuto(bool value) { FAuto = value; }
    TKivo_Project* Project() const { return FProject; }
    void SetProject(TKivo_Project* project) { FProject = project; }

protected:
    bool FAuto = false;
    TKivo_Project* FProject = nullptr;
};

// The history of one project: the commands in the order they were made and the position of
// the last executed one. Undo and redo move through it by groups (a run of Auto commands
// closed by one that is not).
class TKivo_CommandManager {
public:
    // How many groups the history keeps unless told otherwise.
    static constexpr int kDefaultUndoSteps = 1000;

    TKivo_CommandManager();
    ~TKivo_CommandManager();
    TKivo_CommandManager(const TKivo_CommandManager&) = delete;
    TKivo_CommandManager& operator=(const TKivo_CommandManager&) = delete;

    // The index of the last executed command, -1 when none.
    int Range() const { return FRange; }
    void SetRange(int value) { FRange = value; }
    // Setting it removes commands from the end until at most that many remain.
    int MaxSize() const { return FMaxSize; }
    void SetMaxSize(int value);
    // The number of groups kept; the oldest groups go first, a group is never cut in part.
    int UndoSteps() const { return FUndoSteps; }
    void SetUndoSteps(int value);

    bool Redoable() const { return FRange < Size() - 1; }
    bool Undoable() const { return FRange >= 0; }
    int Size() const { return static_cast<int>(FList.size()); }
    TKivo_Command* Get(int index) const;

    // Frees every command after Range (they can no longer be redone) and appends `command`
    // without executing it.
    void push_back(std::unique_ptr<TKivo_Command> command);
    // Appends `command` and executes it. A command whose first execution fails is not kept
    // (it changed nothing); the result is the command's.
    bool Execute(std::unique_ptr<TKivo_Command> command);
    // Redoes the next group. A command that fails rolls the group back. True when something
    // was redone.
    bool redo();
    // Undoes the current group, last command first. A command that fails rolls the group
    // forward again. True when something was undone.
    bool undo();
    // Forgets every command.
    void Clear();
    // Ends a group that a run of Auto commands left open (a run stopped before its closing
    // command): the last executed command stops being Auto, so the next command starts a group
    // of its own. Nothing when the last executed command already closes its group.
    void CloseGroup();

private:
    bool Redo(bool mayRollBack);
    bool Undo(bool mayRollForward);
    // Drops the oldest groups until at most UndoSteps remain.
    void Trim();

    int FRange = -1;
    std::vector<std::unique_ptr<TKivo_Command>> FList;
    int FMaxSize = 3;
    int FUndoSteps = kDefaultUndoSteps;
};
