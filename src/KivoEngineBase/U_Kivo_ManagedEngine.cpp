/*
 * Turns edits of the bound project into command objects and runs them through that project's
 * history. An edit method checks its target, builds a command, fills in project and nodes, and
 * passes it to Execute, which adds the auto flag and hands ownership to the history. Undo and redo
 * walk the same history through Step. Adding, removing and loading whole projects bypass it, so
 * Load has to clear the history of a project it reuses. The undo limit is held here and pushed
 * into each project's history.
 */
#include "U_Kivo_ManagedEngine.h"

#include "Registry.h"
#include "U_Kivo_Clip.h"
#include "U_Kivo_Group.h"

namespace {

// Beyond this a history only holds memory nobody will walk back through.
constexpr int kMaxUndoSteps = 1000000;

int UndoStepsSetting()
{
    platform::Registry reg(platform::RegRoot::HKCU);
    if (!reg.OpenKeyReadOnly(TKivo_ManagedEngine::kSettingsKey))
        return TKivo_CommandManager::kDefaultUndoSteps;
    const std::optional<std::uint32_t> value = reg.ReadDWord(TKivo_ManagedEngine::kUndoStepsValue);
    // Out-of-range settings fall back to the default instead of being clamped: 0 and 1000001 both
    // do. The comparison is made unsigned, before the cast, so a huge value cannot turn into a
    // negative int.
    if (!value || *value < 1 || *value > static_cast<std::uint32_t>(kMaxUndoSteps))
        return TKivo_CommandManager::kDefaultUndoSteps;
    return static_cast<int>(*value);
}

} // namespace

TKivo_ManagedEngine::TKivo_ManagedEngine()
    : FUndoSteps(UndoStepsSetting())
{
}

TKivo_ManagedEngine::~TKivo_ManagedEngine() = default;

void TKivo_ManagedEngine::SetUndoSteps(int value)
{
    // Clamps, unlike the settings read: 0 becomes 1 and 2000000 becomes 1000000. Open projects get
    // the new limit here, later ones in AddProject.
    FUndoSteps = std::clamp(value, 1, kMaxUndoSteps);
    for (int i = 0; i < Count(); ++i)
        Project(i)->History().SetUndoSteps(FUndoSteps);
}

TKivo_CommandManager* TKivo_ManagedEngine::CommandManager() const
{
    // The result points into the bound project, so fetch it again after a bind or a removal
    // instead of keeping it.
    TKivo_Project* project = BindedProject();
    return project != nullptr ? &project->History() : nullptr;
}

bool TKivo_ManagedEngine::Execute(std::unique_ptr<TKivo_Command> command, bool autoFlag)
{
    // The caller must already have set the project and the targets on the command; just the auto
    // flag is added here. Without a bound project the command is destroyed on return, together
    // with whatever it owns.
    TKivo_Project* project = BindedProject();
    if (project == nullptr)
        return false;
    command->SetAuto(autoFlag);
    return project->History().Execute(std::move(command));
}

TKivo_Project* TKivo_ManagedEngine::AddProject()
{
    std::string name = NewProjectName();
    TKivo_Project* project = FProjects->Add();
    project->SetName(name);
    CopyEvents(project);
    project->OnMoveNode = FOnMoveNode;
    project->History().SetUndoSteps(FUndoSteps);
    return project;
}

bool TKivo_ManagedEngine::BindProject(TKivo_Project* project)
{
    return TKivo::BindProject(project);
}

void TKivo_ManagedEngine::RemoveProject(TKivo_Project* project)
{
    // Noted before the removal, because `project` must not be relied on afterwards. Removing a
    // project that is not bound leaves the binding as it is.
    const bool wasBound = project != nullptr && project == BindedProject();
    // The history goes with its project.
    FProjects->Remove(project);
    if (wasBound)
        BindProject(nullptr);
}

