/*
 * Builds a clip from four fixed parts: the group, an audio switch, a timer and a subtitle switch.
 * Prerender and render calls clear the target to the clip's colour and then pass through the
 * group, the audio switch and the subtitle switch; audio calls go to the audio switch alone, and
 * idle calls reach all four. Loading and copying fill the switches and the timer in place. The
 * video and menu classes at the end supply their own type name, node info and cloning.
 */
#include "U_Kivo_VideoClip.h"

#include <algorithm>

#include "IKivoDevice.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Timer.h"

namespace {

// The device is used without a test, so callers check it first. Alpha is fixed at 255, whatever
// the colour holds, and depth and stencil are left alone because only the target flag is passed.
void ClearTarget(const TKivo_StateVar& state, const TColor4b& color)
{
    state.D3DD->Clear(
        kivo3d::CLEAR_TARGET, kivo3d::MakeColorARGB(255, color.r, color.g, color.b), 0.0f, 0);
}

} // namespace

TKivo_VideoClip::TKivo_VideoClip()
    : FAudioSwitch(New<TKivo_Switch>())
    , FTimer(New<TKivo_Timer>())
    , FSubtitleSwitch(New<TKivo_Switch>())
    , FColor(MakeColor4b(0, 0, 0, 255))
{
    // Both switches are of the same class, so the names tell them apart in the tree; AssignXML
    // goes by their order instead.
    FAudioSwitch->SetName("Audio Channel");
    FSubtitleSwitch->SetName("Subtitle Channel");
}

TKivo_VideoClip::~TKivo_VideoClip() = default;

void TKivo_VideoClip::InitInfo()
{
    MakeNodeInfo("Node");
}

int TKivo_VideoClip::GetChildCount() const
{
    // Must match the cases of GetChild, which returns null from index 4 on.
    return 4;
}

TKivo_Node* TKivo_VideoClip::GetChild(int index) const
{
    switch (index) {
    case 0:
        return Group();
    case 1:
        return FAudioSwitch.get();
    case 2:
        return FTimer.get();
    case 3:
        return FSubtitleSwitch.get();
    default:
        return nullptr;
    }
}

std::unique_ptr<TKivo_Node> TKivo_VideoClip::Clone() const
{
    auto clip = New<TKivo_VideoClip>();
    clip->Assign(*this);
    return clip;
}

bool TKivo_VideoClip::isTimer() const
{
    return true;
}

TKivo_Node* TKivo_VideoClip::getTimer() const
{
    // Hands out the inner timer, not the clip, so timed nodes added through the result land in
    // FTimer.
    return FTimer.get();
}

void TKivo_VideoClip::idle(TKivo_StateVar& state)
{
    // The timer goes first, so whatever its timables change is in place before the other parts
    // idle.
    FTimer->idle(state);
    Group()->idle(state);
    FAudioSwitch->idle(state);
    FSubtitleSwitch->idle(state);
}

void TKivo_VideoClip::AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo)
{
    if (xml == nullptr)
        return;
    // Progress is counted in a copy, so the caller's own value does not move; it learns of the
    // advance through OnProgress.
    TXMLParserInfo info = parserInfo;
    // The caller's step is spread evenly over the elements: a step of 20 with 4 items advances 5
    // after each.
    const float share
        = xml->Items.empty() ? 0.0f : info.Step / static_cast<float>(xml->Items.size());
    for (const auto& item : xml->Items) {
        if (item->Name == "Children") {
            // Both switches are written under one type name, so only the position within this
            // element separates them; a lone switch fills the audio part.
            int switches = 0;
            for (const auto& childElem : item->Items) {
                const std::string& name = childElem->Name;
                if (name == Group()->GetNodeType()) {
                    Group()->AssignXML(childElem.get(), info);
                } else if (name == FTimer->GetNodeType()) {
                    FTimer->AssignXML(childElem.get(), info);
                } else if (name == FAudioSwitch->GetNodeType()) {
                    // Written audio first, subtitles second.
                    TKivo_Switch* target
                        = switches++ == 0 ? FAudioSwitch.get() : FSubtitleSwitch.get();
                    target->AssignXML(childElem.get(), info);
                } else {
                    ReadChildItem(*childElem, info);
                }
            }
        } else {
            ReadFieldItem(*item, info);
        }
        info.Progress = std::min(100.0f, info.Progress + share);
        if (info.OnProgress)
            info.OnProgress(info.Progress);
    }
}

