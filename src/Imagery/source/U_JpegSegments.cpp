/*
 * Walks the marker chain at the head of a JPEG and finds, builds and splices segments in bytes
 * held in memory. One walk, Scan, serves both the searches and ReadJpegHead: the searches use
 * whatever complete segments it found, while the file reader also uses its end state and wanted
 * byte count to decide whether to read more. Segment records hold offsets rather than bytes, so
 * they go stale once SpliceJpeg changes the picture and must be scanned for again.
 */
#include "U_JpegSegments.h"

#include "File.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

enum class ScanEnd {
    Done, // SOS, EOI, or bytes that are not a marker
    Cut, // the data ended inside a marker or a segment
    NotJpeg, // no SOI
};

std::uint8_t Byte(std::string_view data, std::size_t pos)
{
    // Plain char may be signed, and then 0xFF would read as -1 and match no marker.
    return static_cast<std::uint8_t>(data[pos]);
}

bool HasNoLength(std::uint8_t code)
{
    // TEM (0x01) and RST0 to RST7 stand alone; reading a length after one would take the next
    // marker's bytes as a size.
    return code == 0x01 || (code >= 0xD0 && code <= 0xD7);
}

// Walks the segments; `need` receives how many bytes the walk wanted when it ran out.
ScanEnd Scan(std::string_view jpeg, std::vector<TJpegSegment>& out, std::size_t& need)
{
    // `need` is set before each bounds check, so on Cut it is always larger than the data given.
    need = 2;
    if (jpeg.size() < 2 || Byte(jpeg, 0) != 0xFF || Byte(jpeg, 1) != kJpegSOI)
        return jpeg.size() < 2 ? ScanEnd::Cut : ScanEnd::NotJpeg;
    std::size_t pos = 2;
    for (;;) {
        need = pos + 1;
        if (pos >= jpeg.size())
            return ScanEnd::Cut;
        if (Byte(jpeg, pos) != 0xFF)
            return ScanEnd::Done;
        const std::size_t markerPos = pos;
        // Fill bytes: with FF FF E1 at offset 20, MarkerPos is 20, the code is at 22 and LengthPos
        // is 23.
        while (pos < jpeg.size() && Byte(jpeg, pos) == 0xFF)
            ++pos;
        need = pos + 1;
        if (pos >= jpeg.size())
            return ScanEnd::Cut;
        const std::uint8_t code = Byte(jpeg, pos++);
        if (HasNoLength(code))
            continue;
        if (code == kJpegEOI || code == kJpegSOI)
            return ScanEnd::Done;
        need = pos + 2;
        if (pos + 2 > jpeg.size())
            return ScanEnd::Cut;
        // Big-endian and counting its own two bytes: 01 10 is 272, which leaves 270 bytes of data.
        const std::size_t length = (std::size_t { Byte(jpeg, pos) } << 8) | Byte(jpeg, pos + 1);
        // A length of 0 or 1 cannot cover its own field, and stepping by it would read length
        // bytes as a marker.
        if (length < 2)
            return ScanEnd::Done;
        TJpegSegment segment;
        segment.Marker = code;
        segment.MarkerPos = markerPos;
        segment.LengthPos = pos;
        segment.Length = length;
        need = segment.End();
        // A segment that runs past the data is not recorded, so every record in `out` lies wholly
        // inside it.
        if (segment.End() > jpeg.size())
            return ScanEnd::Cut;
        out.push_back(segment);
        // The SOS header is recorded, but compressed data follows it and cannot be walked as
        // segments.
        if (code == kJpegSOS)
            return ScanEnd::Done;
        pos = segment.End();
    }
}

bool Matches(
    std::string_view jpeg, const TJpegSegment& s, std::uint8_t marker, std::string_view identifier)
{
    if (s.Marker != marker || s.Marker == kJpegSOS)
        return false;
    const std::string_view data = JpegSegmentData(jpeg, s);
    return data.size() >= identifier.size() && data.substr(0, identifier.size()) == identifier;
}

// Appends up to `count` bytes read at the end of `bytes`; false on a read error.
bool ReadMore(int fd, std::string& bytes, std::size_t count)
{
    // `bytes` mirrors the file from offset 0, so its size is also the file position to read next.
    const std::size_t start = bytes.size();
    bytes.resize(start + count);
    const std::int64_t got = platform::ReadAt(fd, start, bytes.data() + start, count);
    // Trims the unread tail. A short read still returns true; the caller notices it by the size.
    bytes.resize(start + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    return got >= 0;
}

} // namespace