TKivo_Project* TKivo_ManagedEngine::Load(
    const std::string& filename, TXMLParserInfo& parserInfo, platform::FileResult* result)
{
    TKivo_Project* previous = BindedProject();
    const bool intoNew = previous == nullptr || previous->Count() > 0;
    TKivo_Project* project = intoNew ? AddProject() : previous;
    platform::FileResult loaded = project->LoadFile(filename, parserInfo);
    // Done before the result is tested, since a failed load can also have changed the reused
    // project's tree.
    if (!intoNew) {
        // The tree changed outside the history, so its commands would address other nodes.
        project->History().Clear();
        // Both may still refer to nodes of the tree as it was before the load.
        project->BindNode(nullptr);
        project->SetFocused(nullptr);
    }
    if (result != nullptr)
        *result = loaded;
    if (!loaded) {
        if (intoNew)
            FProjects->Remove(project);
        BindProject(previous);
        return nullptr;
    }
    // A reused project did not pass through AddProject in this call, so it gets the engine's
    // events here.
    CopyEvents(project);
    BindProject(project);
    return project;
}

void TKivo_ManagedEngine::AddClip(const TKivo_NodeInfo* Info)
{
    if (BindedProject() == nullptr)
        return;
    std::unique_ptr<TKivo_Node> node = GenInstance(Info);
    // A null instance and a node that is not a clip both end in a null cast; in the second case
    // `node` frees the instance on return.
    auto* clip = dynamic_cast<TKivo_Clip*>(node.get());
    if (clip == nullptr)
        return;
    // Ownership moves from the node pointer to the clip pointer below; without the release both
    // would delete the same object.
    node.release();
    auto command = std::make_unique<TKivo_AddClipCommand>(std::unique_ptr<TKivo_Clip>(clip));
    command->SetProject(BindedProject());
    Execute(std::move(command), FAuto);
}

void TKivo_ManagedEngine::RemoveClip() { }

TKivo_Node* TKivo_ManagedEngine::AddNode(const TKivo_NodeInfo* Info)
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr || project->Node() == nullptr)
        return nullptr;
    std::unique_ptr<TKivo_Node> node = GenInstance(Info);
    // Kept because the node is moved into the command. It is returned when Execute succeeds; after
    // a refusal the object may be gone.
    TKivo_Node* added = node.get();
    if (!node)
        return nullptr;
    auto command = std::make_unique<TKivo_AddNodeCommand>(std::move(node));
    command->SetProject(project);
    command->SetParent(project->Node());
    return Execute(std::move(command), FAuto) ? added : nullptr;
}

TKivo_Node* TKivo_ManagedEngine::InsertNode(const TKivo_NodeInfo* Info, int index)
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr || project->Node() == nullptr)
        return nullptr;
    std::unique_ptr<TKivo_Node> node = GenInstance(Info);
    TKivo_Node* added = node.get();
    if (!node)
        return nullptr;
    auto command = std::make_unique<TKivo_InsertNodeCommand>(std::move(node));
    command->SetProject(project);
    command->SetParent(project->Node());
    // The index is passed on as given, with no range check at this point.
    command->SetIndex(index);
    return Execute(std::move(command), FAuto) ? added : nullptr;
}

void TKivo_ManagedEngine::RemoveNode()
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr || project->Node() == nullptr)
        return;
    auto command = std::make_unique<TKivo_RemoveNodeCommand>();
    command->SetProject(project);
    command->SetNode(project->Node());
    Execute(std::move(command), FAuto);
}

bool TKivo_ManagedEngine::PasteNodes()
{
    TKivo_Project* project = BindedProject();
    TKivo_Node* dst = project != nullptr ? project->Node() : nullptr;
    const int n = FSelection->GetChildCount();
    if (dst == nullptr || n == 0)
        return false;
    // Each node is tested before the first command runs, so a refusal of the third one does not
    // leave the first two pasted.
    for (int i = 0; i < n; ++i)
        if (!dst->Accept(FSelection->GetChild(i)))
            return false;
    // Read once, before the loop adds children. With 4 children and 3 nodes the positions are 4, 5
    // and 6, which keeps the buffer's order.
    const int c = dst->GetChildCount();
    // With three nodes and FAuto false, the auto flags are true, true, false: the last command
    // carries the engine's own setting.
    for (int i = 0; i < n; ++i) {
        auto command = std::make_unique<TKivo_PasteNodeCommand>();
        command->SetProject(project);
        command->SetNode(FSelection->GetChild(i));
        command->SetDst(dst);
        command->SetRange(c + i);
        // One undo takes the whole paste back.
        Execute(std::move(command), i < n - 1 ? true : FAuto);
    }
    return true;
}

