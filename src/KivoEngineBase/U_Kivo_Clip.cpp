/*
 * Wraps a single group so that it acts as one renderable: the tree sees that group as the clip's
 * child 0, and nodes added to the clip land one level deeper, inside the group. Editing, idle,
 * prerender, render and postrender calls are passed on to it. Prerendering and rendering need a
 * device in the state and do nothing without one. The group is made in the constructor and is
 * never replaced afterwards, only refilled.
 */
#include "U_Kivo_Clip.h"

#include <algorithm>

#include "IKivoDevice.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_NodeInfo.h"

namespace {

// A clip's picture starts from opaque blue.
void ClearTarget(const TKivo_StateVar& state)
{
    state.D3DD->Clear(kivo3d::CLEAR_TARGET, kivo3d::MakeColorARGB(255, 0, 0, 255), 0.0f, 0);
}

} // namespace

TKivo_Clip::TKivo_Clip()
    : FGroup(New<TKivo_Group>())
{
}

TKivo_Clip::~TKivo_Clip() = default;

void TKivo_Clip::InitInfo()
{
    MakeNodeInfo("Clip");
}

int TKivo_Clip::GetChildCount() const
{
    return 1;
}

TKivo_Node* TKivo_Clip::GetChild(int index) const
{
    return index == 0 ? FGroup.get() : nullptr;
}

bool TKivo_Clip::Add(std::unique_ptr<TKivo_Node>& node)
{
    // The cast also yields null for an empty pointer, so that is refused too. On refusal `node` is
    // left untouched and the caller still owns it.
    if (dynamic_cast<TKivo_Renderable*>(node.get()) == nullptr)
        return false;
    return FGroup->Add(node);
}

bool TKivo_Clip::Insert(int index, std::unique_ptr<TKivo_Node>& node)
{
    if (dynamic_cast<TKivo_Renderable*>(node.get()) == nullptr)
        return false;
    return FGroup->Insert(index, node);
}

std::unique_ptr<TKivo_Node> TKivo_Clip::Extract(TKivo_Node* node)
{
    if (dynamic_cast<TKivo_Renderable*>(node) == nullptr)
        return nullptr;
    return FGroup->Extract(node);
}

std::unique_ptr<TKivo_Node> TKivo_Clip::Clone() const
{
    auto clip = New<TKivo_Clip>();
    clip->Assign(*this);
    return clip;
}

void TKivo_Clip::Assign(const TKivo_Clip& clip)
{
    if (&clip == this)
        return;
    FGroup->Assign(*clip.FGroup);
    TKivo_Node::Assign(clip);
}

double TKivo_Clip::GetDuration() const
{
    // Children count as running side by side, so the longest wins rather than the sum: 4, 10 and 7
    // give 10.
    double duration = 0.0;
    for (int i = 0; i < FGroup->GetChildCount(); ++i)
        if (const TKivo_Node* child = FGroup->GetChild(i))
            duration = std::max(duration, child->GetDuration());
    return duration;
}

bool TKivo_Clip::isTimer() const
{
    return false;
}

TKivo_Node* TKivo_Clip::getTimer() const
{
    return nullptr;
}

void TKivo_Clip::idle(TKivo_StateVar& state)
{
    FGroup->idle(state);
}

void TKivo_Clip::AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo)
{
    if (xml == nullptr)
        return;
    // The readers below get this copy, not the caller's object.
    TXMLParserInfo info = parserInfo;
    const std::string groupType = FGroup->GetNodeType();
    for (const auto& item : xml->Items) {
        if (item->Name != "Children") {
            ReadFieldItem(*item, info);
            continue;
        }
        for (const auto& childElem : item->Items) {
            // The clip's own group is written as its child: it reads its element itself.
            if (childElem->Name == groupType)
                FGroup->AssignXML(childElem.get(), info);
            else
                ReadChildItem(*childElem, info);
        }
    }
}

void TKivo_Clip::PreRender(const TKivo_StateVar& state)
{
    if (state.D3DD == nullptr)
        return;
    ClearTarget(state);
    FGroup->PreRender(state);
}

void TKivo_Clip::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    if (state.D3DD == nullptr)
        return;
    ClearTarget(state);
    TKivo_LevelVar group = level;
    // With Level 10 and LevelScale 90 the group gets a scale of 30 from the same start, and the
    // clip then reports 40. Without a device the early return above skips this report as well.
    group.LevelScale = level.LevelScale / 3;
    FGroup->PreRender(state, group);
    if (level.OnLevel)
        level.OnLevel(level.Level + level.LevelScale / 3);
}

void TKivo_Clip::Render(const TKivo_StateVar& state)
{
    // The target is not cleared here; that happens in PreRender.
    if (state.D3DD != nullptr)
        FGroup->Render(state);
}

void TKivo_Clip::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    FGroup->PostRender(level);
}

void TKivo_Clip::PreRenderAudio(const TKivo_StateVar& state) { }

int TKivo_Clip::RenderAudio(const TKivo_StateVar& state)
{
    return 0;
}

void TKivo_Clip::PostRenderAudio(const TKivo_StateVar& state) { }

void TKivo_Clip::Init() { }

void TKivo_Clip::Update() { }
