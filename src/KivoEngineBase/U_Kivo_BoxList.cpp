/*
 * Runs an album of pictures: it holds the items, places them with one of four renderers, has their
 * thumbnails loaded by a prerender thread and draws the cells in view. Every renderer keeps one
 * position per item, so the methods that add, remove, move or reorder items do the same to all
 * position lists and clear FRemaped, upon which UpdateLayout places the cells anew. PreRender and
 * idle queue pictures, Render draws them. Saving and loading convert texts and template paths, and
 * a command makes sorting undoable.
 */
#include "U_Kivo_BoxList.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <numeric>

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include "StrUtils.h"
#include "U_Bitmap32.h"
#include "U_FileAccessLock.h"
#include "U_Kivo_BoxListAnimation.h"
#include "U_Kivo_InterList.h"
#include "U_Kivo_Matrixf.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_PhotoBoxListTemplate.h"
#include "U_Kivo_PhotoPosition.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Selecter.h"
#include "U_Kivo_StdBoxListRenderer.h"
#include "U_Kivo_ThumbTexture.h"
#include "U_Kivo_Timer.h"
#include "U_Kivo_previewBoxListRenderer.h"
#include "U_ThumbCache.h"
#include "U_UniFile.h"
#include "XdgFolders.h"

namespace {

// Main thread: loaded and freed by the album module, read when a list makes its descriptor.
std::unique_ptr<TBitmap32> gBoxListIcon;

using Guard = std::lock_guard<const TKivo_Renderable>;

// How a quote travels in the three album texts of a saved list.
constexpr const char* kQuoteEntity = "&quot;";

// Replaces the first occurrence of `find` and searches again from the start, until none is
// left (so a replacement that forms `find` again is replaced again).
std::string ReplaceAllText(
    const std::string& find, const std::string& replacement, std::string text)
{
    if (find.empty() || replacement.find(find) != std::string::npos)
        return text; // would never end
    // With "ab" to be replaced by nothing, "aabb" first becomes "ab" and then the empty text.
    for (auto at = text.find(find); at != std::string::npos; at = text.find(find))
        text.replace(at, find.size(), replacement);
    return text;
}

// Compares texts as the user's language orders them, letter case ignored (accents count).
class TextCollator {
public:
    TextCollator()
    {
        // A C or POSIX environment asks for code point order; the language-neutral order is
        // what a user of such a system expects of names instead.
        const char* locale = uloc_getDefault();
        if (locale == nullptr || std::strstr(locale, "POSIX") != nullptr)
            locale = "";
        UErrorCode status = U_ZERO_ERROR;
        FCollator = ucol_open(locale, &status);
        if (U_FAILURE(status)) {
            FCollator = nullptr;
            return;
        }
        // At this strength "Album" equals "album", while a letter with an accent differs from the
        // same letter without it.
        ucol_setStrength(FCollator, UCOL_SECONDARY);
    }
    ~TextCollator()
    {
        if (FCollator)
            ucol_close(FCollator);
    }
    TextCollator(const TextCollator&) = delete;
    TextCollator& operator=(const TextCollator&) = delete;

    // Gives -1, 0 or 1. Without a usable collator, or when a comparison fails, the plain
    // CompareText decides, so sorting by text works on systems where ICU finds no data.
    int Compare(const std::string& a, const std::string& b) const
    {
        if (!FCollator)
            return platform::CompareText(a, b);
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(FCollator, a.data(),
            static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), &status);
        if (U_FAILURE(status))
            return platform::CompareText(a, b);
        return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
    }

private:
    UCollator* FCollator = nullptr;
};

template <class T> int ThreeWay(const T& a, const T& b)
{
    // Compares instead of subtracting, so large values cannot overflow; two values of which
    // neither is greater count as equal.
    return a > b ? 1 : (a < b ? -1 : 0);
}

} // namespace

void LoadBoxListIcon()
{
    gBoxListIcon = kivoicons::LoadBuiltInIcon("BM_BOXLIST");
}

void FreeBoxListIcon()
{
    gBoxListIcon.reset();
}

// Null until LoadBoxListIcon has run and again after FreeBoxListIcon. The caller gets no
// ownership, and a pointer kept beyond FreeBoxListIcon dangles.
TBitmap32* BoxListIcon()
{
    return gBoxListIcon.get();
}

