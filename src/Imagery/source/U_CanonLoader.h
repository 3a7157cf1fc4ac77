// Canon raw files (.CR2) through the Canon raw SDK: full view, preview or thumbnail, already
// turned upright by the camera's orientation, and the camera's values (make, model, dates,
// exposure, lens) as EXIF tags. Third in the loader list; without the SDK it fails every
// request and the imaging-pack loader reads the file instead. Every SDK call of the process
// runs under CanonSdkLock.
#pragma once

#include <cstdint>
#include <string>

#include "U_ImageLoader.h"

class TTeskCanonLoader : public TTeskImageLoader {
public:
    // Delivers mtSystem, and with the SDK mtImage, mtExif and mtOrientation (the orientation
    // only as OrgOrientation: the loads apply it). LOAD_INCOMPLETE when the camera values were
    // read, else LOAD_ERROR.
    E_LOAD_RESULT DoLoadMetaData(TTeskMetaData& MetaData, const std::string& FileName,
        TMetaDataType& MetaDataType) const override;
    // True for .CR2 in any case.
    bool IsValidFormat(const std::string& filename) const override;
    // The embedded thumbnail, when it is at most 256 x 256.
    E_LOAD_RESULT LoadThumbDBFile(TBitmap32& bitmap, const std::string& filename) const override
    {
        return LoadFromValidFile(bitmap, filename, LM_EXCLUSIVE_THUMBNAIL);
    }
    // LOAD_ERROR without the SDK or on any SDK error (what was made is released).
    E_LOAD_RESULT LoadFromValidFile(
        TBitmap32& bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const override;
    E_LOAD_RESULT LoadThumbFile(TBitmap32& bitmap, const std::string& filename) const
    {
        return LoadFromValidFile(bitmap, filename, LM_THUMBNAIL);
    }
};

// Copies the camera's property `id` into an EXIF tag of the metadata (and the field its row
// names), by the SDK's data type; nothing when the SDK cannot give it.
void AddCanonProperty(void* image, std::uint32_t id, TTeskMetaData& MetaData, std::int32_t exifTag);

namespace canonloader {

// A W x H picture of 8-bit (3 bytes) or 16-bit little-endian (6 bytes) R, G, B pixels into
// the bitmap, turned by the EXIF orientation (3, 6 and 8; others as they are). False when
// the bitmap cannot be sized.
bool CopyOriented(const std::uint8_t* pixels, int width, int height, unsigned bytesPerPixel,
    int orientation, TBitmap32& bitmap);

// The EXIF tag for an SDK property value of this data type and bytes (false: no tag).
bool PropertyToTag(std::uint32_t id, std::uint32_t dataType, std::string_view bytes,
    std::int32_t exifTag, TExifTag& tag);
// Sets the ExifData field of the property's row from its tag.
void ApplyPropertyTag(TTeskMetaData& MetaData, const TExifTag& tag);

} // namespace canonloader

// Module start and end: binds the SDK and, when it lies beside the program, starts it. An SDK
// that is there but cannot be loaded is logged and counts as absent.
void CanonLoaderInit();
void CanonLoaderDone();
// True while the SDK is bound and started.
bool CanonSdkAvailable();
