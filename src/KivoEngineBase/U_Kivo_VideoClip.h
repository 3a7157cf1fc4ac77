// Video clips: a clip with an audio channel, a timer, a subtitle channel and a background
// colour. Its two registered kinds are the video and the menu.
#pragma once

#include <memory>

#include "U_Kivo_Clip.h"

class TKivo_Switch;
class TKivo_Timer;

class TKivo_VideoClip : public TKivo_Clip {
public:
    static constexpr const char* kClassName = "TKivo_VideoClip";
    const char* ClassName() const override { return kClassName; }

    TKivo_VideoClip();
    ~TKivo_VideoClip() override;

    // The background the target is cleared to (always opaque).
    const TColor4b& Color() const { return FColor; }
    void SetColor(const TColor4b& value) { FColor = value; }
    TKivo_Switch* AudioSwitch() const { return FAudioSwitch.get(); }
    TKivo_Timer* Timer() const { return FTimer.get(); }
    TKivo_Switch* SubtitleSwitch() const { return FSubtitleSwitch.get(); }

    // Not registered itself: its descriptor is the plain node's.
    void InitInfo() override;
    // Four children: the group, the audio switch, the timer, the subtitle switch.
    int GetChildCount() const override;
    TKivo_Node* GetChild(int index) const override;
    std::unique_ptr<TKivo_Node> Clone() const override;
    bool isTimer() const override;
    TKivo_Node* getTimer() const override;
    // The timer, the group, the audio switch and the subtitle switch, in this order.
    void idle(TKivo_StateVar& state) override;
    // The clip's own children read their items in the order they were written: "Group" the
    // group, "Timer" the timer, the first "Switch" the audio switch and the next the subtitle
    // switch; other items become nodes of registered types offered to the clip. Reports
    // progress after each item of the element.
    void AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo) override;

    // With a device: the target is cleared to Color, then the group and both switches.
    void PreRender(const TKivo_StateVar& state) override;
    // The same, each of the three taking a third of the range.
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override;
    void Render(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    // The audio switch's.
    void PreRenderAudio(const TKivo_StateVar& state) override;
    int RenderAudio(const TKivo_StateVar& state) override;
    void PostRenderAudio(const TKivo_StateVar& state) override;

    using TKivo_Clip::Assign;
    // The switches' and the timer's content, the colour, then the clip's (group, names).
    void Assign(const TKivo_VideoClip& clip);

private:
    std::unique_ptr<TKivo_Switch> FAudioSwitch;
    std::unique_ptr<TKivo_Timer> FTimer;
    std::unique_ptr<TKivo_Switch> FSubtitleSwitch;
    TColor4b FColor;
};

class TKivo_Video : public TKivo_VideoClip {
public:
    static constexpr const char* kClassName = "TKivo_Video";
    const char* ClassName() const override { return kClassName; }

    void InitInfo() override;
    std::string GetNodeType() const override;
    std::unique_ptr<TKivo_Node> Clone() const override;
};

class TKivo_Menu : public TKivo_VideoClip {
public:
    static constexpr const char* kClassName = "TKivo_Menu";
    const char* ClassName() const override { return kClassName; }

    void InitInfo() override;
    std::string GetNodeType() const override;
    std::unique_ptr<TKivo_Node> Clone() const override;
};
