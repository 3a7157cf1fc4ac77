/*
 * Keeps the list of open projects with at most one of them bound, and directs the editing calls to
 * the bound one. Clips and nodes are made from a node info by the factory and handed to that
 * project, which may refuse a node. The engine holds its own copy of the event handlers and passes
 * them to projects, so a project can raise them without asking the engine. Opening, loading and
 * binding go through BindProject, which tells the owner of the change. Field setters work on the
 * node they are given and need no bound project.
 */
#include "U_Kivo.h"

#include <algorithm>

#include "U_Kivo_Clip.h"
#include "U_Kivo_Group.h"

// ---------------------------------------------------------------------------------------------
// Open projects

TKivo_Projects::TKivo_Projects() = default;
TKivo_Projects::~TKivo_Projects() = default;

// The new project goes right after the bound one: with A, B, C open and A bound, the order becomes
// A, new, B, C. With none bound IndexOf gives -1 and it goes to the end. Binding it is left to the
// caller.
TKivo_Project* TKivo_Projects::Add()
{
    const int bound = IndexOf(FBinded);
    const auto at = bound < 0 ? FList.end() : FList.begin() + bound + 1;
    return FList.insert(at, New<TKivo_Project>())->get();
}

bool TKivo_Projects::Bind(TKivo_Project* project)
{
    // Stored before the list is searched, so null clears the binding and gives false.
    FBinded = project;
    return IndexOf(project) >= 0;
}

TKivo_Project* TKivo_Projects::Project(int index) const
{
    return index >= 0 && index < Size() ? FList[static_cast<size_t>(index)].get() : nullptr;
}

int TKivo_Projects::IndexOf(const TKivo_Project* project) const
{
    if (project == nullptr)
        return -1;
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == project)
            return static_cast<int>(i);
    return -1;
}

// Names are not forced to be unique; the first match in list order wins.
TKivo_Project* TKivo_Projects::GetProject(std::string_view name) const
{
    for (const auto& project : FList)
        if (project->GetName() == name)
            return project.get();
    return nullptr;
}

void TKivo_Projects::Remove(TKivo_Project* project)
{
    const int index = IndexOf(project);
    // The binding is dropped before the project is erased, so that FBinded never points at a
    // removed project. No neighbour is bound in its place.
    if (FBinded == project)
        FBinded = nullptr;
    if (index >= 0)
        FList.erase(FList.begin() + index);
}

// ---------------------------------------------------------------------------------------------
// Engine

TKivo::TKivo()
    : FProjects(std::make_unique<TKivo_Projects>())
    , FSelection(New<TKivo_Group>())
{
}

TKivo::~TKivo()
{
    // The projects go first: their events may point into the owner of the engine.
    FProjects.reset();
}

void TKivo::init()
{
    if (OnKivoInit)
        OnKivoInit(this, OnCheckEntry);
}

// Takes the lowest free number, so gaps are filled again: with #0 and #2 open the result is #1.
// The search ends because the list is finite.
std::string TKivo::NewProjectName() const
{
    for (int n = 0;; ++n) {
        std::string name = "New Project #" + std::to_string(n);
        if (FProjects->GetProject(name) == nullptr)
            return name;
    }
}

// Projects get copies, so a handler replaced later reaches them only when it is assigned again, as
// the setters at the end do for open projects.
void TKivo::CopyEvents(TKivo_Project* project) const
{
    project->OnInsertClip = FOnInsertClip;
    project->OnRemoveClip = FOnRemoveClip;
    project->OnInsertNode = FOnInsertNode;
    project->OnExtractNode = FOnExtractNode;
    project->OnBindNode = FOnBindNode;
}

TKivo_Project* TKivo::AddProject()
{
    // Chosen before the project joins the list, so that the search sees only the others.
    std::string name = NewProjectName();
    TKivo_Project* project = FProjects->Add();
    project->SetName(name);
    // Handlers and name are set before binding, because OnBinded runs inside BindProject and may
    // look at the project.
    CopyEvents(project);
    BindProject(project);
    return project;
}

