/*
 * Keeps the project tree and edits, renders, saves and loads it. The project owns a root, the root
 * a clip list and the list its clips, and render and clip calls travel down that chain. Beside it
 * stand two non-owning pointers, FNode for the node being edited and FFocused for the receiver of
 * input, which must be cleared before the nodes they refer to are freed. Edits change the tree
 * first and raise their callback afterwards. Saving builds the complete text before the file is
 * replaced, and loading parses the complete file before the tree is touched.
 */
#include "U_Kivo_Project.h"

#include <algorithm>

#include "File.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_Clip.h"
#include "U_Kivo_CommandManager.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_StateVar.h"

// ---------------------------------------------------------------------------------------------
// Clip list

TKivo_Clips::TKivo_Clips() = default;
TKivo_Clips::~TKivo_Clips() = default;

void TKivo_Clips::InitInfo()
{
    MakeNodeInfo("Clips");
}

int TKivo_Clips::GetChildCount() const
{
    return Count();
}

TKivo_Node* TKivo_Clips::GetChild(int index) const
{
    return Clip(index);
}

std::unique_ptr<TKivo_Node> TKivo_Clips::Clone() const
{
    auto clips = New<TKivo_Clips>();
    // The qualified call is needed because TKivo_Clips::Assign hides the base one and copies
    // nothing but the clips.
    clips->TKivo_Node::Assign(*this);
    clips->Assign(*this);
    return clips;
}

// On success the clip is moved out and the caller's pointer is left null, so a caller that still
// needs the address has to take it beforehand. A null clip is refused.
bool TKivo_Clips::AddClip(std::unique_ptr<TKivo_Clip>& clip)
{
    if (!clip)
        return false;
    FClips.push_back(std::move(clip));
    return true;
}

// Removes and frees the last clip; pointers to it must be dropped before the call. False when the
// list is empty.
bool TKivo_Clips::RemoveClip()
{
    if (FClips.empty())
        return false;
    FClips.pop_back();
    return true;
}

// Null for an index out of range, negative ones included. Callers rely on this: they ask for
// Clip(0) or Clip(Count() - 1) without testing for an empty list first.
TKivo_Clip* TKivo_Clips::Clip(int index) const
{
    return index >= 0 && index < Count() ? FClips[static_cast<size_t>(index)].get() : nullptr;
}

void TKivo_Clips::Assign(const TKivo_Clips& clips)
{
    // Without this test, clearing the list would destroy the very clips that are to be copied.
    if (&clips == this)
        return;
    FClips.clear();
    for (const auto& clip : clips.FClips) {
        std::unique_ptr<TKivo_Node> copy = clip->Clone();
        // Clone returns the base type, so the copy gives up ownership only once the cast has shown
        // it to be a clip; otherwise it is freed here and the list ends up shorter than its
        // source.
        if (auto* asClip = dynamic_cast<TKivo_Clip*>(copy.get())) {
            copy.release();
            FClips.emplace_back(asClip);
        }
    }
}

void TKivo_Clips::PreRender(const TKivo_StateVar& state)
{
    for (const auto& clip : FClips)
        clip->PreRender(state);
}

void TKivo_Clips::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    // Every clip gets an equal share of the progress range.
    const float base = level.Level;
    // With Level 0, LevelScale 100 and four clips, the third clip starts at 50 with a scale of 25,
    // and 75 is reported once it is done. An empty list never enters the loop, so n = 0 divides
    // nothing.
    const float scale = level.LevelScale;
    const float n = static_cast<float>(FClips.size());
    for (size_t i = 0; i < FClips.size(); ++i) {
        // A copy, so that level stays the full range for the next clips; its remaining fields, the
        // callback among them, reach the clip unchanged.
        TKivo_LevelVar share = level;
        share.Level = base + static_cast<float>(i) * scale / n;
        share.LevelScale = scale / n;
        FClips[i]->PreRender(state, share);
        if (level.OnLevel)
            level.OnLevel(base + static_cast<float>(i + 1) * scale / n);
    }
}

void TKivo_Clips::Render(const TKivo_StateVar& state)
{
    for (const auto& clip : FClips)
        clip->Render(state);
}

void TKivo_Clips::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    for (const auto& clip : FClips)
        clip->PostRender(level);
}

// ---------------------------------------------------------------------------------------------
// Root

