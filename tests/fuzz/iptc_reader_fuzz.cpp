// The IPTC reader on a Photoshop segment of any content, and the writer on what it read.
#include <cstdint>
#include <string>

#include "U_JpegSegments.h"
#include "U_TeskMetaData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::string segment
        = MakeJpegSegment(kJpegAPP13, std::string(kIptcJpegIdentifier) + body);
    const std::string jpeg = std::string("\xFF\xD8", 2) + segment + "\xFF\xD9";
    TTeskMetaData meta;
    if (!meta.IptcData.ReadIptcFromJpeg(jpeg))
        return 0;
    (void)meta.IptcData.Keywords();
    std::string copy = jpeg;
    meta.IptcData.AddJpegITPC(copy);
    // Written back into the picture it came from, the block reads back as it was.
    TTeskMetaData back;
    if (!back.IptcData.ReadIptcFromJpeg(copy))
        __builtin_trap();
    const TIptcList& a = meta.IptcData.IptcSegments();
    const TIptcList& b = back.IptcData.IptcSegments();
    if (a.Count() != b.Count())
        __builtin_trap();
    for (std::size_t i = 0; i < a.Count(); ++i)
        if (a[i].IptcType != b[i].IptcType || a[i].Value != b[i].Value)
            __builtin_trap();
    return 0;
}