TKivo_Node* boxlist::TNodeRefs::GetChild(int index) const
{
    return index >= 0 && index < GetChildCount() ? FNodes[size_t(index)] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction

TKivo_BoxList::TKivo_BoxList()
    : FGroup(New<TKivo_Group>())
    , FPrerenderer(std::make_unique<TKivo_PreRenderer>())
    , FSelfTimer(New<TKivo_Timer>())
    , FInterList(New<TKivo_InterList>())
    , FFontColor(MakeColor4b(0, 0, 0, 255))
    , FTextColor(MakeColor4b(255, 255, 255, 255))
    , FFrameColor(MakeColor4b(255, 255, 255, 255))
    , FBGColor(MakeColor4b(0, 0, 0, 255))
    , FCaptionTextColor(MakeColor4b(255, 255, 255, 255))
{
    FSelecter = New<TKivo_Selecter>();
    // GetRenderer picks a renderer by its place in this array, so a change of order here changes
    // which layout each mode gets.
    std::unique_ptr<TKivo_Node> renderers[]
        = { New<TKivo_StdBoxListRenderer>(), New<TKivo_StdBoxListRenderer>(),
              New<TKivo_PreviewBoxListRenderer>(), New<TKivo_StdBoxListRenderer>() };
    for (auto& renderer : renderers) {
        static_cast<TKivo_BoxListRenderer*>(renderer.get())->SetOnUpdateParent([this] {
            RendererChanged();
        });
        FRenderer.Add(renderer);
    }
    auto animation = New<TKivo_BoxListAnimation>();
    // A bare pointer to an object that the timer takes over two lines below. It stays valid only
    // as long as FSelfTimer lives, which is why the destructor clears it right after the timer is
    // gone.
    FAnimation = animation.get();
    std::unique_ptr<TKivo_Node> timable = std::move(animation);
    FSelfTimer->Add(timable);

    // Registers the fields under the names used for setting them and for saving. Most setters
    // write the member directly, without the lock; FileName, FolderName, FileExt and TemplatePath
    // take it.
    AddFieldc4b(
        "TextColor", [this] { return FTextColor; }, [this](const TColor4b& v) { FTextColor = v; });
    AddFieldc4b(
        "BGColor", [this] { return FBGColor; }, [this](const TColor4b& v) { FBGColor = v; });
    AddFieldc4b(
        "CaptionTextColor", [this] { return FCaptionTextColor; },
        [this](const TColor4b& v) { FCaptionTextColor = v; });
    AddFieldc4b(
        "FrameColor", [this] { return FFrameColor; },
        [this](const TColor4b& v) { FFrameColor = v; });
    AddFieldi(
        "FrameWidth", [this] { return FFrameWidth; },
        [this](const std::int32_t& v) { FFrameWidth = v; });
    AddFieldi(
        "StagePadding", [this] { return FStagePadding; },
        [this](const std::int32_t& v) { FStagePadding = v; });
    AddFieldi(
        "ThumbnailColumns", [this] { return FThumbnailColumns; },
        [this](const std::int32_t& v) { FThumbnailColumns = v; });
    AddFieldi(
        "ThumbnailRows", [this] { return FThumbnailRows; },
        [this](const std::int32_t& v) { FThumbnailRows = v; });
    AddFieldi(
        "NavPosition", [this] { return FNavPosition; },
        [this](const std::int32_t& v) { FNavPosition = v; });
    AddFields(
        "Title", [this] { return FTitle; }, [this](const std::string& v) { FTitle = v; });
    AddFields(
        "Comments", [this] { return FComments; }, [this](const std::string& v) { FComments = v; });
    AddFields(
        "PDP", [this] { return FPDP; }, [this](const std::string& v) { FPDP = v; });
    AddFieldb(
        "EnableRigthClickOpen", [this] { return FEnableRigthClickOpen; },
        [this](const bool& v) { FEnableRigthClickOpen = v; });
    AddFields(
        "BackgroundImagePath", [this] { return FBackgroundImagePath; },
        [this](const std::string& v) { FBackgroundImagePath = v; });
    AddFields(
        "ImagePath", [this] { return FImagePath; },
        [this](const std::string& v) { FImagePath = v; });
    AddFields(
        "ThumbPath", [this] { return FThumbPath; },
        [this](const std::string& v) { FThumbPath = v; });
    AddFieldi(
        "MaxImageWidth", [this] { return FMaxImageWidth; },
        [this](const std::int32_t& v) { FMaxImageWidth = v; });
    AddFieldi(
        "MaxImageHeight", [this] { return FMaxImageHeight; },
        [this](const std::int32_t& v) { FMaxImageHeight = v; });
    AddFieldi(
        "Quality", [this] { return FQuality; }, [this](const std::int32_t& v) { FQuality = v; });
    AddFieldb(
        "Visible", [this] { return FVisible; }, [this](const bool& v) { FVisible = v; });
    AddFields(
        "FileName", [this] { return FileName(); },
        [this](const std::string& v) { SetFileName(v); });
    AddFields(
        "FolderName", [this] { return FolderName(); },
        [this](const std::string& v) { SetFolderName(v); });
    AddFields(
        "TemplatePath", [this] { return TemplatePath(); },
        [this](const std::string& v) {
            // Stores the path and nothing more. SetTemplatePath would also import template.xml,
            // and while a file is being read the path is not final yet: AssignXML resolves it once
            // all fields are in.
            Guard guard(*this);
            FTemplatePath = v;
        });
    AddFields(
        "FileExt", [this] { return FileExt(); }, [this](const std::string& v) { SetFileExt(v); });
    AddFieldc4b(
        "FontColor", [this] { return FFontColor; }, [this](const TColor4b& v) { FFontColor = v; });
}

TKivo_BoxList::~TKivo_BoxList()
{
    // These go before the items: the selection holds bare pointers to pictures that the loop below
    // gives away.
    FInterList.reset();
    FSelected.clear();
    FSelfTimer.reset();
    FAnimation = nullptr;
    // The prerender thread may be working on any picture: it frees each once it is done.
    while (FGroup->GetChildCount() > 0) {
        TKivo_Node* node = FGroup->GetChild(0);
        if (auto* renderable = AsRenderable(node)) {
            // From here on the prerenderer is the one to free the picture. The release() below
            // therefore gives up the group's ownership without deleting; deleting there as well
            // would free it twice.
            FPrerenderer->Remove(renderable);
            FGroup->Extract(node).release();
        } else {
            FGroup->Remove(node);
        }
    }
    FGroup.reset();
    // Destroyed after the group, since pictures handed over in the loop may still be waiting in it
    // to be freed.
    FPrerenderer.reset();
}

int TKivo_BoxList::GetChildCount() const
{
    return FGroup->GetChildCount();
}

TKivo_Node* TKivo_BoxList::GetChild(int index) const
{
    return FGroup->GetChild(index);
}

void TKivo_BoxList::InitInfo()
{
    MakeNodeInfo("BoxList", BoxListIcon());
}

void TKivo_BoxList::SetName(const std::string& value)
{
    TKivo_Listener::SetName(value);
    // The first name also becomes the folder name. Later renames leave the folder name alone,
    // because it is no longer empty.
    if (FolderName().empty())
        SetFolderName(value);
}

std::unique_ptr<TKivo_Node> TKivo_BoxList::Clone() const
{
    auto node = New<TKivo_BoxList>();
    node->Assign(*this);
    return node;
}

TKivo_PhotoBoxList* TKivo_BoxList::Item(int index) const
{
    // Null for a child that is not a photo item as well as for a missing one, so callers test the
    // result.
    return dynamic_cast<TKivo_PhotoBoxList*>(FGroup->GetChild(index));
}

TKivo_BoxListRenderer* TKivo_BoxList::RendererAt(int index) const
{
    // The unchecked cast relies on the constructor, which puts nothing but renderers into
    // FRenderer.
    return static_cast<TKivo_BoxListRenderer*>(FRenderer.Item(index));
}

// ---------------------------------------------------------------------------------------------
// Items as children

bool TKivo_BoxList::Accept(const TKivo_Node* node) const
{
    return dynamic_cast<const TKivo_PhotoBoxList*>(node) != nullptr;
}

// Bookkeeping after FGroup has taken a node at index; the caller holds the lock. Each renderer
// gets a fresh position at the same index, which keeps the rule that position i belongs to item i.
// An item that arrives selected joins FSelected, so the list and the item's own flag agree.
void TKivo_BoxList::Taken(TKivo_Node* node, int index)
{
    if (const TKivo_Renderable* r = AsRenderable(node); r && r->GetFullyPrerendered())
        ++FPrerenderedChildCount;
    if (auto* item = dynamic_cast<TKivo_PhotoBoxList*>(node); item && item->Selected())
        FSelected.push_back(item);
    for (int r = 0; r < FRenderer.Count(); ++r) {
        std::unique_ptr<TKivo_Node> position = New<TKivo_PhotoPosition>();
        RendererAt(r)->Children().Insert(index, position);
    }
    FRemaped = false;
}

bool TKivo_BoxList::Add(std::unique_ptr<TKivo_Node>& node)
{
    Guard guard(*this);
    if (!node || !Accept(node.get()))
        return false;
    // Kept for Taken, because the group takes the node out of the caller's pointer.
    TKivo_Node* raw = node.get();
    if (!FGroup->Add(node))
        return false;
    Taken(raw, FGroup->GetChildCount() - 1);
    return true;
}

bool TKivo_BoxList::Insert(int index, std::unique_ptr<TKivo_Node>& node)
{
    Guard guard(*this);
    if (!node || !Accept(node.get()))
        return false;
    TKivo_Node* raw = node.get();
    if (!FGroup->Insert(index, node))
        return false;
    Taken(raw, index);
    // An insertion shifts the items behind it, so the remembered range would name other pictures.
    // Add does without this call, as appending shifts nothing.
    ForgetVisibleRange();
    return true;
}

// Takes the node off both selection lists but leaves the item's own Selected flag as it is; Move
// depends on that flag to list the item again afterwards.
void TKivo_BoxList::Unselect(const TKivo_Node* node)
{
    FSelected.erase(std::remove(FSelected.begin(), FSelected.end(), node), FSelected.end());
    FSelecterSelected.erase(std::remove(FSelecterSelected.begin(), FSelecterSelected.end(), node),
        FSelecterSelected.end());
}

void TKivo_BoxList::ForgetVisibleRange()
{
    // Makes an empty range: with 10 items it runs from 10 to -1. ForgetOutside then withdraws
    // nothing, and idle, seeing FLast below FFirst, queues the whole range in view.
    FFirst = GetChildCount();
    FLast = -1;
}

bool TKivo_BoxList::Remove(TKivo_Node* node)
{
    Guard guard(*this);
    const int index = FGroup->Children().IndexOf(node);
    // A null node or one that is not in the list counts as removed already: the answer is true and
    // nothing changes.
    if (node == nullptr || index < 0)
        return true;
    if (index == FFocused)
        FFocused = -1;
    Unselect(node);
    for (int r = 0; r < FRenderer.Count(); ++r)
        RendererAt(r)->Children().Remove(RendererAt(r)->GetChild(index));
    auto* renderable = AsRenderable(node);
    // Asked before the picture is handed over, since the prerender thread may free it at any
    // moment after that.
    const bool prepared = renderable && renderable->GetFullyPrerendered();
    if (renderable) {
        // The thread frees it once it no longer works on it.
        FPrerenderer->Remove(renderable);
        FGroup->Extract(node).release();
    } else {
        FGroup->Remove(node);
    }
    if (prepared)
        --FPrerenderedChildCount;
    FRemaped = false;
    ForgetVisibleRange();
    return true;
}

std::unique_ptr<TKivo_Node> TKivo_BoxList::Extract(TKivo_Node* node)
{
    Guard guard(*this);
    const int index = FGroup->Children().IndexOf(node);
    Unselect(node);
    std::unique_ptr<TKivo_Node> taken = FGroup->Extract(node);
    // Unlike Remove, this only withdraws the picture from the prerenderer without having it freed,
    // because the caller becomes its owner.
    if (auto* renderable = AsRenderable(node))
        FPrerenderer->Extract(renderable);
    if (!taken)
        return taken;
    if (const TKivo_Renderable* r = AsRenderable(node); r && r->GetFullyPrerendered())
        --FPrerenderedChildCount;
    if (index == FFocused)
        FFocused = -1;
    // The index was taken before the node left the group; it still names the matching position in
    // every renderer.
    for (int r = 0; r < FRenderer.Count(); ++r)
        RendererAt(r)->Children().Remove(RendererAt(r)->GetChild(index));
    FRemaped = false;
    ForgetVisibleRange();
    return taken;
}

bool TKivo_BoxList::Move(int index, TKivo_Node* node)
{
    Guard guard(*this);
    const int i = FGroup->Children().IndexOf(node);
    if (i < 0)
        return false;
    Unselect(node);
    std::unique_ptr<TKivo_Node> taken = FGroup->Extract(node);
    if (auto* renderable = AsRenderable(node))
        FPrerenderer->Extract(renderable);
    if (i == FFocused)
        FFocused = -1;
    // The index counts in the list without the moved node: in A B C D, moving A to 2 gives B C A
    // D. An index beyond the end puts the node last, a negative one first.
    const int at = std::clamp(index, 0, FGroup->GetChildCount());
    for (int r = 0; r < FRenderer.Count(); ++r) {
        TKivo_Renderables& positions = RendererAt(r)->Children();
        // The existing position travels with its item, where Extract followed by Insert on this
        // list would replace it by a new one.
        std::unique_ptr<TKivo_Node> position = positions.Extract(positions.Item(i));
        positions.Insert(at, position);
    }
    const bool inserted = FGroup->Insert(at, taken);
    // Unselect took the item off the list but not its flag. It comes back at the end of FSelected,
    // so that list is not in the order of the items.
    if (auto* item = dynamic_cast<TKivo_PhotoBoxList*>(node); inserted && item && item->Selected())
        FSelected.push_back(item);
    FRemaped = false;
    ForgetVisibleRange();
    return inserted;
}

void TKivo_BoxList::Clear()
{
    Guard guard(*this);
    FPrerenderer->Clear();
    // Goes through Remove so that each item also gives up its positions, selection and focus;
    // working from the end keeps the remaining indexes unchanged.
    while (GetChildCount() > 0)
        Remove(GetChild(GetChildCount() - 1));
    FPrerenderedChildCount = 0;
    FFirst = 0;
    FLast = -1;
}

// ---------------------------------------------------------------------------------------------
// Selection and focus

bool TKivo_BoxList::GetSelected(int index) const
{
    const TKivo_PhotoBoxList* item = Item(index);
    return item && item->Selected();
}

// Keeps the item's flag and FSelected in step, with no duplicates in the list. An index without a
// photo item is ignored. No event is raised here, in contrast to SelectAll.
void TKivo_BoxList::SetSelected(int index, bool value)
{
    TKivo_PhotoBoxList* item = Item(index);
    if (!item)
        return;
    if (!value)
        Unselect(item);
    else if (std::find(FSelected.begin(), FSelected.end(), item) == FSelected.end())
        FSelected.push_back(item);
    item->SetSelected(value);
}

// FOnSelectNode is raised before the item's own flag changes. When selecting, it comes only for
// items that were not in FSelected yet; when deselecting, it comes for every photo item, selected
// or not.
void TKivo_BoxList::SelectAll(bool Selected)
{
    for (int i = 0; i < GetChildCount(); ++i) {
        TKivo_PhotoBoxList* item = Item(i);
        if (!item)
            continue;
        if (!Selected) {
            if (FOnSelectNode)
                FOnSelectNode(this, item, false);
            Unselect(item);
        } else if (std::find(FSelected.begin(), FSelected.end(), item) == FSelected.end()) {
            FSelected.push_back(item);
            if (FOnSelectNode)
                FOnSelectNode(this, item, true);
        }
        item->SetSelected(Selected);
    }
}

// Visits only the listed items and raises no event.
void TKivo_BoxList::DeselectAll()
{
    for (TKivo_PhotoBoxList* item : FSelected)
        item->SetSelected(false);
    FSelected.clear();
}

// All renderers are told, not just the one in use, so the focus is still known after a change of
// layout. The index is not checked; elsewhere -1 stands for no focus.
void TKivo_BoxList::SetFocused(int Focused)
{
    FFocused = Focused;
    for (int r = 0; r < FRenderer.Count(); ++r)
        RendererAt(r)->SetFocused(Focused);
}

// ---------------------------------------------------------------------------------------------
// Sorting

std::vector<int> TKivo_BoxList::SortOrder(TKivo_SORT_MODE mode, bool ascending) const
{
    // The result is a permutation in which order[k] is the present index of the item that belongs
    // at place k: the names C, A, B in ascending order give 1, 2, 0. A mode outside the sortable
    // range gives 0, 1, 2 and so on. Nothing is moved here; Reorder does that.
    Guard guard(*this);
    const int n = GetChildCount();
    std::vector<int> order(size_t(n > 0 ? n : 0));
    std::iota(order.begin(), order.end(), 0);
    if (mode < KIVO_SORT_BY_NAME || mode > KIVO_SORT_BY_SIZE)
        return order;
    // Keys read once: a name is a virtual call and a collation key is costly.
    std::vector<const TKivo_PhotoBoxList*> items(order.size());
    for (int i = 0; i < n; ++i)
        items[size_t(i)] = Item(i);
    const TextCollator collator;
    auto compare = [&](const TKivo_PhotoBoxList* a, const TKivo_PhotoBoxList* b) {
        switch (mode) {
        case KIVO_SORT_BY_NAME:
            return collator.Compare(a->GetName(), b->GetName());
        case KIVO_SORT_BY_TYPE:
            return collator.Compare(a->Ext(), b->Ext());
        case KIVO_SORT_BY_DATE:
            return ThreeWay(a->Date(), b->Date());
        case KIVO_SORT_BY_RANGE:
            return ThreeWay(a->Range(), b->Range());
        // The range check above leaves only KIVO_SORT_BY_SIZE for this branch.
        default:
            return ThreeWay(a->Size(), b->Size());
        }
    };
    // Descending order turns the comparison round instead of the finished list, so items with
    // equal keys keep their present order in both directions.
    const int s = ascending ? 1 : -1;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const TKivo_PhotoBoxList* ia = items[size_t(a)];
        const TKivo_PhotoBoxList* ib = items[size_t(b)];
        if (!ia || !ib)
            return false; // only photo items have sort keys; others keep their place
        return s * compare(ia, ib) < 0;
    });
    return order;
}

