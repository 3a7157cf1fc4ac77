#include "PictureCodecs.h"

namespace codec {

bool DecodeWmf(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    error = "Windows metafiles are not read yet";
    return false;
}

} // namespace codec