bool TKivo::BindProject(TKivo_Project* project)
{
    const bool open = FProjects->Bind(project);
    // Binding the same project again also fires the event, while clearing the binding with null
    // does not.
    if (open && OnBinded)
        OnBinded(this);
    return open;
}

void TKivo::RemoveProject(TKivo_Project* project)
{
    FProjects->Remove(project);
}

// The project is added and bound before the file is read, so OnBinded first fires for a project
// not yet filled, and again once loading succeeds. On failure the new project is removed and the
// previous one bound again, with its own OnBinded if there was one. `result` is filled in both
// cases when given.
TKivo_Project* TKivo::Load(
    const std::string& filename, TXMLParserInfo& parserInfo, platform::FileResult* result)
{
    TKivo_Project* previous = BindedProject();
    TKivo_Project* project = AddProject();
    platform::FileResult loaded = project->LoadFile(filename, parserInfo);
    if (result != nullptr)
        *result = loaded;
    if (!loaded) {
        RemoveProject(project);
        BindProject(previous);
        return nullptr;
    }
    // Set after reading, so it replaces the "New Project" name from AddProject.
    project->SetName("loaded");
    CopyEvents(project);
    BindProject(project);
    return project;
}

void TKivo::AddClip(const TKivo_NodeInfo* Info)
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr)
        return;
    std::unique_ptr<TKivo_Node> node = GenInstance(Info);
    auto* clip = dynamic_cast<TKivo_Clip*>(node.get());
    if (clip == nullptr)
        return; // not a clip: freed
    // Released only after the cast has succeeded; until then `node` must own the object so that
    // the early return frees it. From here `taken` is the single owner.
    node.release();
    std::unique_ptr<TKivo_Clip> taken(clip);
    project->AddClip(taken);
}

bool TKivo::BindClip(int index)
{
    return true;
}

void TKivo::RemoveClip() { }

TKivo_Node* TKivo::AddNode(const TKivo_NodeInfo* Info)
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr)
        return nullptr;
    std::unique_ptr<TKivo_Node> node = GenInstance(Info);
    // Kept now because `node` may be empty once the project has taken it.
    TKivo_Node* added = node.get();
    if (!node || !project->AddNode(node))
        return nullptr; // refused: freed with `node`
    return added;
}

// Works like AddNode, but at a place: `index` is passed on as it is, with no range check here.
// Null means no bound project, no instance made, or a refusal by the project.
TKivo_Node* TKivo::InsertNode(const TKivo_NodeInfo* Info, int index)
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr)
        return nullptr;
    std::unique_ptr<TKivo_Node> node = GenInstance(Info);
    TKivo_Node* added = node.get();
    if (!node || !project->InsertNode(index, node))
        return nullptr;
    return added;
}

bool TKivo::BindNode(TKivo_Node* Node)
{
    TKivo_Project* project = BindedProject();
    return project != nullptr && project->BindNode(Node);
}

void TKivo::RemoveNode()
{
    // Removes whichever node the bound project reports as its current one.
    if (TKivo_Project* project = BindedProject())
        project->RemoveNode(project->Node());
}

void TKivo::CopyNodes(const TKivo_Group* Selection)
{
    if (Selection == nullptr)
        return;
    // Copies into the group the engine already owns. A null selection returns earlier and leaves
    // the last copy in place.
    FSelection->Assign(*Selection);
}

bool TKivo::PasteNodes()
{
    return false;
}

bool TKivo::PasteNodes(TKivo_Node* Dst, int index, const TKivo_Group* Src)
{
    return false;
}

void TKivo::MoveNodes(TKivo_Node* Dst, int index, const TKivo_Node* Src) { }

namespace {

// The field's value type must be exactly V, as nothing is converted: an integer offered to a
// double field gives false. An unknown name that yields no field fails the same cast. True means
// that a field of that name and type was found.
template <class V> bool SetFieldByName(TKivo_Node* node, const V& value, const std::string& name)
{
    if (node == nullptr)
        return false;
    auto* field = dynamic_cast<TFieldOf<V>*>(node->GetField(name));
    if (field == nullptr)
        return false;
    if (field->setMethod)
        field->setMethod(value);
    return true;
}

} // namespace

