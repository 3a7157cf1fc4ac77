// The box list under the pointer and the keyboard: scripted event sequences with the
// selection, the focus and the events they leave, and the picking they rely on.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "KivoBoxListLayout.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_BoxListRenderer.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_Selecter.h"

namespace {

// Cells of 64 x 96 with a frame of 1 and spacing of 32: in a view 300 wide, three columns
// with their centres at x = 48, 144, 240 and, from the top, y = 64, 192, 320, ...
struct Point {
    int x, y;
};
// The pitch is the cell plus the spacing, 96 across and 128 down, and the first centre lies half a
// pitch in. Cell 4 is column 1 of row 1: (144, 192).
Point CellCentre(int k)
{
    return { 48 + 96 * (k % 3), 64 + 128 * (k / 3) };
}
// The gap left of cell k.
Point GapBefore(int k)
{
    // Half a pitch to the left is midway between two centres: x = 96 for cell 1, outside the
    // frames of cells 0 and 1.
    const Point c = CellCentre(k);
    return { c.x - 48, c.y };
}

enum class Kind { Down, Move, Up, Key, Wheel };
struct Ev {
    Kind kind;
    Point at {};
    TShiftState shift = 0;
    int button = 0; // for Down and Up; the key for Key; the wheel delta for Wheel
};
Ev Down(Point p, TShiftState s = 0, int button = 0)
{
    return { Kind::Down, p, s, button };
}
Ev Up(Point p, TShiftState s = 0, int button = 0)
{
    return { Kind::Up, p, s, button };
}
// The left button counts as held unless a script says otherwise. A Move with shift 0 stands for a
// button let go where the list could not see it.
Ev Move(Point p, TShiftState s = shift::Left)
{
    return { Kind::Move, p, s, 0 };
}
Ev Key(int key, TShiftState s = 0)
{
    return { Kind::Key, {}, s, key };
}
Ev Wheel(int delta)
{
    return { Kind::Wheel, { 10, 10 }, 0, delta };
}
// This is the press alone; a script that needs the release adds its own Up.
Ev Click(Point p, TShiftState s = 0)
{
    return Down(p, s);
}
Point Offset(Point p, int dx, int dy)
{
    return { p.x + dx, p.y + dy };
}

struct Script {
    const char* what;
    int count; // pictures in the list
    std::set<int> selected; // before
    // -1 stands for no focus and no anchor.
    int focused; // before; also the anchor
    std::vector<Ev> events;
    std::set<int> wantSelected;
    int wantFocused;
    // +i / -i selection changes, L the list itself chosen, Bi bound, D drag begun, Mt:n move
    // of n pictures to t.
    const char* wantLog;
    // A fraction of the content height, not pixels.
    float wantOffsetY = 0;
    int height = 600;
    EKivo_RenderMode mode = EKIVO_STANDARD_LIST;
};

// Writes the list's events into one string in the order they arrive, so a script can check the
// sequence as well as the outcome. The handlers hold a pointer to the recorder, which must
// therefore live until the last event has been sent.
class Recorder {
public:
    explicit Recorder(TKivo_BoxList& list)
        : list_(list)
    {
        list.SetOnSelectNode([this](TKivo_Node*, TKivo_Node* node, bool selected) {
            // The list has no child index of its own, so it is told apart first; L is written
            // whatever the selected flag says.
            if (node == &list_)
                log_ << "L";
            else
                log_ << (selected ? "+" : "-") << list_.getChildIndex(node);
        });
        list.SetOnBindNode(
            [this](TKivo_Node*, TKivo_Node* node) { log_ << "B" << list_.getChildIndex(node); });
        list.SetOnBeginDrag([this](TKivo_Node*, TShiftState, int, int) { log_ << "D"; });
        // The moved pictures arrive as children of src, so its child count is the number dragged.
        list.SetOnMoveNode([this](TKivo_Node*, TKivo_Node*, int index, TKivo_Node* src) {
            log_ << "M" << index << ":" << src->GetChildCount();
        });
    }
    std::string Log() const { return log_.str(); }

private:
    TKivo_BoxList& list_;
    std::ostringstream log_;
};

std::unique_ptr<TKivo_BoxList> ListOf(int count)
{
    auto list = New<TKivo_BoxList>();
    for (int i = 0; i < count; ++i) {
        // Held as a base pointer because that is what Add is given; the cast is needed just to set
        // the file name. The names p0, p1 and so on let a test look a picture up by name.
        std::unique_ptr<TKivo_Node> node = New<TKivo_PhotoBoxList>();
        static_cast<TKivo_PhotoBoxList*>(node.get())->SetFileName("p" + std::to_string(i));
        list->Add(node);
    }
    return list;
}

TKivo_StateVar StateOf(std::uint32_t width, std::uint32_t height)
{
    TKivo_StateVar state;
    state.ViewPort.Width = width;
    state.ViewPort.Height = height;
    return state;
}

// Reads the flag of each child rather than the list's Selection, so that the two can be checked
// against each other.
std::set<int> SelectedOf(const TKivo_BoxList& list)
{
    std::set<int> s;
    for (int i = 0; i < list.GetChildCount(); ++i)
        if (list.GetSelected(i))
            s.insert(i);
    return s;
}

std::string Show(const std::set<int>& s)
{
    std::ostringstream o;
    for (int i : s)
        o << i << " ";
    return o.str();
}

TEST(BoxListInput, ScriptedPointerAndKeySequences)
{
    using namespace boxlayout;
    const Point c0 = CellCentre(0), c1 = CellCentre(1), c4 = CellCentre(4), c5 = CellCentre(5),
                c7 = CellCentre(7);
    // Some numbers behind the table: with three columns, Shift and down go from 1 to 1 + 3 = 4 and
    // select the range between. Twelve pictures make 4 rows of 128, 512 high; in a view of 300 the
    // offset ends at (512 - 300) / 512, about 0.414, so three turns of 0.225 are cut there. The
    // band to x = 180 reaches cell 1, which begins at 111, and pulling it back to 90 lets that
    // cell go. The release outside the panel drops at cell 7, the last place dragged over, not at
    // cell 1 where the next move arrives.
    const Script scripts[] = {
        { "click on an unselected picture", 9, { 0, 1, 2 }, 0, { Click(c4), Up(c4) }, { 4 }, 4,
            "-0-1-2+4B4" },
        { "click on a selected picture keeps the others until the release", 9, { 0, 1, 2 }, 1,
            { Down(c1) }, { 0, 1, 2 }, 1, "B1" },
        { "and the release leaves it alone selected", 9, { 0, 1, 2 }, 1, { Down(c1), Up(c1) },
            { 1 }, 1, "B1-0-2" },
        { "dragging one of three selected moves all three", 9, { 0, 1, 2 }, 1,
            { Down(c1), Move(c4), Move(c7), Up(c7) }, { 0, 1, 2 }, 1, "B1DM8:3" },
        { "a right-click keeps a multiple selection", 9, { 0, 1 }, 1,
            { Down(c5, 0, 1), Up(c5, 0, 1) }, { 0, 1 }, 1, "B1" },
        { "Ctrl-click on a selected picture deselects it on release", 9, { 0, 1 }, 0,
            { Down(c1, shift::Ctrl), Up(c1, shift::Ctrl) }, { 0 }, 1, "B0-1" },
        { "Ctrl-click on an unselected picture selects it", 9, { 0 }, 0,
            { Down(CellCentre(3), shift::Ctrl), Up(CellCentre(3), shift::Ctrl) }, { 0, 3 }, 3,
            "B0+3" },
        { "Shift-click selects from the anchor", 9, { 0, 7 }, 2,
            { Down(c5, shift::Shift), Up(c5, shift::Shift) }, { 2, 3, 4, 5 }, 5, "-0+2+3+4+5-7B5" },
        { "a press on empty space clears the selection and chooses the list", 9, { 1, 2 }, 2,
            { Down(GapBefore(1)), Up(GapBefore(1)) }, {}, -1, "-1-2L" },
        { "no anchor after empty space: Shift-click selects nothing", 9, { 1, 2 }, 2,
            { Down(GapBefore(1)), Up(GapBefore(1)), Down(c4, shift::Shift), Up(c4, shift::Shift) },
            {}, 4, "-1-2LB4" },
        { "the band selects what it covers and lets go of what it leaves", 9, {}, -1,
            { Down({ 2, 2 }), Move({ 180, 100 }), Move({ 90, 100 }), Up({ 90, 100 }) }, { 0 }, -1,
            "L+0+1-1" },
        { "the band with Ctrl turns each picture it meets over", 9, { 0 }, 0,
            { Down({ 2, 2 }, shift::Ctrl), Move({ 180, 100 }, shift::Left | shift::Ctrl),
                Up({ 180, 100 }, shift::Ctrl) },
            { 1 }, 0, "B0L-0+1" },
        { "a drag starts only beyond 21 pixels (cell 64 wide)", 9, {}, -1,
            { Down(c0), Move(Offset(c0, 21, 0)), Up(Offset(c0, 21, 0)) }, { 0 }, 0, "+0B0" },
        { "and starts at 22; dropped onto the own cell", 9, {}, -1,
            { Down(c0), Move(Offset(c0, 22, 0)), Up(Offset(c0, 22, 0)) }, { 0 }, 0, "+0B0DM0:1" },
        { "a release outside the panel drops at the next move", 9, { 4 }, 4,
            { Down(c4), Move(c7), Move(c1, 0) }, { 4 }, 4, "B4DM8:1" },
        { "a drop in the gap before a cell lands before it", 9, { 4 }, 4,
            { Down(c4), Move(GapBefore(1)), Up(GapBefore(1)) }, { 4 }, 4, "B4DM1:1" },
        { "right arrow moves focus and selection", 9, { 0 }, 0, { Key(VK_RIGHT) }, { 1 }, 1,
            "-0+1B1" },
        { "Shift with down arrow selects the range", 9, { 1 }, 1, { Key(VK_DOWN, shift::Shift) },
            { 1, 2, 3, 4 }, 4, "+2+3+4" },
        { "Ctrl with an arrow leaves the list's focus", 9, { 1 }, 1, { Key(VK_RIGHT, shift::Ctrl) },
            { 1 }, 1, "" },
        { "other keys do nothing", 9, { 1 }, 1, { Key(13), Key(VK_LEFT - 1) }, { 1 }, 1, "" },
        { "arrows on an empty list select nothing", 0, {}, -1,
            { Key(VK_RIGHT), Key(VK_DOWN), Key(VK_UP), Key(VK_LEFT, shift::Shift) }, {}, -1, "" },
        // The strip's down arrow goes to the first picture, which an empty list lacks.
        { "arrows on an empty strip select nothing", 0, {}, -1,
            { Key(VK_DOWN), Key(VK_DOWN, shift::Shift), Key(VK_UP) }, {}, -1, "", 0.0f, 600,
            EKIVO_SORTED_LIST },
        { "the strip's down arrow goes to the first picture", 4, { 2 }, 2, { Key(VK_DOWN) }, { 0 },
            0, "-2+0B0", 0.0f, 600, EKIVO_SORTED_LIST },
        { "the wheel over content shorter than the view stays at the top", 9, {}, -1,
            { Wheel(-120), Wheel(120) }, {}, -1, "", 0.0f },
        { "a wheel turn scrolls by 0.0225 of the content", 12, {}, -1, { Wheel(-120) }, {}, -1, "",
            0.0225f, 300 },
        { "and never past the bottom", 12, {}, -1, { Wheel(-1200), Wheel(-1200), Wheel(-1200) }, {},
            -1, "", (512.0f - 300) / 512, 300 },
        { "nor above the top", 12, {}, -1, { Wheel(-120), Wheel(600) }, {}, -1, "", 0.0f, 300 },
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.what);
        auto list = ListOf(s.count);
        TKivo_StateVar state = StateOf(300, std::uint32_t(s.height));
        // Asking for a mode is not enough: idle has to run with advancing time before the list
        // reports it, and the assertion stops a script from going on in the wrong layout.
        if (s.mode != list->RenderMode()) {
            list->SetRenderMode(s.mode);
            for (double t : { 0.0, 5.0, 10.0 }) {
                state.Time = t;
                list->idle(state);
            }
            ASSERT_EQ(list->RenderMode(), s.mode);
            // A fresh state drops the time and any scrolling that the change of mode left behind.
            state = StateOf(300, std::uint32_t(s.height));
        }
        // The layout has to exist before the first event, since the pointer positions are matched
        // against cells.
        list->UpdateLayout(state);
        for (int i : s.selected)
            list->SetSelected(i, true);
        list->SetFocused(s.focused);
        list->SetBased(s.focused);
        // Attached after the selection, focus and anchor are set up, so the log holds just what
        // the script itself causes.
        Recorder recorder(*list);
        for (const Ev& e : s.events) {
            switch (e.kind) {
            case Kind::Down:
                state.MouseX = e.at.x;
                state.MouseY = e.at.y;
                // The left flag is added for right presses as well; it is the button argument that
                // tells them apart.
                list->MouseDown(state, e.button, e.shift | shift::Left, e.at.x, e.at.y);
                break;
            case Kind::Move:
                state.MouseX = e.at.x;
                state.MouseY = e.at.y;
                list->MouseMove(state, e.shift, e.at.x, e.at.y);
                break;
            case Kind::Up:
                list->MouseUp(state, e.button, e.shift, e.at.x, e.at.y);
                break;
            case Kind::Key:
                // For Key the button field carries the key code, and for Wheel below it carries
                // the delta.
                list->KeyDown(state, std::uint16_t(e.button), e.shift);
                break;
            case Kind::Wheel:
                list->MouseWheel(state, 0, float(e.button), e.at.x, e.at.y);
                break;
            }
        }
        EXPECT_EQ(Show(SelectedOf(*list)), Show(s.wantSelected));
        EXPECT_EQ(list->GetFocused(), s.wantFocused);
        // The comparison is of the exact text, so a change in the order of events fails even if
        // the same pictures end up selected.
        EXPECT_EQ(recorder.Log(), s.wantLog);
        EXPECT_NEAR(state.OffsetY, s.wantOffsetY, 1e-5);
        // Sizes are enough here because the flags themselves were compared above.
        EXPECT_EQ(int(list->Selection().size()), int(s.wantSelected.size()))
            << "the selection group keeps in step with the flags";
        EXPECT_FALSE(list->Selecter()->Showing()) << "the band is gone after the release";
    }
}

