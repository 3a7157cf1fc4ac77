// Video and menu clips: their four children, the colour they clear to, the share of progress
// each part takes, copies, and files that read back whole.
#include <gtest/gtest.h>

#include "KivoRenderTestSupport.h"
#include "KivoTimingFixtures.h"
#include "U_Kivo_Audio.h"
#include "U_Kivo_AudioBuffer.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_Interpolator.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_VideoClip.h"

namespace {

using KivoVideoClip = KivoBaseTypesTest;

// Moves a node into a parent and returns its plain pointer, so that a test can go on using it with
// its own type. The pointer is good only while the parent holds the node. The check is an EXPECT
// because an ASSERT cannot be used in a function that returns a value.
template <class T> T* Add(TKivo_Node& parent, std::unique_ptr<T> node)
{
    T* raw = node.get();
    std::unique_ptr<TKivo_Node> owned = std::move(node);
    EXPECT_TRUE(parent.Add(owned));
    return raw;
}

// A video clip with something in each of its parts.
std::unique_ptr<TKivo_Video> FullVideo()
{
    // The clone and file tests look for these very values: the voice's 12 seconds, the fade's last
    // key at 2.5, the name English and choice 0 in the audio switch. Change them together.
    auto video = New<TKivo_Video>();
    video->SetDisplayName("Holiday film");
    auto music = New<TKivo_Audio>();
    music->SetFileName("music.ogg");
    Add(*video->Group(), std::move(music));
    auto voice = New<TKivo_Audio>();
    voice->SetFileName("voice.ogg");
    voice->SetDuration(12.0);
    Add(*video->AudioSwitch(), std::move(voice));
    video->AudioSwitch()->SetWhichChoice(0);
    auto fade = New<TKivo_Interpolatorc4bv>();
    fade->SetKey({ 0.0, 2.5 });
    fade->SetValue({ MakeColor4b(0, 0, 0, 0), MakeColor4b(255, 255, 255, 255) });
    Add(*video->Timer(), std::move(fade));
    auto subtitles = New<TKivo_Group>();
    subtitles->SetName("English");
    Add(*video->SubtitleSwitch(), std::move(subtitles));
    video->SubtitleSwitch()->SetWhichChoice(0);
    return video;
}

TEST_F(KivoVideoClip, FourChildrenInTheirOrder)
{
    auto video = New<TKivo_Video>();
    EXPECT_EQ(video->Name(), "Video");
    EXPECT_EQ(video->GetNodeType(), "Video");
    EXPECT_EQ(video->NodeInfo()->objectName, "Video");
    EXPECT_NE(video->NodeInfo()->icon32x32, nullptr);
    EXPECT_EQ(video->NodeInfo()->icon32x32, KivoNodeIcon("BM_VIDEO"));
    // A new clip already has its four parts, and the named getters return the same objects as the
    // indexes. Index 4 and index -1 both give null.
    ASSERT_EQ(video->ChildCount(), 4);
    EXPECT_EQ(video->GetChild(0), video->Group());
    EXPECT_EQ(video->GetChild(1), video->AudioSwitch());
    EXPECT_EQ(video->GetChild(2), video->Timer());
    EXPECT_EQ(video->GetChild(3), video->SubtitleSwitch());
    EXPECT_EQ(video->GetChild(4), nullptr);
    EXPECT_EQ(video->GetChild(-1), nullptr);
    // Both channels are switches, so the name is what tells them apart for a reader.
    EXPECT_EQ(video->AudioSwitch()->Name(), "Audio Channel");
    EXPECT_EQ(video->SubtitleSwitch()->Name(), "Subtitle Channel");
    EXPECT_TRUE(video->isTimer());
    EXPECT_EQ(video->getTimer(), video->Timer());
    EXPECT_TRUE(Color4bEqual(video->Color(), MakeColor4b(0, 0, 0, 255)));

    auto menu = New<TKivo_Menu>();
    EXPECT_EQ(menu->Name(), "Menu");
    EXPECT_EQ(menu->NodeInfo()->objectName, "Menu");
    EXPECT_EQ(menu->NodeInfo()->icon32x32, KivoNodeIcon("BM_Menu"));
    EXPECT_NE(menu->NodeInfo()->icon32x32, video->NodeInfo()->icon32x32);
    auto plain = New<TKivo_VideoClip>();
    // The common base has no registry entry of its own: its type is given as the class name and
    // its info is the general one called Node.
    EXPECT_EQ(plain->GetNodeType(), "TKivo_VideoClip");
    EXPECT_EQ(plain->NodeInfo()->objectName, "Node");
}

TEST_F(KivoVideoClip, RenderablesGoToTheGroup)
{
    auto video = New<TKivo_Video>();
    std::unique_ptr<TKivo_Node> timer = New<TKivo_Timer>();
    // The clip's own Add takes renderables only, so its timer cannot be doubled this way.
    EXPECT_FALSE(video->Add(timer)) << "a timer is not a renderable";
    auto* audio = Add(*video, New<TKivo_Audio>());
    EXPECT_EQ(video->Group()->GetChild(0), audio);
    // The node is handed on: its parent is the group inside the clip, and the clip keeps its four
    // children.
    EXPECT_EQ(video->GetParentNode(audio), video->Group());
}

TEST_F(KivoVideoClip, ClearsToItsColourAlwaysOpaque)
{
    kivo3d::TPainterDevice device(8, 6);
    TKivo_StateVar state = kivotest::UnitSceneState(device, 8, 6);
    // Starts from red so that a clear to black can be told from no clear at all.
    device.Clear(kivo3d::CLEAR_TARGET, kivo3d::MakeColorARGB(255, 255, 0, 0));
    auto video = New<TKivo_Video>();
    video->PreRender(state);
    // PreRender alone already clears the target, before any Render.
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(device.Image(), 4, 3), 0xFF000000u));
    // 10, 20 and 30 are 0A, 14 and 1E in hex. The alpha of 0 given here must come out as FF.
    video->SetColor(MakeColor4b(10, 20, 30, 0));
    video->Render(state);
    EXPECT_TRUE(kivotest::Near(kivotest::Probe(device.Image(), 4, 3), 0xFF0A141Eu));
    // Without a device nothing is drawn and nothing fails.
    TKivo_StateVar bare;
    video->PreRender(bare);
    video->Render(bare);
}