bool TKivo_BoxList::Reorder(const std::vector<int>& order)
{
    Guard guard(*this);
    const int n = GetChildCount();
    if (int(order.size()) != n)
        return false;
    // The whole order is checked before anything moves. With three items, 0, 2, 2 is refused at
    // the second 2; applied, it would add one item twice from a pointer already emptied and lose
    // another.
    std::vector<bool> seen(size_t(n), false);
    for (int k : order) {
        if (k < 0 || k >= n || seen[size_t(k)])
            return false;
        seen[size_t(k)] = true;
    }
    // Empties the list and fills it again in the new order. The node pointers are collected first
    // because the indexes shift with every Extract. Running the same order over the group and each
    // renderer keeps every position with its item.
    auto permute = [&](TKivo_Renderables& list) {
        std::vector<std::unique_ptr<TKivo_Node>> taken;
        taken.reserve(size_t(n));
        std::vector<TKivo_Node*> nodes;
        for (int i = 0; i < n; ++i)
            nodes.push_back(list.Item(i));
        for (TKivo_Node* node : nodes)
            taken.push_back(list.Extract(node));
        for (int k = 0; k < n; ++k)
            list.Add(taken[size_t(order[size_t(k)])]);
    };
    permute(FGroup->Children());
    for (int r = 0; r < FRenderer.Count(); ++r)
        permute(RendererAt(r)->Children());
    // The focus follows its item: with the order 2, 0, 1 and the focus on 2, it becomes 0. The
    // break matters, since the next entry equals that new value and would move the focus on to 1.
    for (int k = 0; k < n; ++k)
        if (order[size_t(k)] == FFocused) {
            FFocused = k;
            break;
        }
    FRemaped = false;
    ForgetVisibleRange();
    return true;
}

