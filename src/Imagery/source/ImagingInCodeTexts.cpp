#include "ImagingInCodeTexts.h"

namespace imaging {

localisation::InCodeTexts InCodeTexts()
{
    // Every text below is logged by the loaders and the metadata writers as it stands here.
    static constexpr localisation::InCodeText kTexts[] = {
        { "Exception: %s", 1, "log" },
        { "Cannot write the picture %s", 1, "log" },
        { "Cannot write the thumbnail %s", 1, "log" },
        { "XMP packet is not well-formed XML", 1, "log" },
        { "IPTC dataset %d of %d bytes left out: too long", 1, "log" },
        { "IPTC block of %d bytes left out: too large for a JPEG segment", 1, "log" },
        { "EXIF data of %d bytes left out: too large for a JPEG segment", 1, "log" },
    };
    return kTexts;
}

} // namespace imaging