TEST_F(KivoVideoClip, EachPartTakesAThirdOfTheProgress)
{
    kivo3d::TPainterDevice device(4, 4);
    TKivo_StateVar state = kivotest::UnitSceneState(device, 4, 4);
    auto video = New<TKivo_Video>();
    std::vector<float> reported;
    TKivo_LevelVar level;
    // The caller's share runs from 0.25 to 0.25 + 0.75 = 1.0. Each of the three reports moves it
    // on by 0.75 / 3 = 0.25, giving 0.5, 0.75 and 1.0. The parts are empty here and still report,
    // so the progress reaches its end.
    level.Level = 0.25f;
    level.LevelScale = 0.75f;
    level.OnLevel = [&](float l) { reported.push_back(l); };
    video->PreRender(state, level);
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_FLOAT_EQ(reported[0], 0.5f);
    EXPECT_FLOAT_EQ(reported[1], 0.75f);
    EXPECT_FLOAT_EQ(reported[2], 1.0f);
}

// A decoder that opens any file and fills every unfilled block with silence.
class SilenceSound : public TKivo_Sound {
public:
    std::unique_ptr<TKivo_Sound> Clone() const override { return std::make_unique<SilenceSound>(); }
    bool Open() override { return true; }
    // Returns the bytes delivered: kAudioBufBytes for each block that was not filled, so twice
    // that for an empty buffer and 0 for a full one.
    int Read(TKivo_AudioBuffer& buffer) override
    {
        int delivered = 0;
        for (TAudioBuf* block : { &buffer.FrontBuffer(), &buffer.BackBuffer() })
            if (!block->isFilled()) {
                block->fill();
                delivered += static_cast<int>(kAudioBufBytes);
            }
        return delivered;
    }
};

TEST_F(KivoVideoClip, SoundComesFromTheChosenAudioChannel)
{
    // The prototype has to be in place while the audio nodes are made. It is taken away before
    // they are given a file, so the decoder that fills the buffer below was obtained at creation.
    SetSoundPrototype(std::make_unique<SilenceSound>());
    auto video = New<TKivo_Video>();
    auto* voice = Add(*video->AudioSwitch(), New<TKivo_Audio>());
    auto* music = Add(*video->Group(), New<TKivo_Audio>());
    SetSoundPrototype(nullptr);
    TKivo_AudioBuffer buffer;
    // A full buffer lets PreRender open the file without decoding into it.
    buffer.fill();
    TKivo_StateVar state;
    state.Buffer = &buffer;
    for (TKivo_Audio* audio : { voice, music }) {
        audio->SetFileName("sound.wav");
        audio->PreRender(state); // opens; the buffer is filled, so nothing is read yet
        ASSERT_TRUE(audio->FullyPrerendered());
    }

    // Both audios are open by now, the one in the group as well. The buffer must stay unfilled all
    // the same, because the clip's sound comes from the audio switch alone.
    buffer.reset();
    video->RenderAudio(state);
    EXPECT_FALSE(buffer.filled()) << "no channel chosen: silence";
    video->AudioSwitch()->SetWhichChoice(0);
    // A sound pass runs in the order PreRenderAudio, RenderAudio, PostRenderAudio, and the choice
    // is made before it starts.
    video->PreRenderAudio(state);
    video->RenderAudio(state);
    EXPECT_TRUE(buffer.filled()) << "the chosen channel decodes";
    video->PostRenderAudio(state);
}

