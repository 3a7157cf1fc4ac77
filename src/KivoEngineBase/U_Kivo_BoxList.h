// The photo grid of the album editor as a node: the album's pictures are its children, with
// the album-wide settings the published pages read, the selection and the focused picture, the
// sort, the move requests of drag and drop, four layout renderers with a cross-fade between
// layout modes, and a prerender thread of its own that loads the thumbnails of the pictures in
// view.
//
// Threads: the main thread edits the list; the render thread draws it; the list's prerender
// thread prepares and, once it is done with them, frees the pictures the list removed. The
// list never frees a picture itself. Its node lock (re-entrant) guards the items, the
// positions and the layout against the other threads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileResult.h"
#include "U_Bitmap32.h"
#include "U_Kivo_BoxListRenderMode.h"
#include "U_Kivo_Command.h"
#include "U_Kivo_Listener.h"
#include "U_Kivo_PreRenderer.h"

class TBitmap32;
class TKivo_BoxListAnimation;
class TKivo_BoxListRenderer;
class TKivo_InterList;
class TKivo_PhotoBoxList;
class TKivo_PhotoBoxListTemplate;
class TKivo_Selecter;
class TKivo_Timer;

enum TKivo_SORT_MODE : int {
    KIVO_NO_SORT = 0,
    KIVO_SORT_BY_NAME = 1,
    KIVO_SORT_BY_DATE = 2,
    KIVO_SORT_BY_RANGE = 3,
    KIVO_SORT_BY_TYPE = 4,
    KIVO_SORT_BY_SIZE = 5,
};

// The picture whose selection a mouse press leaves to the release.
struct TNodeSelected {
    int index = -1;
    bool Deselect = false;
};

// Where dragged pictures would land: before or after the picture at index, or onto it.
struct TInterListIndex {
    int index = -1;
    bool before = false;
    bool after = false;
    void Reset() { *this = TInterListIndex(); }
    bool IsValid() const { return index >= 0; }
};

// The rubber band's rectangle at the previous mouse move.
struct TSelectionRect {
    float X = 0, Y = 0, Width = 0, Height = 0;
};

// The list's events (the project has events of the same names with other arguments).
using TBindNodeEvent = std::function<void(TKivo_Node* Sender, TKivo_Node* node)>;
using TSelectNodeEvent = std::function<void(TKivo_Node* Sender, TKivo_Node* node, bool Selected)>;
// A request to move the pictures that Src holds (in list order) into Dst at index.
using TMoveNodeEvent
    = std::function<void(TKivo_Node* Sender, TKivo_Node* Dst, int index, TKivo_Node* Src)>;
using TMouseOverNodeEvent
    = std::function<void(TKivo_Node* node, int Index, float x, float y, float w, float h)>;

namespace boxlist {

// A temporary group that names pictures without owning them: the Src of a move request.
class TNodeRefs : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TNodeRefs";
    const char* ClassName() const override { return kClassName; }
    int GetChildCount() const override { return static_cast<int>(FNodes.size()); }
    TKivo_Node* GetChild(int index) const override;
    void Append(TKivo_Node* node) { FNodes.push_back(node); }

private:
    std::vector<TKivo_Node*> FNodes;
};

} // namespace boxlist

// The icon of the box lists' descriptor ("BM_BOXLIST"), loaded and freed by the album module's
// start-up and shut-down steps; nil while it is not loaded.
void LoadBoxListIcon();
void FreeBoxListIcon();
TBitmap32* BoxListIcon();

class TKivo_BoxList : public TKivo_Listener {
public:
    static constexpr const char* kClassName = "TKivo_BoxList";
    const char* ClassName() const override { return kClassName; }

    // Empty, in the standard grid; the prerender thread starts with the first thumbnail asked.
    TKivo_BoxList();
    // Hands every picture to the prerender thread, which frees them once it is done.
    ~TKivo_BoxList() override;

