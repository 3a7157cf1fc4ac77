#include "U_Kivo_BoxListRenderer.h"

#include "KivoSystemColors.h"
#include "U_Kivo_PhotoBoxListTemplate.h"
#include "U_Kivo_PhotoPosition.h"

TKivo_BoxListRenderer::TKivo_BoxListRenderer()
    : FFocusedTemplate(New<TKivo_PhotoBoxListTemplate>())
    , FStdTemplate(New<TKivo_PhotoBoxListTemplate>())
    , FOverTemplate(New<TKivo_PhotoBoxListTemplate>())
    , FSelectedTemplate(New<TKivo_PhotoBoxListTemplate>())
{
    FFocusedTemplate->SetBorderColor(syscolors::clActiveCaption);
    FFocusedTemplate->SetBorderWidth(3);
    FStdTemplate->SetBorderWidth(1);
    FStdTemplate->SetBorderColor(syscolors::clBtnFace);
    FOverTemplate->SetBorderWidth(1);
    FOverTemplate->SetBorderColor(syscolors::clBtnFace);
    FOverTemplate->SetAlpha(1.0f);
    FSelectedTemplate->SetBorderColor(syscolors::clActiveCaption);
    FSelectedTemplate->SetBorderWidth(3);
    SetWidth(64);
    SetHeight(96);
}

TKivo_BoxListRenderer::~TKivo_BoxListRenderer() = default;

void TKivo_BoxListRenderer::InitInfo()
{
    MakeNodeInfo("BoxListRenderer");
}

std::unique_ptr<TKivo_Node> TKivo_BoxListRenderer::Clone() const
{
    auto node = New<TKivo_BoxListRenderer>();
    node->Assign(*this);
    return node;
}

bool TKivo_BoxListRenderer::Accept(const TKivo_Node* node) const
{
    return dynamic_cast<const TKivo_PhotoPosition*>(node) != nullptr;
}

template <class F> void TKivo_BoxListRenderer::ForEachTemplate(F f) const
{
    f(*FFocusedTemplate);
    f(*FStdTemplate);
    f(*FOverTemplate);
    f(*FSelectedTemplate);
}

bool TKivo_BoxListRenderer::GetFullyPrerendered() const
{
    return FFocusedTemplate->GetFullyPrerendered() && FStdTemplate->GetFullyPrerendered()
        && FSelectedTemplate->GetFullyPrerendered() && FOverTemplate->GetFullyPrerendered();
}

void TKivo_BoxListRenderer::PreRender(const TKivo_StateVar& state)
{
    FFocusedTemplate->PreRender(state);
    FSelectedTemplate->PreRender(state);
    FStdTemplate->PreRender(state);
    FOverTemplate->PreRender(state);
    TKivo_Group::PreRender(state);
}

void TKivo_BoxListRenderer::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    TKivo_Group::PostRender(level);
    FFocusedTemplate->PostRender(level);
    FSelectedTemplate->PostRender(level);
    FStdTemplate->PostRender(level);
    FOverTemplate->PostRender(level);
}

void TKivo_BoxListRenderer::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    FFocusedTemplate->PreRender(state, level);
    FSelectedTemplate->PreRender(state, level);
    FStdTemplate->PreRender(state, level);
    FOverTemplate->PreRender(state, level);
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
    nodes.clear();
}

void TKivo_BoxListRenderer::GetVisibleRange(const TKivo_StateVar&, int& i, int& j)
{
    i = 0;
    j = GetChildCount() - 1;
}

TKivo_PhotoPosition* TKivo_BoxListRenderer::GetPosition(int i) const
{
    return dynamic_cast<TKivo_PhotoPosition*>(GetChild(i));
}

void TKivo_BoxListRenderer::UpdateParent()
{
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
    return { Width(), Height(), DeltaX(), DeltaY() };
}

boxlayout::View TKivo_BoxListRenderer::ViewOf(const TKivo_StateVar& state) const
{
    boxlayout::View view;
    view.Port = ViewportOf(state);
    view.OffsetX = state.OffsetX;
    view.OffsetY = state.OffsetY;
    return view;
}

// ---- Properties

