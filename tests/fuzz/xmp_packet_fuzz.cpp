// The XMP packet parser and writer, and the own stream's XML, on text of any content.
#include <cstdint>
#include <string>

#include "U_TeskMetaData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TTeskMetaData meta;
    meta.XmpData.ParseXmpPacket(text);
    (void)meta.Rating();
    meta.XmpData.SetXmpRating(static_cast<int>(size % 7) - 1);
    meta.XmpData.SetMSPhotoRating(50);
    meta.XmpData.DeleteSchema(kXmpTiffNamespace);
    const std::string packet = meta.XmpData.BuildXmpPacket(kXmpMaxPacket);
    TTeskMetaData copy;
    copy.Assign(meta);
    copy.XmpData.ParseXmpPacket(packet);
    meta.ReadFromStream(text);
    (void)meta.WriteToStream();
    return 0;
}