TKivo_Root::TKivo_Root()
    : FClips(New<TKivo_Clips>())
{
}

TKivo_Root::~TKivo_Root() = default;

void TKivo_Root::InitInfo()
{
    MakeNodeInfo("Root");
}

std::string TKivo_Root::GetNodeType() const
{
    return "Root";
}

// The clip list does not appear as a level of its own: walking the tree from the root goes
// straight to the clips.
int TKivo_Root::GetChildCount() const
{
    return FClips->Count();
}

TKivo_Node* TKivo_Root::GetChild(int index) const
{
    return FClips->Clip(index);
}

std::unique_ptr<TKivo_Node> TKivo_Root::Clone() const
{
    auto root = New<TKivo_Root>();
    root->Assign(*this);
    return root;
}

bool TKivo_Root::Add(std::unique_ptr<TKivo_Node>& node)
{
    // The cast comes before any change of ownership, so a node that is null or not a clip stays
    // with the caller.
    auto* clip = dynamic_cast<TKivo_Clip*>(node.get());
    if (clip == nullptr)
        return false;
    // Both pointers own the clip until the release on the next line; nothing that can fail or
    // return may come between them, or the clip would be freed twice.
    std::unique_ptr<TKivo_Clip> taken(clip);
    node.release();
    return FClips->AddClip(taken);
}

bool TKivo_Root::Insert(int index, std::unique_ptr<TKivo_Node>& node)
{
    // The clip list has no place to insert at: clips are only appended.
    return false;
}

int TKivo_Root::Count() const
{
    return FClips->Count();
}

bool TKivo_Root::AddClip(std::unique_ptr<TKivo_Clip>& clip)
{
    return FClips->AddClip(clip);
}

bool TKivo_Root::RemoveClip()
{
    return FClips->RemoveClip();
}

TKivo_Clip* TKivo_Root::Clip(int index) const
{
    return FClips->Clip(index);
}

// The clip list object stays and only its content is replaced by copies. The former clips are
// freed, so pointers into them have to be cleared by the caller first, as TKivo_Project::Assign
// does.
void TKivo_Root::Assign(const TKivo_Root& root)
{
    TKivo_Node::Assign(root);
    FClips->Assign(*root.FClips);
}

void TKivo_Root::PreRender(const TKivo_StateVar& state)
{
    FClips->PreRender(state);
}

void TKivo_Root::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    FClips->PreRender(state, level);
}

void TKivo_Root::Render(const TKivo_StateVar& state)
{
    FClips->Render(state);
}

void TKivo_Root::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    FClips->PostRender(level);
}

// Unlike the picture, which comes from all clips, sound comes from the first clip alone, in all
// three audio steps. Without a clip the steps do nothing and RenderAudio returns 0.
void TKivo_Root::PreRenderAudio(const TKivo_StateVar& state)
{
    if (TKivo_Clip* clip = Clip(0))
        clip->PreRenderAudio(state);
}

int TKivo_Root::RenderAudio(const TKivo_StateVar& state)
{
    TKivo_Clip* clip = Clip(0);
    return clip != nullptr ? clip->RenderAudio(state) : 0;
}

void TKivo_Root::PostRenderAudio(const TKivo_StateVar& state)
{
    if (TKivo_Clip* clip = Clip(0))
        clip->PostRenderAudio(state);
}

// ---------------------------------------------------------------------------------------------
// Project properties

void TKivo_ProjectProperties::InitInfo()
{
    MakeNodeInfo("ProjectProperties");
}

// Makes exactly this type and copies the base node's part, so a derived kind with state of its own
// needs its own Clone to survive TKivo_Project::Assign.
std::unique_ptr<TKivo_Node> TKivo_ProjectProperties::Clone() const
{
    auto properties = New<TKivo_ProjectProperties>();
    properties->TKivo_Node::Assign(*this);
    return properties;
}

// ---------------------------------------------------------------------------------------------
// Project

TKivo_Project::TKivo_Project()
    : FRoot(New<TKivo_Root>())
    , FHistory(std::make_unique<TKivo_CommandManager>())
{
}

TKivo_Project::~TKivo_Project()
{
    // The history may hold nodes that refer to nothing in the tree; it goes first anyway, so
    // that nothing it frees can reach a half-destroyed project.
    FHistory.reset();
}

