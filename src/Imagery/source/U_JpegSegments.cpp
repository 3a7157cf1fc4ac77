#include "U_JpegSegments.h"

#include "FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

enum class ScanEnd {
    Done, // SOS, EOI, or bytes that are not a marker
    Cut, // the data ended inside a marker or a segment
    NotJpeg, // no SOI
};

std::uint8_t Byte(std::string_view data, std::size_t pos)
{
    return static_cast<std::uint8_t>(data[pos]);
}

bool HasNoLength(std::uint8_t code)
{
    return code == 0x01 || (code >= 0xD0 && code <= 0xD7);
}

// Walks the segments; `need` receives how many bytes the walk wanted when it ran out.
ScanEnd Scan(std::string_view jpeg, std::vector<TJpegSegment>& out, std::size_t& need)
{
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
        const std::size_t length = (std::size_t { Byte(jpeg, pos) } << 8) | Byte(jpeg, pos + 1);
        if (length < 2)
            return ScanEnd::Done;
        TJpegSegment segment;
        segment.Marker = code;
        segment.MarkerPos = markerPos;
        segment.LengthPos = pos;
        segment.Length = length;
        need = segment.End();
        if (segment.End() > jpeg.size())
            return ScanEnd::Cut;
        out.push_back(segment);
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

// A descriptor that closes itself, safe to close twice.
struct FileHandle {
    int fd = -1;
    // Non-blocking, so that a FIFO given as a picture is refused instead of waited on.
    explicit FileHandle(const std::string& name)
        : fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
    }
    ~FileHandle() { Close(); }
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// Appends up to `count` bytes read at the end of `bytes`; false on a read error.
bool ReadMore(int fd, std::string& bytes, std::size_t count)
{
    const std::size_t start = bytes.size();
    bytes.resize(start + count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n
            = ::pread(fd, bytes.data() + start + got, count - got, static_cast<off_t>(start + got));
        if (n < 0) {
            bytes.resize(start + got);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(start + got);
    return true;
}

bool RegularFileSize(int fd, std::size_t& size)
{
    struct stat st { };
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = static_cast<std::size_t>(st.st_size);
    return true;
}

// Copies the user attributes of one file to another (the program's own stream lives there);
// a file system without them simply has none to copy.
void CopyUserAttributes(const std::string& from, int to)
{
    const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    if (got <= 0)
        return;
    names.resize(static_cast<std::size_t>(got));
    for (std::size_t pos = 0; pos < names.size();) {
        const std::string name = names.c_str() + pos;
        pos += name.size() + 1;
        if (name.rfind("user.", 0) != 0)
            continue;
        const ssize_t length = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (length < 0)
            continue;
        std::string value(static_cast<std::size_t>(length), '\0');
        const ssize_t read = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (read >= 0)
            ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(read), 0);
    }
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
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
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment += data;
    return segment;
}

void SpliceJpeg(std::string& jpeg, std::size_t cut, std::size_t resume, std::string_view insert)
{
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
    FileHandle file(fileName);
    std::size_t size = 0;
    if (!RegularFileSize(file.fd, size))
        return false;
    // Read in growing steps: the head is usually a few kilobytes of a file of megabytes.
    std::size_t want = std::min<std::size_t>(size, 64 * 1024);
    for (;;) {
        if (want > head.size() && !ReadMore(file.fd, head, want - head.size()))
            return false;
        std::vector<TJpegSegment> segments;
        std::size_t need = 0;
        const ScanEnd end = Scan(head, segments, need);
        if (end == ScanEnd::NotJpeg)
            return false;
        if (end == ScanEnd::Done || head.size() >= size || head.size() < want) {
            if (head.size() < 2)
                return false;
            head.resize(segments.empty() ? 2 : segments.back().End());
            return true;
        }
        want = std::min(size, std::max(need, head.size() * 2));
    }
}

bool ReadWholeFile(const std::string& fileName, std::string& bytes, std::size_t maxSize)
{
    return platform::ReadRegularFile(fileName, bytes, maxSize) == platform::FileReadResult::Ok;
}

bool WriteFileReplacing(const std::string& name, std::string_view bytes)
{
    struct stat old { };
    const bool exists = ::stat(name.c_str(), &old) == 0;
    if (exists ? !S_ISREG(old.st_mode) : errno != ENOENT)
        return false;
    // A picture reached through a symbolic link is replaced where it lies; the link stays.
    std::string fileName = name;
    if (exists) {
        char* real = ::realpath(name.c_str(), nullptr);
        if (real == nullptr)
            return false;
        fileName = real;
        std::free(real);
    }
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    const std::string temp = fileName + suffix;
    const int fd
        = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes);
    // The attributes go on while the new file is still writable: a read-only mode given first
    // would refuse them to its ordinary owner.
    if (ok && exists)
        CopyUserAttributes(fileName, fd);
    ok = ok && (!exists || ::fchmod(fd, old.st_mode & 07777) == 0);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), fileName.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}
