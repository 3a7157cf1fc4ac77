// Projects: the document of the program. A project owns a root, the root owns the clips (for
// this program the publish targets), and a project may own one project-properties node. The
// project file is one XML document per project, written and read through the node XML.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileResult.h"
#include "U_Kivo_Node.h"
#include "U_Kivo_StateVar.h"

class TKivo_Clip;
class TKivo_CommandManager;
class TKivo_Project;
class TKivo_Renderable;
struct TKivo_LevelVar;

// Structure events of a project; Sender is always the project.
// `range` is the index of the new clip.
using TInsertClipEvent = std::function<void(TKivo_Project* Sender, TKivo_Clip* Clip, int range)>;
// `range` is the number of clips left.
using TRemoveClipEvent = std::function<void(TKivo_Project* Sender, int range)>;
// A node was put under, or taken out of, `Parent`.
using TUpdateNodeEvent
    = std::function<void(TKivo_Project* Sender, TKivo_Node* Parent, TKivo_Node* Node)>;
using TRefreshNodeEvent = std::function<void(TKivo_Project* Sender, TKivo_Node* Node)>;

// The clips of a root; owns them.
class TKivo_Clips : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivo_Clips";
    const char* ClassName() const override { return kClassName; }

    TKivo_Clips();
    ~TKivo_Clips() override;

    void InitInfo() override;
    int GetChildCount() const override;
    TKivo_Node* GetChild(int index) const override;
    std::unique_ptr<TKivo_Node> Clone() const override;

    int Count() const { return static_cast<int>(FClips.size()); }
    // Appends `clip` (taking it) unless it is nil.
    bool AddClip(std::unique_ptr<TKivo_Clip>& clip);
    // Frees the last clip; false (and nothing done) on an empty list.
    bool RemoveClip();
    // The clip at `index`, nil outside the list.
    TKivo_Clip* Clip(int index) const;
    // Frees the clips, then appends a clone of every clip of `clips`.
    void Assign(const TKivo_Clips& clips);

    void PreRender(const TKivo_StateVar& state);
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level);
    void Render(const TKivo_StateVar& state);
    void PostRender(KIVO_POSTRENDER_LEVEL level);
    void Init() { }
    void Update() { }

private:
    std::vector<std::unique_ptr<TKivo_Clip>> FClips;
};

// The top of a project's tree: its children are the clips. Node type "Root".
class TKivo_Root : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivo_Root";
    const char* ClassName() const override { return kClassName; }

    TKivo_Root();
    ~TKivo_Root() override;

    void InitInfo() override;
    std::string GetNodeType() const override;
    int GetChildCount() const override;
    TKivo_Node* GetChild(int index) const override;
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Takes clips only (appended); a clip cannot be put at an index, and clips leave the root
    // only through RemoveClip.
    bool Add(std::unique_ptr<TKivo_Node>& node) override;
    bool Insert(int index, std::unique_ptr<TKivo_Node>& node) override;

    int Count() const;
    bool AddClip(std::unique_ptr<TKivo_Clip>& clip);
    bool RemoveClip();
    TKivo_Clip* Clip(int index) const;
    // Name and DisplayName, then clones of the other root's clips.
    void Assign(const TKivo_Root& root);

    void PreRender(const TKivo_StateVar& state);
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level);
    void Render(const TKivo_StateVar& state);
    void PostRender(KIVO_POSTRENDER_LEVEL level);
    // Audio goes to the first clip only.
    void PreRenderAudio(const TKivo_StateVar& state);
    int RenderAudio(const TKivo_StateVar& state);
    void PostRenderAudio(const TKivo_StateVar& state);
    void Init() { }
    void Update() { }

private:
    std::unique_ptr<TKivo_Clips> FClips;
    TKivo_XmlElem FXML { std::string() }; // kept with the root; nothing reads or writes it
};

// The properties of a project; the program derives its own and registers that type. Files
// name it by its node type.
class TKivo_ProjectProperties : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivo_ProjectProperties";
    const char* ClassName() const override { return kClassName; }

    void InitInfo() override;
    std::unique_ptr<TKivo_Node> Clone() const override;
};