float TKivo_BoxListRenderer::Width() const
{
    return FFocusedTemplate ? FFocusedTemplate->Width() : 0;
}
void TKivo_BoxListRenderer::SetWidth(float value)
{
    ForEachTemplate([&](TKivo_PhotoBoxListTemplate& t) { t.SetWidth(value); });
    UpdateParent();
}
float TKivo_BoxListRenderer::Height() const
{
    return FFocusedTemplate->Height();
}
void TKivo_BoxListRenderer::SetHeight(float value)
{
    ForEachTemplate([&](TKivo_PhotoBoxListTemplate& t) { t.SetHeight(value); });
    UpdateParent();
}
float TKivo_BoxListRenderer::DeltaX() const
{
    return FFocusedTemplate->DeltaX();
}
void TKivo_BoxListRenderer::SetDeltaX(float value)
{
    ForEachTemplate([&](TKivo_PhotoBoxListTemplate& t) { t.SetDeltaX(value); });
    UpdateParent();
}
float TKivo_BoxListRenderer::DeltaY() const
{
    return FFocusedTemplate->DeltaY();
}
void TKivo_BoxListRenderer::SetDeltaY(float value)
{
    ForEachTemplate([&](TKivo_PhotoBoxListTemplate& t) { t.SetDeltaY(value); });
    UpdateParent();
}
bool TKivo_BoxListRenderer::ShowText() const
{
    return FFocusedTemplate->ShowText();
}
void TKivo_BoxListRenderer::SetShowText(bool value)
{
    ForEachTemplate([&](TKivo_PhotoBoxListTemplate& t) { t.SetShowText(value); });
    UpdateParent();
}
float TKivo_BoxListRenderer::DefaultBorderWidth() const
{
    return FStdTemplate->BorderWidth();
}
void TKivo_BoxListRenderer::SetDefaultBorderWidth(float value)
{
    FStdTemplate->SetBorderWidth(value);
}
TColor4b TKivo_BoxListRenderer::DefaultBorderColor() const
{
    return FStdTemplate->BorderColor();
}
void TKivo_BoxListRenderer::SetDefaultBorderColor(const TColor4b& value)
{
    FStdTemplate->SetBorderColor(value);
}
float TKivo_BoxListRenderer::FocusedBorderWidth() const
{
    return FFocusedTemplate->BorderWidth();
}
void TKivo_BoxListRenderer::SetFocusedBorderWidth(float value)
{
    FFocusedTemplate->SetBorderWidth(value);
}
TColor4b TKivo_BoxListRenderer::FocusedBorderColor() const
{
    return FFocusedTemplate->BorderColor();
}
void TKivo_BoxListRenderer::SetFocusedBorderColor(const TColor4b& value)
{
    FFocusedTemplate->SetBorderColor(value);
}
float TKivo_BoxListRenderer::SelectedBorderWidth() const
{
    return FSelectedTemplate->BorderWidth();
}
void TKivo_BoxListRenderer::SetSelectedBorderWidth(float value)
{
    FSelectedTemplate->SetBorderWidth(value);
}
TColor4b TKivo_BoxListRenderer::SelectedBorderColor() const
{
    return FSelectedTemplate->BorderColor();
}
void TKivo_BoxListRenderer::SetSelectedBorderColor(const TColor4b& value)
{
    FSelectedTemplate->SetBorderColor(value);
}
float TKivo_BoxListRenderer::OverBorderWidth() const
{
    return FOverTemplate->BorderWidth();
}
void TKivo_BoxListRenderer::SetOverBorderWidth(float value)
{
    FOverTemplate->SetBorderWidth(value);
}
TColor4b TKivo_BoxListRenderer::OverBorderColor() const
{
    return FOverTemplate->BorderColor();
}
void TKivo_BoxListRenderer::SetOverBorderColor(const TColor4b& value)
{
    FOverTemplate->SetBorderColor(value);
}
float TKivo_BoxListRenderer::OverAlpha() const
{
    return FOverTemplate->Alpha();
}
void TKivo_BoxListRenderer::SetOverAlpha(float value)
{
    FOverTemplate->SetAlpha(value);
}
