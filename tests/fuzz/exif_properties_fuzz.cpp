// EXIF tags read through libexif from an APP1 block of any content, written back and read again.
#include <cstdint>
#include <string>

#include "U_ExifProperties.h"
#include "U_ExifRatings.h"
#include "U_JpegSegments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string body
        = std::string("Exif\0\0", 6) + std::string(reinterpret_cast<const char*>(data), size);
    std::string jpeg = std::string("\xFF\xD8", 2) + MakeJpegSegment(kJpegAPP1, body) + "\xFF\xD9";
    TTeskMetaData meta;
    if (!ReadExifFromJpeg(jpeg, meta))
        return 0;
    (void)meta.Rating();
    UpdateExifRatings(jpeg, meta);
    std::string copy("\xFF\xD8\xFF\xD9", 4);
    if (InsertExifSegment(copy, meta.ExifList)) {
        TTeskMetaData back;
        ReadExifFromJpeg(copy, back);
    }
    return 0;
}