TEST(BoxListInput, PickingFindsTheCellUnderThePoint)
{
    auto list = ListOf(5);
    const TKivo_StateVar state = StateOf(300, 600);
    list->UpdateLayout(state);
    struct Case {
        Point at;
        int item;
        int index; // insertion point
        bool before, after;
    };
    // A frame of 66 x 98 around (48, 64) begins at (15, 15) and ends at x = 81, which is why 15
    // hits and 14 and 82 miss. On a cell, before and after are both false. In a gap one of them is
    // true and index names the nearby cell. Where nothing can be inserted, index is -1 and both
    // are false. Five pictures leave cell 5 empty, so a point there means after picture 4.
    const Case cases[] = {
        { CellCentre(0), 0, 0, false, false }, { CellCentre(4), 4, 4, false, false },
        { { 15, 15 }, 0, 0, false, false }, // the frame's corner (66 x 98 around the centre)
        { { 14, 64 }, -1, 0, true, false }, // just left of it
        { { 82, 64 }, -1, 0, false, true }, // just right of it
        { { 48, 12 }, -1, 0, true, false }, // above
        { GapBefore(1), -1, 1, true, false },
        { { 300 - 10, 64 }, -1, -1, false, false }, // right of the last column
        { CellCentre(5), -1, 4, false, true }, // the empty cell after the last picture
        { { 48, 600 - 5 }, -1, -1, false, false }, // below every row
        { { -5, 64 }, -1, 0, true, false }, // outside the view
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        EXPECT_EQ(list->PickItem(state, float(c.at.x), float(c.at.y)), c.item);
        const TInterListIndex r = list->PickInsertion(state, float(c.at.x), float(c.at.y));
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(r.before, c.before);
        EXPECT_EQ(r.after, c.after);
    }

    // The cell rectangle in viewport pixels, also scrolled.
    TRect rect = list->GetNodeRect("p4", state);
    // Picture 4 is centred on (144, 192), and the rectangle includes the frame: 33 to each side,
    // 49 up and down.
    EXPECT_EQ(rect.Left, 144 - 33);
    EXPECT_EQ(rect.Top, 192 - 49);
    EXPECT_EQ(rect.Right, 144 + 33);
    EXPECT_EQ(rect.Bottom, 192 + 49);
    // An unknown name gives a rectangle whose right edge is 0.
    rect = list->GetNodeRect("none", state);
    EXPECT_EQ(rect.Right, 0);

    // Files dragged in from outside: where they would be inserted.
    int index = -7;
    bool over = true;
    // x = 84 lies just right of picture 0, which ends at 81. Being after picture 0 is reported as
    // inserting at 1.
    list->DropPosition(state, 84, 64, index, over);
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(over);
    list->DropPosition(state, CellCentre(2).x, CellCentre(2).y, index, over);
    // On a picture the index is that picture's own, and over becomes true.
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(over);
}

