/*
 * Keeps the cell values of a box list layout and makes the four cell templates from them at first
 * use. A setter writes FLooks under FCellLock and passes the value to the template if there is
 * one; getters read FLooks, so asking for a size makes no template. Once FTemplatesMade is set the
 * templates are reached without the lock. Changes to size, spacing or captions then reach the list
 * through UpdateParent. The layout operations here are neutral base versions.
 */
#include "U_Kivo_BoxListRenderer.h"

#include "KivoSystemColors.h"
#include "U_Kivo_PhotoBoxListTemplate.h"
#include "U_Kivo_PhotoPosition.h"

// Starts from the defaults in TCellLook. FLooks is written without the lock, as no other thread
// can know the object yet.
TKivo_BoxListRenderer::TKivo_BoxListRenderer()
{
    FLooks[kFocusedCell].BorderColor = syscolors::clActiveCaption;
    FLooks[kFocusedCell].BorderWidth = 3;
    FLooks[kStdCell].BorderWidth = 1;
    FLooks[kStdCell].BorderColor = syscolors::clBtnFace;
    FLooks[kOverCell].BorderWidth = 1;
    FLooks[kOverCell].BorderColor = syscolors::clBtnFace;
    FLooks[kOverCell].Alpha = 1.0f;
    FLooks[kSelectedCell].BorderColor = syscolors::clActiveCaption;
    FLooks[kSelectedCell].BorderWidth = 3;
    // The setters reach all four looks at once. No template exists and no update handler is set
    // yet, so nothing else happens.
    SetWidth(64);
    SetHeight(96);
}

// Defined here, where the template class is complete: the unique_ptr members must be able to
// delete templates, and the header only declares that class forward.
TKivo_BoxListRenderer::~TKivo_BoxListRenderer() = default;

void TKivo_BoxListRenderer::InitInfo()
{
    MakeNodeInfo("BoxListRenderer");
}

std::unique_ptr<TKivo_Node> TKivo_BoxListRenderer::Clone() const
{
    // Assign takes over the group part, not the looks: the clone of a renderer set to a width of
    // 128 starts at 64 again.
    auto node = New<TKivo_BoxListRenderer>();
    node->Assign(*this);
    return node;
}

bool TKivo_BoxListRenderer::Accept(const TKivo_Node* node) const
{
    // Classes derived from the position type pass too; nil fails.
    return dynamic_cast<const TKivo_PhotoPosition*>(node) != nullptr;
}

namespace {

// Copies a whole look into a new template. A field added to TCellLook must be added here too, or
// values set before the templates are made would not reach them.
void ApplyLook(TKivo_PhotoBoxListTemplate& cell, const auto& look)
{
    cell.SetWidth(look.Width);
    cell.SetHeight(look.Height);
    cell.SetDeltaX(look.DeltaX);
    cell.SetDeltaY(look.DeltaY);
    cell.SetShowText(look.ShowText);
    cell.SetBorderWidth(look.BorderWidth);
    cell.SetBorderColor(look.BorderColor);
    cell.SetAlpha(look.Alpha);
}

} // namespace

void TKivo_BoxListRenderer::MakeTemplates() const
{
    std::lock_guard guard(FCellLock);
    // Two threads can both find the flag unset and come here. The second waits for the lock, then
    // sees the flag and leaves, so templates already handed out are not replaced. The mutex gives
    // the ordering, so a relaxed read is enough.
    if (FTemplatesMade.load(std::memory_order_relaxed))
        return;
    for (int kind = 0; kind < kCellKinds; ++kind) {
        FTemplates[kind] = New<TKivo_PhotoBoxListTemplate>();
        ApplyLook(*FTemplates[kind], FLooks[kind]);
    }
    // Set last and with release order: a thread that reads true with acquire order also sees the
    // four finished pointers.
    FTemplatesMade.store(true, std::memory_order_release);
}

TKivo_PhotoBoxListTemplate* TKivo_BoxListRenderer::Template(TCellKind kind) const
{
    // Normally costs one atomic read. MakeTemplates takes FCellLock, so do not call this with the
    // lock held while the templates may be unmade.
    if (!FTemplatesMade.load(std::memory_order_acquire))
        MakeTemplates();
    return FTemplates[kind].get();
}

template <class F>
void TKivo_BoxListRenderer::ChangeCells(std::initializer_list<TCellKind> kinds, F change)
{
    // Look and template change under one lock, so a first use on another thread either builds from
    // the new value or has already built and gets it passed on. The callback must not call a
    // getter such as Width(), which would lock the same mutex again.
    std::lock_guard guard(FCellLock);
    const bool made = FTemplatesMade.load(std::memory_order_relaxed);
    for (TCellKind kind : kinds)
        change(FLooks[kind], made ? FTemplates[kind].get() : nullptr);
}

template <class F> auto TKivo_BoxListRenderer::ReadCell(TCellKind kind, F read) const
{
    // The plain auto return type yields a copy made under the lock, so no reference into FLooks
    // escapes.
    std::lock_guard guard(FCellLock);
    return read(FLooks[kind]);
}

