// The audio double buffer: moves into one or two regions, consumption, swaps, and a stream of
// several seconds drained the way a panel's audio thread drains it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "U_Kivo_AudioBuffer.h"

namespace {

// The byte at `position` of a test stream: a pattern that no shift of it repeats within a block.
std::uint8_t StreamByte(std::uint64_t position)
{
    // The second term moves the pattern on by one every 251 bytes. With position * 7 alone the
    // stream would repeat every 256 bytes, and a move that was off by 256 would pass; here byte 0
    // is 0 but byte 256 is (1792 + 1) & 0xFF = 1.
    return static_cast<std::uint8_t>((position * 7 + position / 251) & 0xFF);
}

// Fills `block` with second `second` of the test stream.
void FillSecond(TAudioBuf& block, std::uint64_t second)
{
    // Second 0 ends where second 1 begins, so filling the front block with 0 and the back block
    // with 1 lays one continuous stream across both.
    for (std::uint32_t i = 0; i < kAudioBufBytes; ++i)
        block.Buffer[i] = StreamByte(second * kAudioBufBytes + i);
    // Size is signed while Rendered and kAudioBufBytes are compared as unsigned, hence the cast. A
    // full Size with Rendered 0 is the state of a filled block with everything still unread.
    block.Size = static_cast<std::int32_t>(kAudioBufBytes);
    block.Rendered = 0;
}

// True when `from` equals the size, as there is nothing left to check; the short-move test relies
// on this when the whole request was copied.
bool AllBytes(const std::vector<std::uint8_t>& bytes, size_t from, std::uint8_t value)
{
    for (size_t i = from; i < bytes.size(); ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

// Walks one block through its states: new, filled, used up, reset. The stray bytes 99 and 5 are
// planted so that fill and reset must be seen to clear the memory and not just the counters.
TEST(KivoAudioBuf, FilledAndRenderedStates)
{
    TAudioBuf block;
    EXPECT_EQ(block.Buffer.size(), kAudioBufBytes);
    EXPECT_FALSE(block.isFilled());
    EXPECT_TRUE(block.isRendered()) << "an empty block counts as rendered";
    block.Buffer[10] = 99;
    block.fill();
    EXPECT_TRUE(block.isFilled());
    EXPECT_FALSE(block.isRendered());
    EXPECT_EQ(block.Buffer[10], 0) << "fill writes silence";
    // Rendered is the count of bytes already consumed, so setting it to the full block size marks
    // every byte as read.
    block.Rendered = kAudioBufBytes;
    EXPECT_TRUE(block.isRendered());
    block.Buffer[3] = 5;
    block.reset();
    EXPECT_EQ(block.Size, 0);
    EXPECT_EQ(block.Rendered, 0u);
    EXPECT_EQ(block.Buffer[3], 0);
}

// The size is passed by reference and comes back as the number of bytes delivered. For a buffer
// that was never filled it stays at 4000, although nothing was consumed; a filled block that has
// run dry reports 0 instead, as the short-move cases show.
TEST(KivoAudioBuffer, MoveFromAnEmptyBufferWritesSilenceAndKeepsTheCount)
{
    TKivo_AudioBuffer buffer;
    // The 0xAA prefill tells silence that was written from memory that was left alone.
    std::vector<std::uint8_t> region(4000, 0xAA);
    std::uint32_t size = 4000;
    buffer.move(region.data(), size);
    EXPECT_EQ(size, 4000u);
    EXPECT_TRUE(AllBytes(region, 0, 0)) << "no stale bytes are left in the region";
    EXPECT_EQ(buffer.FrontBuffer().Rendered, 0u);
    EXPECT_EQ(buffer.BackBuffer().Rendered, 0u);
}

// Only the front block pays for the move: its unread count drops by 1000 while the back block
// keeps all of its bytes.
TEST(KivoAudioBuffer, MoveAfterFillCopiesSilenceAndConsumesTheFront)
{
    TKivo_AudioBuffer buffer;
    buffer.fill();
    EXPECT_TRUE(buffer.filled());
    std::vector<std::uint8_t> region(1000, 0xAA);
    std::uint32_t size = 1000;
    buffer.move(region.data(), size);
    EXPECT_EQ(size, 1000u);
    EXPECT_TRUE(AllBytes(region, 0, 0));
    EXPECT_EQ(buffer.FrontBuffer().Unread(), kAudioBufBytes - 1000);
    EXPECT_EQ(buffer.BackBuffer().Unread(), kAudioBufBytes);
}

struct ShortMove {
    const char* what;
    bool fromBack; // the front block is used up, so the back block is the source
    std::uint32_t unread; // bytes left in the source block
    std::uint32_t requested;
};

TEST(KivoAudioBuffer, MoveOfMoreThanIsLeftReportsWhatWasCopied)
{
    // In the first case the back block is full, yet a request for 1000 bytes against 300 in the
    // front reports 300: one region is served from one block and does not run on into the next.
    // The remaining 700 bytes must be silence.
    const ShortMove cases[] = {
        { "front block", false, 300, 1000 },
        { "back block", true, 300, 1000 },
        { "back block, nothing left", true, 0, 1000 },
        { "back block, exactly enough", true, 1000, 1000 },
    };
    for (const ShortMove& c : cases) {
        SCOPED_TRACE(c.what);
        TKivo_AudioBuffer buffer;
        FillSecond(buffer.FrontBuffer(), 0);
        FillSecond(buffer.BackBuffer(), 1);
        if (c.fromBack)
            buffer.FrontBuffer().Rendered = kAudioBufBytes;
        TAudioBuf& source = c.fromBack ? buffer.BackBuffer() : buffer.FrontBuffer();
        source.Rendered = kAudioBufBytes - c.unread;
        // Position in the test stream of the first byte expected. The back block holds second 1,
        // so with 300 bytes left it starts at 2 * kAudioBufBytes - 300.
        const std::uint64_t start
            = (c.fromBack ? 1 : 0) * std::uint64_t { kAudioBufBytes } + source.Rendered;

        std::vector<std::uint8_t> region(c.requested, 0xAA);
        std::uint32_t size = c.requested;
        buffer.move(region.data(), size);
        const std::uint32_t copied = std::min(c.unread, c.requested);
        EXPECT_EQ(size, copied);
        for (std::uint32_t i = 0; i < copied; ++i)
            ASSERT_EQ(region[i], StreamByte(start + i)) << i;
        EXPECT_TRUE(AllBytes(region, copied, 0)) << "the rest of the region is silence";
        // A move may fall short only because the source ran out; the request for 1000 against 300
        // must leave the block fully rendered.
        EXPECT_TRUE(source.isRendered() || copied == c.requested);
    }
}

// The first region takes stream bytes 0 to 699 and the second 700 to 1199, so the next move starts
// at 1200 and its 4 bytes bring Rendered to 1204.
TEST(KivoAudioBuffer, MoveIntoTwoRegionsContinuesTheStream)
{
    TKivo_AudioBuffer buffer;
    FillSecond(buffer.FrontBuffer(), 0);
    FillSecond(buffer.BackBuffer(), 1);
    std::vector<std::uint8_t> one(700), two(500);
    std::uint32_t size1 = 700, size2 = 500;
    buffer.move(one.data(), size1, two.data(), size2);
    EXPECT_EQ(size1, 700u);
    EXPECT_EQ(size2, 500u);
    for (std::uint32_t i = 0; i < 700; ++i)
        ASSERT_EQ(one[i], StreamByte(i));
    for (std::uint32_t i = 0; i < 500; ++i)
        ASSERT_EQ(two[i], StreamByte(700 + i));

    // A region of size 0 is skipped and its memory never touched.
    std::uint32_t none = 0, some = 4;
    std::uint8_t four[4] = {};
    buffer.move(nullptr, none, four, some);
    EXPECT_EQ(four[0], StreamByte(1200));
    EXPECT_EQ(buffer.FrontBuffer().Rendered, 1204u);
}

// One row gives the counters of both blocks before the call, the count `s` passed to it, and the
// state expected afterwards. Front and back in the new... fields mean the roles after a possible
// swap.
struct InvalidateCase {
    const char* what;
    std::int32_t frontSize;
    std::uint32_t frontRendered;
    std::int32_t backSize;
    std::uint32_t backRendered;
    std::uint32_t s;
    bool swapped;
    std::int32_t newFrontSize; // after the call
    std::uint32_t newFrontRendered;
    std::int32_t newBackSize;
};

TEST(KivoAudioBuffer, Invalidate)
{
    constexpr auto kFull = static_cast<std::int32_t>(kAudioBufBytes);
    // A full front that is used up comes back as the back block with Size 0, but a part-filled one
    // keeps its Size of 500 after the swap. In the last row 100 + UINT32_MAX would wrap to 99 in
    // 32 bits and look like a block still in use, so the sum must not be taken that way.
    const InvalidateCase cases[] = {
        { "used-up front is emptied and swapped", kFull, kAudioBufBytes, kFull, 0, 0, true, kFull,
            0, 0 },
        { "the call's count uses the front up", kFull, kAudioBufBytes - 10, kFull, 0, 10, true,
            kFull, 0, 0 },
        { "a front in use only counts", kFull, 100, kFull, 0, 50, false, kFull, 150, kFull },
        { "a used-up back is emptied too", kFull, kAudioBufBytes, kFull, kAudioBufBytes, 0, true, 0,
            0, 0 },
        { "an empty front swaps", 0, 0, kFull, 0, 0, true, kFull, 0, 0 },
        { "a part-filled front in use stays", 500, 100, kFull, 0, 0, false, 500, 100, kFull },
        { "a part-filled used-up front swaps", 500, 500, kFull, 0, 0, true, kFull, 0, 500 },
        { "a huge count does not wrap round", kFull, 100, 0, 0, UINT32_MAX, true, 0, 0, 0 },
    };
    for (const InvalidateCase& c : cases) {
        SCOPED_TRACE(c.what);
        TKivo_AudioBuffer buffer;
        // Remembers the block itself, not its role, so a swap shows up as a different address
        // behind FrontBuffer().
        TAudioBuf* front = &buffer.FrontBuffer();
        // Only the counters are set, since the expectations concern sizes and roles and not the
        // bytes.
        buffer.FrontBuffer().Size = c.frontSize;
        buffer.FrontBuffer().Rendered = c.frontRendered;
        buffer.BackBuffer().Size = c.backSize;
        buffer.BackBuffer().Rendered = c.backRendered;
        buffer.invalidate(c.s);
        EXPECT_EQ(&buffer.FrontBuffer() != front, c.swapped);
        EXPECT_EQ(buffer.FrontBuffer().Size, c.newFrontSize);
        EXPECT_EQ(buffer.FrontBuffer().Rendered, c.newFrontRendered);
        EXPECT_EQ(buffer.BackBuffer().Size, c.newBackSize);
    }
}

TEST(KivoAudioBuffer, SwapAndReset)
{
    TKivo_AudioBuffer buffer;
    TAudioBuf* a = &buffer.FrontBuffer();
    TAudioBuf* b = &buffer.BackBuffer();
    // Swapping exchanges the roles of the two blocks; their addresses stay valid and no audio is
    // copied.
    buffer.swap();
    EXPECT_EQ(&buffer.FrontBuffer(), b);
    EXPECT_EQ(&buffer.BackBuffer(), a);
    buffer.fill();
    buffer.FrontBuffer().Rendered = 10;
    buffer.reset();
    EXPECT_FALSE(buffer.filled());
    EXPECT_EQ(buffer.FrontBuffer().Size, 0);
    EXPECT_EQ(buffer.FrontBuffer().Rendered, 0u);
    EXPECT_EQ(buffer.BackBuffer().Size, 0);
}

TEST(KivoAudioBuffer, MoveIntoAnotherBufferFillsItsUnfilledBlocks)
{
    TKivo_AudioBuffer source;
    FillSecond(source.FrontBuffer(), 0);
    FillSecond(source.BackBuffer(), 1);
    TKivo_AudioBuffer target;
    target.move(target); // moving a buffer into itself changes nothing
    EXPECT_FALSE(target.filled());

    source.move(target);
    EXPECT_TRUE(target.filled());
    // Samples every 997th byte of each block instead of comparing them all.
    for (std::uint32_t i = 0; i < kAudioBufBytes; i += 997) {
        ASSERT_EQ(target.FrontBuffer().Buffer[i], StreamByte(i));
        ASSERT_EQ(target.BackBuffer().Buffer[i], StreamByte(kAudioBufBytes + i));
    }
    EXPECT_EQ(target.FrontBuffer().Rendered, 0u);

    // A filled block is left alone; an unfilled one takes what the source still holds.
    TKivo_AudioBuffer partial;
    FillSecond(partial.FrontBuffer(), 0);
    // Leaves 100 unread bytes in the front block, and the back block was never filled, so those
    // 100 are all the source can give.
    partial.FrontBuffer().Rendered = kAudioBufBytes - 100;
    TKivo_AudioBuffer into;
    into.FrontBuffer().fill();
    partial.move(into);
    EXPECT_EQ(into.FrontBuffer().Size, static_cast<std::int32_t>(kAudioBufBytes));
    EXPECT_EQ(into.BackBuffer().Size, 100);
    // The unread tail lands at the start of the target block, so its byte 0 is stream position
    // kAudioBufBytes - 100.
    EXPECT_EQ(into.BackBuffer().Buffer[0], StreamByte(kAudioBufBytes - 100));
}

// The audio thread's pattern: chunks that do not divide a second, moved into one or two
// regions, each transfer followed by invalidate(0), while the scene refills every block that
// was emptied. The bytes that come out are the stream, in order, with nothing lost or doubled.
TEST(KivoAudioBuffer, DrainedStreamComesOutWhole)
{
    TKivo_AudioBuffer buffer;
    std::uint64_t nextSecond = 0;
    auto refill = [&] {
        // The front comes first because it is read first: at the start it gets second 0 and the
        // back second 1. After a swap the emptied block is the back one and takes the next second.
        for (TAudioBuf* block : { &buffer.FrontBuffer(), &buffer.BackBuffer() })
            if (block->Size == 0)
                FillSecond(*block, nextSecond++);
    };
    refill();
    std::vector<std::uint8_t> out;
    const std::uint32_t chunks[] = { 7000, 1764, 30001, 4, 176400 };
    size_t k = 0;
    // Two blocks hold two seconds, so five seconds of output need at least three refills after the
    // first.
    while (out.size() < 5 * std::uint64_t { kAudioBufBytes }) {
        const std::uint32_t chunk = chunks[k++ % std::size(chunks)];
        std::vector<std::uint8_t> one(chunk / 3), two(chunk - chunk / 3);
        std::uint32_t size1 = static_cast<std::uint32_t>(one.size());
        std::uint32_t size2 = static_cast<std::uint32_t>(two.size());
        buffer.move(one.data(), size1, two.data(), size2);
        // Only the delivered part is kept. When a block ends inside a region the rest of it is
        // padding silence, which would break the sequence.
        out.insert(out.end(), one.begin(), one.begin() + size1);
        out.insert(out.end(), two.begin(), two.begin() + size2);
        // The count is 0 because move has already advanced Rendered; passing the moved size here
        // would consume those bytes twice.
        buffer.invalidate(0);
        refill();
    }
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], StreamByte(i)) << "at byte " << i;
}

} // namespace