TEST(BoxListInput, TheBandFollowsThePointerInTheScene)
{
    auto selecter = New<TKivo_Selecter>();
    TKivo_Selecter& band = *selecter;
    TKivo_StateVar state;
    state.OffsetY = 100; // pixels, as the list hands them over
    band.MouseDown(state, 0, 0, 10, 20);
    EXPECT_TRUE(band.Showing());
    EXPECT_EQ(band.X(), 10);
    // Scene y grows upwards, so pointer and scroll offset are added and negated: -(20 + 100) =
    // -120.
    EXPECT_EQ(band.Y(), -120);
    band.MouseMove(state, shift::Left, 4, 50);
    // The band keeps its sign when pulled left or down: 4 - 10 = -6 across, and -150 - (-120) =
    // -30 in height. Taking absolute values would lose the direction from the starting corner.
    EXPECT_EQ(band.Width(), -6);
    EXPECT_EQ(band.Height(), -30);
    // The translation is the middle of the band: 10 - 6 / 2 = 7 and -120 - 30 / 2 = -135.
    EXPECT_FLOAT_EQ(band.Transform()->Translation().x, 7);
    EXPECT_FLOAT_EQ(band.Transform()->Translation().y, -135);
    band.MouseUp(state, 0, 0, 4, 50);
    EXPECT_FALSE(band.Showing());
    band.MouseMove(state, shift::Left, 40, 50);
    // Had the move counted, the width would be 40 - 10 = 30.
    EXPECT_EQ(band.Width(), -6) << "a hidden band does not stretch";
}

} // namespace

