// The engine in which every edit of a project is an undoable command kept in the project's own
// history. Main thread only.
#pragma once

#include "U_Kivo.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_Command.h"

class TKivo_ManagedEngine : public TKivo {
public:
    // Where the number of undo steps a project keeps is set (under the current user).
    static constexpr const char* kSettingsKey = "Software\\Corvantis\\Albarix";
    static constexpr const char* kUndoStepsValue = "UndoSteps";

    // Reads the number of undo steps from the settings (TKivo_CommandManager's default when
    // absent or out of range).
    TKivo_ManagedEngine();
    ~TKivo_ManagedEngine() override;

    // Loads into the bound project when it has no clips, else into a new one. Nil on failure:
    // a new project is removed again, the empty bound project keeps what was read before the
    // error; the binding is as before. On success the project keeps the file's name.
    TKivo_Project* Load(const std::string& filename, TXMLParserInfo& parserInfo,
        platform::FileResult* result = nullptr) override;
    // Named as in the base engine, given all six events; not bound (the caller binds it).
    TKivo_Project* AddProject() override;
    bool BindProject(TKivo_Project* project) override;
    void RemoveProject(TKivo_Project* project) override;
    void AddClip(const TKivo_NodeInfo* Info) override;
    void RemoveClip() override;
    // Nil when the parent refuses the new node (the node is then freed).
    TKivo_Node* AddNode(const TKivo_NodeInfo* Info) override;
    TKivo_Node* InsertNode(const TKivo_NodeInfo* Info, int index) override;
    void RemoveNode() override;
    // Pastes clones of the copy buffer's nodes after the bound node's children, one undo step.
    bool PasteNodes() override;
    using TKivo::PasteNodes;
    void MoveNodes(TKivo_Node* Dst, int index, const TKivo_Node* Src) override;
    // One undoable edit each; the result is the edit's (false when the node has no field of
    // that name and kind).
    bool SetFieldb(TKivo_Node* Node, bool value, const std::string& fieldname) override;
    bool SetFieldd(TKivo_Node* Node, double value, const std::string& fieldname) override;
    bool SetFieldi(TKivo_Node* Node, std::int32_t value, const std::string& fieldname) override;
    bool SetFields(
        TKivo_Node* Node, const std::string& value, const std::string& fieldname) override;
    bool SetFieldc4b(
        TKivo_Node* Node, const TColor4b& value, const std::string& fieldname) override;
    bool SetFieldv3f(
        TKivo_Node* Node, const TVector3f& value, const std::string& fieldname) override;
    bool SetFieldrf(
        TKivo_Node* Node, const TRotationf& value, const std::string& fieldname) override;
    // Sorts an album as one undoable edit (one command holding the new order, however many
    // pictures move). False without a bound project or when the list is not in it.
    bool SortNodes(TKivo_BoxList* list, TKivo_SORT_MODE mode, bool ascending);
    virtual void SetModified(bool value);
    virtual bool GetModified() const;

    // Undo or redo one group of the bound project's history, then OnUpdate. False (and no
    // OnUpdate) without a bound project.
    bool undo();
    bool redo();

    // The bound project's history, nil without a bound project.
    TKivo_CommandManager* CommandManager() const;
    // Copied into every command the engine makes.
    bool Auto() const { return FAuto; }
    void SetAuto(bool value) { FAuto = value; }
    bool Modified() const { return GetModified(); }
    // The number of undo groups every project keeps.
    int UndoSteps() const { return FUndoSteps; }
    void SetUndoSteps(int value);

private:
    // Sets Auto and the bound project on `command` and executes it in that project's history.
    bool Execute(std::unique_ptr<TKivo_Command> command, bool autoFlag);
    // One undo (back) or redo in the bound project's history, then OnUpdate.
    bool Step(bool back);
    template <class Command, class V>
    bool SetField(TKivo_Node* node, const V& value, const std::string& fieldname);

    bool FAuto = false;
    int FUndoSteps = TKivo_CommandManager::kDefaultUndoSteps;
};
