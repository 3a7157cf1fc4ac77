// The engine object: the open projects with one bound (current) project, the copy buffer,
// node creation from node-type descriptors, loading and saving of the bound project, field
// setting by name and the structure events through which the user interface follows every
// change. This engine applies every change at once; the managed engine makes them undoable.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FileResult.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Project.h"

class TKivo;
class TKivo_Group;

using TCheckNodeEvent = std::function<void(TKivo* Sender, TKivo_NodeInfo* NodeInfo)>;
using TKivoInitEvent = std::function<void(TKivo* Sender, const TCheckEntryEvent& entryevent)>;
using TNotifyEvent = std::function<void(TKivo* Sender)>;
using TUpdateEvent = std::function<void(TKivo* Sender)>;

// The open projects; owns them.
class TKivo_Projects {
public:
    TKivo_Projects();
    ~TKivo_Projects();
    TKivo_Projects(const TKivo_Projects&) = delete;
    TKivo_Projects& operator=(const TKivo_Projects&) = delete;

    // A new project right after the bound one, or at the end when none is bound.
    TKivo_Project* Add();
    // Makes `project` the bound one (nil allowed); whether it is in the list.
    bool Bind(TKivo_Project* project);
    bool IsBinded() const { return FBinded != nullptr; }
    TKivo_Project* Binded() const { return FBinded; }
    int Size() const { return static_cast<int>(FList.size()); }
    int Count() const { return Size(); }
    // The project at `index`, nil outside the list.
    TKivo_Project* Project(int index) const;
    // The index of `project`, -1 when it is not in the list.
    int IndexOf(const TKivo_Project* project) const;
    // The first project whose Name equals `name` exactly; nil when none.
    TKivo_Project* GetProject(std::string_view name) const;
    // Takes the project out of the list and frees it; a bound one leaves none bound.
    void Remove(TKivo_Project* project);
    void Init() { }
    void Update() { }

private:
    std::vector<std::unique_ptr<TKivo_Project>> FList;
    TKivo_Project* FBinded = nullptr;
};

class TKivo {
public:
    TKivo();
    virtual ~TKivo();
    TKivo(const TKivo&) = delete;
    TKivo& operator=(const TKivo&) = delete;

    // Raises OnKivoInit with the engine and OnCheckEntry, so that a host can register types.
    virtual void init();
    // Opens a project file as a new project, names it "loaded" and binds it. Nil on failure,
    // with the open projects and the binding left as they were; `result` (when given) names
    // the file and the cause.
    virtual TKivo_Project* Load(const std::string& filename, TXMLParserInfo& parserInfo,
        platform::FileResult* result = nullptr);
    // A new project named "New Project #n" (the first free n from 0), placed after the bound
    // one, given the engine's events and bound.
    virtual TKivo_Project* AddProject();
    // Binds `project`; OnBinded for a project that is open. Whether it is open.
    virtual bool BindProject(TKivo_Project* project);
    // Frees `project`; when it was bound none is bound afterwards.
    virtual void RemoveProject(TKivo_Project* project);
    // A new node from `Info`; a clip is appended to the bound project, anything else freed.
    virtual void AddClip(const TKivo_NodeInfo* Info);
    virtual bool BindClip(int index);
    virtual void RemoveClip();
    // A new node from `Info` put into the bound project's bound node; nil when there is none
    // or it refuses.
    virtual TKivo_Node* AddNode(const TKivo_NodeInfo* Info);
    virtual TKivo_Node* InsertNode(const TKivo_NodeInfo* Info, int index);
    // The bound project's BindNode; false without a bound project.
    virtual bool BindNode(TKivo_Node* Node);
    // Frees the bound project's bound node.
    virtual void RemoveNode();
    // The copy buffer takes clones of `Selection`'s children, in order.
    virtual void CopyNodes(const TKivo_Group* Selection);
    virtual bool PasteNodes();
    virtual bool PasteNodes(TKivo_Node* Dst, int index, const TKivo_Group* Src);
    // Moves the children of `Src` (a selection that only refers to them) into `Dst` at `index`.
    virtual void MoveNodes(TKivo_Node* Dst, int index, const TKivo_Node* Src);
    // Set a field of `Node` by name: false, with nothing changed, when the node has no field
    // of that name and kind.
    virtual bool SetFieldb(TKivo_Node* Node, bool value, const std::string& fieldname);
    virtual bool SetFieldd(TKivo_Node* Node, double value, const std::string& fieldname);
    virtual bool SetFieldi(TKivo_Node* Node, std::int32_t value, const std::string& fieldname);
    virtual bool SetFields(
        TKivo_Node* Node, const std::string& value, const std::string& fieldname);
    virtual bool SetFieldc4b(TKivo_Node* Node, const TColor4b& value, const std::string& fieldname);
    virtual bool SetFieldv3f(
        TKivo_Node* Node, const TVector3f& value, const std::string& fieldname);
    virtual bool SetFieldrf(
        TKivo_Node* Node, const TRotationf& value, const std::string& fieldname);
    // Never undoable, in any engine.
    bool SetFieldsv(TKivo_Node* Node, const AOWS& value, const std::string& fieldname);

