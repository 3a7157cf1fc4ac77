// The null sound device: the buffers it makes, cursors driven by a fake clock, locks of one or
// two regions, and volume.
#include <gtest/gtest.h>

#include <memory>

#include "KivoSoundDevice.h"

namespace {

using namespace sound;

// The clock counts in nanoseconds, so this is one millisecond. kSecond is in bytes: 44100 frames
// of 4 bytes each.
constexpr std::int64_t kMs = 1000000;
constexpr std::uint32_t kSecond = 176400;

// Each test gets its own stopped one-second buffer and a clock that moves only through Advance, so
// positions can be checked exactly. The member order matters: the device needs the clock, and the
// buffer needs the device.
struct NullDevice : ::testing::Test {
    std::shared_ptr<ManualSoundClock> clock = std::make_shared<ManualSoundClock>();
    NullSoundDevice device { clock };
    std::unique_ptr<SoundBuffer> buffer = device.CreateBuffer(WaveFormat {}, kSecond);

    // Where a looping one-second buffer started at 0 plays after `ns`: whole sample frames.
    static std::uint32_t Expected(std::int64_t ns)
    {
        // Dividing before the factor 4 drops partial frames: 10 ms gives 441 frames, or byte 1764,
        // and one nanosecond more gives the same. The wide type keeps the product from overflowing
        // at long times.
        const auto frames = static_cast<unsigned __int128>(ns) * 44100 / 1000000000;
        return static_cast<std::uint32_t>(frames * 4 % kSecond);
    }
    std::pair<std::uint32_t, std::uint32_t> Cursors() const
    {
        std::uint32_t play = 0, write = 0;
        EXPECT_TRUE(buffer->GetCurrentPosition(play, write));
        return { play, write };
    }
};

TEST_F(NullDevice, RefusesFormatsAndSizesThatAreNotPcm)
{
    struct Case {
        const char* what;
        WaveFormat format;
        std::uint32_t bytes;
        bool made;
    };
    // The refused formats mostly break one rule each. The 12-bit one, for instance, has a matching
    // block align (2 * 12 / 8 = 3) and byte rate (44100 * 3 = 132300), so only the sample size can
    // be the reason. Six bytes are one and a half frames of 4.
    const Case cases[] = {
        { "the panels' buffer", WaveFormat {}, kSecond, true },
        { "mono 8-bit", WaveFormat { 1, 22050, 8, 1, 22050 }, 22050, true },
        { "block align that is not a frame", WaveFormat { 2, 44100, 16, 2, 176400 }, kSecond,
            false },
        { "byte rate that is not the sample rate's", WaveFormat { 2, 44100, 16, 4, 88200 }, kSecond,
            false },
        { "12-bit samples", WaveFormat { 2, 44100, 12, 3, 132300 }, kSecond, false },
        { "no channels", WaveFormat { 0, 44100, 16, 0, 0 }, kSecond, false },
        { "no bytes", WaveFormat {}, 0, false },
        { "half a frame", WaveFormat {}, 6, false },
        { "past the largest buffer", WaveFormat {}, kMaxBufferBytes + 4, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = device.CreateBuffer(c.format, c.bytes);
        EXPECT_EQ(made != nullptr, c.made);
        if (made) {
            EXPECT_EQ(made->Size(), c.bytes);
            EXPECT_FALSE(made->IsPlaying());
            EXPECT_EQ(made->GetVolume(), kVolumeMax);
        }
    }
    EXPECT_NE(CreateSoundDevice(), nullptr);
}

TEST_F(NullDevice, PlayCursorFollowsTheClockRoundTheRing)
{
    ASSERT_NE(buffer, nullptr);
    // Time that passes before playing must not count, so the start is taken from a clock that is
    // no longer at 0.
    clock->Advance(500 * kMs);
    EXPECT_EQ(Cursors(), std::make_pair(0u, 0u)) << "a stopped buffer does not move";
    ASSERT_TRUE(buffer->PlayLooping());
    const std::int64_t start = clock->Nanoseconds();
    const std::uint32_t lead = 1764; // 10 ms
    // The times sit around frame and ring edges. 1000 ms wraps to byte 0, and 22676 ns later is
    // just long enough for one more frame, byte 4. The last is a full hour, which ends at byte 0
    // again. They must stay in ascending order, as the loop advances the clock by the difference.
    for (const std::int64_t t : { std::int64_t { 0 }, 10 * kMs, 10 * kMs + 1, 999 * kMs, 1000 * kMs,
             1000 * kMs + 22676, 2500 * kMs, 3600000 * kMs }) {
        SCOPED_TRACE(t);
        clock->Advance(start + t - clock->Nanoseconds());
        const auto [play, write] = Cursors();
        EXPECT_EQ(play, Expected(t));
        EXPECT_EQ(play % 4, 0u);
        // The write cursor wraps by itself: at 999 ms play is at 176220, and 1764 further on is
        // byte 1584.
        EXPECT_EQ(write, (play + lead) % kSecond) << "the write cursor is just ahead";
    }
}

TEST_F(NullDevice, StopKeepsThePlaceAndPlayGoesOnFromIt)
{
    ASSERT_TRUE(buffer->PlayLooping());
    clock->Advance(250 * kMs);
    ASSERT_TRUE(buffer->Stop());
    EXPECT_FALSE(buffer->IsPlaying());
    const std::uint32_t stopped = Expected(250 * kMs);
    clock->Advance(700 * kMs);
    // Without playback there is no lead, so both cursors stand at the same byte, 44100 after 250
    // ms.
    EXPECT_EQ(Cursors(), std::make_pair(stopped, stopped));
    ASSERT_TRUE(buffer->PlayLooping());
    clock->Advance(100 * kMs);
    // The 700 ms spent stopped are left out: 44100 + 17640 = 61740.
    EXPECT_EQ(Cursors().first, (stopped + Expected(100 * kMs)) % kSecond);
}

TEST_F(NullDevice, SetCurrentPositionMovesThePlayCursor)
{
    // The size itself is one past the last valid position.
    EXPECT_FALSE(buffer->SetCurrentPosition(kSecond));
    ASSERT_TRUE(buffer->SetCurrentPosition(1003));
    EXPECT_EQ(Cursors().first, 1000u) << "rounded down to a sample frame";
    ASSERT_TRUE(buffer->PlayLooping());
    clock->Advance(20 * kMs);
    // Moving the cursor during playback also restarts the time count. The 20 ms already played are
    // dropped, so 10 ms later the cursor is at 1764 and not at 5292.
    ASSERT_TRUE(buffer->SetCurrentPosition(0));
    EXPECT_EQ(Cursors().first, 0u);
    clock->Advance(10 * kMs);
    EXPECT_EQ(Cursors().first, 1764u);
}

TEST_F(NullDevice, LocksOneOrTwoRegions)
{
    struct Case {
        std::uint32_t offset, bytes;
        bool locked;
        std::uint32_t bytes1, bytes2;
    };
    // A lock that runs past the end continues at the start of the ring: 1000 bytes from kSecond -
    // 400 give 400 and then 600. One that ends exactly at the end stays in a single region, with
    // part2 null. An offset at the size, zero bytes and more than the whole buffer are refused.
    const Case cases[] = {
        { 0, 1000, true, 1000, 0 },
        { kSecond - 400, 1000, true, 400, 600 },
        { kSecond - 1000, 1000, true, 1000, 0 },
        { 4, kSecond, true, kSecond - 4, 4 },
        { kSecond, 4, false, 0, 0 },
        { 0, 0, false, 0, 0 },
        { 0, kSecond + 4, false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        SCOPED_TRACE(c.bytes);
        LockedRegions regions;
        ASSERT_EQ(buffer->Lock(c.offset, c.bytes, regions), c.locked);
        if (!c.locked)
            continue;
        EXPECT_EQ(regions.bytes1, c.bytes1);
        EXPECT_EQ(regions.bytes2, c.bytes2);
        EXPECT_EQ(regions.part2 != nullptr, c.bytes2 != 0);
        // Needed before the next case, because a second lock is refused while one is held.
        EXPECT_TRUE(buffer->Unlock(regions));
    }
}

TEST_F(NullDevice, WhatIsWrittenThroughALockLandsInTheRing)
{
    LockedRegions regions;
    // Two bytes fall at the end of the ring and four at its start; a lock need not begin on a
    // frame.
    ASSERT_TRUE(buffer->Lock(kSecond - 2, 6, regions));
    LockedRegions again;
    EXPECT_FALSE(buffer->Lock(0, 4, again)) << "one lock at a time";
    for (std::uint32_t i = 0; i < regions.bytes1; ++i)
        regions.part1[i] = static_cast<std::uint8_t>(1 + i);
    for (std::uint32_t i = 0; i < regions.bytes2; ++i)
        regions.part2[i] = static_cast<std::uint8_t>(10 + i);
    // The altered copies must be refused without releasing the lock, or the proper Unlock below
    // would fail.
    LockedRegions wrong = regions;
    wrong.part1 += 2;
    EXPECT_FALSE(buffer->Unlock(wrong));
    LockedRegions more = regions;
    more.bytes2 += 1;
    EXPECT_FALSE(buffer->Unlock(more)) << "more than was locked";
    ASSERT_TRUE(buffer->Unlock(regions));
    EXPECT_FALSE(buffer->Unlock(regions)) << "nothing is locked any more";

    // Contents belongs to the null buffer class, so the test needs that type to look at the ring
    // directly.
    auto* null = dynamic_cast<NullSoundBuffer*>(buffer.get());
    ASSERT_NE(null, nullptr);
    const std::vector<std::uint8_t> ring = null->Contents();
    EXPECT_EQ(ring[kSecond - 2], 1);
    EXPECT_EQ(ring[kSecond - 1], 2);
    EXPECT_EQ(ring[0], 10);
    EXPECT_EQ(ring[3], 13);
    // The first byte after the locked region is still 0, so nothing was written beyond it.
    EXPECT_EQ(ring[4], 0);
}

TEST_F(NullDevice, VolumeStaysWithinItsRange)
{
    EXPECT_TRUE(buffer->SetVolume(kVolumeMin));
    EXPECT_EQ(buffer->GetVolume(), kVolumeMin);
    EXPECT_FALSE(buffer->SetVolume(kVolumeMin - 1));
    EXPECT_FALSE(buffer->SetVolume(1));
    // Both refused values, one below the minimum and one above zero, leave the last accepted
    // volume in place.
    EXPECT_EQ(buffer->GetVolume(), kVolumeMin);
    EXPECT_TRUE(buffer->SetVolume(-2500));
    EXPECT_EQ(buffer->GetVolume(), -2500);
}

} // namespace
