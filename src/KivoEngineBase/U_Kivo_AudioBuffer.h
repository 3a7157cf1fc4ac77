// The double buffer of PCM sound through which a panel's audio thread moves sound from the
// scene to the sound device: two blocks of one second each, the front one consumed first.
#pragma once

#include <cstdint>
#include <vector>

// One second of 16-bit stereo PCM at 44100 Hz.
constexpr std::uint32_t kAudioBufBytes = 176400;

// One block of sound. Filled when it holds a whole second; rendered when every byte it holds
// was consumed (an empty block counts as rendered).
class TAudioBuf {
public:
    TAudioBuf();

    std::vector<std::uint8_t> Buffer; // kAudioBufBytes bytes
    std::uint32_t Rendered = 0; // bytes already consumed
    std::int32_t Size = 0; // bytes held

    bool isFilled() const;
    bool isRendered() const;
    // Empty and silent.
    void reset();
    // A whole second of silence.
    void fill();
    // The bytes held that were not consumed yet (never more than the block's memory).
    std::uint32_t Unread() const;
};

// No lock of its own: a panel moves sound through its buffer only while it holds its audio lock.
class TKivo_AudioBuffer {
public:
    TKivo_AudioBuffer();
    TKivo_AudioBuffer(const TKivo_AudioBuffer&) = delete;
    TKivo_AudioBuffer& operator=(const TKivo_AudioBuffer&) = delete;

    TAudioBuf& FrontBuffer() const { return *FFrontBuffer; }
    TAudioBuf& BackBuffer() const { return *FBackBuffer; }

    void swap();
    // Copies up to `size` bytes of sound to `buffer` from the front block, or from the back
    // block once the front one is rendered, and consumes them. `size` comes back as the count
    // of sound bytes copied; the rest of the region is silence. When neither block holds a
    // whole second the region is all silence and `size` stays as requested.
    void move(void* buffer, std::uint32_t& size);
    // The two regions of a locked sound buffer, each skipped when its size is 0.
    void move(void* buffer1, std::uint32_t& size1, void* buffer2, std::uint32_t& size2);
    // Fills the unfilled blocks of `buffer` (front first) with a second each from this one.
    void move(TKivo_AudioBuffer& buffer);
    // After a transfer: consumes `s` more bytes of a filled front block; a front block used up
    // is emptied and the blocks swapped (and the new front emptied too when it is used up); a
    // front block that is empty or used up but not filled only swaps.
    void invalidate(std::uint32_t s);
    void reset();
    void fill();
    bool filled() const;
    void prerender() { }

private:
    TAudioBuf bufferA;
    TAudioBuf bufferB;
    TAudioBuf* FFrontBuffer;
    TAudioBuf* FBackBuffer;
};