void TKivo_ManagedEngine::MoveNodes(TKivo_Node* Dst, int index, const TKivo_Node* Src)
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr || Src == nullptr || Dst == nullptr)
        return;
    auto command = std::make_unique<TKivo_MoveNodeCommand>();
    command->SetProject(project);
    command->SetNode(Src);
    command->SetDst(Dst);
    command->SetRange(index);
    Execute(std::move(command), FAuto);
}

bool TKivo_ManagedEngine::SortNodes(TKivo_BoxList* list, TKivo_SORT_MODE mode, bool ascending)
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr || list == nullptr || !project->isHerited(list))
        return false;
    auto command = std::make_unique<TKivo_SortNodesCommand>(mode, ascending);
    command->SetProject(project);
    command->SetNode(list);
    return Execute(std::move(command), FAuto);
}

// Shared body of the typed setters below, which differ in the command class they name. It can be
// defined here because its uses are all in this file.
template <class Command, class V>
bool TKivo_ManagedEngine::SetField(TKivo_Node* node, const V& value, const std::string& fieldname)
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr || node == nullptr)
        return false;
    auto command = std::make_unique<Command>(value, fieldname);
    command->SetProject(project);
    command->SetNode(node);
    return Execute(std::move(command), FAuto);
}

bool TKivo_ManagedEngine::SetFieldb(TKivo_Node* Node, bool value, const std::string& fieldname)
{
    return SetField<TKivo_SetFieldbCommand>(Node, value, fieldname);
}

bool TKivo_ManagedEngine::SetFieldd(TKivo_Node* Node, double value, const std::string& fieldname)
{
    return SetField<TKivo_SetFielddCommand>(Node, value, fieldname);
}

bool TKivo_ManagedEngine::SetFieldi(
    TKivo_Node* Node, std::int32_t value, const std::string& fieldname)
{
    return SetField<TKivo_SetFieldiCommand>(Node, value, fieldname);
}

bool TKivo_ManagedEngine::SetFields(
    TKivo_Node* Node, const std::string& value, const std::string& fieldname)
{
    return SetField<TKivo_SetFieldsCommand>(Node, value, fieldname);
}

bool TKivo_ManagedEngine::SetFieldc4b(
    TKivo_Node* Node, const TColor4b& value, const std::string& fieldname)
{
    return SetField<TKivo_SetFieldc4bCommand>(Node, value, fieldname);
}

bool TKivo_ManagedEngine::SetFieldv3f(
    TKivo_Node* Node, const TVector3f& value, const std::string& fieldname)
{
    return SetField<TKivo_SetFieldv3fCommand>(Node, value, fieldname);
}

bool TKivo_ManagedEngine::SetFieldrf(
    TKivo_Node* Node, const TRotationf& value, const std::string& fieldname)
{
    return SetField<TKivo_SetFieldrfCommand>(Node, value, fieldname);
}

void TKivo_ManagedEngine::SetModified(bool value) { }

bool TKivo_ManagedEngine::GetModified() const
{
    return false;
}

bool TKivo_ManagedEngine::Step(bool back)
{
    TKivo_CommandManager* manager = CommandManager();
    if (manager == nullptr)
        return false;
    if (back)
        manager->undo();
    else
        manager->redo();
    // Raised even if the history had nothing to undo or redo, as the manager's outcome is not
    // looked at. A true result therefore means that a project was bound, not that something
    // changed.
    if (OnUpdate)
        OnUpdate(this);
    return true;
}

bool TKivo_ManagedEngine::undo()
{
    return Step(true);
}

bool TKivo_ManagedEngine::redo()
{
    return Step(false);
}
