// The sound decoder interface: what the base class answers and how its properties drive a
// decoder's own operations.
#include <gtest/gtest.h>

#include "U_Kivo_AudioBuffer.h"
#include "U_Kivo_Sound.h"

namespace {

// Counts the calls a decoder receives; opens when its file name is not empty.
class CountingSound : public TKivo_Sound {
public:
    // Public so that a test can read the exact number of calls the setters passed on.
    int opens = 0, closes = 0;
    bool Open() override
    {
        ++opens;
        return !FFileName.empty();
    }
    bool Close() override
    {
        ++closes;
        return true;
    }
};

TEST(KivoSound, BaseSoundNeverOpens)
{
    TKivo_Sound sound("ignored.wav");
    EXPECT_EQ(sound.FileName(), "") << "the base class does not keep the name";
    // SetOpened goes through the decoder's Open, so asking for true still leaves Opened false when
    // Open refuses.
    sound.SetOpened(true);
    EXPECT_FALSE(sound.Opened());
    EXPECT_TRUE(sound.Close());
    TKivo_AudioBuffer buffer;
    EXPECT_EQ(sound.Read(buffer), 0);
    sound.SetSeek(12.5);
    EXPECT_EQ(sound.Seek(), 0.0);
    EXPECT_EQ(sound.Duration(), 0.0);
    auto clone = sound.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->Open());
}

TEST(KivoSound, NewFileNameClosesFirst)
{
    CountingSound sound;
    sound.SetFileName("a.wav");
    // The first name already differs from the empty one, so Close is called once although nothing
    // had been opened.
    EXPECT_EQ(sound.closes, 1);
    sound.SetOpened(true);
    EXPECT_TRUE(sound.Opened());
    sound.SetFileName("a.wav");
    EXPECT_EQ(sound.closes, 1) << "the same name changes nothing";
    EXPECT_TRUE(sound.Opened());
    sound.SetFileName("b.wav");
    EXPECT_EQ(sound.closes, 2);
    EXPECT_FALSE(sound.Opened());
    EXPECT_EQ(sound.FileName(), "b.wav");
    // An empty name makes the next Open return false. That attempt still counts: opens was 1 from
    // a.wav and becomes 2.
    sound.SetFileName("");
    sound.SetOpened(true);
    EXPECT_EQ(sound.opens, 2);
    EXPECT_FALSE(sound.Opened()) << "a failed open leaves the sound closed";
}

TEST(KivoSound, NoPrototypeIsInstalled)
{
    EXPECT_EQ(SoundPrototype(), nullptr);
    // The prototype is handed over with its ownership and is shared by the whole process. The test
    // puts null back at its end so that sounds made by later tests find no decoder.
    SetSoundPrototype(std::make_unique<CountingSound>());
    EXPECT_NE(dynamic_cast<CountingSound*>(SoundPrototype()), nullptr);
    SetSoundPrototype(nullptr);
    EXPECT_EQ(SoundPrototype(), nullptr);
}

} // namespace
