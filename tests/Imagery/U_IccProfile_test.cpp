/*
 * Checks that an ICC profile survives being stored in a JPEG as numbered APP2 segments. A profile
 * goes in through SetIccData and AddJpegICC, and a second, empty metadata object reads the
 * resulting bytes back, so nothing left in the writer can hide a loss. Chunk sets that are
 * reordered, incomplete or contradictory are built by hand with Chunk and given to the reader
 * alone.
 */
#include "U_IccProfile.h"

#include <gtest/gtest.h>

#include "MetaDataFixtures.h"
#include "U_JpegSegments.h"
#include "U_TeskMetaData.h"

using namespace fixtures;

namespace {

// The i * 7 term repeats every 256 bytes, and i / 251 keeps shifting it: byte 0 is 0, while byte
// 256 is 1792 + 1, stored as 1. A lost or swapped piece therefore shows up when profiles are
// compared.
std::string Profile(size_t size)
{
    std::string p(size, '\0');
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return p;
}

std::string Chunk(int number, int count, const std::string& bytes)
{
    return Segment(0xE2,
        std::string(kIccJpegIdentifier) + static_cast<char>(number) + static_cast<char>(count)
            + bytes);
}

} // namespace

TEST(IccProfile, SingleProfileIsOneSegment)
{
    const std::string profile = Profile(3144);
    TTeskMetaData meta;
    meta.IccProfile.SetIccData(profile);
    const std::string base = TinyJpeg();
    std::string jpeg = base;
    ASSERT_TRUE(meta.IccProfile.AddJpegICC(jpeg));
    const size_t dqt = MarkerAt(base, 0xDB);
    EXPECT_EQ(jpeg, base.substr(0, dqt) + Chunk(1, 1, profile) + base.substr(dqt));
    const auto chunks = FindJpegSegments(jpeg, 0xE2, kIccJpegIdentifier);
    ASSERT_EQ(chunks.size(), 1u);
    // The segment length counts itself: 2 length bytes, 12 of identifier, 1 for the number, 1 for
    // the count and 3144 of profile make 3160.
    EXPECT_EQ(chunks[0].Length, 3160u);

    TTeskMetaData back;
    ASSERT_TRUE(back.IccProfile.ReadIccFromJpeg(jpeg));
    EXPECT_EQ(back.IccProfile.IccData(), profile);
    EXPECT_TRUE(DecodesAs(jpeg, 8, 8));
}

TEST(IccProfile, LargeProfileIsSplitIntoNumberedChunks)
{
    // The sizes are one exactly full chunk, one byte more, which needs a second chunk for that
    // byte, and a profile of several chunks. The expected count is the size divided by the chunk
    // limit, rounded up.
    for (size_t size : { kIccMaxChunkData, kIccMaxChunkData + 1, size_t { 200000 } }) {
        const std::string profile = Profile(size);
        TTeskMetaData meta;
        meta.IccProfile.SetIccData(profile);
        std::string jpeg = TinyJpeg();
        ASSERT_TRUE(meta.IccProfile.AddJpegICC(jpeg)) << size;
        const auto chunks = FindJpegSegments(jpeg, 0xE2, kIccJpegIdentifier);
        const size_t expected = (size + kIccMaxChunkData - 1) / kIccMaxChunkData;
        ASSERT_EQ(chunks.size(), expected) << size;
        for (size_t i = 0; i < chunks.size(); ++i) {
            const std::string_view data = JpegSegmentData(jpeg, chunks[i]);
            EXPECT_EQ(static_cast<size_t>(data[12]), i + 1);
            EXPECT_EQ(static_cast<size_t>(data[13]), expected);
            // A JPEG segment length is a 16-bit field, so 65535 is the most it can state.
            EXPECT_LE(chunks[i].Length, 65535u);
        }
        TTeskMetaData back;
        ASSERT_TRUE(back.IccProfile.ReadIccFromJpeg(jpeg)) << size;
        EXPECT_EQ(back.IccProfile.IccData(), profile) << size;
        EXPECT_TRUE(DecodesAs(jpeg, 8, 8));
    }
}

TEST(IccProfile, ChunksAreJoinedByNumberAndCheckedForGaps)
{
    struct Case {
        const char* what;
        std::string segments;
        bool ok;
        std::string profile;
    } cases[] = {
        { "two chunks in order", Chunk(1, 2, "abc") + Chunk(2, 2, "def"), true, "abcdef" },
        { "two chunks out of order", Chunk(2, 2, "def") + Chunk(1, 2, "abc"), true, "abcdef" },
        { "a chunk missing", Chunk(1, 3, "abc") + Chunk(3, 3, "ghi"), false, "" },
        { "a chunk twice", Chunk(1, 2, "abc") + Chunk(1, 2, "abc"), false, "" },
        { "counts disagree", Chunk(1, 2, "abc") + Chunk(2, 3, "def"), false, "" },
        { "number 0", Chunk(0, 1, "abc"), false, "" },
        { "number above the count", Chunk(2, 1, "abc"), false, "" },
        { "no chunk bytes", Segment(0xE2, std::string(kIccJpegIdentifier)), false, "" },
        { "empty profile chunk", Chunk(1, 1, ""), true, "" },
        // Some editors add a profile of their own after the picture's: the first whole one counts.
        { "a second whole profile", Chunk(1, 1, "abc") + Chunk(1, 1, "xyz"), true, "abc" },
        { "a second profile after a chunked one",
            Chunk(1, 2, "abc") + Chunk(2, 2, "def") + Chunk(1, 1, "xyz"), true, "abcdef" },
    };
    for (const Case& c : cases) {
        TTeskMetaData meta;
        // An earlier profile is set so that a refused read can be seen to keep it, while an
        // accepted empty profile must replace it with nothing.
        meta.IccProfile.SetIccData("old");
        EXPECT_EQ(meta.IccProfile.ReadIccFromJpeg(AfterSoi(TinyJpeg(), c.segments)), c.ok)
            << c.what;
        EXPECT_EQ(meta.IccProfile.IccData(), c.ok ? c.profile : "old") << c.what;
    }
}

TEST(IccProfile, InsertionReplacesTheOldProfile)
{
    const std::string base = TinyJpeg();
    // The old profile is split around a comment segment. The new one must take the place of its
    // first chunk, the second chunk must go as well, and the comment must stay.
    const std::string old
        = AfterSoi(base, Chunk(1, 2, "abc") + Segment(0xFE, "between") + Chunk(2, 2, "def"));
    TTeskMetaData meta;
    meta.IccProfile.SetIccData("new");
    std::string jpeg = old;
    ASSERT_TRUE(meta.IccProfile.AddJpegICC(jpeg));
    EXPECT_EQ(jpeg, AfterSoi(base, Chunk(1, 1, "new") + Segment(0xFE, "between")));

    TTeskMetaData none;
    jpeg = base;
    // With no profile to write the call still succeeds and changes no byte; false is for data that
    // is not a JPEG.
    EXPECT_TRUE(none.IccProfile.AddJpegICC(jpeg));
    EXPECT_EQ(jpeg, base);
    std::string notJpeg = "text";
    EXPECT_FALSE(meta.IccProfile.AddJpegICC(notJpeg));
}