class TKivo_Project : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivo_Project";
    const char* ClassName() const override { return kClassName; }

    // The project's own event types (the box list has others of the same names).
    using TBindNodeEvent = std::function<void(TKivo_Project* Sender, TKivo_Node* Node)>;
    using TMoveNodeEvent
        = std::function<void(TKivo_Project* Sender, TKivo_Node* Src, TKivo_Node* Dst, int index)>;

    TKivo_Project();
    ~TKivo_Project() override;

    void InitInfo() override;
    // The root's children: the clips.
    int GetChildCount() const override;
    TKivo_Node* GetChild(int index) const override;
    std::unique_ptr<TKivo_Node> Clone() const override;
    // The project file's root element: the project's fields, the root, the properties node.
    std::unique_ptr<TKivo_XmlElem> GenXML(TKivo_XmlElem* parent) const override;
    void idle(TKivo_StateVar& state) override;

    // Input for the focused node; MouseMove and MouseUp take no action.
    virtual void KeyDown(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift);
    virtual void KeyUp(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift);
    virtual void KeyPress(TKivo_StateVar& state, char16_t Key);
    virtual void MouseDown(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TKivo_StateVar& state, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y);

    // Clones of the other project's clips and properties node, then Name and DisplayName.
    void Assign(const TKivo_Project& project);
    void Init() { }
    void Update() { }

    // Appends a clip (raising OnInsertClip); false for nil.
    bool AddClip(std::unique_ptr<TKivo_Clip>& clip);
    // Frees the last clip (raising OnRemoveClip); false when there is none.
    bool RemoveClip();
    TKivo_Clip* Clip(int index) const;
    int Count() const;

    // Puts `node` into the bound node (appended / at `index`) and raises OnInsertNode. False,
    // with `node` left to the caller, without a bound node or when it refuses.
    bool AddNode(std::unique_ptr<TKivo_Node>& node);
    bool InsertNode(int index, std::unique_ptr<TKivo_Node>& node);
    // Makes `node` the bound node (nil allowed). No event.
    bool BindNode(TKivo_Node* node);
    // Changes nothing; whether a node is bound.
    bool MoveNode(TKivo_Node* Src, TKivo_Node* Dst);
    // Removes `node` (nil: the bound node) through its parent's Remove, which frees it (a photo
    // grid once its prerender thread lets go of it); bound and focused pointers into it are
    // cleared. OnExtractNode follows, with a node its receivers must not read. False, with
    // nothing changed, when the node has no parent or the parent does not remove it.
    bool RemoveNode(TKivo_Node* node = nullptr);

    // Tree queries from the root: the root is index 0, the clips and their trees follow.
    TKivo_Node* GetParentNode(const TKivo_Node* node) const;
    int Geti(const TKivo_Node* node) const;
    TKivo_Node* Getn(int index) const;

    // Reads a project file into this project (Load: true on success). On failure what was
    // read before the error stays; the result names the file and the cause.
    bool Load(const std::string& filename, TXMLParserInfo& parserInfo);
    platform::FileResult LoadFile(const std::string& filename, TXMLParserInfo& parserInfo);
    // Writes the project file. The file is replaced in one step: a failed save leaves the
    // earlier file whole.
    bool Save(const std::string& filename) const;
    platform::FileResult SaveFile(const std::string& filename) const;
    // The bytes of the project file.
    std::string FileText() const;
    // What the last load skipped because this version cannot keep it (one line per item, as
    // TXMLParserInfo::OnSkippedItem gives them): a save over that file loses them.
    const std::vector<std::string>& SkippedItems() const { return FSkippedItems; }
    // After a save the skipped items are no longer in the project's file.
    void ForgetSkippedItems() { FSkippedItems.clear(); }
    // The skipped items for a message: equal lines once, with their count, at most `lines`.
    std::string SkippedItemsText(std::size_t lines = 8) const;

    void PreRender(const TKivo_StateVar& state);
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level);
    void Render(const TKivo_StateVar& state);
    void PostRender(KIVO_POSTRENDER_LEVEL level);
    void PreRenderAudio(const TKivo_StateVar& state);
    int RenderAudio(const TKivo_StateVar& state);
    void PostRenderAudio(const TKivo_StateVar& state);

    // A node is leaving the tree: the bound and the focused node are cleared when they are
    // `node` or lie below it.
    void Forget(const TKivo_Node* node);
    // Raise the events under the project's rules: only when callbacks are enabled and the
    // event is assigned. The commands raise them too.
    void DoInsertClip(TKivo_Clip* clip, int range);
    void DoRemoveClip(int range);
    void DoInsertNode(TKivo_Node* parent, TKivo_Node* node);
    void DoExtractNode(TKivo_Node* parent, TKivo_Node* node);
    void DoBindNode(TKivo_Node* node);

    TKivo_Root* Root() const { return FRoot.get(); }
    TKivo_ProjectProperties* Properties() const { return FProperties.get(); }
    // Takes `properties` (nil allowed) in place of the current properties node.
    void SetProperties(std::unique_ptr<TKivo_ProjectProperties> properties);
    TKivo_Node* Node() const { return FNode; }
    TKivo_Renderable* Focused() const { return FFocused; }
    void SetFocused(TKivo_Renderable* node) { FFocused = node; }
    double PlayDuration() const { return FDuration; }
    void SetPlayDuration(double value) { FDuration = value; }
    bool Loop() const { return FLoop; }
    void SetLoop(bool value) { FLoop = value; }
    bool CallbackEnabled() const { return FCallbackEnabled; }
    void SetCallbackEnabled(bool value) { FCallbackEnabled = value; }
    std::int64_t MemoryLimit() const { return FMemoryLimit; }
    void SetMemoryLimit(std::int64_t value) { FMemoryLimit = value; }
    // The project's own history of undoable commands; it lives and dies with the project.
    TKivo_CommandManager& History() const { return *FHistory; }

    TInsertClipEvent OnInsertClip;
    TRemoveClipEvent OnRemoveClip;
    TMoveNodeEvent OnMoveNode; // never raised: moves are an extraction and an insertion
    TUpdateNodeEvent OnInsertNode;
    TUpdateNodeEvent OnExtractNode;
    TBindNodeEvent OnBindNode;

private:
    void ReadDocument(const TKivo_XmlElem& root, TXMLParserInfo& parserInfo);
    // The parent of a node the bound node has just taken at `index`: the bound node itself,
    // unless it put the node deeper (a clip puts what it takes into its group).
    TKivo_Node* ParentOfAdded(const TKivo_Node* added, int index) const;

    std::unique_ptr<TKivo_Root> FRoot;
    std::unique_ptr<TKivo_ProjectProperties> FProperties;
    TKivo_Node* FNode = nullptr; // the bound node; not owned
    TKivo_Renderable* FFocused = nullptr; // not owned
    double FDuration = 0;
    bool FLoop = false;
    bool FCallbackEnabled = true;
    std::int64_t FMemoryLimit = 0;
    std::unique_ptr<TKivo_CommandManager> FHistory;
    std::vector<std::string> FSkippedItems;
};
