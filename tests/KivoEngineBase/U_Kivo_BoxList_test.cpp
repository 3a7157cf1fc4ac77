// The box list as a model: pictures as children with positions, selection and focus kept in
// step, the stable sort and its undo, drop targets, the layout modes, the scheduling of
// thumbnail work, copying and the node file form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "KivoPainterDevice.h"
#include "KivoProjectNodes.h"
#include "KivoRenderTestSupport.h"
#include "KivoSystemColors.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_BoxListAnimation.h"
#include "U_Kivo_ManagedEngine.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_PhotoBoxListTemplate.h"
#include "U_Kivo_PhotoPosition.h"
#include "U_Kivo_Selecter.h"
#include "U_Kivo_StdBoxListRenderer.h"
#include "U_Kivo_previewBoxListRenderer.h"
#include "U_ThumbCache.h"

namespace {

// A picture that counts its own end, to show who frees it and that it is freed once.
std::atomic<int> gFreed { 0 };
// Held while gFreed changes, so a waiter cannot test the count, miss the change and then sleep
// through the notification.
std::mutex gFreedLock;
std::condition_variable gFreedChanged;
class CountedPhoto : public TKivo_PhotoBoxList {
public:
    ~CountedPhoto() override
    {
        std::lock_guard guard(gFreedLock);
        ++gFreed;
        gFreedChanged.notify_all();
    }
};

// Waits (at most a few seconds) until `n` counted pictures were freed.
bool WaitFreed(int n)
{
    // A count already reached returns at once. False means the five seconds ran out, so a picture
    // that is never freed fails the test instead of hanging it.
    std::unique_lock lock(gFreedLock);
    return gFreedChanged.wait_for(lock, std::chrono::seconds(5), [n] { return gFreed >= n; });
}

// The constructor is implicit so that the tables below can write a braced list such as { "q", 1 }.
// The order is name, date, range, extension, size, selected, and whatever is left out is zero,
// empty or unselected.
struct PhotoSpec {
    PhotoSpec(
        std::string n, double d = 0, int r = 0, std::string e = {}, int s = 0, bool sel = false)
        : name(std::move(n))
        , date(d)
        , range(r)
        , ext(std::move(e))
        , size(s)
        , selected(sel)
    {
    }
    std::string name;
    double date;
    int range;
    std::string ext;
    int size;
    bool selected;
};

// Returns a borrowed pointer: the list owns the picture once Add has accepted it, and a refused
// one is freed here and gives null.
TKivo_PhotoBoxList* AddPhoto(TKivo_BoxList& list, const PhotoSpec& spec)
{
    std::unique_ptr<TKivo_Node> node = New<TKivo_PhotoBoxList>();
    // Taken before Add, which empties the owning pointer when it accepts the node.
    auto* photo = static_cast<TKivo_PhotoBoxList*>(node.get());
    photo->SetName(spec.name);
    photo->SetFileName("/pictures/" + spec.name);
    photo->SetDate(spec.date);
    photo->SetRange(spec.range);
    photo->SetExt(spec.ext);
    photo->SetSize(spec.size);
    // Set before the picture joins the list, so adding it must also enter it into the selection
    // group.
    photo->SetSelected(spec.selected);
    return list.Add(node) ? photo : nullptr;
}

void AddNamed(TKivo_BoxList& list, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        AddPhoto(list, { name });
}

// The names in child order, joined by commas, which lets a whole arrangement be compared as one
// string.
std::string Names(const TKivo_BoxList& list)
{
    std::string text;
    for (int i = 0; i < list.GetChildCount(); ++i)
        text += (i ? "," : "") + list.GetChild(i)->GetName();
    return text;
}

std::string SelectedNames(const TKivo_BoxList& list)
{
    // The set sorts the names, since the order within the selection group is not what these tests
    // compare. Pictures sharing a name appear once.
    std::set<std::string> names;
    for (const TKivo_PhotoBoxList* item : list.Selection())
        names.insert(item->GetName());
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

// Every renderer holds one position per picture, and the selection group names exactly the
// pictures whose flag is set.
void ExpectInStep(const TKivo_BoxList& list)
{
    // Each list carries four renderers, and those not on show must keep their positions too, or a
    // later mode switch would meet the wrong number of them.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(list.RendererAt(r)->GetChildCount(), list.GetChildCount()) << "renderer " << r;
    std::set<const TKivo_Node*> flagged, grouped;
    for (int i = 0; i < list.GetChildCount(); ++i)
        if (list.GetSelected(i))
            flagged.insert(list.GetChild(i));
    for (const TKivo_PhotoBoxList* item : list.Selection())
        grouped.insert(item);
    EXPECT_EQ(flagged, grouped);
    // The sets above swallow repeats, so only comparing the sizes reveals a picture entered twice.
    EXPECT_EQ(grouped.size(), list.Selection().size()) << "a picture listed twice";
}

// Only the size of the view is set; time, scroll offsets and the rest keep their defaults, which
// is enough for layout and idle.
TKivo_StateVar StateOf(std::uint32_t width, std::uint32_t height)
{
    TKivo_StateVar state;
    state.ViewPort.Width = width;
    state.ViewPort.Height = height;
    return state;
}

TEST(BoxList, FreshListHasTheAlbumDefaults)
{
    auto list = New<TKivo_BoxList>();
    EXPECT_EQ(list->GetNodeType(), "BoxList");
    EXPECT_EQ(list->Title(), "BoxList");
    EXPECT_EQ(list->FolderName(), "BoxList");
    EXPECT_EQ(list->FileName(), "index.html");
    EXPECT_EQ(list->FileExt(), ".php");
    EXPECT_EQ(list->MaxImageWidth(), 1024);
    EXPECT_EQ(list->Quality(), 80);
    EXPECT_EQ(list->NavPosition(), 1);
    EXPECT_EQ(list->SortMode(), KIVO_NO_SORT);
    EXPECT_EQ(list->GetFocused(), -1);
    EXPECT_EQ(list->RenderMode(), EKIVO_STANDARD_LIST);
    EXPECT_DOUBLE_EQ(list->GetDuration(), -1.0);
    EXPECT_FALSE(list->Prerenderer().Started()) << "no thread before the first thumbnail";

    // The field names are compared as one vector, so a field added, dropped or moved in the list
    // must be matched here.
    std::vector<std::string> fields;
    for (int i = 0; i < list->GetFieldCount(); ++i)
        fields.push_back(list->GetFieldName(i));
    EXPECT_EQ(fields,
        (std::vector<std::string> { "Name", "Alpha", "Enabled", "TextColor", "BGColor",
            "CaptionTextColor", "FrameColor", "FrameWidth", "StagePadding", "ThumbnailColumns",
            "ThumbnailRows", "NavPosition", "Title", "Comments", "PDP", "EnableRigthClickOpen",
            "BackgroundImagePath", "ImagePath", "ThumbPath", "MaxImageWidth", "MaxImageHeight",
            "Quality", "Visible", "FileName", "FolderName", "TemplatePath", "FileExt",
            "FontColor" }));

    // Renderers in mode order; the standard mode shows renderer 1, a grid.
    EXPECT_NE(dynamic_cast<TKivo_StdBoxListRenderer*>(list->RendererAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<TKivo_StdBoxListRenderer*>(list->RendererAt(1)), nullptr);
    EXPECT_NE(dynamic_cast<TKivo_PreviewBoxListRenderer*>(list->RendererAt(2)), nullptr);
    EXPECT_NE(dynamic_cast<TKivo_StdBoxListRenderer*>(list->RendererAt(3)), nullptr);
    EXPECT_EQ(list->GetRenderer(), list->RendererAt(1));
    TKivo_BoxListRenderer* grid = list->GetRenderer();
    EXPECT_EQ(grid->GetNodeType(), "StdBoxListRenderer");
    EXPECT_EQ(grid->Width(), 64.0f);
    EXPECT_EQ(grid->Height(), 96.0f);
    EXPECT_EQ(grid->DeltaX(), 32.0f);
    EXPECT_EQ(grid->FocusedBorderWidth(), 3.0f);
    EXPECT_TRUE(Color4bEqual(grid->SelectedBorderColor(), syscolors::clActiveCaption));
    EXPECT_EQ(grid->DefaultBorderWidth(), 1.0f);
    EXPECT_TRUE(Color4bEqual(grid->DefaultBorderColor(), syscolors::clBtnFace));
    grid->SetOverAlpha(0.25f);
    EXPECT_EQ(grid->OverAlpha(), 0.25f);
}

TEST(BoxList, DescriptorShowsTheIconWhileTheAlbumModuleHoldsIt)
{
    // The icon has to be loaded before the descriptor is compared with it, and it is null again
    // once released.
    LoadBoxListIcon();
    ASSERT_NE(BoxListIcon(), nullptr);
    auto list = New<TKivo_BoxList>();
    EXPECT_EQ(list->NodeInfo()->icon32x32, BoxListIcon());
    EXPECT_EQ(list->NodeInfo()->objectName, "BoxList");
    FreeBoxListIcon();
    EXPECT_EQ(BoxListIcon(), nullptr);
}

TEST(BoxList, NamingTheListNamesItsFolderOnlyWhileItHasNone)
{
    auto list = New<TKivo_BoxList>();
    list->SetName("Holidays");
    // The default folder name already counts as a name, so SetName leaves it alone; only after it
    // has been emptied does the list's own name move in.
    EXPECT_EQ(list->FolderName(), "BoxList");
    list->SetFolderName("");
    list->SetName("Holidays");
    EXPECT_EQ(list->FolderName(), "Holidays");
}

TEST(BoxList, OnlyPhotoItemsBecomeChildren)
{
    auto list = New<TKivo_BoxList>();
    // Add takes the owning pointer by reference, which is what lets a refused node stay with the
    // caller.
    std::unique_ptr<TKivo_Node> group = New<TKivo_Group>();
    EXPECT_FALSE(list->Add(group));
    EXPECT_NE(group, nullptr) << "a refused node stays with the caller";
    EXPECT_EQ(list->GetChildCount(), 0);
    ExpectInStep(*list);
}

TEST(BoxList, EditsKeepPositionsSelectionAndFocusInStep)
{
    struct Case {
        const char* what;
        std::function<void(TKivo_BoxList&)> edit;
        const char* names;
        const char* selected;
        // The focus is an index, and these edits leave it at 2 unless the picture holding it goes.
        // With x inserted at 1 the index 2 names b, and with b removed it names d. Removing or
        // moving c itself, or clearing the list, gives -1.
        int focused;
    };
    // Each case starts from a, b (selected), c, d (selected) with c focused.
    const Case cases[] = {
        { "insert a selected picture",
            [](TKivo_BoxList& l) {
                std::unique_ptr<TKivo_Node> n = New<TKivo_PhotoBoxList>();
                n->SetName("x");
                static_cast<TKivo_PhotoBoxList*>(n.get())->SetSelected(true);
                l.Insert(1, n);
            },
            "a,x,b,c,d", "b,d,x", 2 },
        { "remove the focused picture", [](TKivo_BoxList& l) { l.Remove(l.GetChild(2)); }, "a,b,d",
            "b,d", -1 },
        { "remove a selected picture", [](TKivo_BoxList& l) { l.Remove(l.GetChild(1)); }, "a,c,d",
            "d", 2 },
        { "extract a selected picture",
            [](TKivo_BoxList& l) {
                // Extract hands ownership back, so the picture lives until the end of this edit
                // and must have left the selection group by then.
                std::unique_ptr<TKivo_Node> kept = l.Extract(l.GetChild(3));
                EXPECT_NE(kept, nullptr);
            },
            "a,b,c", "b", 2 },
        { "move the focused picture first", [](TKivo_BoxList& l) { l.Move(0, l.GetChild(2)); },
            "c,a,b,d", "b,d", -1 },
        { "move a selected picture last", [](TKivo_BoxList& l) { l.Move(3, l.GetChild(1)); },
            "a,c,d,b", "b,d", 2 },
        { "remove a node that is not a child",
            [](TKivo_BoxList& l) {
                // Remove reports success for a node that is no child and must not free it, because
                // this pointer still owns it.
                auto stranger = New<TKivo_PhotoBoxList>();
                EXPECT_TRUE(l.Remove(stranger.get()));
            },
            "a,b,c,d", "b,d", 2 },
        { "select and deselect by index",
            [](TKivo_BoxList& l) {
                l.SetSelected(0, true);
                // The repeated call must not enter the picture into the group a second time;
                // ExpectInStep would count it.
                l.SetSelected(0, true);
                l.SetSelected(3, false);
            },
            "a,b,c,d", "a,b", 2 },
        { "deselect all", [](TKivo_BoxList& l) { l.DeselectAll(); }, "a,b,c,d", "", 2 },
        { "clear", [](TKivo_BoxList& l) { l.Clear(); }, "", "", -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = New<TKivo_BoxList>();
        AddPhoto(*list, { "a" });
        AddPhoto(*list, { "b", 0, 0, "", 0, true });
        AddPhoto(*list, { "c" });
        AddPhoto(*list, { "d", 0, 0, "", 0, true });
        list->SetFocused(2);
        c.edit(*list);
        EXPECT_EQ(Names(*list), c.names);
        EXPECT_EQ(SelectedNames(*list), c.selected);
        EXPECT_EQ(list->GetFocused(), c.focused);
        ExpectInStep(*list);
    }
}

TEST(BoxList, SelectAllRaisesForEveryPictureItChanges)
{
    auto list = New<TKivo_BoxList>();
    AddPhoto(*list, { "a" });
    AddPhoto(*list, { "b", 0, 0, "", 0, true });
    AddPhoto(*list, { "c" });
    std::vector<std::pair<std::string, bool>> events;
    // The handler gets the list as sender, then the picture, then its new state.
    list->SetOnSelectNode([&](TKivo_Node* sender, TKivo_Node* node, bool selected) {
        EXPECT_EQ(sender, list.get());
        events.emplace_back(node->GetName(), selected);
    });
    // The picture b is selected already and raises nothing, so only a and c report.
    list->SelectAll(true);
    EXPECT_EQ(events, (std::vector<std::pair<std::string, bool>> { { "a", true }, { "c", true } }));
    EXPECT_EQ(list->SelectedCount(), 3);
    events.clear();
    list->SelectAll(false); // every picture, selected or not
    list->SelectAll(false);
    // Deselecting reports for all three pictures in both calls, two times three, although the
    // second call finds nothing selected.
    EXPECT_EQ(events.size(), 6u);
    EXPECT_EQ(list->SelectedCount(), 0);
    ExpectInStep(*list);
}

TEST(BoxList, SortIsStableInBothDirections)
{
    struct Case {
        TKivo_SORT_MODE mode;
        bool ascending;
        std::vector<PhotoSpec> photos;
        const char* sorted;
    };
    // Names and extensions compare without regard to case, so .JPG and .jpg tie and q stays before
    // s. With equal dates p and r keep their order when sorting down as well: the result is
    // p,r,q,s, whereas turning the ascending result round would give r,p,s,q. By character "img10"
    // comes before "img9", since 1 is less than 9.
    const Case cases[] = {
        { KIVO_SORT_BY_NAME, true, { { "b.jpg" }, { "A.jpg" }, { "c.jpg" } }, "A.jpg,b.jpg,c.jpg" },
        { KIVO_SORT_BY_NAME, false, { { "b.jpg" }, { "A.jpg" }, { "c.jpg" } },
            "c.jpg,b.jpg,A.jpg" },
        // No natural number order.
        { KIVO_SORT_BY_NAME, true, { { "img9" }, { "img10" } }, "img10,img9" },
        { KIVO_SORT_BY_DATE, true, { { "p", 2 }, { "q", 1 }, { "r", 2 }, { "s", 1 } }, "q,s,p,r" },
        { KIVO_SORT_BY_DATE, false, { { "p", 2 }, { "q", 1 }, { "r", 2 }, { "s", 1 } }, "p,r,q,s" },
        { KIVO_SORT_BY_RANGE, false, { { "p", 0, 1 }, { "q", 0, 5 }, { "r", 0, 3 } }, "q,r,p" },
        { KIVO_SORT_BY_TYPE, true,
            { { "p", 0, 0, ".png" }, { "q", 0, 0, ".JPG" }, { "r", 0, 0, ".gif" },
                { "s", 0, 0, ".jpg" } },
            "r,q,s,p" },
        { KIVO_SORT_BY_SIZE, true, { { "p", 0, 0, "", 300 }, { "q", 0, 0, "", 20 } }, "q,p" },
        { KIVO_NO_SORT, true, { { "b" }, { "a" } }, "b,a" },
    };
    for (const Case& c : cases) {
        auto list = New<TKivo_BoxList>();
        for (const PhotoSpec& p : c.photos)
            AddPhoto(*list, p);
        // Setting the mode is what sorts, so the direction has to be in place by then.
        list->SetSortCreaseOrder(c.ascending);
        list->SetSortMode(c.mode);
        EXPECT_EQ(Names(*list), c.sorted) << c.mode << (c.ascending ? " up" : " down");
        ExpectInStep(*list);
    }
}

TEST(BoxList, SortKeepsSelectionAndFocusOnTheirPictures)
{
    auto list = New<TKivo_BoxList>();
    AddPhoto(*list, { "c" });
    AddPhoto(*list, { "b", 0, 0, "", 0, true });
    AddPhoto(*list, { "a" });
    list->SetFocused(0); // c
    list->SetSortMode(KIVO_SORT_BY_NAME);
    EXPECT_EQ(Names(*list), "a,b,c");
    // Sorting carries the focus along with its picture: c moves from index 0 to 2, and the focus
    // goes with it.
    EXPECT_EQ(list->GetFocused(), 2);
    EXPECT_EQ(SelectedNames(*list), "b");
    EXPECT_FALSE(list->Remaped());
    ExpectInStep(*list);
    // A refused order must leave the pictures as they are. The first one names index 0 twice and
    // never 2, the second covers only two of the three.
    EXPECT_FALSE(list->Reorder({ 0, 0, 1 })) << "not a permutation";
    EXPECT_FALSE(list->Reorder({ 0, 1 })) << "not every picture";
    EXPECT_EQ(Names(*list), "a,b,c");
}

// An album in a project: the sort is one undoable command, whatever the number of pictures.
class BoxListInProject : public ::testing::Test {
public:
    void SetUp() override
    {
        // The types must be registered before FindNodeInfo can deliver the clip type used to add a
        // clip.
        RegisterProjectTestTypes();
        project = kivo.AddProject();
        kivo.BindProject(project);
        kivo.AddClip(FindNodeInfo("TKivo_Clip"));
        std::unique_ptr<TKivo_Node> node = New<TKivo_BoxList>();
        // Kept before Add takes the node over; from then on the project owns the album and this
        // pointer is only borrowed.
        list = static_cast<TKivo_BoxList*>(node.get());
        project->Clip(0)->Group()->Add(node);
        // Empties the history after the setup, so that a size of 1 later on means the sort alone.
        kivo.CommandManager()->Clear();
        // Notes the last index reported for each name. Tests that read the map need pictures with
        // different names, as equal ones would overwrite each other.
        project->OnMoveNode = [this](TKivo_Project*, TKivo_Node* src, TKivo_Node* dst, int index) {
            EXPECT_EQ(dst, list);
            moves[src->GetName()] = index;
        };
    }

    TKivo_ManagedEngine kivo;
    // Borrowed from kivo, which created it.
    TKivo_Project* project = nullptr;
    TKivo_BoxList* list = nullptr;
    std::map<std::string, int> moves;
};

TEST_F(BoxListInProject, SortIsOneUndoStepWithOneEventPerPictureThatMoved)
{
    AddNamed(*list, { "d", "a", "c", "b", "e" });
    // From d,a,c,b,e the sort takes a from 1 to 0, b from 3 to 1 and d from 0 to 3, while c stays
    // at 2 and e at 4. That makes three events for five pictures.
    ASSERT_TRUE(kivo.SortNodes(list, KIVO_SORT_BY_NAME, true));
    EXPECT_EQ(Names(*list), "a,b,c,d,e");
    EXPECT_EQ(kivo.CommandManager()->Size(), 1);
    EXPECT_EQ(list->SortMode(), KIVO_SORT_BY_NAME);
    // c and e kept their places.
    EXPECT_EQ(moves, (std::map<std::string, int> { { "a", 0 }, { "b", 1 }, { "d", 3 } }));
    ExpectInStep(*list);

    moves.clear();
    ASSERT_TRUE(kivo.undo());
    EXPECT_EQ(Names(*list), "d,a,c,b,e");
    // Undo takes back the sort mode together with the order.
    EXPECT_EQ(list->SortMode(), KIVO_NO_SORT);
    EXPECT_EQ(moves, (std::map<std::string, int> { { "d", 0 }, { "a", 1 }, { "b", 3 } }));
    ASSERT_TRUE(kivo.redo());
    EXPECT_EQ(Names(*list), "a,b,c,d,e");
    ExpectInStep(*list);
}

TEST_F(BoxListInProject, ReverseOrderOfManyPicturesIsOneCommand)
{
    const int n = 300;
    // The dates fall from 300 to 1, so an ascending sort has to reverse the whole list.
    for (int i = 0; i < n; ++i)
        AddPhoto(*list, { "p", double(n - i) });
    // All pictures share one name, so their order can only be followed by their addresses.
    std::vector<TKivo_Node*> before;
    for (int i = 0; i < n; ++i)
        before.push_back(list->GetChild(i));
    ASSERT_TRUE(kivo.SortNodes(list, KIVO_SORT_BY_DATE, true));
    EXPECT_EQ(kivo.CommandManager()->Size(), 1);
    // The picture now at i was at n - 1 - i: the first place holds the former number 299.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(list->GetChild(i), before[size_t(n - 1 - i)]);
    ASSERT_TRUE(kivo.undo());
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(list->GetChild(i), before[size_t(i)]);
}

TEST_F(BoxListInProject, AnAlbumHeldByTheHistoryLeavesItsThreadIdle)
{
    for (int i = 0; i < 30; ++i)
        AddPhoto(*list, { "p" + std::to_string(i) });
    list->SetPrerendering(false); // requests wait, so they can be counted
    TKivo_StateVar state = StateOf(300, 300);
    list->idle(state);
    ASSERT_GT(list->Prerenderer().PrerenderCount(), 0);
    // RemoveNode acts on the node bound here.
    project->BindNode(list);
    kivo.RemoveNode();
    // The album has left the project, yet the pointer stays usable because the removal command in
    // the history owns it.
    ASSERT_FALSE(project->isHerited(list));
    // The removal command holds the album for undo; nothing of it waits for the thread.
    EXPECT_EQ(list->Prerenderer().PrerenderCount(), 0);
    // Undo puts the same album back with its 30 pictures still inside.
    ASSERT_TRUE(kivo.undo());
    EXPECT_EQ(list->GetChildCount(), 30);
}

// A picture removed through the project is freed by its album's prerender thread, once that
// thread no longer works on it, never by the project while the thread may hold it.
TEST_F(BoxListInProject, ARemovedPictureIsFreedByItsAlbumsThread)
{
    // The counter is shared by the tests of this program run, so each test that uses it starts it
    // at zero.
    gFreed = 0;
    std::unique_ptr<TKivo_Node> node = New<CountedPhoto>();
    TKivo_Node* picture = node.get();
    ASSERT_TRUE(list->Add(node));
    list->SetPrerendering(false); // the thread keeps what it was given
    TKivo_StateVar state = StateOf(300, 300);
    // Queues requests for the picture. Without them the thread would hold nothing of it and the
    // test would show little.
    list->idle(state);
    ASSERT_GT(list->Prerenderer().PrerenderCount(), 0);
    std::vector<TKivo_Node*> extracted;
    project->OnExtractNode
        = [&](TKivo_Project*, TKivo_Node*, TKivo_Node* node) { extracted.push_back(node); };
    ASSERT_TRUE(project->RemoveNode(picture));
    // Only the address is compared here; the picture is out of the list but still alive.
    EXPECT_EQ(extracted, std::vector<TKivo_Node*> { picture });
    EXPECT_EQ(list->GetChildCount(), 0);
    EXPECT_EQ(gFreed.load(), 0) << "freed by the project";
    // The picture waits in the removal queue of the album's thread, which is now responsible for
    // freeing it.
    EXPECT_EQ(list->Prerenderer().RemoveCount(), 1);
    // The thread's next working pass frees it.
    list->SetPrerendering(true);
    // A new picture in view gives the thread a request to work on, and on that pass it also deals
    // with the waiting removal.
    AddPhoto(*list, { "next" });
    list->idle(state);
    // The freeing happens on the other thread, so the test has to wait for it and cannot read the
    // counter straight away.
    EXPECT_TRUE(WaitFreed(1));
}

TEST(BoxList, DropAsksToMoveTheSelectionToTheInsertionPoint)
{
    struct Case {
        // Index of the item under the pointer, then whether the drop falls before it or after it.
        // With neither set the drop is onto the item itself.
        TInterListIndex at;
        std::vector<int> selected;
        // The index the handler is asked for, counted while the selected pictures are still in
        // their old places: before p5 gives 5 even though p1 and p2 stand ahead of it.
        int target;
    };
    // Dropping onto an item puts the pictures past it when they come from before it, and ahead of
    // it when they come from behind. So p1 and p2 onto p5 ask for 6, but onto p0 for 0, and p6
    // onto p3 asks for 3.
    const Case cases[] = {
        { { 5, false, false }, { 1, 2 }, 6 }, // onto an item after them
        { { 5, true, false }, { 1, 2 }, 5 },
        { { 5, false, true }, { 1, 2 }, 6 },
        { { 0, false, false }, { 1, 2 }, 0 }, // onto an item before them
        { { 0, false, true }, { 1, 2 }, 1 },
        { { 3, false, false }, { 6 }, 3 },
    };
    for (const Case& c : cases) {
        auto list = New<TKivo_BoxList>();
        AddNamed(*list, { "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7" });
        for (int i : c.selected)
            list->SetSelected(i, true);
        int target = -1;
        std::string moved;
        // The last argument is a node whose children are the pictures to move. Their names are
        // read inside the handler, while it is at hand.
        list->SetOnMoveNode([&](TKivo_Node*, TKivo_Node* dst, int index, TKivo_Node* src) {
            EXPECT_EQ(dst, list.get());
            target = index;
            for (int i = 0; i < src->GetChildCount(); ++i)
                moved += src->GetChild(i)->GetName();
        });
        // The insertion point is set directly instead of by a drag, so the zero coordinates given
        // to Drop do not decide the target.
        list->SetInterListIndex(c.at);
        list->Drop(TKivo_StateVar(), 0, 0, 0);
        EXPECT_EQ(target, c.target) << c.at.index << c.at.before << c.at.after;
        // Drop uses the insertion point up, so a second drop without a new drag asks for nothing.
        EXPECT_FALSE(list->InterListIndex().IsValid());
        EXPECT_EQ(Names(*list), "p0,p1,p2,p3,p4,p5,p6,p7") << "the handler moves, not the list";
        std::string expected;
        for (int i : c.selected)
            expected += "p" + std::to_string(i);
        // The pictures must arrive in list order.
        EXPECT_EQ(moved, expected);
    }
    // Without a valid insertion point nothing is asked.
    auto list = New<TKivo_BoxList>();
    bool asked = false;
    list->SetOnMoveNode([&](TKivo_Node*, TKivo_Node*, int, TKivo_Node*) { asked = true; });
    list->Drop(TKivo_StateVar(), 0, 0, 0);
    EXPECT_FALSE(asked);
}

TEST(BoxList, LayoutPlacesEveryRendererAndGoesStaleOnChanges)
{
    auto list = New<TKivo_BoxList>();
    for (int i = 0; i < 10; ++i)
        AddPhoto(*list, { "p" + std::to_string(i) });
    const TKivo_StateVar state = StateOf(300, 300);
    list->UpdateLayout(state);
    EXPECT_TRUE(list->Remaped());
    // A cell of 64 with a gap of 32 gives a pitch of 96, so 300 pixels hold three columns. Picture
    // 4 then stands in column 1 of row 1: x is 48 + 96 = 144, and with rows of 96 + 32 = 128 its y
    // is -(64 + 128) = -192, since y points up.
    const TVector3f grid = list->RendererAt(1)->GetPosition(4)->Translation();
    EXPECT_EQ(grid.x, 144.0f);
    EXPECT_EQ(grid.y, -192.0f);
    // The third cell of the strip is centred at 48 + 2 * 96 = 240.
    const TVector3f strip = list->RendererAt(2)->GetPosition(2)->Translation();
    EXPECT_EQ(strip.x, 240.0f);
    int w = -1, h = -1;
    // Ten pictures in three columns need four rows, and 4 * 128 is 512.
    list->GetIdealViewPort(w, h, state.ViewPort);
    EXPECT_EQ(h, 512);
    EXPECT_EQ(w, -1) << "the grid leaves the width as given";
    int first = -1, last = -1;
    // Rows 0 to 2 touch the 300 pixels and hold pictures 0 to 8; the range goes one picture
    // further.
    list->GetRenderer()->GetVisibleRange(state, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 9);
    // The point lies in column 2 of row 3, the place a picture 11 would have. With ten pictures
    // the last one, 9, is returned.
    EXPECT_EQ(list->GetRenderer()->Pick(state, 250, 450), 9);

    list->GetRenderer()->SetWidth(40);
    EXPECT_FALSE(list->Remaped()) << "a new cell size";
    // Laid out at the old width first, so that the next call must notice the wider view by itself,
    // although nothing in the list has changed.
    list->UpdateLayout(state);
    list->UpdateLayout(StateOf(600, 300));
    EXPECT_TRUE(list->Remaped());
    // Cells of pitch 72 in 600 pixels: eight columns.
    EXPECT_EQ(list->RendererAt(1)->GetPosition(7)->Translation().y, -64.0f);
    EXPECT_EQ(list->RendererAt(1)->GetPosition(8)->Translation().y, -192.0f);
    // Removing a picture shifts the ones after it, so the positions have to be computed again.
    list->Remove(list->GetChild(0));
    EXPECT_FALSE(list->Remaped());
}

TEST(BoxList, ModeSwitchCrossFadesAndTellsTheListener)
{
    auto list = New<TKivo_BoxList>();
    int changes = 0;
    list->SetOnChangeMode([&](TKivo_Node* sender) {
        EXPECT_EQ(sender, list.get());
        ++changes;
    });
    list->SetRenderMode(EKIVO_STANDARD_LIST); // the current mode: nothing
    EXPECT_FALSE(list->Animation()->Playing());
    list->SetAnimationDuration(1.0);
    list->SetRenderMode(EKIVO_PREVIEW_LIST);
    // The request only starts the fade; the mode itself changes in idle.
    EXPECT_EQ(list->RenderMode(), EKIVO_STANDARD_LIST);
    TKivo_StateVar state = StateOf(300, 300);
    // Opacity falls to zero over the first half of the fade and rises over the second. A quarter
    // into one second it is 1 - 2 * 0.25 = 0.5 in the old mode, at three quarters 0.5 in the new
    // one.
    struct Step {
        double time;
        EKivo_RenderMode mode;
        float alpha;
        int renderer;
    } steps[] = {
        { 5.0, EKIVO_DEFAULT, 1.0f, 0 }, // the fade starts from the animation's own mode
        { 5.25, EKIVO_DEFAULT, 0.5f, 0 },
        { 5.75, EKIVO_PREVIEW_LIST, 0.5f, 3 },
        { 6.0, EKIVO_PREVIEW_LIST, 1.0f, 3 },
    };
    for (const Step& s : steps) {
        state.Time = s.time;
        list->idle(state);
        EXPECT_EQ(list->RenderMode(), s.mode) << s.time;
        EXPECT_FLOAT_EQ(list->FadeAlpha(), s.alpha) << s.time;
        EXPECT_EQ(list->GetRenderer(), list->RendererAt(s.renderer)) << s.time;
    }
    // Four idle calls, but only two events: the calls that merely changed the opacity do not reach
    // this listener.
    EXPECT_EQ(changes, 2); // to the default mode, then to the preview mode
    EXPECT_FALSE(list->Animation()->Playing());
}

TEST(BoxList, IdleQueuesQuickThumbnailsOfWhatComesIntoView)
{
    auto list = New<TKivo_BoxList>();
    list->SetPrerendering(false); // requests wait, so they can be counted
    for (int i = 0; i < 40; ++i)
        AddPhoto(*list, { "p" + std::to_string(i) });
    TKivo_StateVar state = StateOf(300, 300);
    list->idle(state);
    // Items 0 to 9 in view, each at both levels.
    EXPECT_EQ(list->First(), 0);
    EXPECT_EQ(list->Last(), 9);
    // Ten pictures at two levels each make 20 requests.
    EXPECT_EQ(list->Prerenderer().PrerenderCount(), 20);
    // Besides queueing work, idle fills in the font of the state it is given.
    EXPECT_EQ(state.Font.Family, "Tahoma");
    EXPECT_EQ(state.Font.Size, 8);

    // Scrolled by half: 21 to 30 in view. The first ten are withdrawn; what lies between the
    // old range and the new one is queued with it (9 to 30).
    state.OffsetY = 0.5f;
    list->idle(state);
    // Forty pictures in three columns take 14 rows of 128, which is 1792 in all. Half of that is
    // 896, the top of row 7, whose first picture is 21.
    EXPECT_EQ(list->First(), 21);
    EXPECT_EQ(list->Last(), 30);
    // Pictures 9 to 30 are 22, at two levels each 44.
    EXPECT_EQ(list->Prerenderer().PrerenderCount(), 44);

    // Post-rendering drops every waiting request; an insertion forgets the range, so the
    // whole range is queued again.
    list->PostRender(PRL_HIGH);
    EXPECT_EQ(list->Prerenderer().PrerenderCount(), 0);
    std::unique_ptr<TKivo_Node> extra = New<TKivo_PhotoBoxList>();
    list->Insert(0, extra);
    // A last index below the first stands for an empty range, so the next idle finds nothing
    // queued yet and asks for all ten pictures in view again.
    EXPECT_LT(list->Last(), list->First());
    list->idle(state);
    EXPECT_EQ(list->Prerenderer().PrerenderCount(), 20);
}

TEST(BoxList, DestroyingTheListFreesEveryPictureOnce)
{
    // Run once without and once with a prerender thread, because the two ways leave the pictures
    // to be freed under different conditions.
    for (bool working : { false, true }) {
        gFreed = 0;
        {
            auto list = New<TKivo_BoxList>();
            for (int i = 0; i < 50; ++i) {
                std::unique_ptr<TKivo_Node> node = New<CountedPhoto>();
                list->Add(node);
            }
            // This picture leaves the list before the list ends and still counts, so the 50 is 49
            // plus this one.
            list->Remove(list->GetChild(0));
            if (working) {
                TKivo_StateVar state = StateOf(300, 300);
                list->idle(state); // starts the thread
            }
        }
        // Read right after the block without waiting: by the time the destructor returns, the
        // pictures must all be gone, those handed to the thread included.
        EXPECT_EQ(gFreed.load(), 50) << (working ? "with" : "without") << " a thread";
    }
}

TEST(BoxList, CloneCopiesSettingsAndPicturesButNotTheState)
{
    auto list = New<TKivo_BoxList>();
    AddPhoto(*list, { "b", 0, 0, "", 0, true });
    AddPhoto(*list, { "a" });
    list->SetTitle("Summer");
    list->SetQuality(55);
    list->SetFrameColor(MakeColor4b(1, 2, 3, 4));
    list->SetTemplatePath("/t/Blue");
    // Sorting here changes the order to a,b. The copy takes over that order, but not the mode that
    // led to it.
    list->SetSortMode(KIVO_SORT_BY_NAME);
    list->SetFocused(1);
    list->GetRenderer()->SetWidth(100);
    list->Selecter()->SetX(30);
    auto copy = list->Clone();
    // A borrowed view of the copy, which stays owned by the pointer that Clone returned.
    auto* c = dynamic_cast<TKivo_BoxList*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Names(*c), "a,b");
    EXPECT_EQ(c->Title(), "Summer");
    EXPECT_EQ(c->Quality(), 55);
    EXPECT_EQ(c->FrameColor().b, 3);
    EXPECT_EQ(c->TemplatePath(), "/t/Blue");
    EXPECT_EQ(c->SortMode(), KIVO_NO_SORT);
    EXPECT_EQ(c->GetFocused(), -1);
    EXPECT_EQ(c->SelectedCount(), 0);
    // The original's renderer was widened to 100; the copy is back at 64.
    EXPECT_EQ(c->GetRenderer()->Width(), 64.0f) << "renderer templates start from the defaults";
    EXPECT_EQ(c->Selecter()->Transform()->Translation().x, 30.0f) << "the band's place";
    EXPECT_FALSE(c->Prerenderer().Started());
    ExpectInStep(*c);
    // The pictures are copied too, so the two lists share no child and may be destroyed in either
    // order.
    EXPECT_NE(c->GetChild(0), list->GetChild(0));
}

TEST(BoxList, NodeFileKeepsPicturesQuotesAndTheTemplateName)
{
    RegisterProjectTestTypes();
    // Registered types last for the whole program run and other tests may have added this one, so
    // it is only registered when absent.
    if (FindNodeInfo("PhotoBoxList") == nullptr)
        RegisterNodeType(New<TKivo_PhotoBoxList>(), "Sample");
    auto list = New<TKivo_BoxList>();
    list->SetTitle("The \"best\" of 2026");
    list->SetComments("say \"cheese\"");
    list->SetTemplatePath("/somewhere/Template/Blue");
    list->SetNavPosition(3);
    AddPhoto(*list, { "one.jpg", 46000.5, 4, ".jpg", 120 });
    AddPhoto(*list, { "two.png", 46001.0, 1, ".png", 80 });

    const std::string text = KivoXmlToText(*list->GenXML(nullptr));
    EXPECT_EQ(list->Title(), "The \"best\" of 2026") << "saving leaves the live title alone";
    EXPECT_EQ(list->TemplatePath(), "/somewhere/Template/Blue");
    // The quotes are escaped twice: the list first turns each into an entity, then the XML writer
    // escapes the ampersand of that entity. Reading has to undo both steps to get the quotes back.
    EXPECT_NE(text.find("Value=\"The &amp;quot;best&amp;quot; of 2026\""), std::string::npos);
    // Only the last folder of the path is stored. Reading puts it behind the template folder of
    // the running program, so the file does not depend on where it was saved.
    EXPECT_NE(text.find("<TemplatePath Value=\"Blue\""), std::string::npos);

    std::string error;
    auto root = KivoXmlParse(text, error);
    ASSERT_NE(root, nullptr) << error;
    auto back = New<TKivo_BoxList>();
    TXMLParserInfo info;
    back->AssignXML(root.get(), info);
    EXPECT_EQ(back->Title(), "The \"best\" of 2026");
    EXPECT_EQ(back->Comments(), "say \"cheese\"");
    EXPECT_EQ(back->NavPosition(), 3);
    EXPECT_EQ(back->TemplatePath(), TKivo_BoxList::TemplateFolder() + "Blue");
    ASSERT_EQ(Names(*back), "one.jpg,two.png");
    auto* two = dynamic_cast<TKivo_PhotoBoxList*>(back->GetChild(1));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->Ext(), ".png");
    EXPECT_EQ(two->Size(), 80);
    ExpectInStep(*back);

    // A stored template name cannot lead out of the program's template folder.
    for (const char* stored : { "..", "", "/" }) {
        // Fresh XML for each round, so that the value changed in one does not carry over to the
        // next.
        auto elem = list->GenXML(nullptr);
        for (auto& item : elem->Items)
            if (item->Name == "TemplatePath")
                item->Props.front().second = stored;
        auto hostile = New<TKivo_BoxList>();
        hostile->AssignXML(elem.get(), info);
        EXPECT_EQ(hostile->TemplatePath(), TKivo_BoxList::TemplateFolder() + "Default") << stored;
    }
}

TEST(BoxList, RefreshDropsTheCachedThumbnailOfTheFirstPictureOfThatFile)
{
    namespace fs = std::filesystem;
    // ThumbPath is shared by the whole program, so it is put back at the end for the tests that
    // follow.
    const std::string saved = ThumbPath;
    const fs::path folder
        = fs::temp_directory_path() / ("albarix-refresh-" + std::to_string(::getpid()));
    ThumbPath = folder.string() + "/";
    auto list = New<TKivo_BoxList>();
    TKivo_PhotoBoxList* first = AddPhoto(*list, { "one.jpg" });
    TKivo_PhotoBoxList* second = AddPhoto(*list, { "one.jpg" });
    AddPhoto(*list, { "two.jpg" });
    // The cache name is asked for after ThumbPath has been redirected, so the file written and
    // deleted here lies in the test's own folder.
    const std::string cached = ThumbFileName(first->FileName());
    ASSERT_FALSE(cached.empty());
    fs::create_directories(fs::path(cached).parent_path());
    std::ofstream(cached) << "thumbnail";
    // Level 1 marks the pictures as rendered; a drop to 0 then shows which of them Refresh
    // reached.
    for (int i = 0; i < 3; ++i)
        static_cast<TKivo_PhotoBoxList*>(list->GetChild(i))->SetPreRenderedLevel(1);

    // Neither call matches a picture: one path is unknown, the other differs in letter case. The
    // cached file must survive both.
    list->Refresh("/pictures/none.jpg");
    list->Refresh("/pictures/ONE.jpg"); // letter case counts
    EXPECT_TRUE(fs::exists(cached));
    list->Refresh("/pictures/one.jpg");
    EXPECT_FALSE(fs::exists(cached));
    EXPECT_EQ(first->PreRenderedLevel(), 0);
    EXPECT_EQ(second->PreRenderedLevel(), 1) << "only the first picture of that file";
    // The overload with an index refreshes exactly that picture, here two.jpg, for which no cache
    // file was written.
    list->Refresh(2); // no cache file: nothing but the rebuild
    EXPECT_EQ(list->GetChild(2) ? AsRenderable(list->GetChild(2))->PreRenderedLevel() : -1, 0);
    // An index past the end must be ignored; the list holds only three pictures.
    list->Refresh(7); // no such picture
    ThumbPath = saved;
    fs::remove_all(folder);
}

// Whether a pixel close to `color` lies in the window [x0, x1) x [y0, y1) of the image.
bool Shows(const QImage& image, int x0, int y0, int x1, int y1, const TColor4b& color)
{
    // Packed as alpha, red, green, blue from the top byte down, the layout of the probed pixels.
    // Alpha is forced to opaque, so the alpha of the wanted colour plays no part.
    const std::uint32_t want
        = 0xFF000000u | (std::uint32_t(color.r) << 16) | (std::uint32_t(color.g) << 8) | color.b;
    // The window is clipped to the image, so callers may pass one that reaches over the edge.
    for (int y = std::max(y0, 0); y < std::min(y1, image.height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x)
            if (kivotest::Near(kivotest::Probe(image, x, y), want))
                return true;
    return false;
}

TEST(BoxList, RenderDrawsEachCellWithItsTemplateAndTheMarkerInTheGap)
{
    kivo3d::TPainterDevice device { 300, 300 };
    TKivo_StateVar state = kivotest::UnitSceneState(device, 300, 300);
    device.Clear(kivo3d::CLEAR_TARGET, 0xFF0000FF); // blue: nothing drawn
    auto list = New<TKivo_BoxList>();
    AddPhoto(*list, { "a" });
    AddPhoto(*list, { "b", 0, 0, "", 0, true });
    AddPhoto(*list, { "c" });
    // The marker's place is set directly; no drag is needed for it to be drawn.
    list->SetInterListIndex({ 2, true, false }); // dropping before c
    list->SetPrerendering(false); // the thumbnails stay waiting: the cells show the frames
    list->PreRender(state); // the panel prepares the cell templates before drawing
    list->Render(state);
    const QImage image = device.Image();
    // Cells are centred at x 48, 144 and 240, y 64 down from the top, 64 x 96 each.
    struct Cell {
        int x;
        bool selected;
    } cells[] = { { 48, false }, { 144, true }, { 240, false } };
    for (const Cell& c : cells) {
        // The window is 8 pixels larger than the cell on every side, which takes in a border drawn
        // around it. With a pitch of 96 it ends 16 pixels short of the next window, so one cell's
        // colour is never found in another's.
        const int x0 = c.x - 40, x1 = c.x + 40, y0 = 64 - 56, y1 = 64 + 56;
        EXPECT_EQ(Shows(image, x0, y0, x1, y1, syscolors::clActiveCaption), c.selected) << c.x;
        EXPECT_EQ(Shows(image, x0, y0, x1, y1, syscolors::clBtnFace), !c.selected) << c.x;
    }
    // The marker: a black bar in the middle of the gap before c; the other gap stays empty.
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(image, 192, 64), 0xFF000000u));
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(image, 96, 64), 0xFF0000FFu));
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(image, 48, 200), 0xFF0000FFu)) << "no second row";

    // A band dragged from the empty second row: a frame in the caption colour around a
    // translucent fill, drawn over the grid while the button is held and gone after release.
    auto drawn = [&] {
        // Cleared before each drawing, otherwise a band from the previous one would still be there
        // after the release.
        device.Clear(kivo3d::CLEAR_TARGET, 0xFF0000FF);
        list->Render(state);
        return device.Image();
    };
    // The press falls below the only row of pictures, so it starts a band and does not take hold
    // of a picture.
    list->MouseDown(state, 0, 0, 10, 200);
    list->MouseMove(state, shift::Left, 120, 260);
    QImage band = drawn();
    // The band runs from (10, 200) to (120, 260). The narrow windows straddle its left and right
    // edges at about mid height, away from the corners.
    EXPECT_TRUE(Shows(band, 9, 225, 12, 235, syscolors::clActiveCaption)) << "left edge";
    EXPECT_TRUE(Shows(band, 118, 225, 122, 235, syscolors::clActiveCaption)) << "right edge";
    // The middle of the band: (10 + 120) / 2 is 65 and (200 + 260) / 2 is 230.
    const std::uint32_t fill = kivotest::Probe(band, 65, 230);
    EXPECT_FALSE(kivotest::Near(fill, 0xFF0000FFu, 20)) << "the inside is tinted";
    // Blue is the lowest byte and red the third, so this asks for more blue than red in the mixed
    // colour.
    EXPECT_GT(fill & 0xFFu, (fill >> 16) & 0xFFu) << "and lets the blue through";
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(band, 200, 230), 0xFF0000FFu)) << "outside";
    list->MouseUp(state, 0, 0, 120, 260);
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(drawn(), 65, 230), 0xFF0000FFu)) << "released";
}

