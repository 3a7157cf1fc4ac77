// The JPEG segment scanner and the inserters working on a picture of any content.
#include <cstdint>
#include <string>

#include "U_ExifRatings.h"
#include "U_JpegSegments.h"
#include "U_TeskMetaData.h"

// Scans the input as a JPEG, trapping on a segment that ends beyond it, then runs the XMP, IPTC,
// ICC and EXIF inserters in turn on one copy and reads the profile back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string jpeg(reinterpret_cast<const char*>(data), size);
    for (const TJpegSegment& s : ScanJpegSegments(jpeg)) {
        if (s.End() > jpeg.size() || s.Length < 2)
            __builtin_trap();
        (void)JpegSegmentData(jpeg, s);
    }
    int length = 0;
    std::int64_t offset = 0;
    FindJpegSegment(jpeg, kJpegAPP1, kXmpJpegIdentifier, length, offset);

    static TTeskMetaData meta;
    // Static data outlives a run, so the previous input's values go first.
    meta.ResetValues();
    meta.IccProfile.ReadIccFromJpeg(jpeg);
    meta.XmpData.SetXmpRating(3);
    meta.IptcData.SetTitle("t");
    // A segment's 16-bit length cannot cover 70000 bytes, so size 16 needs several segments, size
    // 17 one.
    meta.IccProfile.SetIccData(std::string(size % 8 == 0 ? 70000 : 100, 'c')); // chunked or not
    std::string copy = jpeg;
    meta.XmpData.AddJpgXmp(copy);
    meta.IptcData.AddJpegITPC(copy);
    meta.IccProfile.AddJpegICC(copy);
    UpdateExifRatings(copy, meta);
    TTeskMetaData back;
    back.IccProfile.ReadIccFromJpeg(copy);
    return 0;
}
