// The sound output of the panels: a device that makes looping streaming buffers, each a ring
// of PCM bytes with a play cursor that advances with a clock while the buffer plays and a write
// cursor just ahead of it, past which the audio thread writes through locks of one or two
// regions. The one back-end here is the null device: it keeps what is written and plays it to
// nothing, at the pace of its clock. A back-end for a real sound system implements the same two
// interfaces.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace sound {

// PCM wave format.
struct WaveFormat {
    std::uint16_t channels = 2;
    std::uint32_t samplesPerSec = 44100;
    std::uint16_t bitsPerSample = 16;
    std::uint16_t blockAlign = 4;
    std::uint32_t avgBytesPerSec = 176400;
};

// Volume in hundredths of a decibel: 0 is full volume, kVolumeMin silence.
constexpr std::int32_t kVolumeMax = 0;
constexpr std::int32_t kVolumeMin = -10000;
// The largest buffer a device makes (ten seconds of the panels' format).
constexpr std::uint32_t kMaxBufferBytes = 1764000;

// Where the play cursor's time comes from.
class SoundClock {
public:
    virtual ~SoundClock() = default;
    // Monotonic nanoseconds.
    virtual std::int64_t Nanoseconds() const = 0;
};

// std::chrono::steady_clock.
class SteadySoundClock : public SoundClock {
public:
    std::int64_t Nanoseconds() const override;
};

// A clock that moves only when told to: tests drive the cursors with it.
class ManualSoundClock : public SoundClock {
public:
    std::int64_t Nanoseconds() const override { return FNow.load(); }
    void Advance(std::int64_t nanoseconds) { FNow += nanoseconds; }

private:
    std::atomic<std::int64_t> FNow { 0 };
};

// The parts of a locked range: the second part is used only when the range wraps round the end.
struct LockedRegions {
    std::uint8_t* part1 = nullptr;
    std::uint32_t bytes1 = 0;
    std::uint8_t* part2 = nullptr;
    std::uint32_t bytes2 = 0;
};

// A looping streaming buffer. Every operation answers false when it did nothing.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    virtual std::uint32_t Size() const = 0;
    virtual const WaveFormat& Format() const = 0;
    // The play cursor and the write cursor, byte offsets in the ring.
    virtual bool GetCurrentPosition(std::uint32_t& play, std::uint32_t& write) const = 0;
    // Moves the play cursor (rounded down to a whole sample frame); false past the end.
    virtual bool SetCurrentPosition(std::uint32_t play) = 0;
    // Locks `bytes` (1 to Size) from `offset` (below Size) for writing; one lock at a time.
    virtual bool Lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions) = 0;
    // Ends the lock; `regions` are those Lock gave, with the byte counts reduced to what was
    // written when less was.
    virtual bool Unlock(const LockedRegions& regions) = 0;
    // Plays from the play cursor round and round until Stop.
    virtual bool PlayLooping() = 0;
    virtual bool Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // kVolumeMin to kVolumeMax; false outside.
    virtual bool SetVolume(std::int32_t volume) = 0;
    virtual std::int32_t GetVolume() const = 0;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // A silent buffer of `bytes` (a whole number of sample frames, at most kMaxBufferBytes) in
    // `format` (PCM whose block and byte rates agree with its channels, bits and sample rate),
    // at full volume, stopped at 0; nil when either is refused.
    virtual std::unique_ptr<SoundBuffer> CreateBuffer(const WaveFormat& format, std::uint32_t bytes)
        = 0;
};

class NullSoundBuffer : public SoundBuffer {
public:
    // The write cursor leads the play cursor by this much while playing.
    static constexpr std::uint32_t kWriteLeadMilliseconds = 10;

    NullSoundBuffer(
        const WaveFormat& format, std::uint32_t bytes, std::shared_ptr<const SoundClock> clock);

    std::uint32_t Size() const override { return static_cast<std::uint32_t>(FData.size()); }
    const WaveFormat& Format() const override { return FFormat; }
    bool GetCurrentPosition(std::uint32_t& play, std::uint32_t& write) const override;
    bool SetCurrentPosition(std::uint32_t play) override;
    bool Lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions) override;
    bool Unlock(const LockedRegions& regions) override;
    bool PlayLooping() override;
    bool Stop() override;
    bool IsPlaying() const override;
    bool SetVolume(std::int32_t volume) override;
    std::int32_t GetVolume() const override;

    // What the ring holds: the bytes a real device would be playing.
    std::vector<std::uint8_t> Contents() const;

private:
    std::uint32_t PlayCursor() const; // FMutex held
    std::uint32_t WriteLead() const;

    const WaveFormat FFormat;
    const std::shared_ptr<const SoundClock> FClock;
    mutable std::mutex FMutex; // guards everything below; the audio and main threads call in
    std::vector<std::uint8_t> FData;
    bool FPlaying = false;
    bool FLocked = false;
    LockedRegions FLock;
    std::uint32_t FStartPosition = 0; // the play cursor when stopped or when play began
    std::int64_t FStartTime = 0; // the clock when play began
    std::int32_t FVolume = kVolumeMax;
};

class NullSoundDevice : public SoundDevice {
public:
    // Without a clock the buffers follow std::chrono::steady_clock.
    explicit NullSoundDevice(std::shared_ptr<const SoundClock> clock = nullptr);
    std::unique_ptr<SoundBuffer> CreateBuffer(
        const WaveFormat& format, std::uint32_t bytes) override;

private:
    std::shared_ptr<const SoundClock> FClock;
};

// The panels' sound device: the null device (no sound system is driven here).
std::unique_ptr<SoundDevice> CreateSoundDevice();

} // namespace sound
