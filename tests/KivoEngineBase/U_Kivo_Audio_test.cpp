// The audio node: without a decoder it is silent and prepared; with one it opens its file,
// takes its duration, keeps the decoder at the panel's time and decodes into the panel's buffer.
#include <gtest/gtest.h>

#include "KivoTimingFixtures.h"
#include "U_Kivo_Audio.h"
#include "U_Kivo_AudioBuffer.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_StateVar.h"

namespace {

// A decoder of a three-second sound whose byte at position p is p mod 251; a file named
// "missing.wav" (or no name) does not open. Counts what it is asked to do.
class ToneSound : public TKivo_Sound {
public:
    static constexpr double kSeconds = 3.0;
    int opens = 0, reads = 0;
    std::vector<double> seeks;

    // Closes here because once the base destructor runs, a virtual call no longer reaches this
    // class's Close.
    ~ToneSound() override { Close(); }
    // The clone starts blank, without file name, position or counts, so what a test reads from a
    // node's decoder was caused by that node.
    std::unique_ptr<TKivo_Sound> Clone() const override { return std::make_unique<ToneSound>(); }
    bool Open() override
    {
        ++opens;
        // A failed open leaves FDuration as it was.
        if (FFileName.empty() || FFileName == "missing.wav")
            return false;
        FDuration = kSeconds;
        return true;
    }
    bool Close() override { return true; }
    void SetSeek(double position) override
    {
        // Logs explicit seeks only. Read moves FSeek directly, so decoding does not show up in
        // this list.
        seeks.push_back(position);
        FSeek = position;
    }
    double GetSeek() override { return FSeek; }
    // Decodes one second into each unfilled block, front first, and returns the bytes delivered.
    // From position 0 with both blocks empty it returns 2 * kAudioBufBytes and leaves FSeek at
    // 2.0; with both filled it returns 0 and does not move.
    int Read(TKivo_AudioBuffer& buffer) override
    {
        ++reads;
        int delivered = 0;
        for (TAudioBuf* block : { &buffer.FrontBuffer(), &buffer.BackBuffer() }) {
            if (block->isFilled())
                continue;
            // FSeek is in seconds and a block holds one second, so the product is a byte position:
            // 1.5 starts one and a half blocks into the sound.
            const auto start = static_cast<std::uint64_t>(FSeek * kAudioBufBytes);
            for (std::uint32_t i = 0; i < kAudioBufBytes; ++i)
                block->Buffer[i] = static_cast<std::uint8_t>((start + i) % 251);
            block->Size = static_cast<std::int32_t>(kAudioBufBytes);
            block->Rendered = 0;
            FSeek += 1.0;
            delivered += static_cast<int>(kAudioBufBytes);
        }
        return delivered;
    }
};

class KivoAudio : public KivoBaseTypesTest {
protected:
    void TearDown() override
    {
        // The prototype outlives a single test, so it is cleared here; otherwise the tests that
        // expect a node without a decoder would depend on the order they run in.
        SetSoundPrototype(nullptr);
        KivoBaseTypesTest::TearDown();
    }
    // Null when the node has no decoder or one of another class, so callers that dereference it
    // must have set a ToneSound prototype first.
    static ToneSound* Tone(const TKivo_Audio& node)
    {
        return dynamic_cast<ToneSound*>(node.Sound());
    }
    TKivo_AudioBuffer buffer;
    TKivo_StateVar State(double time, bool synchronize = false)
    {
        TKivo_StateVar state;
        state.Time = time;
        state.Synchronize = synchronize;
        // The state points at the fixture's own buffer, so successive passes in one test see what
        // the earlier ones left in it.
        state.Buffer = &buffer;
        return state;
    }
};

TEST_F(KivoAudio, NewNodeWithoutDecoderIsPreparedAndSilent)
{
    auto audio = New<TKivo_Audio>();
    EXPECT_EQ(audio->Name(), "Audio");
    EXPECT_EQ(audio->NodeInfo()->objectName, "Audio");
    EXPECT_EQ(audio->NodeInfo()->icon32x32, KivoNodeIcon("BM_AUDIO"));
    EXPECT_EQ(audio->Sound(), nullptr);
    EXPECT_EQ(audio->PreRenderedLevel(), KIVO_MAX_LEVEL);
    EXPECT_EQ(audio->PreRenderedMaxLevel(), 1);
    EXPECT_TRUE(audio->FullyPrerendered());
    EXPECT_DOUBLE_EQ(audio->Duration(), 4.0);
    ASSERT_EQ(audio->FieldCount(), 3);
    EXPECT_EQ(audio->GetFieldName(1), "Duration");
    EXPECT_EQ(audio->GetFieldName(2), "FileName");

    // Without a decoder the name is merely stored: the duration stays at its default of 4 and even
    // PostRender does not make the node unprepared, unlike a node that has a decoder to close.
    audio->SetFileName("song.wav");
    audio->PostRender(PRL_HIGH);
    EXPECT_EQ(audio->GetFileName(), "song.wav");
    EXPECT_TRUE(audio->FullyPrerendered());
    EXPECT_DOUBLE_EQ(audio->Duration(), 4.0);
    audio->PreRender(State(1.0));
    EXPECT_EQ(audio->RenderAudio(State(1.0)), 0);
    EXPECT_FALSE(buffer.filled());
}

TEST_F(KivoAudio, EveryNodeTakesItsOwnDecoderFromThePrototype)
{
    // The prototype is set before the nodes are made, here and in every test that needs a decoder.
    SetSoundPrototype(std::make_unique<ToneSound>());
    auto a = New<TKivo_Audio>();
    auto b = New<TKivo_Audio>();
    ASSERT_NE(Tone(*a), nullptr);
    EXPECT_NE(a->Sound(), b->Sound());
    EXPECT_NE(a->Sound(), SoundPrototype());
}

TEST_F(KivoAudio, FileNameOpensTheDecoderAndSetsTheDurationInSeconds)
{
    SetSoundPrototype(std::make_unique<ToneSound>());
    auto audio = New<TKivo_Audio>();
    audio->SetFileName("tone.wav");
    EXPECT_DOUBLE_EQ(audio->Duration(), ToneSound::kSeconds);
    EXPECT_EQ(Tone(*audio)->FileName(), "tone.wav");
    // Post-rendered: the decoder is closed and the node must be prepared again.
    EXPECT_FALSE(audio->FullyPrerendered());
    EXPECT_EQ(audio->RenderAudio(State(0)), 0);

    audio->PreRender(State(0));
    EXPECT_TRUE(audio->FullyPrerendered());
    EXPECT_TRUE(buffer.filled()) << "an unfilled buffer is decoded into at once";
    // Byte p of the sound is p mod 251, so the value 5 at index 5 shows that decoding began at
    // position 0.
    EXPECT_EQ(buffer.FrontBuffer().Buffer[5], 5);
    // Emptied first, because the decoder skips filled blocks and RenderAudio would otherwise have
    // nothing to deliver. With both blocks empty one call yields two seconds.
    buffer.reset();
    EXPECT_EQ(audio->RenderAudio(State(0)), 2 * static_cast<int>(kAudioBufBytes));
}

TEST_F(KivoAudio, PrerenderKeepsTheDecoderAtThePanelsTime)
{
    SetSoundPrototype(std::make_unique<ToneSound>());
    auto audio = New<TKivo_Audio>();
    audio->SetFileName("tone.wav");
    audio->PreRender(State(0)); // prepares and fills the buffer
    ToneSound& tone = *Tone(*audio);
    struct Case {
        const char* what;
        double time;
        bool synchronize;
        bool emptyBuffer;
        bool seeks;
        double seekTo;
    };
    // The 10 ms tolerance is tried with the decoder at 1.5 and the panel at 1.505, 5 ms apart. The
    // sound lasts 3.0 seconds, so a time of exactly 3.0 already counts as past the end.
    const Case cases[] = {
        { "a filled buffer and no synchronising: nothing", 1.5, false, false, false, 0 },
        { "synchronising, decoder strayed: seek", 1.5, true, false, true, 1.5 },
        { "synchronising, decoder within 10 ms: nothing", 1.505, true, false, false, 0 },
        { "an empty buffer: seek and decode", 2.0, false, true, true, 2.0 },
        { "a time past the end plays from 0", 3.0, false, true, true, 0.0 },
        { "a negative time plays from 0", -1.0, false, true, true, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer carries over from case to case: the rows that do not empty it rely on the
        // first pass, or the row before, having left it filled.
        if (c.emptyBuffer)
            buffer.reset();
        // The exact comparison works because c.time comes from the same literal. That row starts
        // close to its target; the others start at 0.25, away from theirs.
        tone.SetSeek(c.time == 1.505 ? 1.5 : 0.25); // where the decoder stands before the pass
        // Cleared after the positioning above, so only seeks made by PreRender are counted.
        tone.seeks.clear();
        const int reads = tone.reads;
        audio->PreRender(State(c.time, c.synchronize));
        // Stops the test on a mismatch, since back() on an empty list would be undefined.
        ASSERT_EQ(!tone.seeks.empty(), c.seeks);
        if (c.seeks) {
            EXPECT_DOUBLE_EQ(tone.seeks.back(), c.seekTo);
            EXPECT_EQ(tone.reads, reads + 1);
            EXPECT_TRUE(buffer.filled());
        }
    }
}

TEST_F(KivoAudio, DecoderThatDoesNotOpenLeavesTheNodeUnprepared)
{
    SetSoundPrototype(std::make_unique<ToneSound>());
    auto audio = New<TKivo_Audio>();
    audio->SetFileName("missing.wav");
    audio->PreRender(State(0));
    EXPECT_FALSE(audio->FullyPrerendered());
    EXPECT_EQ(audio->RenderAudio(State(0)), 0);
    // A state without a buffer is passed over, not read through.
    TKivo_StateVar bare;
    // The same node recovers from the failed open once it gets a name that opens. It becomes
    // prepared even though the state offers no buffer to decode into.
    audio->SetFileName("tone.wav");
    audio->PreRender(bare);
    EXPECT_TRUE(audio->FullyPrerendered());
    EXPECT_EQ(audio->RenderAudio(bare), 0);
}

TEST_F(KivoAudio, CopiesKeepFileNameAndDuration)
{
    auto audio = New<TKivo_Audio>();
    audio->SetName("Music");
    audio->SetFileName("/music/song.ogg");
    // No prototype is set here, so setting the file name leaves the duration alone and 9.5 is
    // purely the value given by hand.
    audio->SetDuration(9.5);
    auto copy = audio->Clone();
    auto* clone = dynamic_cast<TKivo_Audio*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Name(), "Music");
    EXPECT_EQ(clone->GetFileName(), "/music/song.ogg");
    EXPECT_DOUBLE_EQ(clone->Duration(), 9.5);
}

TEST_F(KivoAudio, FileFormReadsBack)
{
    auto audio = New<TKivo_Audio>();
    // The ampersand has to be escaped in the XML and restored on reading. The duration 12.25 is
    // exact in binary, so it cannot drift through the text form.
    audio->SetFileName("a & b.wav");
    audio->SetDuration(12.25);
    const std::string bytes = WriteNodeFile(*audio);
    auto elem = audio->GenXML(nullptr);
    EXPECT_EQ(ItemNames(*elem), (std::vector<std::string> { "Name", "Duration", "FileName" }));
    auto read = ReadNodeFile(bytes);
    auto* back = dynamic_cast<TKivo_Audio*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFileName(), "a & b.wav");
    EXPECT_DOUBLE_EQ(back->Duration(), 12.25);
    // Writing the node that was read must give the same bytes again, which also covers what the
    // two checks above do not name.
    EXPECT_EQ(WriteNodeFile(*back), bytes);
}

} // namespace