// V is deduced from the type of `value`, so in this and the setters below the parameter type alone
// decides which fields can be reached.
bool TKivo::SetFieldb(TKivo_Node* Node, bool value, const std::string& fieldname)
{
    return SetFieldByName(Node, value, fieldname);
}

bool TKivo::SetFieldd(TKivo_Node* Node, double value, const std::string& fieldname)
{
    return SetFieldByName(Node, value, fieldname);
}

bool TKivo::SetFieldi(TKivo_Node* Node, std::int32_t value, const std::string& fieldname)
{
    return SetFieldByName(Node, value, fieldname);
}

bool TKivo::SetFields(TKivo_Node* Node, const std::string& value, const std::string& fieldname)
{
    return SetFieldByName(Node, value, fieldname);
}

bool TKivo::SetFieldc4b(TKivo_Node* Node, const TColor4b& value, const std::string& fieldname)
{
    return SetFieldByName(Node, value, fieldname);
}

bool TKivo::SetFieldv3f(TKivo_Node* Node, const TVector3f& value, const std::string& fieldname)
{
    return SetFieldByName(Node, value, fieldname);
}

bool TKivo::SetFieldrf(TKivo_Node* Node, const TRotationf& value, const std::string& fieldname)
{
    return SetFieldByName(Node, value, fieldname);
}

bool TKivo::SetFieldsv(TKivo_Node* Node, const AOWS& value, const std::string& fieldname)
{
    return SetFieldByName(Node, value, fieldname);
}

std::unique_ptr<TKivo_Node> TKivo::GenInstance(const TKivo_NodeInfo* Info) const
{
    return TKivo_Node::GenInstance(Info);
}

std::unique_ptr<TKivo_Node> TKivo::GenInstance(std::string_view classtype) const
{
    return TKivo_Node::GenInstance(FindNodeInfo(classtype));
}

bool TKivo::Save(const std::string& filename, platform::FileResult* result)
{
    TKivo_Project* project = BindedProject();
    // With nothing bound a failure is made up here, so the caller gets a result to show either
    // way.
    platform::FileResult saved = project != nullptr
        ? project->SaveFile(filename)
        : platform::FileResult::Failure(
            platform::FileCode::NotFound, filename, "no project is open");
    // Read before `saved` is moved from, after which its state can no longer be relied on.
    const bool ok = static_cast<bool>(saved);
    if (result != nullptr)
        *result = std::move(saved);
    return ok;
}

// The handler is kept for projects made later, which receive it through CopyEvents, and is copied
// at once into those already open.
void TKivo::SetOnInsertClip(TInsertClipEvent event)
{
    // The loop copies from the member because `event` has been moved from; the setters below
    // follow the same order.
    FOnInsertClip = std::move(event);
    for (int i = 0; i < Count(); ++i)
        Project(i)->OnInsertClip = FOnInsertClip;
}

void TKivo::SetOnRemoveClip(TRemoveClipEvent event)
{
    FOnRemoveClip = std::move(event);
    for (int i = 0; i < Count(); ++i)
        Project(i)->OnRemoveClip = FOnRemoveClip;
}

void TKivo::SetOnInsertNode(TUpdateNodeEvent event)
{
    FOnInsertNode = std::move(event);
    for (int i = 0; i < Count(); ++i)
        Project(i)->OnInsertNode = FOnInsertNode;
}

void TKivo::SetOnExtractNode(TUpdateNodeEvent event)
{
    FOnExtractNode = std::move(event);
    for (int i = 0; i < Count(); ++i)
        Project(i)->OnExtractNode = FOnExtractNode;
}

void TKivo::SetOnBindNode(TKivo_Project::TBindNodeEvent event)
{
    FOnBindNode = std::move(event);
    for (int i = 0; i < Count(); ++i)
        Project(i)->OnBindNode = FOnBindNode;
}

void TKivo::SetOnMoveNode(TKivo_Project::TMoveNodeEvent event)
{
    FOnMoveNode = std::move(event);
    for (int i = 0; i < Count(); ++i)
        Project(i)->OnMoveNode = FOnMoveNode;
}