void TKivo_Project::InitInfo()
{
    MakeNodeInfo("Project");
}

// The children are the root's clips; neither the root nor the properties node is counted among
// them.
int TKivo_Project::GetChildCount() const
{
    return FRoot->GetChildCount();
}

TKivo_Node* TKivo_Project::GetChild(int index) const
{
    return FRoot->GetChild(index);
}

std::unique_ptr<TKivo_Node> TKivo_Project::Clone() const
{
    auto project = New<TKivo_Project>();
    project->Assign(*this);
    return project;
}

// Deep copy of the clips, the properties and the base node's part. The history, the callbacks and
// the memory limit of this project are left as they were, and no insert or remove callback is
// raised.
void TKivo_Project::Assign(const TKivo_Project& project)
{
    if (&project == this)
        return;
    // Both pointers may lead into the clips that the root's Assign is about to free.
    FNode = nullptr;
    FFocused = nullptr;
    FRoot->Assign(*project.FRoot);
    // Reset first, so that a source without properties leaves none here either.
    FProperties.reset();
    if (project.FProperties) {
        std::unique_ptr<TKivo_Node> copy = project.FProperties->Clone();
        if (auto* properties = dynamic_cast<TKivo_ProjectProperties*>(copy.get())) {
            copy.release();
            FProperties.reset(properties);
        }
    }
    TKivo_Node::Assign(project);
}

void TKivo_Project::idle(TKivo_StateVar& state)
{
    FRoot->idle(state);
}

// Input goes to the focused item alone and is dropped when there is none. The same holds for the
// other key handlers and for MouseDown.
void TKivo_Project::KeyDown(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift)
{
    if (FFocused != nullptr)
        FFocused->KeyDown(state, Key, Shift);
}

void TKivo_Project::KeyUp(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift)
{
    if (FFocused != nullptr)
        FFocused->KeyUp(state, Key, Shift);
}

void TKivo_Project::KeyPress(TKivo_StateVar& state, char16_t Key)
{
    if (FFocused != nullptr)
        FFocused->KeyPress(state, Key);
}

void TKivo_Project::MouseDown(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y)
{
    if (FFocused != nullptr)
        FFocused->MouseDown(state, Button, Shift, X, Y);
}

void TKivo_Project::MouseMove(TKivo_StateVar& state, TShiftState Shift, int X, int Y) { }

void TKivo_Project::MouseUp(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y) { }

bool TKivo_Project::AddClip(std::unique_ptr<TKivo_Clip>& clip)
{
    // Taken now because the root moves the clip out of the caller's pointer.
    TKivo_Clip* added = clip.get();
    if (!FRoot->AddClip(clip))
        return false;
    // Clips are only appended, so the new one has the last index: the third clip is announced with
    // 2.
    DoInsertClip(added, Count() - 1);
    return true;
}

bool TKivo_Project::RemoveClip()
{
    // This has to precede the removal, which frees the clip. On an empty project Clip(-1) gives
    // null and the root then refuses.
    if (TKivo_Clip* last = Clip(Count() - 1))
        Forget(last);
    if (!FRoot->RemoveClip())
        return false;
    // The count after the removal equals the index the clip had: going from three clips to two
    // announces 2.
    DoRemoveClip(Count());
    return true;
}

TKivo_Clip* TKivo_Project::Clip(int index) const
{
    return FRoot->Clip(index);
}

int TKivo_Project::Count() const
{
    return FRoot->Count();
}

bool TKivo_Project::AddNode(std::unique_ptr<TKivo_Node>& node)
{
    // Kept for the callback, since a successful Add takes the node over.
    TKivo_Node* added = node.get();
    if (FNode == nullptr || added == nullptr || !FNode->Add(node))
        return false;
    // The parent is looked up instead of assumed, because the bound node may have put the new one
    // somewhere other than among its own children.
    DoInsertNode(ParentOfAdded(added, FNode->GetChildCount() - 1), added);
    return true;
}

bool TKivo_Project::InsertNode(int index, std::unique_ptr<TKivo_Node>& node)
{
    TKivo_Node* added = node.get();
    if (FNode == nullptr || added == nullptr || !FNode->Insert(index, node))
        return false;
    DoInsertNode(ParentOfAdded(added, index), added);
    return true;
}

