#include "U_IptcData.h"

#include <algorithm>

#include "U_JpegSegments.h"
#include "U_Log.h"

namespace {

// The Photoshop image resource that holds the IPTC datasets.
constexpr std::uint16_t kIptcResource = 0x0404;
// "8BIM", the resource id 0x0404, an empty name and the 32-bit block size.
constexpr std::size_t kResourceHeader = 4 + 2 + 2 + 4;

std::uint32_t BE(std::string_view data, std::size_t pos, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(data[pos + i]);
    return value;
}

void PutBE(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The record-2 datasets of one IPTC block, in file order; a dataset of another record or one
// cut short ends the block.
void ReadDatasets(std::string_view block, TIptcList& list)
{
    std::size_t pos = 0;
    while (block.size() - pos >= 5) {
        if (block[pos] != '\x1C' || block[pos + 1] != '\x02')
            break;
        const auto number = static_cast<std::uint8_t>(block[pos + 2]);
        const std::size_t length = BE(block, pos + 3, 2);
        pos += 5;
        if (length > block.size() - pos)
            break;
        if (number != 0) {
            TIptcSegment& segment = list.Add();
            segment.IptcType = number;
            segment.Value = std::string(block.substr(pos, length));
        }
        pos += length;
    }
}

// Walks the image resources of a Photoshop segment: "8BIM", a 16-bit id, a name (a length
// byte and the characters, padded to an even size) and a 32-bit size, then the data padded to
// an even size. False when a resource header is malformed.
bool ReadResources(std::string_view data, TIptcList& list)
{
    std::size_t pos = 0;
    while (data.size() - pos >= 4 + 2 + 2) {
        if (data.compare(pos, 4, "8BIM") != 0)
            return false;
        const std::uint32_t id = BE(data, pos + 4, 2);
        const std::size_t nameField
            = (1 + static_cast<std::uint8_t>(data[pos + 6]) + 1) & ~std::size_t { 1 };
        pos += 6;
        if (data.size() - pos < nameField + 4)
            return true;
        pos += nameField;
        const std::size_t size = BE(data, pos, 4);
        pos += 4;
        const std::size_t available = data.size() - pos;
        if (id == kIptcResource) {
            ReadDatasets(data.substr(pos, std::min(size, available)), list);
            return true;
        }
        if (size >= available)
            return true;
        pos += size + (size & 1);
        if (pos > data.size())
            return true;
    }
    return true;
}

bool IsPhotoshopSegment(std::string_view jpeg, const TJpegSegment& s)
{
    return s.Marker == kJpegAPP13
        && JpegSegmentData(jpeg, s).substr(0, kIptcJpegIdentifier.size()) == kIptcJpegIdentifier;
}

// The resources of a Photoshop segment with `iptc` (a whole 0x0404 resource) in place of its
// IPTC resource, or after the others when it has none; every other resource is kept byte for
// byte, and the IPTC resource is padded to an even size when others follow it. Bytes after
// the last whole resource are dropped. False when a resource header is malformed: the old
// segment is then replaced whole.
bool ReplaceIptcResource(std::string_view resources, std::string_view iptc, std::string& out)
{
    std::string before, after;
    bool placed = false;
    std::size_t pos = 0;
    while (resources.size() - pos >= kResourceHeader) {
        if (resources.compare(pos, 4, "8BIM") != 0)
            return false;
        const std::uint32_t id = BE(resources, pos + 4, 2);
        const std::size_t nameField
            = (1 + static_cast<std::uint8_t>(resources[pos + 6]) + 1) & ~std::size_t { 1 };
        if (resources.size() - pos - 6 < nameField + 4)
            break;
        const std::size_t size = BE(resources, pos + 6 + nameField, 4);
        const std::size_t dataPos = pos + 6 + nameField + 4;
        if (size > resources.size() - dataPos)
            break;
        const std::size_t end = std::min(resources.size(), dataPos + size + (size & 1));
        if (id == kIptcResource)
            placed = true;
        else
            (placed ? after : before) += resources.substr(pos, end - pos);
        pos = end;
    }
    out = before;
    out += iptc;
    if (!after.empty() && (iptc.size() & 1) != 0)
        out += '\0';
    out += after;
    return true;
}

} // namespace

TIptcSegment& TIptcList::Add()
{
    return segments_.emplace_back();
}

TIptcSegment* TIptcList::GetSegmentByType(std::uint8_t type)
{
    for (auto it = segments_.rbegin(); it != segments_.rend(); ++it)
        if (it->IptcType == type)
            return &*it;
    return nullptr;
}

const TIptcSegment* TIptcList::GetSegmentByType(std::uint8_t type) const
{
    return const_cast<TIptcList*>(this)->GetSegmentByType(type);
}

std::string TIptcList::GetTypeValue(std::uint8_t type) const
{
    const TIptcSegment* segment = GetSegmentByType(type);
    return segment != nullptr ? segment->Value : std::string();
}

void TIptcList::SetTypeValue(std::uint8_t type, std::string_view value)
{
    TIptcSegment* segment = GetSegmentByType(type);
    if (segment == nullptr) {
        segment = &Add();
        segment->IptcType = type;
    }
    segment->Value = value;
}

bool TIptcData::ReadIptcFromJpeg(std::string_view jpeg)
{
    TJpegSegment segment;
    if (!FindJpegSegment(jpeg, kJpegAPP13, kIptcJpegIdentifier, segment))
        return false;
    TIptcList list;
    if (!ReadResources(JpegSegmentData(jpeg, segment).substr(kIptcJpegIdentifier.size()), list))
        return false;
    FIptcSegments = std::move(list);
    return true;
}

bool TIptcData::ReadIPTC(const std::string& fileName)
{
    std::string head;
    return ReadJpegHead(fileName, head) && ReadIptcFromJpeg(head);
}

bool TIptcData::AddJpegITPC(std::string& jpeg)
{
    return !HasIptc() || InsertIptcSegment(jpeg);
}

bool TIptcData::InsertIptcSegment(std::string& jpeg)
{
    const std::vector<TJpegSegment> segments = ScanJpegSegments(jpeg);
    if (!StartsWithSOI(jpeg))
        return false;
    std::string datasets;
    for (const TIptcSegment& s : FIptcSegments) {
        if (s.Value.size() > 0xFFFF) {
            GlobalAddLogFmt(LK_WARNING, "IPTC dataset %d of %d bytes left out: too long",
                { int { s.IptcType }, s.Value.size() });
            continue;
        }
        datasets += "\x1C\x02";
        datasets += static_cast<char>(s.IptcType);
        PutBE(datasets, static_cast<std::uint32_t>(s.Value.size()), 2);
        datasets += s.Value;
    }
    std::string resource("8BIM\x04\x04\0\0", 8);
    PutBE(resource, static_cast<std::uint32_t>(datasets.size()), 4);
    resource += datasets;

    // The picture's Photoshop segment, if it has one, keeps its other resources.
    std::size_t cut = JpegInsertPosition(segments, kJpegDQT), resume = cut;
    std::string resources = resource;
    for (const TJpegSegment& s : segments)
        if (IsPhotoshopSegment(jpeg, s)) {
            cut = s.MarkerPos;
            resume = s.End();
            std::string rebuilt;
            if (ReplaceIptcResource(
                    JpegSegmentData(jpeg, s).substr(kIptcJpegIdentifier.size()), resource, rebuilt))
                resources = std::move(rebuilt);
            break;
        }
    const std::string data = std::string(kIptcJpegIdentifier) + resources;
    if (data.size() > kJpegMaxSegmentData) {
        // One Photoshop segment holds at most 64 KiB; a larger block is not written at all
        // rather than cut, and the picture is saved without it.
        GlobalAddLogFmt(LK_WARNING, "IPTC block of %d bytes left out: too large for a JPEG segment",
            { datasets.size() });
        return true;
    }
    SpliceJpeg(jpeg, cut, resume, MakeJpegSegment(kJpegAPP13, data));
    return true;
}