void TKivo_BoxList::Sort()
{
    Guard guard(*this);
    if (FSortMode < KIVO_SORT_BY_NAME || FSortMode > KIVO_SORT_BY_SIZE)
        return;
    Reorder(SortOrder(FSortMode, FSortCreaseOrder));
}

void TKivo_BoxList::SetSortMode(TKivo_SORT_MODE value)
{
    if (value == FSortMode)
        return;
    FSortMode = value;
    Sort();
}

void TKivo_BoxList::SetSortCreaseOrder(bool value)
{
    if (value == FSortCreaseOrder)
        return;
    FSortCreaseOrder = value;
    Sort();
}

// Records mode and direction without sorting. The sort command uses it after applying its own
// order; the ordinary setters would sort again and so spoil an undo.
void TKivo_BoxList::StoreSortMode(TKivo_SORT_MODE mode, bool ascending)
{
    FSortMode = mode;
    FSortCreaseOrder = ascending;
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void TKivo_BoxList::Drop(const TKivo_StateVar&, TShiftState, int, int)
{
    FDragAllowed = false;
    FIsDragging = false;
    if (FOnMoveNode && FInterListIndex.IsValid()) {
        // The group only refers to the nodes. Walking the children instead of FSelected puts the
        // dragged items in list order, whatever order they were selected in.
        boxlist::TNodeRefs group;
        bool before = false;
        for (int i = 0; i < GetChildCount(); ++i) {
            TKivo_Node* node = GetChild(i);
            if (std::find(FSelected.begin(), FSelected.end(), node) == FSelected.end())
                continue;
            group.Append(node);
            before = before || i < FInterListIndex.index;
        }
        // With the drop at item 3: after it the target is 4, before it 3. Dropped on the item
        // itself, the target is 4 when a dragged item stands in front of it, and 3 otherwise.
        int target = FInterListIndex.index;
        if (FInterListIndex.after)
            target = FInterListIndex.index + 1;
        else if (!FInterListIndex.before && before)
            target = FInterListIndex.index + 1;
        FOnMoveNode(this, this, target, &group);
    }
    FInterListIndex.Reset();
}

void TKivo_BoxList::BeginDrag(TShiftState Shift, int X, int Y)
{
    if (FOnBeginDrag)
        FOnBeginDrag(this, Shift, X, Y);
}

// ---------------------------------------------------------------------------------------------
// Layout modes

TKivo_BoxListRenderer* TKivo_BoxList::GetRenderer() const
{
    // While the animation plays, its mode decides rather than FRenderMode, so idle, Render and the
    // visible range all follow the transition.
    const EKivo_RenderMode mode
        = FAnimation && FAnimation->Playing() ? FAnimation->Renderer() : FRenderMode;
    switch (mode) {
    case EKIVO_STANDARD_LIST:
        return RendererAt(1);
    case EKIVO_SORTED_LIST:
        return RendererAt(2);
    case EKIVO_PREVIEW_LIST:
        return RendererAt(3);
    default:
        return RendererAt(0);
    }
}

void TKivo_BoxList::SetRenderMode(EKivo_RenderMode value)
{
    if (value == FRenderMode)
        return;
    // FRenderMode is not set here. The animation reports through AnimationChanged, which stores
    // the mode, and it only advances while the timer is enabled and idle drives it. Asking for the
    // mode already stored starts nothing.
    FAnimation->SetRenderer(value);
    FAnimation->SetDuration(FAnimationDuration);
    FAnimation->SetOnChangeMode([this](TKivo_BoxListAnimation* a) { AnimationChanged(a); });
    FAnimation->SetPlaying(true);
    FSelfTimer->SetEnabled(true);
}

void TKivo_BoxList::SetAnimationDuration(double value)
{
    FAnimationDuration = value;
    FAnimation->SetDuration(value);
}

void TKivo_BoxList::AnimationChanged(TKivo_BoxListAnimation* animation)
{
    // Kept to tell a step that merely changes the alpha from one that switches the mode: FAlpha is
    // updated on every step, while FOnChangeMode is raised only on a switch.
    const EKivo_RenderMode previous = FRenderMode;
    FRenderMode = animation->Renderer();
    FAlpha = float(animation->Alpha());
    if (FRenderMode != previous && FOnChangeMode)
        FOnChangeMode(this);
}

void TKivo_BoxList::RendererChanged()
{
    Guard guard(*this);
    FRemaped = false;
}

void TKivo_BoxList::UpdateLayout(const TKivo_StateVar& state)
{
    Guard guard(*this);
    const kivo3d::Viewport port = TKivo_BoxListRenderer::ViewportOf(state);
    // A viewport of another size makes all stored positions out of date.
    if (int(port.Width) != FLastWidth || int(port.Height) != LastHeight) {
        FLastWidth = int(port.Width);
        LastHeight = int(port.Height);
        FRemaped = false;
    }
    if (FRemaped)
        return;
    TKivo_BoxListRenderer* current = GetRenderer();
    // All renderers are placed, not only the current one: an animation can make GetRenderer return
    // another without FRemaped being cleared, and that one must have its positions ready.
    for (int r = 0; r < FRenderer.Count(); ++r)
        if (RendererAt(r) != current)
            RendererAt(r)->UpdatePosition(state);
    current->UpdatePosition(state);
    FRemaped = true;
}

void TKivo_BoxList::GetIdealViewPort(int& Width, int& Height, const kivo3d::Viewport& viewport)
{
    // For an invisible list, Width and Height keep what the caller put in.
    if (FVisible)
        GetRenderer()->GetIdealViewPort(Width, Height, viewport);
}

// ---------------------------------------------------------------------------------------------
// Prerender scheduling

TKivo_StateVar TKivo_BoxList::CaptionState(const TKivo_StateVar& state) const
{
    // Captions get this fixed font whatever the caller's state carries; only the colour comes from
    // the list. The result is a copy, so the caller decides whether its own state changes, as idle
    // does.
    TKivo_StateVar copy = state;
    copy.Font.Family = "Tahoma";
    copy.Font.Size = 8;
    copy.Font.Color = FFontColor;
    copy.Font.OutlineSize = 0;
    copy.Font.OutLineColor = MakeColor4b(0, 0, 0, 255);
    return copy;
}

void TKivo_BoxList::ForgetOutside(int first, int last)
{
    // FFirst to FLast was queued before, first to last is in view now. When 10..20 becomes 15..25,
    // the items 10 to 14 are withdrawn; when it becomes 5..15, 16 to 20 are. The limits are kept
    // inside the list, which may have shrunk. Callers store the new range only after this call.
    const int n = GetChildCount();
    if (FFirst < first)
        FPrerenderer->Extract(FGroup.get(), std::max(FFirst, 0), std::min(first - 1, n - 1));
    if (last < FLast)
        FPrerenderer->Extract(FGroup.get(), std::max(last + 1, 0), std::min(FLast, n - 1));
}

void TKivo_BoxList::QueueLevels(
    TKivo_StateVar state, const std::vector<std::pair<int, int>>& ranges)
{
    // The highest level that any picture in the ranges goes up to. Two pictures with a maximum of
    // 3 are queued as 1, 1, 2, 2, 3, 3. A range whose first lies above its last adds nothing.
    std::int32_t levels = 0;
    for (const auto& [first, last] : ranges)
        for (int i = first; i <= last; ++i)
            if (const TKivo_Renderable* r = AsRenderable(GetChild(i)))
                levels = std::max(levels, r->PreRenderedMaxLevel());
    // All pictures in view get their quick thumbnail before any gets a slower one.
    for (std::int32_t level = 1; level <= levels; ++level) {
        state.PrerenderLevel = level;
        for (const auto& [first, last] : ranges)
            for (int i = first; i <= last; ++i)
                if (TKivo_Renderable* r = AsRenderable(GetChild(i)))
                    FPrerenderer->PreRender(r, state);
    }
}

void TKivo_BoxList::PreRender(const TKivo_StateVar& state)
{
    // Taken although the render thread calls this: the main thread may be changing the items.
    Guard guard(*this);
    const TKivo_StateVar copy = CaptionState(state);
    FRenderer.PreRender(copy);
    const int n = GetChildCount();
    if (FPrerenderOnlyVisible) {
        // Starts as an empty range, in case the renderer reports none.
        int first = 0, last = -1;
        GetRenderer()->GetVisibleRange(copy, first, last);
        ForgetOutside(first, last);
        QueueLevels(copy, { { std::max(first, 0), std::min(last, n - 1) } });
        FFirst = first;
        FLast = last;
    } else {
        for (int i = 0; i < n; ++i)
            if (TKivo_Renderable* r = AsRenderable(GetChild(i)))
                FPrerenderer->PreRender(r, copy);
    }
    FSelecter->PreRender(copy);
    FInterList->PreRender(copy);
}

void TKivo_BoxList::idle(TKivo_StateVar& state)
{
    Guard guard(*this);
    // Written back into the caller's state, so the font also stays in it after this call.
    state = CaptionState(state);
    UpdateLayout(state);
    // Comes before any renderer is asked: a step of the animation may switch the mode, and the
    // GetRenderer calls below then return the new layout.
    FSelfTimer->idle(state);
    GetRenderer()->idle(state);
    FSelecter->idle(state);
    if (FIsDragging) {
        ++state.Animated;
        // Repeated on each idle with the state's mouse position, so a drag goes on while the mouse
        // rests.
        GetRenderer()->MouseDrag(state, 0, state.MouseX, state.MouseY);
    }
    if (!FPrerenderOnlyVisible)
        return;
    const int n = GetChildCount();
    int first = 0, last = -1;
    GetRenderer()->GetVisibleRange(state, first, last);
    ForgetOutside(first, last);
    std::vector<std::pair<int, int>> ranges;
    // No range is remembered, either at the start or after the items changed, so everything in
    // view is queued.
    if (FLast < FFirst) {
        ranges.emplace_back(std::max(first, 0), std::min(last, n - 1));
    } else {
        // What came into view above and below the range queued before.
        ranges.emplace_back(first, std::min(FFirst, n - 1));
        // From 10..20 to 12..25 the two ranges are 12..10, which is empty, and 20..25. Item 20 is
        // queued a second time because the ranges share their end.
        ranges.emplace_back(std::max(FLast, 0), last);
    }
    QueueLevels(state, ranges);
    FFirst = first;
    FLast = last;
}

void TKivo_BoxList::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    Guard guard(*this);
    FRenderer.PreRender(state, level);
    // Queues every item, whatever FPrerenderOnlyVisible says, and leaves the remembered range
    // untouched.
    for (int i = 0; i < GetChildCount(); ++i)
        if (TKivo_Renderable* r = AsRenderable(GetChild(i)))
            FPrerenderer->PreRender(r, state);
    FSelecter->PreRender(state, level);
    FInterList->PreRender(state, level);
}