TKivo_Node* TKivo_Project::ParentOfAdded(const TKivo_Node* added, int index) const
{
    // Looking at the expected place first spares a search of the whole project per added
    // node (an album takes thousands).
    const int n = FNode->GetChildCount();
    // The index is clamped to the children present after the insertion: with five children, 9
    // looks at child 4 and -1 at child 0. A wrong guess costs only the search below.
    if (n > 0 && FNode->GetChild(std::clamp(index, 0, n - 1)) == added)
        return FNode;
    return GetParentNode(added);
}

// Sets the target of AddNode and InsertNode and the default of RemoveNode, without owning it. Null
// unbinds, after which the first two refuse.
bool TKivo_Project::BindNode(TKivo_Node* node)
{
    FNode = node;
    return true;
}

bool TKivo_Project::MoveNode(TKivo_Node* Src, TKivo_Node* Dst)
{
    return FNode != nullptr;
}

bool TKivo_Project::RemoveNode(TKivo_Node* node)
{
    // A null argument means the bound node. If nothing is bound either, GetParentNode gives null
    // and the call is refused below.
    if (node == nullptr)
        node = FNode;
    TKivo_Node* parent = GetParentNode(node);
    if (node == nullptr || parent == nullptr)
        return false;
    // The pointers into the node go first: its container may free it at once. Freeing is the
    // container's: a photo grid hands a picture to its prerender thread, which frees it only
    // once it no longer works on it.
    TKivo_Node* const bound = FNode;
    TKivo_Renderable* const focused = FFocused;
    Forget(node);
    if (!parent->Remove(node)) {
        // The container refused, so the pointers that Forget cleared ahead of time are put back.
        FNode = bound;
        FFocused = focused;
        return false;
    }
    // The node may be gone: receivers use it only to find what refers to it.
    DoExtractNode(parent, node);
    return true;
}

TKivo_Node* TKivo_Project::GetParentNode(const TKivo_Node* node) const
{
    // The root counts as having no parent, which is what keeps RemoveNode from removing it.
    if (node == nullptr || node == FRoot.get())
        return nullptr;
    return FRoot->GetParentNode(node);
}

int TKivo_Project::Geti(const TKivo_Node* node) const
{
    return FRoot->Geti(node);
}

TKivo_Node* TKivo_Project::Getn(int index) const
{
    return FRoot->Getn(index);
}

void TKivo_Project::SetProperties(std::unique_ptr<TKivo_ProjectProperties> properties)
{
    FProperties = std::move(properties);
}

// Clears the bound and the focused pointer when they are the node itself or isHerited ties them to
// it. It calls into the node, so it must run while the node is still alive.
void TKivo_Project::Forget(const TKivo_Node* node)
{
    if (node == nullptr)
        return;
    if (FNode != nullptr && (FNode == node || node->isHerited(FNode)))
        FNode = nullptr;
    const TKivo_Node* focused = FFocused;
    if (focused != nullptr && (focused == node || node->isHerited(focused)))
        FFocused = nullptr;
}

// Like the other Do methods here, it stays silent while FCallbackEnabled is false or no handler is
// set. The tree has already changed when it runs.
void TKivo_Project::DoInsertClip(TKivo_Clip* clip, int range)
{
    if (FCallbackEnabled && OnInsertClip)
        OnInsertClip(this, clip, range);
}

void TKivo_Project::DoRemoveClip(int range)
{
    if (FCallbackEnabled && OnRemoveClip)
        OnRemoveClip(this, range);
}

void TKivo_Project::DoInsertNode(TKivo_Node* parent, TKivo_Node* node)
{
    if (FCallbackEnabled && OnInsertNode)
        OnInsertNode(this, parent, node);
}

void TKivo_Project::DoExtractNode(TKivo_Node* parent, TKivo_Node* node)
{
    if (FCallbackEnabled && OnExtractNode)
        OnExtractNode(this, parent, node);
}

void TKivo_Project::DoBindNode(TKivo_Node* node)
{
    if (FCallbackEnabled && OnBindNode)
        OnBindNode(this, node);
}

// ---------------------------------------------------------------------------------------------
// Rendering goes to the root

void TKivo_Project::PreRender(const TKivo_StateVar& state)
{
    FRoot->PreRender(state);
}

