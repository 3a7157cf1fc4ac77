#include "U_IccProfile.h"

#include <vector>

#include "U_JpegSegments.h"

namespace {

// A profile is at most 255 chunks long.
constexpr std::size_t kMaxChunks = 255;

} // namespace

bool TIccProfile::ReadIccFromJpeg(std::string_view jpeg)
{
    const std::vector<TJpegSegment> chunks = FindJpegSegments(jpeg, kJpegAPP2, kIccJpegIdentifier);
    if (chunks.empty() || chunks.size() > kMaxChunks)
        return false;
    // The first chunk gives the count. Until every number up to it has come once, each chunk
    // must agree on the count and bring a new number; chunks after a whole profile (a second
    // profile some editors add) are passed over.
    std::vector<std::string_view> parts;
    std::size_t missing = 0;
    for (const TJpegSegment& chunk : chunks) {
        const std::string_view data = JpegSegmentData(jpeg, chunk);
        if (data.size() < kIccJpegIdentifier.size() + 2)
            return false;
        const auto number = static_cast<std::uint8_t>(data[kIccJpegIdentifier.size()]);
        const auto count = static_cast<std::uint8_t>(data[kIccJpegIdentifier.size() + 1]);
        if (parts.empty()) {
            parts.resize(count);
            missing = count;
        }
        if (count != parts.size() || number < 1 || number > count)
            return false;
        if (parts[number - 1].data() != nullptr)
            return false;
        parts[number - 1] = data.substr(kIccJpegIdentifier.size() + 2);
        if (--missing == 0)
            break;
    }
    if (missing != 0)
        return false;
    std::string profile;
    for (std::string_view part : parts)
        profile += part;
    FIccData = std::move(profile);
    return true;
}

bool TIccProfile::ReadIcc(const std::string& fileName)
{
    std::string head;
    return ReadJpegHead(fileName, head) && ReadIccFromJpeg(head);
}

bool TIccProfile::AddJpegICC(std::string& jpeg)
{
    return !HasIcc() || InsertIccSegment(jpeg);
}

bool TIccProfile::InsertIccSegment(std::string& jpeg)
{
    const std::vector<TJpegSegment> segments = ScanJpegSegments(jpeg);
    if (!StartsWithSOI(jpeg))
        return false;
    const std::size_t count = (FIccData.size() + kIccMaxChunkData - 1) / kIccMaxChunkData;
    if (count == 0 || count > kMaxChunks)
        return false;
    std::string chunks;
    for (std::size_t i = 0; i < count; ++i) {
        std::string data(kIccJpegIdentifier);
        data += static_cast<char>(i + 1);
        data += static_cast<char>(count);
        data += std::string_view(FIccData).substr(i * kIccMaxChunkData, kIccMaxChunkData);
        chunks += MakeJpegSegment(kJpegAPP2, data);
    }
    // The old profile goes, all its chunks; the new one takes the place of the first.
    std::size_t at = JpegInsertPosition(segments, kJpegDQT);
    bool replaced = false;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        if (it->Marker != kJpegAPP2
            || JpegSegmentData(jpeg, *it).substr(0, kIccJpegIdentifier.size())
                != kIccJpegIdentifier)
            continue;
        SpliceJpeg(jpeg, it->MarkerPos, it->End(), {});
        at = it->MarkerPos;
        replaced = true;
    }
    if (replaced && at > jpeg.size())
        return false;
    SpliceJpeg(jpeg, at, at, chunks);
    return true;
}