namespace {

// Pictures dragged near the end of a view scroll it, never past either end: also when the
// pictures fill less than the view and there is nothing to scroll.
TEST(BoxListInput, EdgeScrollingWhileDraggingStaysInTheContent)
{
    using namespace boxlayout;
    const Cell cell;
    struct Case {
        const char* what;
        int n;
        float offset;
        int at; // pointer, from the top (grid) or the left (strip)
        bool strip;
        float want;
    };
    // 30 pictures in a grid 300 wide: 10 rows of 128, 1280 high in a view of 600.
    const float gridMax = (1280.0f - 600) / 1280;
    // Nine pictures make 3 rows, 384 high in a view of 600, and two in the strip take 2 * 96 = 192
    // of 300, so neither may move. Thirty have room to scroll up to gridMax = 680 / 1280 =
    // 0.53125, where a further step must be held back.
    const Case cases[] = {
        { "grid shorter than the view, bottom edge", 9, 0, 599, false, 0 },
        { "grid shorter than the view, top edge", 9, 0, 0, false, 0 },
        { "grid, bottom edge", 30, 0, 599, false, 0.01f },
        { "grid at its end, bottom edge", 30, gridMax, 599, false, gridMax },
        { "grid, top edge at the start", 30, 0, 0, false, 0 },
        { "strip shorter than the view, right edge", 2, 0, 299, true, 0 },
        { "strip shorter than the view, left edge", 2, 0, 0, true, 0 },
    };
    for (const Case& c : cases) {
        View view;
        view.Port.Width = 300;
        view.Port.Height = 600;
        // Both offsets get the same value, so a case need not say which one its layout reads.
        view.OffsetX = view.OffsetY = c.offset;
        const float got = c.strip ? StripEdgeScroll(cell, c.n, view, 0.125f, 1, c.at)
                                  : GridEdgeScroll(cell, c.n, view, 0.125f, 1, c.at);
        // The tolerance is a tenth of the 0.01 step, so a view that failed to scroll, or went one
        // step too far, is still noticed.
        EXPECT_NEAR(got, c.want, 1e-3) << c.what;
    }
}

} // namespace
