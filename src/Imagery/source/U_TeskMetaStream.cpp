#include "U_TeskMetaStream.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>

#include "File.h"
#include "U_TeskMetaData.h"

const char* const kTeskMetaStreamAttribute = "user.\x05TeskSummaryInformation";

namespace {

std::uint64_t LE(const std::string& bytes, std::size_t pos, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[pos + i]);
    return value;
}

} // namespace

void TTeskMetaStream::load(TTeskMetaData& metaData) const
{
    // The size may change between the two calls; a grown attribute fails with ERANGE and is
    // asked for once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::getxattr(FFileName.c_str(), kTeskMetaStreamAttribute, nullptr, 0);
        if (size <= 0 || static_cast<std::size_t>(size) > kTeskMetaStreamMaxSize)
            return;
        std::string xml(static_cast<std::size_t>(size), '\0');
        const ssize_t got
            = ::getxattr(FFileName.c_str(), kTeskMetaStreamAttribute, xml.data(), xml.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got <= 0)
            return;
        xml.resize(static_cast<std::size_t>(got));
        metaData.ReadFromStream(xml);
        return;
    }
}

bool TTeskMetaStream::update(const TTeskMetaData& metaData) const
{
    // The record carries the header of the Windows backup format; the attribute takes the
    // XML after it.
    const std::string record = metaData.WriteToStream();
    const auto head = static_cast<std::size_t>(FStreamHeadSize);
    if (record.size() < head)
        return false;
    const std::uint64_t dataSize = LE(record, 8, 8);
    const std::uint64_t nameSize = LE(record, 16, 4);
    if (nameSize > record.size() - head || dataSize != record.size() - head - nameSize)
        return false;
    const std::string xml = record.substr(head + nameSize);
    // A picture its owner made read-only keeps its stream as well as its bytes, also for the
    // administrator, whom the system would let write it.
    if (platform::IsReadOnlyFile(FFileName))
        return false;
    return ::setxattr(FFileName.c_str(), kTeskMetaStreamAttribute, xml.data(), xml.size(), 0) == 0;
}