void TKivo_VideoClip::PreRender(const TKivo_StateVar& state)
{
    if (state.D3DD == nullptr)
        return;
    ClearTarget(state, FColor);
    Group()->PreRender(state);
    FAudioSwitch->PreRender(state);
    FSubtitleSwitch->PreRender(state);
}

void TKivo_VideoClip::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    if (state.D3DD == nullptr)
        return;
    ClearTarget(state, FColor);
    TKivo_Renderable* parts[] = { Group(), FAudioSwitch.get(), FSubtitleSwitch.get() };
    const float third = level.LevelScale / 3;
    for (int k = 0; k < 3; ++k) {
        // Each part gets a third of the range. With Level 0 and LevelScale 0.9 the parts start at
        // 0, 0.3 and 0.6, and OnLevel is called with 0.3, 0.6 and 0.9 as they finish.
        TKivo_LevelVar part = level;
        part.Level = level.Level + static_cast<float>(k) * third;
        part.LevelScale = third;
        parts[k]->PreRender(state, part);
        if (level.OnLevel)
            level.OnLevel(level.Level + static_cast<float>(k + 1) * third);
    }
}

void TKivo_VideoClip::Render(const TKivo_StateVar& state)
{
    if (state.D3DD == nullptr)
        return;
    ClearTarget(state, FColor);
    Group()->Render(state);
    FAudioSwitch->Render(state);
    // Subtitles come last so that they are drawn after the picture they belong over.
    FSubtitleSwitch->Render(state);
}

void TKivo_VideoClip::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    // No device is needed here, unlike in the render calls. The timer is left out because it is
    // not a renderable.
    Group()->PostRender(level);
    FAudioSwitch->PostRender(level);
    FSubtitleSwitch->PostRender(level);
}

void TKivo_VideoClip::PreRenderAudio(const TKivo_StateVar& state)
{
    FAudioSwitch->PreRenderAudio(state);
}

int TKivo_VideoClip::RenderAudio(const TKivo_StateVar& state)
{
    return FAudioSwitch->RenderAudio(state);
}

void TKivo_VideoClip::PostRenderAudio(const TKivo_StateVar& state)
{
    FAudioSwitch->PostRenderAudio(state);
}

void TKivo_VideoClip::Assign(const TKivo_VideoClip& clip)
{
    if (&clip == this)
        return;
    // The parts are filled, not replaced, so pointers to them from GetChild and getTimer stay
    // valid; pointers to the timer's old children do not, since those are freed and cloned anew.
    FAudioSwitch->Assign(*clip.FAudioSwitch);
    FTimer->Assign(*clip.FTimer);
    FSubtitleSwitch->Assign(*clip.FSubtitleSwitch);
    FColor = clip.FColor;
    TKivo_Clip::Assign(clip);
}

// ---------------------------------------------------------------------------------------------

void TKivo_Video::InitInfo()
{
    MakeNodeInfo("Video", KivoNodeIcon("BM_VIDEO"));
}

std::string TKivo_Video::GetNodeType() const
{
    return "Video";
}

std::unique_ptr<TKivo_Node> TKivo_Video::Clone() const
{
    // The override exists for the type: an inherited Clone would create an object of the base
    // class.
    auto clip = New<TKivo_Video>();
    clip->Assign(*this);
    return clip;
}

void TKivo_Menu::InitInfo()
{
    MakeNodeInfo("Menu", KivoNodeIcon("BM_Menu"));
}

std::string TKivo_Menu::GetNodeType() const
{
    return "Menu";
}

std::unique_ptr<TKivo_Node> TKivo_Menu::Clone() const
{
    auto clip = New<TKivo_Menu>();
    clip->Assign(*this);
    return clip;
}