TEST_F(KivoVideoClip, CloneCopiesSwitchesAndTimer)
{
    auto video = FullVideo();
    // The colour is not the default black, so an equal colour in the clone must have been copied.
    video->SetColor(MakeColor4b(1, 2, 3, 255));
    auto copy = video->Clone();
    auto* clone = dynamic_cast<TKivo_Video*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->DisplayName(), "Holiday film");
    EXPECT_TRUE(Color4bEqual(clone->Color(), MakeColor4b(1, 2, 3, 255)));
    // A new clip comes with its parts, so the copied children have to go into those. Counts of
    // exactly 1 show that nothing was lost or added twice.
    ASSERT_EQ(clone->Group()->ChildCount(), 1);
    ASSERT_EQ(clone->AudioSwitch()->ChildCount(), 1);
    EXPECT_NE(clone->AudioSwitch()->GetChild(0), video->AudioSwitch()->GetChild(0));
    EXPECT_EQ(clone->AudioSwitch()->WhichChoice(), 0);
    auto* voice = dynamic_cast<TKivo_Audio*>(clone->AudioSwitch()->GetChild(0));
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetFileName(), "voice.ogg");
    EXPECT_DOUBLE_EQ(voice->Duration(), 12.0);
    ASSERT_EQ(clone->Timer()->ChildCount(), 1);
    // The timer has no length of its own; 2.5 is the last key of the fade, so this also proves
    // that the interpolator's keys came along.
    EXPECT_DOUBLE_EQ(clone->Timer()->Duration(), 2.5);
    ASSERT_EQ(clone->SubtitleSwitch()->ChildCount(), 1);
    EXPECT_EQ(clone->SubtitleSwitch()->GetChild(0)->Name(), "English");
    EXPECT_EQ(clone->SubtitleSwitch()->Name(), "Subtitle Channel");

    auto menu = New<TKivo_Menu>();
    // The clone keeps the exact type and does not fall back to the common clip base. The temporary
    // owner lives until the end of the statement, long enough for the test of the pointer.
    EXPECT_NE(dynamic_cast<TKivo_Menu*>(menu->Clone().get()), nullptr);
}

TEST_F(KivoVideoClip, SavedClipReloadsWhole)
{
    auto video = FullVideo();
    auto elem = video->GenXML(nullptr);
    ASSERT_EQ(ItemNames(*elem), (std::vector<std::string> { "Name", "Children" }));
    // Both channels are saved under the same element name, Switch, so their order among the
    // children is what tells audio from subtitles.
    EXPECT_EQ(ItemNames(*elem->Items[1]),
        (std::vector<std::string> { "Group", "Switch", "Timer", "Switch" }));

    const std::string bytes = WriteNodeFile(*video);
    auto read = ReadNodeFile(bytes);
    auto* back = dynamic_cast<TKivo_Video*>(read.get());
    ASSERT_NE(back, nullptr);
    // The file's children must fill the parts the new clip already has. If they were appended
    // instead, these counts would not be 1.
    EXPECT_EQ(back->Group()->ChildCount(), 1);
    ASSERT_EQ(back->AudioSwitch()->ChildCount(), 1);
    EXPECT_EQ(back->AudioSwitch()->WhichChoice(), 0);
    EXPECT_EQ(back->AudioSwitch()->Name(), "Audio Channel");
    ASSERT_EQ(back->Timer()->ChildCount(), 1);
    ASSERT_EQ(back->SubtitleSwitch()->ChildCount(), 1);
    EXPECT_EQ(back->SubtitleSwitch()->GetChild(0)->Name(), "English");
    EXPECT_EQ(back->SubtitleSwitch()->Name(), "Subtitle Channel");
    // The second save must match byte for byte, which also catches an item that is read but
    // written back differently.
    EXPECT_EQ(WriteNodeFile(*back), bytes);
}

TEST_F(KivoVideoClip, ReadingReportsProgressPerItem)
{
    auto video = FullVideo();
    auto elem = video->GenXML(nullptr);
    // A menu is filled from a video's element, since both have the same four parts.
    auto target = New<TKivo_Menu>();
    std::vector<float> reported;
    TXMLParserInfo info;
    // 90 plus a step of 20 would be 110, which forces the limit of 100 to act. The element has two
    // items, Name and Children, hence the two reports.
    info.Progress = 90;
    info.Step = 20;
    info.OnProgress = [&](float p) { reported.push_back(p); };
    target->AssignXML(elem.get(), info);
    ASSERT_EQ(reported.size(), 2u) << "one report per item of the element";
    EXPECT_FLOAT_EQ(reported[0], 100.0f);
    EXPECT_FLOAT_EQ(reported[1], 100.0f) << "never beyond 100";
    EXPECT_FLOAT_EQ(info.Progress, 90.0f) << "the caller's record is not changed";
}

} // namespace
