// The readers of the older picture formats (PNM, SGI, PSD, TGA, PCX, CUT) and the PNG
// transparency walk, fed any bytes: the first byte picks the reader, the rest is the file.
#include <cstdint>
#include <string>
#include <string_view>

#include "PictureCodecs.h"
#include "U_Bitmap32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    TBitmap32 bitmap;
    std::string error;
    switch (data[0] % 7) {
    case 0:
        codec::DecodePnm(file, bitmap, error);
        break;
    case 1:
        codec::DecodeSgi(file, bitmap, error);
        break;
    case 2:
        codec::DecodePsd(file, bitmap, error);
        break;
    case 3:
        codec::DecodeTga(file, bitmap, error);
        break;
    case 4:
        codec::DecodePcx(file, bitmap, error);
        break;
    case 5:
        codec::DecodeCut(file, bitmap, error);
        break;
    default: {
        codec::TPngTransparencyInfo info;
        codec::ReadPngTransparency(file, info);
        break;
    }
    }
    return 0;
}