void TKivo_Project::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    // The project's own memory limit replaces whatever the caller put in; the copy keeps the
    // caller's level untouched.
    TKivo_LevelVar own = level;
    own.MemoryLimit = FMemoryLimit;
    FRoot->PreRender(state, own);
}

void TKivo_Project::Render(const TKivo_StateVar& state)
{
    FRoot->Render(state);
}

void TKivo_Project::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    FRoot->PostRender(level);
}

void TKivo_Project::PreRenderAudio(const TKivo_StateVar& state)
{
    FRoot->PreRenderAudio(state);
}

int TKivo_Project::RenderAudio(const TKivo_StateVar& state)
{
    return FRoot->RenderAudio(state);
}

void TKivo_Project::PostRenderAudio(const TKivo_StateVar& state)
{
    FRoot->PostRenderAudio(state);
}

// ---------------------------------------------------------------------------------------------
// The project file

std::unique_ptr<TKivo_XmlElem> TKivo_Project::GenXML(TKivo_XmlElem* parent) const
{
    // The project's own fields (only "Name"), then the root, then the properties node; the
    // common writer would put the clips straight under the project.
    auto elem = std::make_unique<TKivo_XmlElem>(GetNodeType(), parent);
    for (int i = 0; i < GetFieldCount(); ++i)
        elem->AddItem(GetField(GetFieldName(i))->GenXML(GetFieldName(i), elem.get()));
    elem->AddItem(FRoot->GenXML(elem.get()));
    // Properties are optional in the file; LoadFile creates a node when it finds none.
    if (FProperties)
        elem->AddItem(FProperties->GenXML(elem.get()));
    return elem;
}

std::string TKivo_Project::FileText() const
{
    return KivoXmlToText(*GenXML(nullptr));
}

platform::FileResult TKivo_Project::SaveFile(const std::string& filename) const
{
    std::string text;
    try {
        // The whole text exists before the file is touched, so an exception while generating it
        // becomes a WriteError and leaves the old file as it was.
        text = FileText();
    } catch (const std::exception& e) {
        return platform::FileResult::Failure(
            platform::FileCode::WriteError, filename, std::string("cannot write: ") + e.what());
    }
    return platform::ReplaceFile(filename, text, platform::kReplaceUserFile);
}

// Reduces the result to success or failure; callers that want to show the reason use SaveFile.
bool TKivo_Project::Save(const std::string& filename) const
{
    return static_cast<bool>(SaveFile(filename));
}

namespace {

// A new properties node of the program's own kind: the first registered type whose prototype
// is a project-properties node, a plain one when none is registered.
std::unique_ptr<TKivo_ProjectProperties> NewProperties()
{
    if (const TKivo_NodeInfos* infos = NodeInfos()) {
        for (size_t c = 0; c < infos->CategoryNames().size(); ++c)
            for (const TKivo_NodeInfo* info : infos->Category(c))
                if (dynamic_cast<const TKivo_ProjectProperties*>(info->instance) != nullptr) {
                    std::unique_ptr<TKivo_Node> node = TKivo_Node::GenInstance(info);
                    // The prototype's type alone does not settle what GenInstance returned, so the
                    // new node is checked too. If it does not fit, it is freed and the search goes
                    // on with the next type.
                    if (auto* properties = dynamic_cast<TKivo_ProjectProperties*>(node.get())) {
                        node.release();
                        return std::unique_ptr<TKivo_ProjectProperties>(properties);
                    }
                }
    }
    return New<TKivo_ProjectProperties>();
}

} // namespace

namespace {

// The elements of a project document that are read as albums (grids of pictures).
int CountAlbumElements(const TKivo_XmlElem& elem)
{
    // Counts at every depth, so an album inside another gives 2. An element with an unregistered
    // name adds nothing itself, but its children are still visited.
    int count = 0;
    if (const TKivo_NodeInfo* info = FindNodeInfo(elem.Name))
        if (dynamic_cast<const TKivo_BoxList*>(info->instance) != nullptr)
            ++count;
    for (const auto& item : elem.Items)
        count += CountAlbumElements(*item);
    return count;
}

} // namespace