    // The clone of `Info`'s prototype; nil without one.
    std::unique_ptr<TKivo_Node> GenInstance(const TKivo_NodeInfo* Info) const;
    // The clone of the registered type of that class name or node type; nil when none.
    std::unique_ptr<TKivo_Node> GenInstance(std::string_view classtype) const;
    // Saves the bound project; false without one. `result` names the file and the cause.
    bool Save(const std::string& filename, platform::FileResult* result = nullptr);
    TKivo_Project* Project(int index) const { return FProjects->Project(index); }
    void PreRender(const TKivo_StateVar& state) { }
    void Render(const TKivo_StateVar& state) { }
    void PostRender(KIVO_POSTRENDER_LEVEL level) { }

    TKivo_Project* BindedProject() const { return FProjects->Binded(); }
    // Always nil: the bound node is the bound project's.
    TKivo_Node* Node() const { return nullptr; }
    int Count() const { return FProjects->Count(); }
    TKivo_Projects& Projects() const { return *FProjects; }
    // The copy buffer.
    TKivo_Group* Selection() const { return FSelection.get(); }

    // Setting one of these six stores it and copies it into every open project.
    void SetOnInsertClip(TInsertClipEvent event);
    void SetOnRemoveClip(TRemoveClipEvent event);
    void SetOnInsertNode(TUpdateNodeEvent event);
    void SetOnExtractNode(TUpdateNodeEvent event);
    void SetOnBindNode(TKivo_Project::TBindNodeEvent event);
    void SetOnMoveNode(TKivo_Project::TMoveNodeEvent event);
    const TInsertClipEvent& OnInsertClip() const { return FOnInsertClip; }
    const TRemoveClipEvent& OnRemoveClip() const { return FOnRemoveClip; }
    const TUpdateNodeEvent& OnInsertNode() const { return FOnInsertNode; }
    const TUpdateNodeEvent& OnExtractNode() const { return FOnExtractNode; }
    const TKivo_Project::TBindNodeEvent& OnBindNode() const { return FOnBindNode; }
    const TKivo_Project::TMoveNodeEvent& OnMoveNode() const { return FOnMoveNode; }

    TCheckNodeEvent OnNodeChecked; // never raised
    TCheckEntryEvent OnCheckEntry;
    TKivoInitEvent OnKivoInit;
    TNotifyEvent OnBinded;
    TUpdateEvent OnUpdate; // raised by the managed engine after undo and redo

protected:
    // "New Project #n" with the first n from 0 that no open project has.
    std::string NewProjectName() const;
    // Copies the five events every project gets (all but OnMoveNode) into `project`.
    void CopyEvents(TKivo_Project* project) const;

    std::unique_ptr<TKivo_Projects> FProjects;
    std::unique_ptr<TKivo_Group> FSelection;
    TInsertClipEvent FOnInsertClip;
    TRemoveClipEvent FOnRemoveClip;
    TUpdateNodeEvent FOnInsertNode;
    TUpdateNodeEvent FOnExtractNode;
    TKivo_Project::TBindNodeEvent FOnBindNode;
    TKivo_Project::TMoveNodeEvent FOnMoveNode;
};
