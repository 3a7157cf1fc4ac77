/*
 * Simulates playback by arithmetic: no thread moves the cursors, and a query works the position
 * out from the clock, the start time and the start position the buffer keeps. The device checks
 * format and size before it makes a buffer, and the cursor sums rely on that check for non-zero
 * divisors. The public calls take the buffer's mutex before they touch changing state, and the
 * cursor helpers expect it to be held already. Buffers share ownership of the device's clock.
 */
#include "KivoSoundDevice.h"

#include <algorithm>
#include <chrono>

namespace sound {

std::int64_t SteadySoundClock::Nanoseconds() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

bool FormatIsSound(const WaveFormat& f)
{
    if (f.channels == 0 || f.samplesPerSec == 0 || f.bitsPerSample == 0 || f.bitsPerSample % 8 != 0)
        return false;
    const std::uint32_t frame = std::uint32_t { f.channels } * (f.bitsPerSample / 8u);
    // Compared in 64 bits so that a huge rate cannot wrap round to a false match. 44100 Hz with
    // two 16-bit channels needs a frame of 4 and a rate of 176400.
    return f.blockAlign == frame
        && std::uint64_t { f.avgBytesPerSec } == std::uint64_t { f.samplesPerSec } * frame;
}

// Bytes played in `nanoseconds` at `rate` bytes per second, in whole frames of `align` bytes.
// Split into seconds and the rest so that no product overflows however long play lasts.
std::uint64_t BytesIn(std::int64_t nanoseconds, std::uint32_t rate, std::uint32_t align)
{
    if (nanoseconds <= 0)
        return 0;
    const auto ns = static_cast<std::uint64_t>(nanoseconds);
    // At 176400 bytes a second with 4-byte frames, 15 ms gives 2646 bytes, cut to 2644 below.
    const std::uint64_t bytes = ns / 1000000000u * rate + ns % 1000000000u * rate / 1000000000u;
    return bytes - bytes % align;
}

} // namespace

NullSoundBuffer::NullSoundBuffer(
    const WaveFormat& format, std::uint32_t bytes, std::shared_ptr<const SoundClock> clock)
    : FFormat(format)
    , FClock(std::move(clock))
    , FData(bytes, 0)
{
}

std::uint32_t NullSoundBuffer::PlayCursor() const
{
    if (!FPlaying)
        return FStartPosition;
    const std::uint64_t played
        = BytesIn(FClock->Nanoseconds() - FStartTime, FFormat.avgBytesPerSec, FFormat.blockAlign);
    // CreateBuffer admits only whole frames and never an empty ring, so the remainder stays on a
    // frame boundary and the divisor is not zero.
    return static_cast<std::uint32_t>((FStartPosition + played) % FData.size());
}

std::uint32_t NullSoundBuffer::WriteLead() const
{
    const std::uint64_t lead
        = std::uint64_t { FFormat.avgBytesPerSec } * kWriteLeadMilliseconds / 1000u;
    return static_cast<std::uint32_t>(lead - lead % FFormat.blockAlign);
}

bool NullSoundBuffer::GetCurrentPosition(std::uint32_t& play, std::uint32_t& write) const
{
    std::lock_guard guard(FMutex);
    play = PlayCursor();
    // The lead can be longer than a small ring, hence the wrap. Once stopped, both cursors
    // coincide.
    write = FPlaying ? static_cast<std::uint32_t>((play + WriteLead()) % FData.size()) : play;
    return true;
}

bool NullSoundBuffer::SetCurrentPosition(std::uint32_t play)
{
    std::lock_guard guard(FMutex);
    if (play >= FData.size())
        return false;
    FStartPosition = play - play % FFormat.blockAlign;
    // While playing, time must count afresh from the new position, or the time already played
    // would be added to it.
    FStartTime = FClock->Nanoseconds();
    return true;
}

bool NullSoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions)
{
    std::lock_guard guard(FMutex);
    const auto size = static_cast<std::uint32_t>(FData.size());
    if (FLocked || offset >= size || bytes == 0 || bytes > size)
        return false;
    regions = LockedRegions {};
    regions.part1 = FData.data() + offset;
    regions.bytes1 = std::min(bytes, size - offset);
    // In a ring of 2000 bytes, 800 from offset 1500 become 500 at the end and 300 at the start.
    if (regions.bytes1 < bytes) {
        regions.part2 = FData.data();
        regions.bytes2 = bytes - regions.bytes1;
    }
    FLock = regions;
    FLocked = true;
    return true;
}

bool NullSoundBuffer::Unlock(const LockedRegions& regions)
{
    std::lock_guard guard(FMutex);
    // The regions must start where Lock put them, though their counts may shrink. A mismatch
    // leaves the lock held.
    if (!FLocked || regions.part1 != FLock.part1 || regions.bytes1 > FLock.bytes1
        || (regions.bytes2 != 0 && regions.part2 != FLock.part2) || regions.bytes2 > FLock.bytes2)
        return false;
    FLocked = false;
    return true;
}

bool NullSoundBuffer::PlayLooping()
{
    std::lock_guard guard(FMutex);
    // A repeated call keeps the start time, since resetting it would throw the cursor back to
    // FStartPosition.
    if (!FPlaying) {
        FStartTime = FClock->Nanoseconds();
        FPlaying = true;
    }
    return true;
}

bool NullSoundBuffer::Stop()
{
    std::lock_guard guard(FMutex);
    // Must come before the flag is cleared: once stopped, PlayCursor only returns the old start
    // position.
    FStartPosition = PlayCursor();
    FPlaying = false;
    return true;
}

bool NullSoundBuffer::IsPlaying() const
{
    std::lock_guard guard(FMutex);
    return FPlaying;
}

bool NullSoundBuffer::SetVolume(std::int32_t volume)
{
    if (volume < kVolumeMin || volume > kVolumeMax)
        return false;
    std::lock_guard guard(FMutex);
    FVolume = volume;
    return true;
}

std::int32_t NullSoundBuffer::GetVolume() const
{
    std::lock_guard guard(FMutex);
    return FVolume;
}

std::vector<std::uint8_t> NullSoundBuffer::Contents() const
{
    std::lock_guard guard(FMutex);
    return FData;
}

NullSoundDevice::NullSoundDevice(std::shared_ptr<const SoundClock> clock)
    : FClock(clock ? std::move(clock) : std::make_shared<SteadySoundClock>())
{
}

std::unique_ptr<SoundBuffer> NullSoundDevice::CreateBuffer(
    const WaveFormat& format, std::uint32_t bytes)
{
    if (!FormatIsSound(format) || bytes == 0 || bytes > kMaxBufferBytes
        || bytes % format.blockAlign != 0)
        return nullptr;
    return std::make_unique<NullSoundBuffer>(format, bytes, FClock);
}

std::unique_ptr<SoundDevice> CreateSoundDevice()
{
    return std::make_unique<NullSoundDevice>();
}

} // namespace sound
