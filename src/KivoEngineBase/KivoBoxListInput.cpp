// The box list's pointer and keyboard handling: picking, click, Ctrl-click and Shift-click
// selection, the rubber band, the cursor keys, hover reports, the wheel and dragging pictures
// to a new place. Everything here runs on the main thread under the list's node lock; the
// buttons held come with each event as bits of its shift state.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "U_Kivo_BoxList.h"
#include "U_Kivo_BoxListRenderer.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_PhotoBoxListTemplate.h"
#include "U_Kivo_PhotoPosition.h"
#include "U_Kivo_Selecter.h"

namespace {

using Guard = std::lock_guard<const TKivo_Renderable>;

constexpr int kLeftButton = 0;
constexpr int kRightButton = 1;
constexpr std::uint16_t kFirstCursorKey = 37; // left, up, right, down
constexpr std::uint16_t kLastCursorKey = 40;

// The renderer's content size (0 where it has none).
void IdealSize(TKivo_BoxListRenderer* renderer, const TKivo_StateVar& state, int& w, int& h)
{
    w = 0;
    h = 0;
    renderer->GetIdealViewPort(w, h, TKivo_BoxListRenderer::ViewportOf(state));
}

// A band dragged left or up has a negative size; moving the origin keeps the same area. X = 100
// with Width = -30 becomes X = 70 with Width = 30.
TSelectionRect NonNegative(TSelectionRect r)
{
    if (r.Width < 0) {
        r.X += r.Width;
        r.Width = -r.Width;
    }
    if (r.Height < 0) {
        r.Y += r.Height;
        r.Height = -r.Height;
    }
    return r;
}

bool Contains(const std::vector<TKivo_PhotoBoxList*>& items, const TKivo_PhotoBoxList* item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Picking

TKivo_PhotoBoxListTemplate* TKivo_BoxList::LendTemplate(int i)
{
    // Focus wins over selection, and an item that is neither gets the standard template. The index
    // must name an existing item, which CellOffset and GetNodeRect check before they call this.
    TKivo_BoxListRenderer* renderer = GetRenderer();
    TKivo_PhotoBoxList* item = Item(i);
    TKivo_PhotoBoxListTemplate* cell = renderer->StdTemplate();
    if (i == FFocused)
        cell = renderer->FocusedTemplate();
    else if (item->Selected())
        cell = renderer->SelectedTemplate();
    // The template stays set on the item after the return, so the caller can ask the item to pick
    // or measure itself in its present look.
    item->SetTemplate(cell);
    return cell;
}

// Gives the point's offset from cell i, with (0, 0) read by the callers as a hit. The scroll
// offset is a fraction of the content size, so it is scaled to pixels before the cell's position
// is taken off: x = 40, OffsetX = 0.25, w = 1000 and p.x = 200 give 40 + 250 - 200 = 90. p.y is
// added because the layout's y axis runs opposite to the pointer's. On false, X and Y are left as
// they were.
bool TKivo_BoxList::CellOffset(
    const TKivo_StateVar& state, int i, float x, float y, float& X, float& Y)
{
    TKivo_BoxListRenderer* renderer = GetRenderer();
    TKivo_PhotoBoxList* item = Item(i);
    TKivo_PhotoPosition* position = renderer->GetPosition(i);
    if (!item || !position)
        return false;
    const TVector3f p = position->Translation();
    int w = 0, h = 0;
    IdealSize(renderer, state, w, h);
    LendTemplate(i);
    const TKivo_PickLocalisationXY r
        = item->Pick(state, x + state.OffsetX * float(w) - p.x, y + state.OffsetY * float(h) + p.y);
    X = r.X;
    Y = r.Y;
    return true;
}

int TKivo_BoxList::PickItem(const TKivo_StateVar& state, float x, float y)
{
    // MouseDown and other callers already hold this lock, so the code relies on the node lock
    // being re-entrant.
    Guard guard(*this);
    const kivo3d::Viewport port = TKivo_BoxListRenderer::ViewportOf(state);
    if (x < float(port.X) || x > float(port.Width) || y < float(port.Y) || y > float(port.Height))
        return -1;
    // The renderer only names a candidate cell; its index is checked against the children before
    // any item is touched, and CellOffset then decides whether the point really hits the picture.
    const int i = GetRenderer()->Pick(state, x, y);
    if (i < 0 || i >= GetChildCount())
        return -1;
    float X = 0, Y = 0;
    if (!CellOffset(state, i, x, y, X, Y))
        return -1;
    // Any offset, however small, counts as a miss, so the space around a picture within its cell
    // starts a rubber band rather than a click on the picture.
    return X == 0 && Y == 0 ? i : -1;
}

TInterListIndex TKivo_BoxList::PickInsertion(const TKivo_StateVar& state, float x, float y)
{
    Guard guard(*this);
    TInterListIndex r;
    const int i = GetRenderer()->Pick(state, x, y);
    if (i < 0 || i >= GetChildCount())
        return r;
    // From here on the index is reported even if CellOffset fails.
    r.index = i;
    float X = 0, Y = 0;
    if (!CellOffset(state, i, x, y, X, Y))
        return r;
    // The horizontal offset decides first: (5, 0) means after the item, (-3, 0) and (0, 4) mean
    // before it, and (0, 0) sets neither flag, which DropPosition reads as lying over the item.
    if (X > 0)
        r.after = true;
    else if (!(X == 0 && Y == 0))
        r.before = true;
    return r;
}

void TKivo_BoxList::GetNodeRect(int Index, float& X, float& Y, float& Width, float& Height)
{
    Guard guard(*this);
    TKivo_PhotoBoxList* item = Item(Index);
    TKivo_PhotoPosition* position = GetRenderer()->GetPosition(Index);
    // On this return the four outputs keep their old values, so callers set them to 0 beforehand.
    if (Index < 0 || Index >= GetChildCount() || !item || !position)
        return;
    LendTemplate(Index);
    item->GetRect(X, Y, Width, Height);
    // The item's rectangle is relative to its cell; adding the translation makes it relative to
    // the list's content, still without any scroll offset.
    const TVector3f p = position->Translation();
    X += p.x;
    Y += p.y;
}

TRect TKivo_BoxList::GetNodeRect(const std::string& filename, const TKivo_StateVar& state)
{
    Guard guard(*this);
    TRect rect;
    for (int i = 0; i < GetChildCount(); ++i) {
        TKivo_PhotoBoxList* item = Item(i);
        // The first item with the name wins, since the loop ends after it; without a match the
        // rectangle is returned as constructed.
        if (!item || item->FileName() != filename)
            continue;
        float X = 0, Y = 0, Width = 0, Height = 0;
        GetNodeRect(i, X, Y, Width, Height);
        int w = 0, h = 0;
        IdealSize(GetRenderer(), state, w, h);
        rect.Left = int(std::nearbyint(float(w) * state.OffsetX + X));
        rect.Right = int(std::nearbyint(float(rect.Left) + Width));
        // The sign is turned because layout y runs upwards and the target's y downwards: h = 1000,
        // OffsetY = 0.2 and Y = -350 give Top = -(200 - 350) = 150. Bottom is then built on the
        // rounded Top, so a Height of 80 ends at 230.
        rect.Top = int(std::nearbyint(-(float(h) * state.OffsetY + Y)));
        rect.Bottom = int(std::nearbyint(float(rect.Top) + Height));
        break;
    }
    return rect;
}

// ---------------------------------------------------------------------------------------------
// Selection steps

void TKivo_BoxList::Select(int index, bool value)
{
    TKivo_PhotoBoxList* item = Item(index);
    if (!item)
        return;
    // The state changes before the event goes out, so a handler sees the new value. The event is
    // raised even if the value was already set; callers that want events only for changes test
    // first. Focus and FBased are left alone.
    SetSelected(index, value);
    if (FOnSelectNode)
        FOnSelectNode(this, item, value);
}

void TKivo_BoxList::SelectOnly(int index)
{
    TKivo_PhotoBoxList* keep = Item(index);
    if (!keep)
        return;
    const bool was = keep->Selected();
    // The loop below runs over this copy, because FSelected is rebuilt before the handlers are
    // called. With items 2, 5 and 7 selected, SelectOnly(5) reports 2 and 7 as deselected and
    // raises nothing for 5.
    const std::vector<TKivo_PhotoBoxList*> before = FSelected;
    FSelecterSelected.clear();
    FSelected.clear();
    if (was)
        FSelected.push_back(keep);
    for (TKivo_PhotoBoxList* item : before) {
        if (item == keep)
            continue;
        item->SetSelected(false);
        if (FOnSelectNode)
            FOnSelectNode(this, item, false);
    }
    // Focus and the anchor for later Shift selections move before the new item's own event is
    // raised, but after the events of the deselected items.
    SetFocused(index);
    FBased = index;
    if (!was)
        Select(index, true);
}

void TKivo_BoxList::DeselectEverything()
{
    // Emptying FSelected first means that handlers already find the list without a selection.
    // Focus and FBased stay, so a caller that wants them gone resets them itself.
    const std::vector<TKivo_PhotoBoxList*> before = FSelected;
    FSelected.clear();
    for (TKivo_PhotoBoxList* item : before) {
        item->SetSelected(false);
        if (FOnSelectNode)
            FOnSelectNode(this, item, false);
    }
}

void TKivo_BoxList::SelectRange(int q)
{
    // The range runs between the anchor FBased and q in either direction, and FBased itself does
    // not move, so repeated Shift steps pivot on the same item. With FBased = 2, q = 5 and 8
    // items, 0 to 1 and 6 to 7 are deselected and 2 to 5 selected; only items that change raise an
    // event.
    const int n = GetChildCount();
    const int lo = std::min(FBased, q);
    const int hi = std::max(FBased, q);
    for (int i = 0; i < std::min(lo, n); ++i)
        if (GetSelected(i))
            Select(i, false);
    // FBased is -1 when there is no anchor, and this test keeps the loop from starting at that
    // index.
    if (lo >= 0)
        for (int i = lo; i <= hi && i < n; ++i)
            if (!GetSelected(i))
                Select(i, true);
    for (int i = std::max(hi + 1, 0); i < n; ++i)
        if (GetSelected(i))
            Select(i, false);
}

// ---------------------------------------------------------------------------------------------
// The rubber band

TKivo_StateVar TKivo_BoxList::ScaledState(const TKivo_StateVar& state)
{
    // The selecter is given offsets in pixels while the renderer's picking takes fractions, so the
    // scaling is done on a copy: 0.25 of a content width of 2000 becomes 500.
    TKivo_StateVar scaled = state;
    int w = 0, h = 0;
    IdealSize(GetRenderer(), state, w, h);
    scaled.OffsetX = state.OffsetX * float(w);
    scaled.OffsetY = state.OffsetY * float(h);
    return scaled;
}

void TKivo_BoxList::BeginBandSelection(const TKivo_StateVar&, TShiftState Shift)
{
    // The selecter's rectangle is read here, so its MouseDown must have run first. It becomes the
    // "previous" rectangle of the first UpdateBandSelection.
    FSelectionRect = { float(FSelecter->X()), float(FSelecter->Y()), float(FSelecter->Width()),
        float(FSelecter->Height()) };
    // Starting with an empty set means that the band changes only items it has covered itself,
    // which lets Shift or Ctrl keep an earlier selection.
    FSelecterSelected.clear();
    if (!(Shift & (shift::Shift | shift::Ctrl))) {
        SetFocused(-1);
        FBased = -1;
    }
}

void TKivo_BoxList::BandItems(const TKivo_StateVar& state, const TSelectionRect& rect, bool add)
{
    // Only the band's own set FSelecterSelected changes here, with each item held once; selecting
    // and reporting is left to UpdateBandSelection, which compares the set before and after.
    std::vector<int> nodes;
    GetRenderer()->Pick(state, nodes, rect.X, rect.Y, rect.Width, rect.Height, FGroup.get());
    for (const int i : nodes) {
        TKivo_PhotoBoxList* item = i >= 0 && i < GetChildCount() ? Item(i) : nullptr;
        if (!item)
            continue;
        if (!add)
            FSelecterSelected.erase(
                std::remove(FSelecterSelected.begin(), FSelecterSelected.end(), item),
                FSelecterSelected.end());
        else if (!Contains(FSelecterSelected, item))
            FSelecterSelected.push_back(item);
    }
}

void TKivo_BoxList::UpdateBandSelection(const TKivo_StateVar& state, TShiftState Shift)
{
    const std::vector<TKivo_PhotoBoxList*> before = FSelecterSelected;
    const TSelectionRect rect = NonNegative({ float(FSelecter->X()), float(FSelecter->Y()),
        float(FSelecter->Width()), float(FSelecter->Height()) });
    if (rect.Width != 0 && rect.Height != 0) {
        // Items under the previous rectangle go out first and those under the new one come in, so
        // an item covered by both ends up in the set again and counts as unchanged.
        BandItems(state, FSelectionRect, false);
        BandItems(state, rect, true);
    }
    // With Ctrl an item flips both on entering and on leaving the band: a selected picture is
    // deselected while the band covers it and selected again once the band withdraws.
    const bool toggle = (Shift & shift::Ctrl) != 0;
    auto change = [&](TKivo_PhotoBoxList* item, bool entered) {
        const int index = FGroup->getChildIndex(item);
        Select(index, toggle ? !item->Selected() : entered);
    };
    for (TKivo_PhotoBoxList* item : before)
        if (!Contains(FSelecterSelected, item))
            change(item, false);
    // A copy is walked because Select calls handlers, which could lead to a change of the set
    // during the loop.
    for (TKivo_PhotoBoxList* item : std::vector<TKivo_PhotoBoxList*>(FSelecterSelected))
        if (!Contains(before, item))
            change(item, true);
    FSelectionRect = rect;
}

// ---------------------------------------------------------------------------------------------
// Hover

void TKivo_BoxList::RaiseOver(const TKivo_StateVar& state, const TMouseOverNodeEvent& event)
{
    // FOver is -1 over empty space and may outlive a removed item, so the range is tested before
    // every report.
    if (!event || FOver < 0 || FOver >= GetChildCount())
        return;
    float X = 0, Y = 0, Width = 0, Height = 0;
    GetNodeRect(FOver, X, Y, Width, Height);
    int w = 0, h = 0;
    IdealSize(GetRenderer(), state, w, h);
    event(Item(FOver), FOver, X + float(w) * state.OffsetX, Y + float(h) * state.OffsetY, Width,
        Height);
}

void TKivo_BoxList::DoMouseEnterNode(const TKivo_StateVar& state)
{
    RaiseOver(state, FOnMouseEnterNode);
}

void TKivo_BoxList::DoMouseOverNode(const TKivo_StateVar& state)
{
    RaiseOver(state, FOnMouseOverNode);
}

void TKivo_BoxList::DoMouseLeaveNode(const TKivo_StateVar& state)
{
    RaiseOver(state, FOnMouseLeaveNode);
}

void TKivo_BoxList::Hover(TKivo_StateVar& state, int X, int Y)
{
    const int o = PickItem(state, float(X), float(Y));
    // The order matters, as the reports read FOver: leave needs the old index and enter the new
    // one. Moving from item 3 to empty space reports leave for 3, and the enter and over calls
    // then raise nothing.
    if (o != FOver) {
        DoMouseLeaveNode(state);
        FOver = o;
        DoMouseEnterNode(state);
    }
    DoMouseOverNode(state);
}

// ---------------------------------------------------------------------------------------------
// Events

void TKivo_BoxList::MouseDown(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y)
{
    Guard guard(*this);
    FButtonDown = true;
    FMouseX = X;
    FMouseY = Y;
    // The selecter works on this copy, while picking and the renderer get the caller's state.
    TKivo_StateVar scaled = ScaledState(state);
    FSelecter->Reset(scaled, X, Y);
    // -1 tells MouseUp that no selection step was put off until the release.
    FNodeToSelectOnMouseUp.index = -1;

    const int q = PickItem(state, float(X), float(Y));
    FDragAllowed = q >= 0;
    FIsDragging = false;
    FInterListIndex.Reset();
    // This is the button the renderer is told: a right press on a picture with Shift or Ctrl held
    // is passed on as a left one.
    int button = Button;
    if (q >= 0) {
        if (Shift & shift::Shift) {
            if (Button == kLeftButton) {
                // Only the focus moves, not FBased, so the next Shift-click extends from the same
                // anchor.
                SetFocused(q);
                SelectRange(q);
            } else if (Button == kRightButton) {
                button = kLeftButton;
            }
        } else if (Shift & shift::Ctrl) {
            // The toggle waits for the release, so a Ctrl press that turns into a drag leaves the
            // selection as it is.
            if (Button == kLeftButton)
                FNodeToSelectOnMouseUp = { q, false };
            else if (Button == kRightButton)
                button = kLeftButton;
        } else if (Button != kLeftButton && SelectedCount() > 1) {
            // A right-click keeps a multiple selection.
        } else if (GetSelected(q)) {
            // The others go on release, unless the selection is dragged.
            FNodeToSelectOnMouseUp = { q, true };
        } else {
            SelectOnly(q);
        }
    } else {
        if (!(Shift & (shift::Shift | shift::Ctrl))) {
            DeselectEverything();
            SetFocused(-1);
            FBased = -1;
        }
        // This has to come before BeginBandSelection, which takes the band's first rectangle from
        // the selecter.
        FSelecter->MouseDown(scaled, Button, Shift, X, Y);
        BeginBandSelection(state, Shift);
    }
    if (FOnBindNode && FFocused >= 0 && FFocused < GetChildCount())
        FOnBindNode(this, Item(FFocused));
    // A press on empty space is reported with the list itself as the node.
    if (q == -1 && FOnSelectNode)
        FOnSelectNode(this, this, true);
    GetRenderer()->MouseDown(state, button, Shift, X, Y);
}

void TKivo_BoxList::MouseMove(TKivo_StateVar& state, TShiftState Shift, int X, int Y)
{
    Guard guard(*this);
    if (!(Shift & shift::Left))
        FButtonDown = false;
    if (!FButtonDown) {
        // A release outside the panel went unseen: the drag ends here.
        if (FIsDragging)
            Drop(state, Shift, X, Y);
        Hover(state, X, Y);
        return;
    }
    TKivo_BoxListRenderer* renderer = GetRenderer();
    // A drag starts only beyond a third of the renderer's smaller side, and at least 8 pixels. For
    // 160 x 120 the limit is 40: a move of (24, 32) gives 576 + 1024 = 1600, which is not above 40
    // * 40, while (25, 32) starts the drag.
    const double t = std::max(double(std::min(renderer->Width(), renderer->Height())) / 3, 8.0);
    const double r = std::nearbyint(t);
    const double dx = X - FMouseX, dy = Y - FMouseY;
    if (FDragAllowed && r * r < dx * dx + dy * dy) {
        // The insertion place is found before BeginDrag is called, and again on each move past the
        // limit.
        FInterListIndex = PickInsertion(state, float(X), float(Y));
        if (!FIsDragging) {
            FIsDragging = true;
            BeginDrag(Shift, X, Y);
        }
        ++state.Animated;
        return;
    }
    TKivo_StateVar scaled = ScaledState(state);
    FSelecter->MouseMove(scaled, Shift, X, Y);
    UpdateBandSelection(state, Shift);
    state.Refresh = true;
}

void TKivo_BoxList::MouseUp(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y)
{
    Guard guard(*this);
    FButtonDown = false;
    FMouseX = X;
    FMouseY = Y;
    // A drag ends before the put-off selection step is looked at, so dragging several pictures
    // keeps them all selected.
    if (FIsDragging) {
        Drop(state, Shift, X, Y);
        return;
    }
    const int p = FNodeToSelectOnMouseUp.index;
    if (p < 0) {
        TKivo_StateVar scaled = ScaledState(state);
        FSelecter->MouseUp(scaled, Button, Shift, X, Y);
    } else if (FNodeToSelectOnMouseUp.Deselect) {
        SelectOnly(p);
    } else if (p < GetChildCount()) {
        // The index dates from the press, so it was checked again above. SetSelected is used
        // instead of Select so that focus and anchor are in place before the event is raised.
        const bool value = !GetSelected(p);
        SetSelected(p, value);
        SetFocused(p);
        FBased = p;
        if (FOnSelectNode)
            FOnSelectNode(this, Item(p), value);
    }
}

void TKivo_BoxList::MouseLeave(TKivo_StateVar& state, int X, int Y)
{
    Guard guard(*this);
    // With a button held, the hover state is left alone and a band or drag goes on outside the
    // panel.
    if (FButtonDown)
        return;
    Hover(state, X, Y);
}

void TKivo_BoxList::MouseWheel(
    TKivo_StateVar& state, TShiftState Shift, float WheelDelta, int X, int Y)
{
    {
        Guard guard(*this);
        int w = 1, h = 1;
        const kivo3d::Viewport port = TKivo_BoxListRenderer::ViewportOf(state);
        GetIdealViewPort(w, h, port);
        TKivo_BoxListRenderer* renderer = GetRenderer();
        if (w != 0 && h != 0) {
            // Continue from where the panel's scroll bars are.
            renderer->UpdateOffset(state, false);
            // Dividing by h turns the wheel step into a fraction of the content, and the minus
            // sign makes a positive delta lower the offset. The last two arguments are the share
            // of the content that does not fit the viewport: 2000 high in a port of 500 gives 1500
            // / 2000 = 0.75.
            renderer->IncrementOffset(-(renderer->Height() / 1000 * WheelDelta) / float(h),
                (float(w) + float(port.X) - float(port.Width)) / float(w),
                (float(h) + float(port.Y) - float(port.Height)) / float(h));
        }
        state.OffsetX = renderer->OffsetX();
        state.OffsetY = renderer->OffsetY();
    }
    // The content moved under a resting pointer, so a move at the same place brings hover, band or
    // drag up to date with the new offsets.
    MouseMove(state, Shift, X, Y);
}

void TKivo_BoxList::KeyDown(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift)
{
    if (Key < kFirstCursorKey || Key > kLastCursorKey)
        return;
    Guard guard(*this);
    TKivo_BoxListRenderer* renderer = GetRenderer();
    // The renderer moves its own focus index; the list then compares it with FFocused and follows
    // only if it changed.
    renderer->KeyDown(state, Key, Shift);
    renderer->UpdateOffset(state, true);
    const int f = renderer->Focused();
    if (FFocused == f)
        return;
    // A list without that picture (an empty one, above all) neither focuses nor selects it.
    if (f < 0 || f >= GetChildCount())
        return;
    // Shift is tested before Ctrl, so with both held the range is extended from FBased.
    if (Shift & shift::Shift) {
        SetFocused(f);
        SelectRange(f);
        return;
    }
    // With Ctrl alone the list's focus and selection stay put, though the renderer's focus and the
    // scroll offset may have moved.
    if (Shift & shift::Ctrl)
        return;
    SelectOnly(f);
    if (FOnBindNode)
        FOnBindNode(this, Item(f));
}

void TKivo_BoxList::DragMouseOver(TKivo_StateVar& state, TShiftState, int X, int Y)
{
    Guard guard(*this);
    FInterListIndex = PickInsertion(state, float(X), float(Y));
    ++state.Animated;
}

void TKivo_BoxList::DropPosition(const TKivo_StateVar& state, int X, int Y, int& index, bool& over)
{
    const TInterListIndex r = PickInsertion(state, float(X), float(Y));
    over = !r.before && !r.after;
    // The result is a slot to insert at: after item 4 gives 5, before it gives 4, and over it
    // gives 4 with `over` set.
    index = r.after ? r.index + 1 : r.index;
}

void TKivo_BoxList::DragMouseOver(
    TKivo_StateVar& state, TShiftState, int X, int Y, int& index, bool& over)
{
    // This overload hands the place to the caller and leaves FInterListIndex untouched, unlike the
    // one above.
    DropPosition(state, X, Y, index, over);
    ++state.Animated;
}