    // The pictures are the children.
    int GetChildCount() const override;
    TKivo_Node* GetChild(int index) const override;
    void InitInfo() override;
    // Also names the publication folder while it has no name.
    void SetName(const std::string& value) override;
    double GetDuration() const override { return -1.0; }
    std::string GetNodeType() const override { return "BoxList"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Add, Insert, Remove and Extract keep each renderer's positions, the selection and the
    // focus in step with the pictures. Only photo items are taken.
    bool Add(std::unique_ptr<TKivo_Node>& node) override;
    bool Insert(int index, std::unique_ptr<TKivo_Node>& node) override;
    // The picture goes to the prerender thread, which frees it; true also for a non-child.
    bool Remove(TKivo_Node* node) override;
    std::unique_ptr<TKivo_Node> Extract(TKivo_Node* node) override;
    // Quotes in the texts travel as the entity "&quot;"; the template folder is stored by its
    // last name and read back below the program's own Template folder.
    void AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo) override;
    std::unique_ptr<TKivo_XmlElem> GenXML(TKivo_XmlElem* parent) const override;
    // Photo items (and their descendants) only.
    bool Accept(const TKivo_Node* node) const override;
    // Lays out when stale, advances the cross-fade, scrolls while dragging, and queues the
    // thumbnails that came into view.
    void idle(TKivo_StateVar& state) override;