void TKivo_BoxList::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    Guard guard(*this);
    // The queue is emptied first, so the thread does not begin on pictures that are released just
    // below.
    FPrerenderer->Clear();
    TKivo_Listener::PostRender(level);
    FGroup->PostRender(level);
    FRenderer.PostRender(level);
    FSelecter->PostRender(level);
    FInterList->PostRender(level);
}

bool TKivo_BoxList::GetFullyPrerendered() const
{
    // Only the renderer in use counts; the others and the selecter may still be unprepared.
    return GetRenderer()->GetFullyPrerendered() && FGroup->GetFullyPrerendered()
        && FInterList->GetFullyPrerendered();
}

bool TKivo_BoxList::Prerendering() const
{
    return FPrerenderer->Loop();
}

void TKivo_BoxList::SetPrerendering(bool value)
{
    FPrerenderer->SetLoop(value);
}

void TKivo_BoxList::SetOnPrerender(TOnPrerenderedEvent value)
{
    FPrerenderer->SetOnPreRender(std::move(value));
}

void TKivo_BoxList::SetOnPrerendered(TOnPrerenderedEvent value)
{
    FPrerenderer->SetOnPreRendered(std::move(value));
}

void TKivo_BoxList::SetThumbMemoryWidth(int value)
{
    Guard guard(*this);
    for (int i = 0; i < GetChildCount(); ++i)
        if (TKivo_PhotoBoxList* item = Item(i))
            item->SetThumbMemoryWidth(value);
}