// ---------------------------------------------------------------------------------------------
// The cell templates are made when the grid is first drawn, prerendered or hit-tested.

bool Same(const TColor4b& a, const TColor4b& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool AnyTemplatesMade(const TKivo_BoxList& list)
{
    // Not the opposite of AllTemplatesMade: with one renderer of the four served, this is true and
    // the other false.
    for (int r = 0; r < 4; ++r)
        if (list.RendererAt(r)->TemplatesMade())
            return true;
    return false;
}

bool AllTemplatesMade(const TKivo_BoxList& list)
{
    for (int r = 0; r < 4; ++r)
        if (!list.RendererAt(r)->TemplatesMade())
            return false;
    return true;
}

TEST(BoxList, AnAlbumNobodyLooksAtMakesNoCellTemplates)
{
    RegisterProjectTestTypes();
    if (FindNodeInfo("BoxList") == nullptr)
        RegisterNodeType(New<TKivo_BoxList>(), "Sample");
    if (FindNodeInfo("PhotoBoxList") == nullptr)
        RegisterNodeType(New<TKivo_PhotoBoxList>(), "Sample");
    auto list = New<TKivo_BoxList>();
    list->SetName("Holiday");
    AddNamed(*list, { "a.jpg", "b.jpg", "c.jpg" });
    // From here to the layout query the list is changed and asked in ways that must all manage
    // without templates.
    list->GetRenderer()->SetWidth(80);
    list->GetRenderer()->SetDefaultBorderColor(MakeColor4b(9, 8, 7, 255));
    list->PostRender(PRL_HIGH);
    int width = 0, height = 0;
    list->GetIdealViewPort(width, height, StateOf(300, 300).ViewPort);
    // Cells of 80 plus 32 give a pitch of 112, so 300 pixels hold two columns. Three pictures then
    // need two rows of 128, which makes 256.
    EXPECT_EQ(height, 256) << "the layout reads the cell size without the templates";
    EXPECT_FALSE(list->GetFullyPrerendered());

    // Copied, saved and opened again in a project, as undo, Save and Open do.
    auto copy = list->Clone();
    auto project = New<TKivo_Project>();
    std::unique_ptr<TKivo_Clip> clip = New<TKivo_Clip>();
    clip->Add(copy);
    project->AddClip(clip);
    const std::string path = (std::filesystem::temp_directory_path()
        / ("albarix-lazy-" + std::to_string(::getpid()) + ".zarn"))
                                 .string();
    ASSERT_TRUE(project->Save(path));
    TKivo_ManagedEngine kivo;
    TXMLParserInfo info;
    TKivo_Project* opened = kivo.Load(path, info);
    // Removed right after loading and before the assertion, so no file is left behind if that one
    // fails.
    std::filesystem::remove(path);
    ASSERT_NE(opened, nullptr);
    // Collects the original, its copy in the saved project and the one read from the file, in that
    // order. The later use of lists[2] relies on it.
    std::vector<TKivo_BoxList*> lists { list.get() };
    for (const TKivo_Node* top :
        { static_cast<TKivo_Node*>(project.get()), static_cast<TKivo_Node*>(opened) })
        for (int i = 0; TKivo_Node* node = top->Getn(i); ++i)
            if (auto* found = dynamic_cast<TKivo_BoxList*>(node))
                lists.push_back(found);
    ASSERT_EQ(lists.size(), 3u);
    for (const TKivo_BoxList* each : lists) {
        EXPECT_EQ(each->GetChildCount(), 3);
        EXPECT_FALSE(AnyTemplatesMade(*each)) << each->GetName();
    }

    // The first hit test makes those of the renderer it asks; the first prerender those of
    // every renderer, the current one's among them.
    TKivo_StateVar state = StateOf(300, 300);
    list->UpdateLayout(state);
    // The centre of the first cell, at half of the pitch of 112 and half of the row height of 128.
    EXPECT_EQ(list->PickItem(state, 56, 64), 0);
    // Only the renderer on show was asked, so it alone may have its templates now.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(list->RendererAt(r)->TemplatesMade(), list->RendererAt(r) == list->GetRenderer());
    TKivo_BoxList* shown = lists[2];
    // Keeps the thumbnail requests waiting, so that only the making of the templates is tested.
    shown->SetPrerendering(false);
    shown->PreRender(state);
    EXPECT_TRUE(AllTemplatesMade(*shown));
}

// Every value a renderer hands its templates, set before they exist and after.
TEST(BoxList, CellValuesSetBeforeTheTemplatesExistReachThem)
{
    using Renderer = TKivo_BoxListRenderer;
    using Template = TKivo_PhotoBoxListTemplate;
    const TColor4b colour = MakeColor4b(10, 20, 30, 200);
    // One value of the renderer: how to set it, how the renderer reads it back, how a template
    // shows it, and which of the four templates are meant to receive it. The templates are named
    // by their getters, as pointers to member functions.
    struct Case {
        const char* what;
        std::function<void(Renderer&)> set;
        std::function<bool(const Renderer&)> reads; // the renderer reads the value back
        std::function<bool(const Template&)> holds;
        std::vector<Template* (Renderer::*)() const> templates;
    };
    // Cell size, gaps and the text switch go to all four templates; each border setting and the
    // opacity go to a single one.
    const auto all = std::vector<Template* (Renderer::*)() const> { &Renderer::FocusedTemplate,
        &Renderer::StdTemplate, &Renderer::OverTemplate, &Renderer::SelectedTemplate };
    const Case cases[] = {
        { "Width", [](Renderer& r) { r.SetWidth(80); },
            [](const Renderer& r) { return r.Width() == 80; },
            [](const Template& t) { return t.Width() == 80; }, all },
        { "Height", [](Renderer& r) { r.SetHeight(70); },
            [](const Renderer& r) { return r.Height() == 70; },
            [](const Template& t) { return t.Height() == 70; }, all },
        { "DeltaX", [](Renderer& r) { r.SetDeltaX(5); },
            [](const Renderer& r) { return r.DeltaX() == 5; },
            [](const Template& t) { return t.DeltaX() == 5; }, all },
        { "DeltaY", [](Renderer& r) { r.SetDeltaY(6); },
            [](const Renderer& r) { return r.DeltaY() == 6; },
            [](const Template& t) { return t.DeltaY() == 6; }, all },
        { "ShowText", [](Renderer& r) { r.SetShowText(false); },
            [](const Renderer& r) { return !r.ShowText(); },
            [](const Template& t) { return !t.ShowText(); }, all },
        { "DefaultBorderWidth", [](Renderer& r) { r.SetDefaultBorderWidth(7); },
            [](const Renderer& r) { return r.DefaultBorderWidth() == 7; },
            [](const Template& t) { return t.BorderWidth() == 7; }, { &Renderer::StdTemplate } },
        { "FocusedBorderWidth", [](Renderer& r) { r.SetFocusedBorderWidth(8); },
            [](const Renderer& r) { return r.FocusedBorderWidth() == 8; },
            [](const Template& t) { return t.BorderWidth() == 8; },
            { &Renderer::FocusedTemplate } },
        { "SelectedBorderWidth", [](Renderer& r) { r.SetSelectedBorderWidth(9); },
            [](const Renderer& r) { return r.SelectedBorderWidth() == 9; },
            [](const Template& t) { return t.BorderWidth() == 9; },
            { &Renderer::SelectedTemplate } },
        { "OverBorderWidth", [](Renderer& r) { r.SetOverBorderWidth(4); },
            [](const Renderer& r) { return r.OverBorderWidth() == 4; },
            [](const Template& t) { return t.BorderWidth() == 4; }, { &Renderer::OverTemplate } },
        { "DefaultBorderColor", [&](Renderer& r) { r.SetDefaultBorderColor(colour); },
            [&](const Renderer& r) { return Same(r.DefaultBorderColor(), colour); },
            [&](const Template& t) { return Same(t.BorderColor(), colour); },
            { &Renderer::StdTemplate } },
        { "FocusedBorderColor", [&](Renderer& r) { r.SetFocusedBorderColor(colour); },
            [&](const Renderer& r) { return Same(r.FocusedBorderColor(), colour); },
            [&](const Template& t) { return Same(t.BorderColor(), colour); },
            { &Renderer::FocusedTemplate } },
        { "SelectedBorderColor", [&](Renderer& r) { r.SetSelectedBorderColor(colour); },
            [&](const Renderer& r) { return Same(r.SelectedBorderColor(), colour); },
            [&](const Template& t) { return Same(t.BorderColor(), colour); },
            { &Renderer::SelectedTemplate } },
        { "OverBorderColor", [&](Renderer& r) { r.SetOverBorderColor(colour); },
            [&](const Renderer& r) { return Same(r.OverBorderColor(), colour); },
            [&](const Template& t) { return Same(t.BorderColor(), colour); },
            { &Renderer::OverTemplate } },
        { "OverAlpha", [](Renderer& r) { r.SetOverAlpha(0.25f); },
            [](const Renderer& r) { return r.OverAlpha() == 0.25f; },
            [](const Template& t) { return t.Alpha() == 0.25f; }, { &Renderer::OverTemplate } },
    };
    for (const Case& c : cases)
        for (bool madeFirst : { false, true }) {
            auto renderer = New<TKivo_StdBoxListRenderer>();
            int told = 0;
            renderer->SetOnUpdateParent([&] { ++told; });
            // Asking for any template makes them, so this one call decides between the two ways of
            // the test.
            if (madeFirst)
                renderer->StdTemplate();
            EXPECT_EQ(renderer->TemplatesMade(), madeFirst) << c.what;
            c.set(*renderer);
            EXPECT_TRUE(c.reads(*renderer)) << c.what;
            // Must be checked before the loop below, whose getters make the templates themselves.
            EXPECT_EQ(renderer->TemplatesMade(), madeFirst) << c.what << ": a setter makes none";
            // Templates that are not aimed at must not hold the value, so each number in the table
            // has to differ from what those templates hold by default.
            for (auto which : all) {
                const bool aimed
                    = std::find(c.templates.begin(), c.templates.end(), which) != c.templates.end();
                EXPECT_EQ(c.holds(*((*renderer).*which)()), aimed)
                    << c.what << (madeFirst ? " after" : " before") << " the templates were made";
            }
            // The four shared values that shape the layout and the text switch notify the parent
            // once; borders and opacity do not notify it.
            EXPECT_EQ(told, c.templates.size() == 4 ? 1 : 0) << c.what;
        }
}

// The grid drawn the first time looks the same whether its appearance was set before its
// templates were made or after.
TEST(BoxList, AppearanceSetBeforeTheFirstDrawDrawsAsWhenSetAfter)
{
    // Builds the same scene twice; the flag only decides whether the templates exist before the
    // look is set.
    auto draw = [](bool templatesFirst) {
        kivo3d::TPainterDevice device { 300, 300 };
        TKivo_StateVar state = kivotest::UnitSceneState(device, 300, 300);
        device.Clear(kivo3d::CLEAR_TARGET, 0xFF0000FF);
        auto list = New<TKivo_BoxList>();
        AddPhoto(*list, { "a" });
        AddPhoto(*list, { "b", 0, 0, "", 0, true });
        AddPhoto(*list, { "c" });
        list->SetInterListIndex({ 2, false, false }); // c is the drop target
        list->SetPrerendering(false);
        float X = 0, Y = 0, W = 0, H = 0;
        TKivo_BoxListRenderer* renderer = list->GetRenderer();
        if (templatesFirst)
            list->GetNodeRect(0, X, Y, W, H); // a hit test makes them, and draws nothing
        // Makes sure the two runs really differ at this point, as otherwise the comparison at the
        // end would prove nothing.
        EXPECT_EQ(renderer->TemplatesMade(), templatesFirst);
        renderer->SetWidth(72);
        renderer->SetDeltaX(24);
        renderer->SetDefaultBorderWidth(2);
        renderer->SetDefaultBorderColor(MakeColor4b(255, 0, 0, 255));
        renderer->SetSelectedBorderWidth(5);
        renderer->SetSelectedBorderColor(MakeColor4b(0, 255, 0, 255));
        renderer->SetOverBorderWidth(4);
        renderer->SetOverBorderColor(MakeColor4b(255, 255, 0, 255));
        renderer->SetOverAlpha(0.5f);
        list->PreRender(state);
        list->Render(state);
        return device.Image();
    };
    const QImage lazily = draw(false);
    const QImage eagerly = draw(true);
    // Both border colours have to be visible, so that two equally empty images cannot pass for a
    // match.
    EXPECT_TRUE(Shows(lazily, 0, 0, 300, 150, MakeColor4b(255, 0, 0, 255)));
    EXPECT_TRUE(Shows(lazily, 0, 0, 300, 150, MakeColor4b(0, 255, 0, 255)));
    // The sizes are compared first, so a mismatch there is reported on its own.
    ASSERT_EQ(lazily.size(), eagerly.size());
    EXPECT_TRUE(lazily == eagerly) << "the two first drawings differ";
}

// The render thread may make the templates while the main thread sets the album's look (the
// options dialog, the picture frame): every value set lands in the templates either way.
TEST(BoxList, TheRenderThreadMakingTheTemplatesKeepsTheLookTheMainThreadSets)
{
    // How far the two threads overlap is left to the scheduler, so the attempt is repeated. Each
    // round needs a new list, because only the first prerender has templates to make.
    for (int round = 0; round < 50; ++round) {
        auto list = New<TKivo_BoxList>();
        AddNamed(*list, { "a", "b", "c" });
        list->SetPrerendering(false);
        TKivo_StateVar state = StateOf(300, 300);
        // Both threads arrive here and are let go together, which brings the making of the
        // templates and the setters as close in time as possible.
        std::latch start(2);
        std::thread render([&] {
            start.arrive_and_wait();
            list->PreRender(state);
        });
        start.arrive_and_wait();
        for (int r = 0; r < 4; ++r) {
            // Each renderer gets its own numbers, widths 2 to 5 and heights 80 to 83, so a value
            // that reached the wrong renderer would show.
            list->RendererAt(r)->SetDefaultBorderWidth(float(r + 2));
            list->RendererAt(r)->SetHeight(float(80 + r));
        }
        // Joined before anything is read, so that the checks see the final values, and before the
        // list and the state used by the thread go out of scope.
        render.join();
        for (int r = 0; r < 4; ++r) {
            TKivo_BoxListRenderer* renderer = list->RendererAt(r);
            // PreRender has served every renderer by now, so the getters below read templates that
            // were made during the race and do not make new ones.
            ASSERT_TRUE(renderer->TemplatesMade());
            EXPECT_EQ(renderer->StdTemplate()->BorderWidth(), float(r + 2)) << round << r;
            EXPECT_EQ(renderer->OverTemplate()->Height(), float(80 + r)) << round << r;
        }
    }
}

} // namespace