    using TKivo_Listener::PreRender;
    bool GetFullyPrerendered() const override;
    // Queues the pictures in view with the prerender thread, quick thumbnails first.
    void PreRender(const TKivo_StateVar& state) override;
    // Draws the pictures in view with the current renderer's templates.
    void Render(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    // Queues every picture at the state's level.
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override;
    void GetIdealViewPort(int& Width, int& Height, const kivo3d::Viewport& viewport) override;

    // Removes every picture.
    virtual void Clear();
    // Applies a template's "template.xml": its colours, frame, grid, navigation position,
    // paths, picture size and page extension, never the album's title, page or folder names.
    // A missing file changes nothing; in a damaged one what reads before the damage applies,
    // the template defaults stand for the rest.
    virtual void ImportTemplate(const std::string& filename);
    // Writes the list's settings as a template's "template.xml", replacing any earlier file
    // in one step; the failure when it cannot be written.
    platform::FileResult ExportTemplate(const std::string& filename);
    // The data file the album's viewer reads, which its page names through "%DATAFILE%" (to
    // fetch it early); none for a plain photo grid.
    virtual std::string DataFileName() const { return {}; }
    // Fills an album page's placeholders with the list's values: `Stream` holds the page's
    // bytes (UTF-8 or UTF-16 by their byte-order mark, Windows-1252 without one) and gets the
    // filled page as UTF-8 with a byte-order mark and CR LF line ends. The title, comments and
    // bottom text are escaped for the place of the page each lands in.
    void FillPageTemplate(std::string& Stream, const std::string& Version) const;

    // Moves a child to index; false when the node is not a child.
    bool Move(int index, TKivo_Node* node);
    // Rebuilds one picture's thumbnail: its cache file is deleted and its prepared state
    // dropped. Errors (no cache file, a locked file) are swallowed.
    void Refresh(int Index);
    // The first picture of exactly that file name.
    void Refresh(const std::string& Filename);
    // Each picture whose file is gone while its thumbnail is still prepared is refreshed, so
    // that it is drawn as a picture that cannot be shown; the number refreshed.
    int RefreshMissingPictures();

    // Sorting. Sort puts the pictures in the order of SortMode and SortCreaseOrder in place.
    void Sort();
    // The order a sort would give: entry k is the current index of the picture that goes to
    // position k. Equal pictures keep their order; KIVO_NO_SORT keeps every picture.
    std::vector<int> SortOrder(TKivo_SORT_MODE mode, bool ascending) const;
    // Puts the pictures in `order` (as SortOrder gives it). The positions, the selection and
    // the focus follow their pictures. False, and nothing changes, for an order that is not a
    // permutation of the pictures.
    bool Reorder(const std::vector<int>& order);
    TKivo_SORT_MODE SortMode() const { return FSortMode; }
    // Sorts when the value changes.
    void SetSortMode(TKivo_SORT_MODE value);
    bool SortCreaseOrder() const { return FSortCreaseOrder; }
    void SetSortCreaseOrder(bool value);
    // Stores the sort mode and direction without sorting (the sort command does the sorting).
    void StoreSortMode(TKivo_SORT_MODE mode, bool ascending);

    // Selection and focus.
    bool GetSelected(int index) const;
    void SetSelected(int index, bool value);
    void SelectAll(bool Selected);
    void DeselectAll();
    int SelectedCount() const { return static_cast<int>(FSelected.size()); }
    // The selected pictures in selection order.
    const std::vector<TKivo_PhotoBoxList*>& Selection() const { return FSelected; }
    int GetFocused() const { return FFocused; }
    void SetFocused(int Focused);
    int Based() const { return FBased; }
    void SetBased(int value) { FBased = value; }

    // Pointer and keys, on the main thread. The buttons held reach the list as the Left,
    // Right and Middle bits of Shift, filled in by the panel from the event itself; the list
    // never asks the system for the button state.
    // A press selects (plain, Ctrl, Shift), starts the band on empty space, or arms a drag.
    void MouseDown(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y) override;
    // Hover without a button; with the left button down, the drag or the band.
    void MouseMove(TKivo_StateVar& state, TShiftState Shift, int X, int Y) override;
    // Ends the drag (Drop), the band, or applies the selection the press left to it.
    void MouseUp(TKivo_StateVar& state, int Button, TShiftState Shift, int X, int Y) override;
    void MouseLeave(TKivo_StateVar& state, int X, int Y) override;
    // Scrolls the current renderer, never past either end.
    void MouseWheel(
        TKivo_StateVar& state, TShiftState Shift, float WheelDelta, int X, int Y) override;
    // The cursor keys move the focus (Shift: range, Ctrl: focus only in the renderer).
    void KeyDown(TKivo_StateVar& state, std::uint16_t Key, TShiftState Shift) override;
    void KeyUp(TKivo_StateVar&, std::uint16_t, TShiftState) override { }
    void KeyPress(TKivo_StateVar&, char16_t) override { }
    // Files dragged over the list from outside: the marker follows the pointer.
    void DragMouseOver(TKivo_StateVar& state, TShiftState Shift, int X, int Y) override;
    void DragMouseOver(
        TKivo_StateVar& state, TShiftState Shift, int X, int Y, int& index, bool& over) override;
    // Where files dropped at the point would go: index to insert at, over when onto a cell.
    void DropPosition(const TKivo_StateVar& state, int X, int Y, int& index, bool& over);

    // The picture whose cell holds the viewport point, -1 for none.
    int PickItem(const TKivo_StateVar& state, float x, float y);
    // The insertion point under the viewport point.
    TInterListIndex PickInsertion(const TKivo_StateVar& state, float x, float y);
    // The cell of picture Index in the scene: upper left corner and size; unchanged outputs
    // for an index outside the list.
    void GetNodeRect(int Index, float& X, float& Y, float& Width, float& Height);
    // The cell of the first picture of exactly that file in viewport pixels; empty (all 0)
    // when no picture has it.
    TRect GetNodeRect(const std::string& filename, const TKivo_StateVar& state);
    int Over() const { return FOver; }
    bool ButtonDown() const { return FButtonDown; }
    TKivo_Selecter* Selecter() const { return FSelecter.get(); }

    // Drag and drop: ends a drag by asking OnMoveNode to move the selection to the
    // insertion point.
    void Drop(const TKivo_StateVar& state, TShiftState Shift, int X, int Y);
    void BeginDrag(TShiftState Shift, int X, int Y);
    const TInterListIndex& InterListIndex() const { return FInterListIndex; }
    void SetInterListIndex(const TInterListIndex& value) { FInterListIndex = value; }
    bool IsDragging() const { return FIsDragging; }
    void SetIsDragging(bool value) { FIsDragging = value; }

    // Layout modes.
    TKivo_BoxListRenderer* GetRenderer() const;
    TKivo_BoxListRenderer* Renderer() const { return GetRenderer(); }
    // The four renderers in mode order (default, standard, sorted, preview).
    TKivo_BoxListRenderer* RendererAt(int index) const;
    EKivo_RenderMode RenderMode() const { return FRenderMode; }
    // Starts the cross-fade to another mode; the mode changes when the fade reaches it.
    void SetRenderMode(EKivo_RenderMode value);
    double AnimationDuration() const { return FAnimationDuration; }
    void SetAnimationDuration(double value);
    float FadeAlpha() const { return FAlpha; }
    TKivo_BoxListAnimation* Animation() const { return FAnimation; }
    // Recomputes the renderers' positions when the layout is stale or the viewport resized.
    void UpdateLayout(const TKivo_StateVar& state);
    bool Remaped() const { return FRemaped; }
    // The visible range at the last prerender scheduling (last < first: none known).
    int First() const { return FFirst; }
    int Last() const { return FLast; }

    // The prerender thread.
    TKivo_PreRenderer& Prerenderer() { return *FPrerenderer; }
    bool Prerendering() const;
    void SetPrerendering(bool value);
    void SetOnPrerender(TOnPrerenderedEvent value);
    void SetOnPrerendered(TOnPrerenderedEvent value);
    int GetPrerenderedChildCount() const { return FPrerenderedChildCount; }
    // Limits every picture's thumbnail and rebuilds it.
    void SetThumbMemoryWidth(int value);
    void SetThumbMemoryHeight(int value);
    int ThumbMemoryWidth() const { return FThumbMemoryWidth; }
    int ThumbMemoryHeight() const { return FThumbMemoryHeight; }

    // Copies the settings, clones of the pictures and of the renderers (their templates
    // start from the defaults); not the sort, the mode, the events, the selection or the
    // focus.
    void Assign(const TKivo_BoxList& source);

    // The album settings.
    TColor4b FontColor() const { return FFontColor; }
    void SetFontColor(const TColor4b& v) { FFontColor = v; }
    TColor4b TextColor() const { return FTextColor; }
    void SetTextColor(const TColor4b& v) { FTextColor = v; }
    TColor4b FrameColor() const { return FFrameColor; }
    void SetFrameColor(const TColor4b& v) { FFrameColor = v; }
    TColor4b BGColor() const { return FBGColor; }
    void SetBGColor(const TColor4b& v) { FBGColor = v; }
    TColor4b CaptionTextColor() const { return FCaptionTextColor; }
    void SetCaptionTextColor(const TColor4b& v) { FCaptionTextColor = v; }
    int FrameWidth() const { return FFrameWidth; }
    void SetFrameWidth(int v) { FFrameWidth = v; }
    int StagePadding() const { return FStagePadding; }
    void SetStagePadding(int v) { FStagePadding = v; }
    int ThumbnailColumns() const { return FThumbnailColumns; }
    void SetThumbnailColumns(int v) { FThumbnailColumns = v; }
    int ThumbnailRows() const { return FThumbnailRows; }
    void SetThumbnailRows(int v) { FThumbnailRows = v; }
    int NavPosition() const { return FNavPosition; }
    void SetNavPosition(int v) { FNavPosition = v; }
    std::string Title() const { return FTitle; }
    void SetTitle(const std::string& v) { FTitle = v; }
    std::string Comments() const { return FComments; }
    void SetComments(const std::string& v) { FComments = v; }
    std::string PDP() const { return FPDP; }
    void SetPDP(const std::string& v) { FPDP = v; }
    bool EnableRigthClickOpen() const { return FEnableRigthClickOpen; }
    void SetEnableRigthClickOpen(bool v) { FEnableRigthClickOpen = v; }
    std::string BackgroundImagePath() const { return FBackgroundImagePath; }
    void SetBackgroundImagePath(const std::string& v) { FBackgroundImagePath = v; }
    std::string ImagePath() const { return FImagePath; }
    void SetImagePath(const std::string& v) { FImagePath = v; }
    std::string ThumbPath() const { return FThumbPath; }
    void SetThumbPath(const std::string& v) { FThumbPath = v; }
    int MaxImageWidth() const { return FMaxImageWidth; }
    void SetMaxImageWidth(int v) { FMaxImageWidth = v; }
    int MaxImageHeight() const { return FMaxImageHeight; }
    void SetMaxImageHeight(int v) { FMaxImageHeight = v; }
    int Quality() const { return FQuality; }
    void SetQuality(int v) { FQuality = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    std::string FileName() const;
    void SetFileName(const std::string& v);
    std::string FolderName() const;
    void SetFolderName(const std::string& v);
    std::string FileExt() const;
    void SetFileExt(const std::string& v);
    std::string TemplatePath() const;
    // Stores the folder and reads its "template.xml".
    void SetTemplatePath(const std::string& v);
    const kivo3d::Viewport& Viewport() const { return FViewport; }
    void SetViewport(const kivo3d::Viewport& v) { FViewport = v; }

    // Events, each raised only when assigned.
    void SetOnBindNode(TBindNodeEvent v) { FOnBindNode = std::move(v); }
    void SetOnSelectNode(TSelectNodeEvent v) { FOnSelectNode = std::move(v); }
    void SetOnMoveNode(TMoveNodeEvent v) { FOnMoveNode = std::move(v); }
    const TMoveNodeEvent& OnMoveNode() const { return FOnMoveNode; }
    void SetOnMouseEnterNode(TMouseOverNodeEvent v) { FOnMouseEnterNode = std::move(v); }
    void SetOnMouseOverNode(TMouseOverNodeEvent v) { FOnMouseOverNode = std::move(v); }
    void SetOnMouseLeaveNode(TMouseOverNodeEvent v) { FOnMouseLeaveNode = std::move(v); }

    // The folder the program keeps its album templates in: "Template" in the program's data
    // folder beside the executable, with a trailing "/".
    static std::string TemplateFolder();
    // A template folder named by a project, found below `root` (TemplateFolder() when empty)
    // and never outside it: the part of `stored` after its last "Template" component when that
    // folder exists below root, else the first folder below root, nested ones included
    // (shallowest, then in name order), named as its last component; root + that name when
    // there is none. Empty for an empty path or one whose last component is "." or "..".
    static std::string ResolveTemplatePath(std::string_view stored, std::string root = {});

private:
    void RendererChanged();
    void AnimationChanged(TKivo_BoxListAnimation* animation);
    // Steps shared by Add and Insert once the group took the node at `index`.
    void Taken(TKivo_Node* node, int index);
    // Takes the node out of the selection group (not its flag).
    void Unselect(const TKivo_Node* node);
    void ForgetVisibleRange();
    TKivo_PhotoBoxList* Item(int index) const;
    // The state the captions are drawn with: the caller's with the grid's caption font.
    TKivo_StateVar CaptionState(const TKivo_StateVar& state) const;
    // Queues the renderable pictures of [first, last] at each level up to the largest any of
    // them has; `ranges` in the order they are queued.
    void QueueLevels(TKivo_StateVar state, const std::vector<std::pair<int, int>>& ranges);
    void ForgetOutside(int first, int last);
    // Input helpers.
    TKivo_PhotoBoxListTemplate* LendTemplate(int i);
    bool CellOffset(const TKivo_StateVar& state, int i, float x, float y, float& X, float& Y);
    TKivo_StateVar ScaledState(const TKivo_StateVar& state);
    void Select(int index, bool value);
    void SelectOnly(int index);
    void SelectRange(int q);
    void DeselectEverything();
    void BeginBandSelection(const TKivo_StateVar& state, TShiftState Shift);
    void UpdateBandSelection(const TKivo_StateVar& state, TShiftState Shift);
    void BandItems(const TKivo_StateVar& state, const TSelectionRect& rect, bool add);
    void Hover(TKivo_StateVar& state, int X, int Y);
    void DoMouseEnterNode(const TKivo_StateVar& state);
    void DoMouseOverNode(const TKivo_StateVar& state);
    void DoMouseLeaveNode(const TKivo_StateVar& state);
    void RaiseOver(const TKivo_StateVar& state, const TMouseOverNodeEvent& event);

    // Fields in their documented order. The node lock guards the items, the positions, the
    // layout values and the names the setters under it store; the rest is main thread only.
    bool FButtonDown = false;
    std::unique_ptr<TKivo_Group> FGroup;
    TKivo_Renderables FRenderer;
    std::unique_ptr<TKivo_PreRenderer> FPrerenderer;
    std::unique_ptr<TKivo_Timer> FSelfTimer;
    std::unique_ptr<TKivo_InterList> FInterList;
    std::vector<TKivo_PhotoBoxList*> FSelected; // not owned
    int FOver = 0;
    TKivo_SORT_MODE FSortMode = KIVO_NO_SORT;
    bool FSortCreaseOrder = true;
    TColor4b FFontColor;
    TColor4b FTextColor;
    TColor4b FFrameColor;
    TColor4b FBGColor;
    TColor4b FCaptionTextColor;
    int FFrameWidth = 20;
    int FStagePadding = 40;
    int FThumbnailColumns = 3;
    int FThumbnailRows = 3;
    int FNavPosition = 1;
    std::string FTitle = "BoxList";
    std::string FComments;
    std::string FPDP;
    bool FEnableRigthClickOpen = true;
    std::string FBackgroundImagePath;
    std::string FImagePath;
    std::string FThumbPath;
    int FMaxImageWidth = 1024;
    int FMaxImageHeight = 1024;
    int FQuality = 80;
    bool FVisible = true;
    EKivo_RenderMode FRenderMode = EKIVO_STANDARD_LIST;
    double FAnimationDuration = 1.0;
    std::string FFileName = "index.html";
    std::string FFolderName; // named by SetName while empty
    std::string FFileExt = ".php";
    std::string FTemplatePath;
    int FThumbMemoryWidth = 0;
    int FThumbMemoryHeight = 0;
    bool FPrerenderOnlyVisible = true;
    int FPrerenderedChildCount = 0;
    bool FRemaped = false;
    int FFocused = -1;
    int FBased = 0;
    kivo3d::Viewport FViewport {};
    TBindNodeEvent FOnBindNode;
    TSelectNodeEvent FOnSelectNode;
    TMoveNodeEvent FOnMoveNode;
    TMouseOverNodeEvent FOnMouseEnterNode;
    TMouseOverNodeEvent FOnMouseOverNode;
    TMouseOverNodeEvent FOnMouseLeaveNode;
    TNodeSelected FNodeToSelectOnMouseUp;
    bool FDragAllowed = false;
    bool FIsDragging = false;
    TInterListIndex FInterListIndex;
    int FMouseX = 0, FMouseY = 0;
    TSelectionRect FSelectionRect;
    std::unique_ptr<TKivo_Selecter> FSelecter;
    std::vector<TKivo_PhotoBoxList*> FSelecterSelected; // the band set, not owned
    TKivo_BoxListAnimation* FAnimation = nullptr; // owned through FSelfTimer
    float FAlpha = 1.0f;
    int FLastWidth = 0, LastHeight = 0;
    int FFirst = -1, FLast = -1;
};

// The undoable sort of a box list: one command for the whole new order, however many pictures
// change place. The list is addressed by its preorder index in the project. Each redo and undo
// raises the project's move event once for every picture that changed place.
class TKivo_SortNodesCommand : public TKivo_Command {
public:
    TKivo_SortNodesCommand(TKivo_SORT_MODE mode, bool ascending);
    // The first redo works out the order; later ones put it back. False when the list is gone
    // or no longer holds the pictures it sorted.
    bool redo() override;
    // Puts the pictures back in the order they had, with the sort mode they had.
    bool undo() override;
    void SetNode(TKivo_Node* list);
    TKivo_BoxList* Node() const;
    const std::vector<int>& Order() const { return FOrder; }

private:
    bool Apply(const std::vector<int>& order, TKivo_SORT_MODE mode, bool ascending);

    TKivo_SORT_MODE FMode;
    bool FAscending;
    TKivo_SORT_MODE FOldMode = KIVO_NO_SORT;
    bool FOldAscending = true;
    int FNodeRange = -1;
    bool FDone = false;
    std::vector<int> FOrder;
};