void TKivo_BoxList::SetThumbMemoryHeight(int value)
{
    Guard guard(*this);
    for (int i = 0; i < GetChildCount(); ++i)
        if (TKivo_PhotoBoxList* item = Item(i))
            item->SetThumbMemoryHeight(value);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TKivo_BoxList::Render(const TKivo_StateVar& callerState)
{
    Guard guard(*this);
    TKivo_StateVar state = callerState;
    UpdateLayout(state);
    IKivoDevice* device = state.D3DD;
    if (device == nullptr)
        return;
    kivo3d::Matrix view, projection, m;
    // Both transforms are saved because the list draws with its own pixel-sized ones. They are put
    // back at the end, so whatever is drawn next finds the device as it was.
    device->GetTransform(kivo3d::TS_VIEW, view);
    device->GetTransform(kivo3d::TS_PROJECTION, projection);
    kivo3d::Viewport port;
    device->GetViewport(port);
    TKivo_BoxListRenderer* renderer = GetRenderer();
    int w = 0, h = 0;
    renderer->GetIdealViewPort(w, h, port);
    // One unit per pixel: x from 0 to the width, y from minus the height up to 0.
    MatrixOrthoOffCenter(m, -float(port.Width), 0, 0, float(port.Height), -10, 10);
    device->SetTransform(kivo3d::TS_PROJECTION, m);
    MatrixIdentity(m);
    device->SetTransform(kivo3d::TS_VIEW, m);
    renderer->UpdateOffset(state, false);
    // Scrolls by moving the scene, with offsets given as shares of the ideal size: an h of 800 and
    // an OffsetY of 0.5 move everything up by 400 pixels.
    MatrixTranslation(m, -renderer->OffsetX() * float(w), renderer->OffsetY() * float(h), 0);
    device->MultiplyTransform(kivo3d::TS_VIEW, m);
    state.Alpha = state.Alpha * FAlpha;

    // The distance from one cell to the next: a width of 100 and a DeltaX of 20 give 120, so the
    // drop marker stands 60 to the side of the cell's position.
    const float pitchX = renderer->Width() + renderer->DeltaX();
    int first = 0, last = -1;
    renderer->GetVisibleRange(state, first, last);
    for (int i = std::max(first, 0); i <= last && i < GetChildCount(); ++i) {
        TKivo_PhotoBoxList* item = Item(i);
        TKivo_PhotoPosition* position = renderer->GetPosition(i);
        if (!item || !position)
            continue;
        const bool target = i == FInterListIndex.index;
        if (target && (FInterListIndex.before || FInterListIndex.after)) {
            // The marker stands in the middle of the gap before or after the cell.
            TVector3f p = position->Translation();
            p.x += FInterListIndex.before ? -pitchX / 2 : pitchX / 2;
            p.z = 1;
            FInterList->SetTranslation(p);
            FInterList->SetHeight(renderer->Height());
            FInterList->Render(state);
        }
        // Being the drop target wins over being selected.
        TKivo_PhotoBoxListTemplate* cell = renderer->StdTemplate();
        if (target && !FInterListIndex.before && !FInterListIndex.after)
            cell = renderer->OverTemplate();
        else if (item->Selected())
            cell = renderer->SelectedTemplate();
        // All items share the renderer's few templates. Placing the template and handing it to the
        // item must therefore directly precede that item's Render; placing all cells first would
        // draw them at the last position.
        cell->Position()->SetTranslation(position->Translation());
        item->SetAlpha(FAlpha);
        item->SetTemplate(cell);
        item->Render(state);
    }
    // Drawn after the cells so that it lies over them, and before the transforms are put back
    // because it uses the same pixel coordinates.
    FSelecter->Render(state);
    device->SetTransform(kivo3d::TS_VIEW, view);
    device->SetTransform(kivo3d::TS_PROJECTION, projection);
}

// ---------------------------------------------------------------------------------------------
// Thumbnail refresh

void TKivo_BoxList::Refresh(int Index)
{
    Guard guard(*this);
    TKivo_PhotoBoxList* item = Item(Index);
    if (!item)
        return;
    try {
        const std::string cacheFile = ThumbFileName(item->FileName());
        if (!cacheFile.empty()) {
            // The cache file is deleted under exclusive access, so nobody else who asks for access
            // is using it meanwhile. PostRender below then releases the loaded thumbnail, which
            // has to be built from the picture again.
            const TFileAccessHandle handle = BeginExclusiveFileAccess(cacheFile);
            UniDeleteFile(cacheFile);
            EndExclusiveFileAccess(handle, cacheFile);
        }
        item->PostRender(PRL_HIGH);
    } catch (...) {
        // A missing or locked cache file leaves the thumbnail as it is.
    }
}

void TKivo_BoxList::Refresh(const std::string& Filename)
{
    Guard guard(*this);
    for (int i = 0; i < GetChildCount(); ++i)
        if (TKivo_PhotoBoxList* item = Item(i); item && item->FileName() == Filename) {
            // Only the first item with exactly this file name is refreshed. The call takes the
            // list's lock again, which therefore has to be recursive.
            Refresh(i);
            return;
        }
}

int TKivo_BoxList::RefreshMissingPictures()
{
    // Looks for items that still show a picture although its file is gone. Refreshing them drops
    // the loaded thumbnail and its cache file; the result is the number of items treated so.
    Guard guard(*this);
    int refreshed = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        TKivo_PhotoBoxList* item = Item(i);
        // A picture already drawn as one that cannot be shown has nothing left to drop.
        if (item == nullptr || !item->Texture()->isValid() || UniFileExists(item->FileName()))
            continue;
        Refresh(i);
        ++refreshed;
    }
    return refreshed;
}

