/*
 * Moves PCM bytes from one double buffer into another or into plain memory and keeps count of what
 * each block still holds. A reader takes bytes with move, which advances the block's Rendered
 * count; invalidate then empties a front block that is used up and brings the other one forward.
 * Swapping only exchanges two pointers, so the blocks' bytes stay where they are.
 */
#include "U_Kivo_AudioBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

TAudioBuf::TAudioBuf()
    : Buffer(kAudioBufBytes, 0)
{
}

bool TAudioBuf::isFilled() const
{
    return Size >= static_cast<std::int32_t>(kAudioBufBytes);
}

bool TAudioBuf::isRendered() const
{
    // Size is signed: the first test keeps a negative one from becoming a huge unsigned count in
    // the second.
    return Size <= 0 || Rendered >= static_cast<std::uint32_t>(Size);
}

void TAudioBuf::reset()
{
    Rendered = 0;
    Size = 0;
    std::fill(Buffer.begin(), Buffer.end(), 0);
}

void TAudioBuf::fill()
{
    std::fill(Buffer.begin(), Buffer.end(), 0);
    Size = static_cast<std::int32_t>(kAudioBufBytes);
}

std::uint32_t TAudioBuf::Unread() const
{
    // Size and Rendered are public: read only what lies inside the block's memory.
    const std::uint32_t held
        = std::min<std::uint32_t>(Size > 0 ? static_cast<std::uint32_t>(Size) : 0, kAudioBufBytes);
    // Rendered may lie above the held count, and the unsigned subtraction would then wrap round.
    return Rendered >= held ? 0 : held - Rendered;
}

// ---------------------------------------------------------------------------------------------

TKivo_AudioBuffer::TKivo_AudioBuffer()
    : FFrontBuffer(&bufferA)
    , FBackBuffer(&bufferB)
{
}

void TKivo_AudioBuffer::swap()
{
    std::swap(FFrontBuffer, FBackBuffer);
}

void TKivo_AudioBuffer::move(void* buffer, std::uint32_t& size)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    // One call draws on one block only. With 1000 bytes left in front and 4000 asked for, 1000 are
    // copied, 3000 are silence and size comes back as 1000; the next call starts on the back
    // block.
    TAudioBuf& source = FFrontBuffer->isRendered() ? *FBackBuffer : *FFrontBuffer;
    if (!source.isFilled()) {
        // Nothing to play yet: the region gets silence rather than what it held a second ago,
        // and the stream goes on at the requested pace.
        std::memset(out, 0, size);
        return;
    }
    const std::uint32_t count = std::min(size, source.Unread());
    std::memcpy(out, source.Buffer.data() + source.Rendered, count);
    std::memset(out + count, 0, size - count);
    source.Rendered += count;
    size = count;
}

void TKivo_AudioBuffer::move(
    void* buffer1, std::uint32_t& size1, void* buffer2, std::uint32_t& size2)
{
    if (size1 != 0)
        move(buffer1, size1);
    if (size2 != 0)
        move(buffer2, size2);
}

void TKivo_AudioBuffer::move(TKivo_AudioBuffer& buffer)
{
    if (&buffer == this)
        return;
    for (TAudioBuf* block : { buffer.FFrontBuffer, buffer.FBackBuffer }) {
        if (block->isFilled())
            continue;
        // Goes in as the room of a whole block. When this buffer has nothing to play it comes back
        // unchanged, so the block then counts as filled, with silence.
        std::uint32_t size = kAudioBufBytes;
        move(block->Buffer.data(), size);
        block->Size = static_cast<std::int32_t>(size);
        block->Rendered = 0;
    }
}

void TKivo_AudioBuffer::invalidate(std::uint32_t s)
{
    TAudioBuf& front = *FFrontBuffer;
    if (front.isFilled()) {
        // Saturates: a consumed count never wraps round to look unconsumed.
        front.Rendered = front.Rendered > UINT32_MAX - s ? UINT32_MAX : front.Rendered + s;
        if (front.isRendered()) {
            front.Size = 0;
            front.Rendered = 0;
            swap();
            // The former back block can be used up as well, because move reads on into it once the
            // front one is rendered.
            if (FFrontBuffer->isRendered()) {
                FFrontBuffer->Size = 0;
                FFrontBuffer->Rendered = 0;
            }
        }
    } else if (front.isRendered()) {
        swap();
    }
}

void TKivo_AudioBuffer::reset()
{
    bufferA.reset();
    bufferB.reset();
}

void TKivo_AudioBuffer::fill()
{
    bufferA.fill();
    bufferB.fill();
}

bool TKivo_AudioBuffer::filled() const
{
    return bufferA.isFilled() && bufferB.isFilled();
}