std::vector<TJpegSegment> ScanJpegSegments(std::string_view jpeg)
{
    std::vector<TJpegSegment> segments;
    std::size_t need = 0;
    Scan(jpeg, segments, need);
    return segments;
}

std::string_view JpegSegmentData(std::string_view jpeg, const TJpegSegment& segment)
{
    // The result is a view into `jpeg`, valid only while those bytes stay unchanged. A record that
    // does not fit gives an empty view.
    if (segment.Length < 2 || segment.End() > jpeg.size())
        return {};
    return jpeg.substr(segment.DataPos(), segment.Length - 2);
}

bool FindJpegSegment(
    std::string_view jpeg, std::uint8_t marker, std::string_view identifier, TJpegSegment& found)
{
    for (const TJpegSegment& s : ScanJpegSegments(jpeg))
        if (Matches(jpeg, s, marker, identifier)) {
            found = s;
            return true;
        }
    return false;
}

bool FindJpegSegment(std::string_view jpeg, std::uint8_t marker, std::string_view identifier,
    int& Length, std::int64_t& Offset)
{
    TJpegSegment s;
    if (!FindJpegSegment(jpeg, marker, identifier, s))
        return false;
    // Both outputs are left untouched when nothing matches.
    Length = static_cast<int>(s.Length);
    Offset = static_cast<std::int64_t>(s.LengthPos);
    return true;
}

std::vector<TJpegSegment> FindJpegSegments(
    std::string_view jpeg, std::uint8_t marker, std::string_view identifier)
{
    std::vector<TJpegSegment> found;
    for (const TJpegSegment& s : ScanJpegSegments(jpeg))
        if (Matches(jpeg, s, marker, identifier))
            found.push_back(s);
    return found;
}

std::size_t JpegInsertPosition(const std::vector<TJpegSegment>& segments, std::uint8_t landmark)
{
    for (const TJpegSegment& s : segments)
        if (s.Marker == landmark)
            return s.MarkerPos;
    return 2;
}

std::string MakeJpegSegment(std::uint8_t marker, std::string_view data)
{
    if (data.size() > kJpegMaxSegmentData)
        return {};
    const std::size_t length = data.size() + 2;
    std::string segment;
    segment.reserve(length + 2);
    segment += '\xFF';
    segment += static_cast<char>(marker);
    // 300 data bytes give a length of 302, written as 01 2E.
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment += data;
    return segment;
}

void SpliceJpeg(std::string& jpeg, std::size_t cut, std::size_t resume, std::string_view insert)
{
    // `resume` is clamped first and `cut` against it, so `resume - cut` below cannot wrap.
    // Building in a separate string also lets `insert` point into `jpeg`.
    resume = std::min(resume, jpeg.size());
    cut = std::min(cut, resume);
    std::string rebuilt;
    rebuilt.reserve(jpeg.size() - (resume - cut) + insert.size());
    rebuilt.append(jpeg, 0, cut);
    rebuilt.append(insert);
    rebuilt.append(jpeg, resume, std::string::npos);
    jpeg.swap(rebuilt);
}

bool ReadJpegHead(const std::string& fileName, std::string& head)
{
    head.clear();
    platform::UniqueFd file;
    struct stat st { };
    if (!platform::OpenRegularFile(fileName, O_RDONLY, file) || ::fstat(file.Get(), &st) != 0)
        return false;
    const auto size = static_cast<std::size_t>(st.st_size);
    // Read in growing steps: the head is usually a few kilobytes of a file of megabytes.
    std::size_t want = std::min<std::size_t>(size, 64 * 1024);
    for (;;) {
        if (want > head.size() && !ReadMore(file.Get(), head, want - head.size()))
            return false;
        std::vector<TJpegSegment> segments;
        std::size_t need = 0;
        const ScanEnd end = Scan(head, segments, need);
        if (end == ScanEnd::NotJpeg)
            return false;
        // Stops when the chain has ended, the whole file is held, or a read came up short. The
        // last two may leave a cut segment, which is dropped below.
        if (end == ScanEnd::Done || head.size() >= size || head.size() < want) {
            // A file of zero or one byte scans as Cut, not NotJpeg, so it is refused here.
            if (head.size() < 2)
                return false;
            head.resize(segments.empty() ? 2 : segments.back().End());
            return true;
        }
        // At least doubles, capped at the file size: a segment ending at 70000 after a 65536-byte
        // read makes the next target 131072. Each round therefore grows, and the loop ends.
        want = std::min(size, std::max(need, head.size() * 2));
    }
}