void TKivo_Project::ReadDocument(const TKivo_XmlElem& root, TXMLParserInfo& parserInfo)
{
    // The root element's own name is not checked: files of older versions named it otherwise.
    for (const auto& item : root.Items) {
        // Items are recognised by name, so their order in the file does not matter. The project's
        // fields are tried first and would win over a node element of the same name.
        if (GetField(item->Name) != nullptr) {
            ReadFieldItem(*item, parserInfo);
        } else if (item->Name == "Root") {
            FRoot->AssignXML(item.get(), parserInfo);
        } else {
            std::unique_ptr<TKivo_Node> node = TKivo_Node::GenInstance(FindNodeInfo(item->Name));
            auto* properties = dynamic_cast<TKivo_ProjectProperties*>(node.get());
            if (properties == nullptr) {
                ReportSkippedItem(parserInfo, *item, GetName()); // unknown, or no place here
                continue;
            }
            node.release();
            // The node is stored before it is read, so a read error leaves it in place with what
            // it had received so far. A second properties element replaces the first.
            FProperties.reset(properties);
            properties->AssignXML(item.get(), parserInfo);
        }
    }
}

// Equal items are merged in order of first appearance, and the limit applies to the merged lines.
// Items A, B, A, C with a limit of 2 give "A (2 times)", "B" and "and 1 more": the rest counts
// different texts, not occurrences. Empty when nothing was skipped.
std::string TKivo_Project::SkippedItemsText(std::size_t lines) const
{
    std::vector<std::pair<std::string, int>> counted;
    for (const std::string& item : FSkippedItems) {
        auto same = std::find_if(
            counted.begin(), counted.end(), [&](const auto& c) { return c.first == item; });
        if (same != counted.end())
            ++same->second;
        else
            counted.emplace_back(item, 1);
    }
    std::string text;
    for (std::size_t i = 0; i < counted.size() && i < lines; ++i) {
        text += counted[i].first;
        if (counted[i].second > 1)
            text += " (" + std::to_string(counted[i].second) + " times)";
        text += "\n";
    }
    if (counted.size() > lines)
        text += "and " + std::to_string(counted.size() - lines) + " more\n";
    return text;
}

platform::FileResult TKivo_Project::LoadFile(
    const std::string& filename, TXMLParserInfo& parserInfo)
{
    std::unique_ptr<TKivo_XmlElem> xml;
    platform::FileResult result = KivoXmlLoadFromFile(filename, xml);
    // A file that cannot be read or parsed ends here, with the project and its list of skipped
    // items unchanged. Later failures leave whatever had been read by then.
    if (!result)
        return result;
    FProperties.reset();
    // The extra walk over the document is made only for a caller that listens for albums. It must
    // come before parserInfo is copied below, so that the copy shares the same counter.
    if (parserInfo.OnAlbumRead) {
        parserInfo.Albums = std::make_shared<TXMLParserInfo::AlbumCount>();
        parserInfo.Albums->total = CountAlbumElements(*xml);
    }
    // The project keeps what its readers skip; the caller's own hook hears of it too.
    FSkippedItems.clear();
    // A copy, so that the hook can be replaced without altering the caller's. The new hook refers
    // to parserInfo and this project, and must not be kept beyond this call.
    TXMLParserInfo info = parserInfo;
    info.OnSkippedItem = [this, &parserInfo](const std::string& item) {
        FSkippedItems.push_back(item);
        if (parserInfo.OnSkippedItem)
            parserInfo.OnSkippedItem(item);
    };
    try {
        ReadDocument(*xml, info);
    } catch (const EKivoReadError& e) {
        result = platform::FileResult::Failure(platform::FileCode::BadFormat, filename, e.what());
    } catch (const std::bad_alloc&) {
        result = platform::FileResult::Failure(
            platform::FileCode::OutOfMemory, filename, "the project does not fit in memory");
    } catch (const std::exception& e) {
        result = platform::FileResult::Failure(platform::FileCode::BadFormat, filename, e.what());
    }
    // Every project has a properties node; the program keeps the file's name in it.
    if (!FProperties)
        FProperties = NewProperties();
    if (!result)
        return result;
    // Only a complete load reports 100; after a failure the caller learns of the end from the
    // result.
    if (parserInfo.OnProgress)
        parserInfo.OnProgress(100.0f);
    return result;
}

bool TKivo_Project::Load(const std::string& filename, TXMLParserInfo& parserInfo)
{
    return static_cast<bool>(LoadFile(filename, parserInfo));
}