// ---------------------------------------------------------------------------------------------
// Names under the lock

std::string TKivo_BoxList::FileName() const
{
    Guard guard(*this);
    // Returned by value: the lock ends with the call, and a reference could be read while another
    // thread changes the text.
    return FFileName;
}
void TKivo_BoxList::SetFileName(const std::string& v)
{
    Guard guard(*this);
    FFileName = v;
}
std::string TKivo_BoxList::FolderName() const
{
    Guard guard(*this);
    return FFolderName;
}
void TKivo_BoxList::SetFolderName(const std::string& v)
{
    Guard guard(*this);
    FFolderName = v;
}
std::string TKivo_BoxList::FileExt() const
{
    Guard guard(*this);
    return FFileExt;
}
void TKivo_BoxList::SetFileExt(const std::string& v)
{
    Guard guard(*this);
    FFileExt = v;
}
std::string TKivo_BoxList::TemplatePath() const
{
    Guard guard(*this);
    return FTemplatePath;
}
void TKivo_BoxList::SetTemplatePath(const std::string& v)
{
    Guard guard(*this);
    FTemplatePath = v;
    // Accepts the path with or without a closing separator and reads the template's settings from
    // it at once.
    ImportTemplate(UniIncludeTrailingBackslash(v) + "template.xml");
}

// ---------------------------------------------------------------------------------------------
// Copying and files

void TKivo_BoxList::Assign(const TKivo_BoxList& source)
{
    Guard guard(*this);
    Guard sourceGuard(source);
    TKivo_Group::Assign(source);
    // Comes after the base class's Assign, so any children brought by that are dropped and not
    // doubled by the loop below.
    Clear();
    FRenderer.Assign(source.FRenderer);
    for (int r = 0; r < FRenderer.Count(); ++r)
        RendererAt(r)->SetOnUpdateParent([this] { RendererChanged(); });
    FSelecter->Assign(*source.FSelecter);
    for (int i = 0; i < source.GetChildCount(); ++i) {
        std::unique_ptr<TKivo_Node> copy = source.GetChild(i)->Clone();
        // Goes straight to the group: Add would insert one more position per item into the
        // renderers that have just been assigned.
        FGroup->Add(copy);
    }
    FTextColor = source.FTextColor;
    FBGColor = source.FBGColor;
    FCaptionTextColor = source.FCaptionTextColor;
    FFrameColor = source.FFrameColor;
    FFontColor = source.FFontColor;
    FFrameWidth = source.FFrameWidth;
    FStagePadding = source.FStagePadding;
    FThumbnailColumns = source.FThumbnailColumns;
    FThumbnailRows = source.FThumbnailRows;
    FNavPosition = source.FNavPosition;
    FEnableRigthClickOpen = source.FEnableRigthClickOpen;
    FBackgroundImagePath = source.FBackgroundImagePath;
    FImagePath = source.FImagePath;
    FThumbPath = source.FThumbPath;
    FTitle = source.FTitle;
    FComments = source.FComments;
    FPDP = source.FPDP;
    FMaxImageWidth = source.FMaxImageWidth;
    FMaxImageHeight = source.FMaxImageHeight;
    FQuality = source.FQuality;
    FVisible = source.FVisible;
    FRemaped = source.FRemaped;
    // Uses the setter so that the animation gets the duration as well.
    SetAnimationDuration(source.FAnimationDuration);
    FFileName = source.FFileName;
    FFolderName = source.FFolderName;
    FTemplatePath = source.FTemplatePath;
    FFileExt = source.FFileExt;
}

std::unique_ptr<TKivo_XmlElem> TKivo_BoxList::GenXML(TKivo_XmlElem* parent) const
{
    std::unique_ptr<TKivo_XmlElem> elem = TKivo_Listener::GenXML(parent);
    // The written copy carries the stored forms; the list's own texts stay as they are.
    for (auto& item : elem->Items) {
        // The field's value is taken from the first property below, and front() on an empty list
        // would be undefined.
        if (item->Props.empty())
            continue;
        std::string& value = item->Props.front().second;
        if (item->Name == "Title" || item->Name == "Comments" || item->Name == "PDP") {
            value = ReplaceAllText("\"", kQuoteEntity, value);
        } else if (item->Name == "TemplatePath") {
            // Only the folder's own name is saved, so the file does not depend on where the
            // program is installed: a path ending in Template/Blue is stored as Blue, and one
            // without a last name as Default.
            const std::string last = UniExtractFileName(value);
            value = last.empty() ? "Default" : last;
        }
    }
    return elem;
}