bool TKivo_BoxListRenderer::GetFullyPrerendered() const
{
    // Asked first because the template getters below would make the templates.
    if (!TemplatesMade())
        return false;
    return FocusedTemplate()->GetFullyPrerendered() && StdTemplate()->GetFullyPrerendered()
        && SelectedTemplate()->GetFullyPrerendered() && OverTemplate()->GetFullyPrerendered();
}

void TKivo_BoxListRenderer::PreRender(const TKivo_StateVar& state)
{
    FocusedTemplate()->PreRender(state);
    SelectedTemplate()->PreRender(state);
    StdTemplate()->PreRender(state);
    OverTemplate()->PreRender(state);
    TKivo_Group::PreRender(state);
}

void TKivo_BoxListRenderer::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    TKivo_Group::PostRender(level);
    // Templates never made hold nothing to release.
    if (!TemplatesMade())
        return;
    FocusedTemplate()->PostRender(level);
    SelectedTemplate()->PostRender(level);
    StdTemplate()->PostRender(level);
    OverTemplate()->PostRender(level);
}

void TKivo_BoxListRenderer::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    FocusedTemplate()->PreRender(state, level);
    SelectedTemplate()->PreRender(state, level);
    StdTemplate()->PreRender(state, level);
    OverTemplate()->PreRender(state, level);
    TKivo_Group::PreRender(state, level);
}

void TKivo_BoxListRenderer::GetIdealViewPort(int& Width, int& Height, const kivo3d::Viewport&)
{
    Width = 0;
    Height = 0;
}

void TKivo_BoxListRenderer::Pick(
    const TKivo_StateVar&, std::vector<int>& nodes, float, float, float, float, const TKivo_Node*)
{
    // Removes what the vector held from an earlier pick, so no stale hit is reported.
    nodes.clear();
}

void TKivo_BoxListRenderer::GetVisibleRange(const TKivo_StateVar&, int& i, int& j)
{
    i = 0;
    // Both ends are included: five positions give 0 to 4, and an empty list gives 0 to -1, so a
    // loop over the range does not run.
    j = GetChildCount() - 1;
}

TKivo_PhotoPosition* TKivo_BoxListRenderer::GetPosition(int i) const
{
    // A child of another type gives nil as well.
    return dynamic_cast<TKivo_PhotoPosition*>(GetChild(i));
}

void TKivo_BoxListRenderer::UpdateParent()
{
    // The setters call this after ChangeCells has released FCellLock, so the handler can read the
    // new size without a deadlock.
    if (FOnUpdateParent)
        FOnUpdateParent();
}

kivo3d::Viewport TKivo_BoxListRenderer::ViewportOf(const TKivo_StateVar& state)
{
    kivo3d::Viewport port = state.ViewPort;
    if (state.D3DD != nullptr)
        state.D3DD->GetViewport(port);
    return port;
}

boxlayout::Cell TKivo_BoxListRenderer::CellOf() const
{
    // These getters read the looks, so a layout can be computed without making the templates.
    return { Width(), Height(), DeltaX(), DeltaY() };
}

boxlayout::View TKivo_BoxListRenderer::ViewOf(const TKivo_StateVar& state) const
{
    boxlayout::View view;
    view.Port = ViewportOf(state);
    // The offsets are the state's, not the renderer's own FOffsetX and FOffsetY.
    view.OffsetX = state.OffsetX;
    view.OffsetY = state.OffsetY;
    return view;
}

// ---- Properties
//
// The cell size, spacing and caption switch go to all four templates; a border or the hovered
// alpha to one. Each is kept in the template's look, and handed to the template once it exists.

