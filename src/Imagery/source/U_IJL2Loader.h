// The JPEG loader that decodes at a reduced scale straight from the compressed data, through
// libjpeg-turbo's DCT scaling (1/2, 1/4, 1/8). Registered first, it decodes every .JPG and
// .JPEG picture that the grid, the preview and the publication ask for; with its library
// switched off it fails every load and the next loader takes over. The loader list never asks
// it for metadata; its own reading (size, and orientation through a small EXIF reader of its
// own) serves direct callers. Stateless: one instance serves every thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "U_ImageLoader.h"

class TTeskIJL2Loader : public TTeskImageLoader {
public:
    // mtSystem (base), mtImage (from the file's header) and mtOrientation (EXIF tag 274 when
    // it is 1, 3, 6 or 8); LOAD_ERROR without the library, else LOAD_INCOMPLETE.
    E_LOAD_RESULT DoLoadMetaData(TTeskMetaData& MetaData, const std::string& FileName,
        TMetaDataType& MetaDataType) const override;
    // True for .JPG and .JPEG in any case (not .JPE).
    bool IsValidFormat(const std::string& filename) const override;
    // This loader writes nothing: LOAD_ERROR.
    E_LOAD_RESULT SaveToStream(
        const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& stream) const override;
    E_LOAD_RESULT SaveThumbFile(
        const TBitmap32& bitmap, const std::string& filename, int quality) const override;
    // LM_FULLVIEW: the whole picture; LM_PREVIEW and LM_EXCLUSIVE_PREVIEW: reduced by
    // JpegPreviewScale; LM_THUMBNAIL: the JFIF thumbnail. LOAD_ERROR without the library, for
    // an unknown mode or a picture that does not decode.
    E_LOAD_RESULT LoadFromValidFile(
        TBitmap32& bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const override;
    E_LOAD_RESULT LoadFromValidStream(
        TBitmap32& bitmap, std::string_view stream, E_LOAD_MODE LoadMode) const override;
    bool SkipsMetaData() const override { return true; }
};

// The library binding: bound at start-up, and switched off by tests to see the loader absent.
void LoadJpegCodecLibrary();
void UnloadJpegCodecLibrary();
bool JpegCodecLibraryLoaded();

// The EXIF tags of a JPEG whose EXIF segment comes first (or second after a 16-byte JFIF
// segment), one line "$<tag in hex>=<value>" per tag of the first directory, the EXIF
// directory and the second directory. True when the first directory was read. Every offset
// and count is checked against the bytes there.
bool ReadExifTags(std::string_view jpeg, std::vector<std::string>& lines);

namespace codec {

// The DCT scale (1, 2, 4 or 8) of a preview of a width x height picture: the smallest
// reduction that still leaves more pixels than the reference size refWidth x refHeight,
// keeping at most four times as many, up to one eighth.
int JpegPreviewScale(std::int64_t width, std::int64_t height, int refWidth, int refHeight);

} // namespace codec