std::string TKivo_BoxList::TemplateFolder()
{
    // The program does not move while it runs; every album read asks for the folder.
    static const std::string folder
        = UniIncludeTrailingBackslash(UniExtractFileDir(platform::ExecutablePath()))
        + "data/Template/";
    return folder;
}

std::string TKivo_BoxList::ResolveTemplatePath(std::string_view stored, std::string root)
{
    namespace fs = std::filesystem;
    if (root.empty())
        root = TemplateFolder();
    root = UniIncludeTrailingBackslash(root);
    std::vector<std::string> parts;
    // Splits at both kinds of slash and drops empty parts: C:\App\\Template/Blue gives C:, App,
    // Template and Blue.
    for (std::size_t start = 0; start <= stored.size();) {
        std::size_t end = stored.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = stored.size();
        if (end > start)
            parts.emplace_back(stored.substr(start, end - start));
        start = end + 1;
    }
    // Without a proper last name there is nothing to look for, and the caller gets an empty path.
    if (parts.empty() || parts.back() == "." || parts.back() == "..")
        return {};
    // Files made on Windows name the program's folder: what follows "Template" is the
    // template's place in ours.
    for (std::size_t k = parts.size(); k-- > 0;) {
        if (!platform::SameText(parts[k], "Template"))
            continue;
        std::string relative;
        // At least one part must follow, and no dot names are allowed, so the path cannot climb
        // out of the root. Template/Sea/Blue becomes Sea/Blue below the root, provided that folder
        // exists.
        bool plain = k + 1 < parts.size();
        for (std::size_t i = k + 1; i < parts.size() && plain; ++i) {
            plain = parts[i] != "." && parts[i] != "..";
            relative += (relative.empty() ? "" : "/") + parts[i];
        }
        if (plain && UniDirectoryExists(root + relative))
            return root + relative;
        // The search runs from the end, so only the last part called Template is tried. If its
        // folder is not there, the lookup by name takes over.
        break;
    }
    // Otherwise by the folder's own name, anywhere below the root; links are not followed,
    // so the answer stays inside it. A folder of that name right below the root is the
    // shallowest there can be: found without walking the tree, which every album of a project
    // would otherwise do again.
    const std::string& name = parts.back();
    std::error_code ec;
    if (fs::symlink_status(root + name, ec).type() == fs::file_type::directory)
        return root + name;
    std::string best;
    std::size_t bestDepth = 0;
    // Every step reports through ec instead of throwing. The first error ends the walk, and the
    // best folder found up to then still counts.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec) || it->is_symlink(ec) || it->path().filename() != name)
            continue;
        const std::string found = it->path().string();
        const std::size_t depth = static_cast<std::size_t>(it.depth());
        // The shallowest folder wins, and among equally deep ones the path that sorts first, so
        // the answer does not depend on the order in which the system lists folders.
        if (best.empty() || depth < bestDepth || (depth == bestDepth && found < best)) {
            best = found;
            bestDepth = depth;
        }
    }
    // When nothing matches, the path below the root is returned although no such folder exists;
    // the name is thus kept and can be saved again.
    return best.empty() ? root + name : best;
}

void TKivo_BoxList::AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo)
{
    TKivo_Listener::AssignXML(xml, parserInfo);
    Guard guard(*this);
    // Undoes what GenXML did to the three texts. It comes after the base class has read the
    // fields, since those hold the stored form until now.
    FTitle = ReplaceAllText(kQuoteEntity, "\"", FTitle);
    FComments = ReplaceAllText(kQuoteEntity, "\"", FComments);
    FPDP = ReplaceAllText(kQuoteEntity, "\"", FPDP);
    // Only the folder's own name is taken from the file, and it must be a plain name: the
    // template is always one of the program's own.
    std::string name = UniExtractFileName(FTemplatePath);
    if (name.empty() || name == "." || name == "..")
        name = "Default";
    // Assigned directly, so the template's settings are not imported at this point.
    FTemplatePath = ResolveTemplatePath(name);
    ReportAlbumRead(parserInfo);
}

// ---------------------------------------------------------------------------------------------
// The undoable sort

TKivo_SortNodesCommand::TKivo_SortNodesCommand(TKivo_SORT_MODE mode, bool ascending)
    : FMode(mode)
    , FAscending(ascending)
{
}

// Remembers the list by its place in the project instead of by pointer, so the command still finds
// it if the object was replaced in between. The project has to be set beforehand; otherwise
// nothing is stored.
void TKivo_SortNodesCommand::SetNode(TKivo_Node* list)
{
    if (FProject != nullptr && list != nullptr)
        FNodeRange = FProject->Geti(list);
}

TKivo_BoxList* TKivo_SortNodesCommand::Node() const
{
    return FProject ? dynamic_cast<TKivo_BoxList*>(FProject->Getn(FNodeRange)) : nullptr;
}

bool TKivo_SortNodesCommand::Apply(
    const std::vector<int>& order, TKivo_SORT_MODE mode, bool ascending)
{
    TKivo_BoxList* list = Node();
    // Reorder refuses when the number of items no longer matches the recorded order; the sort mode
    // then stays unchanged as well.
    if (list == nullptr || !list->Reorder(order))
        return false;
    list->StoreSortMode(mode, ascending);
    // Raised after the reordering, so GetChild(k) is the item now at k. The order 1, 0, 2 raises
    // it for the places 0 and 1 but not for 2, where nothing changed.
    if (FProject->OnMoveNode)
        for (int k = 0; k < int(order.size()); ++k)
            if (order[size_t(k)] != k)
                FProject->OnMoveNode(FProject, list->GetChild(k), list, k);
    return true;
}

bool TKivo_SortNodesCommand::redo()
{
    TKivo_BoxList* list = Node();
    if (list == nullptr)
        return false;
    // Only the first run records the old mode and works out the order. A later redo replays that
    // same order even if names or dates have changed since, which keeps undo its exact reverse.
    if (!FDone) {
        FOldMode = list->SortMode();
        FOldAscending = list->SortCreaseOrder();
        FOrder = list->SortOrder(FMode, FAscending);
        FDone = true;
    }
    return Apply(FOrder, FMode, FAscending);
}

bool TKivo_SortNodesCommand::undo()
{
    // Turns the order round: for 2, 0, 1 the inverse is 1, 2, 0. A B C was sorted into C A B, and
    // picking the places 1, 2, 0 from that gives A B C again.
    std::vector<int> inverse(FOrder.size());
    for (size_t k = 0; k < FOrder.size(); ++k)
        inverse[size_t(FOrder[k])] = int(k);
    return Apply(inverse, FOldMode, FOldAscending);
}