float TKivo_BoxListRenderer::Width() const
{
    // The focused look stands for all four, as the shared setters write each of them. A width set
    // directly on a template is not seen here.
    return ReadCell(kFocusedCell, [](const TCellLook& look) { return look.Width; });
}
void TKivo_BoxListRenderer::SetWidth(float value)
{
    // SetWidth(128) before the first drawing changes four looks and no template; MakeTemplates
    // applies the 128 later. Afterwards the same call sets the templates too.
    ChangeCells({ kFocusedCell, kStdCell, kOverCell, kSelectedCell },
        [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
            look.Width = value;
            if (made)
                made->SetWidth(value);
        });
    // Also runs when the value is the same as before, as nothing compares them.
    UpdateParent();
}
float TKivo_BoxListRenderer::Height() const
{
    return ReadCell(kFocusedCell, [](const TCellLook& look) { return look.Height; });
}
void TKivo_BoxListRenderer::SetHeight(float value)
{
    ChangeCells({ kFocusedCell, kStdCell, kOverCell, kSelectedCell },
        [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
            look.Height = value;
            if (made)
                made->SetHeight(value);
        });
    UpdateParent();
}
float TKivo_BoxListRenderer::DeltaX() const
{
    return ReadCell(kFocusedCell, [](const TCellLook& look) { return look.DeltaX; });
}
void TKivo_BoxListRenderer::SetDeltaX(float value)
{
    ChangeCells({ kFocusedCell, kStdCell, kOverCell, kSelectedCell },
        [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
            look.DeltaX = value;
            if (made)
                made->SetDeltaX(value);
        });
    UpdateParent();
}
float TKivo_BoxListRenderer::DeltaY() const
{
    return ReadCell(kFocusedCell, [](const TCellLook& look) { return look.DeltaY; });
}
void TKivo_BoxListRenderer::SetDeltaY(float value)
{
    ChangeCells({ kFocusedCell, kStdCell, kOverCell, kSelectedCell },
        [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
            look.DeltaY = value;
            if (made)
                made->SetDeltaY(value);
        });
    UpdateParent();
}
bool TKivo_BoxListRenderer::ShowText() const
{
    return ReadCell(kFocusedCell, [](const TCellLook& look) { return look.ShowText; });
}
void TKivo_BoxListRenderer::SetShowText(bool value)
{
    ChangeCells({ kFocusedCell, kStdCell, kOverCell, kSelectedCell },
        [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
            look.ShowText = value;
            if (made)
                made->SetShowText(value);
        });
    UpdateParent();
}
float TKivo_BoxListRenderer::DefaultBorderWidth() const
{
    return ReadCell(kStdCell, [](const TCellLook& look) { return look.BorderWidth; });
}
void TKivo_BoxListRenderer::SetDefaultBorderWidth(float value)
{
    // The list is not told: the border is not among the values CellOf gives to a layout, so
    // computed positions stay valid.
    ChangeCells({ kStdCell }, [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
        look.BorderWidth = value;
        if (made)
            made->SetBorderWidth(value);
    });
}
TColor4b TKivo_BoxListRenderer::DefaultBorderColor() const
{
    return ReadCell(kStdCell, [](const TCellLook& look) { return look.BorderColor; });
}
void TKivo_BoxListRenderer::SetDefaultBorderColor(const TColor4b& value)
{
    ChangeCells({ kStdCell }, [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
        look.BorderColor = value;
        if (made)
            made->SetBorderColor(value);
    });
}
float TKivo_BoxListRenderer::FocusedBorderWidth() const
{
    return ReadCell(kFocusedCell, [](const TCellLook& look) { return look.BorderWidth; });
}
void TKivo_BoxListRenderer::SetFocusedBorderWidth(float value)
{
    // Focused and selected cells start with equal borders but separate looks, so this leaves
    // selected cells as they were.
    ChangeCells({ kFocusedCell }, [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
        look.BorderWidth = value;
        if (made)
            made->SetBorderWidth(value);
    });
}
TColor4b TKivo_BoxListRenderer::FocusedBorderColor() const
{
    return ReadCell(kFocusedCell, [](const TCellLook& look) { return look.BorderColor; });
}
void TKivo_BoxListRenderer::SetFocusedBorderColor(const TColor4b& value)
{
    ChangeCells({ kFocusedCell }, [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
        look.BorderColor = value;
        if (made)
            made->SetBorderColor(value);
    });
}
float TKivo_BoxListRenderer::SelectedBorderWidth() const
{
    return ReadCell(kSelectedCell, [](const TCellLook& look) { return look.BorderWidth; });
}
void TKivo_BoxListRenderer::SetSelectedBorderWidth(float value)
{
    ChangeCells({ kSelectedCell }, [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
        look.BorderWidth = value;
        if (made)
            made->SetBorderWidth(value);
    });
}
TColor4b TKivo_BoxListRenderer::SelectedBorderColor() const
{
    return ReadCell(kSelectedCell, [](const TCellLook& look) { return look.BorderColor; });
}
void TKivo_BoxListRenderer::SetSelectedBorderColor(const TColor4b& value)
{
    ChangeCells({ kSelectedCell }, [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
        look.BorderColor = value;
        if (made)
            made->SetBorderColor(value);
    });
}
float TKivo_BoxListRenderer::OverBorderWidth() const
{
    return ReadCell(kOverCell, [](const TCellLook& look) { return look.BorderWidth; });
}
void TKivo_BoxListRenderer::SetOverBorderWidth(float value)
{
    ChangeCells({ kOverCell }, [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
        look.BorderWidth = value;
        if (made)
            made->SetBorderWidth(value);
    });
}
TColor4b TKivo_BoxListRenderer::OverBorderColor() const
{
    return ReadCell(kOverCell, [](const TCellLook& look) { return look.BorderColor; });
}
void TKivo_BoxListRenderer::SetOverBorderColor(const TColor4b& value)
{
    ChangeCells({ kOverCell }, [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
        look.BorderColor = value;
        if (made)
            made->SetBorderColor(value);
    });
}
float TKivo_BoxListRenderer::OverAlpha() const
{
    return ReadCell(kOverCell, [](const TCellLook& look) { return look.Alpha; });
}
void TKivo_BoxListRenderer::SetOverAlpha(float value)
{
    // The alpha is stored as given, without limiting it to a range.
    ChangeCells({ kOverCell }, [&](TCellLook& look, TKivo_PhotoBoxListTemplate* made) {
        look.Alpha = value;
        if (made)
            made->SetAlpha(value);
    });
}
