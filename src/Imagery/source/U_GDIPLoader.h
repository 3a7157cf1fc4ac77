// The picture loader and writer of the formats a photo program meets every day: it reads
// EMF, GIF, ICO, JPEG, BMP, PNG and WMF files (by their extension, decoded by what their
// first bytes say) with their pixel size and EXIF tags, and writes JPEG (carrying the source
// picture's EXIF, XMP, IPTC and ICC data), BMP, GIF, PNG and TIFF. Every published picture is
// encoded by SaveToJpgStream. Stateless: one instance serves every thread.
#pragma once

#include "U_ImageLoader.h"

class TTeskGDIPLoader : public TTeskImageLoader {
public:
    E_LOAD_RESULT DoLoadMetaData(TTeskMetaData& MetaData, const std::string& FileName,
        TMetaDataType& MetaDataType) const override;
    // True for the extensions .EMF .GIF .ICO .JPG .JPE .JPEG .BMP .PNG .WMF in any case.
    bool IsValidFormat(const std::string& filename) const override;
    // SaveToJpgStream with quality 92 and no resolution.
    E_LOAD_RESULT SaveToStream(
        const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& stream) const override;
    // A JPEG without metadata into the thumbnail file, its folders made first, replaced
    // atomically under the file's exclusive access; LOAD_ERROR when it could not be written.
    E_LOAD_RESULT SaveThumbFile(
        const TBitmap32& bitmap, const std::string& filename, int quality) const override;
    E_LOAD_RESULT LoadThumbDBFile(TBitmap32& bitmap, const std::string& filename) const override;
    // Reads the whole file once and decodes it from memory at full size, whatever the mode.
    E_LOAD_RESULT LoadFromValidFile(
        TBitmap32& bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const override;
    // LOAD_SUCCESS with the bitmap holding the picture; LOAD_ERROR (bitmap empty or as it
    // was) for data no decoder here reads.
    E_LOAD_RESULT LoadFromValidStream(
        TBitmap32& bitmap, std::string_view stream, E_LOAD_MODE LoadMode) const override;
    E_LOAD_RESULT LoadFromStream(TBitmap32& bitmap, std::string_view stream) const
    {
        return LoadFromValidStream(bitmap, stream, LM_FULLVIEW);
    }

    // Replaces the stream's content with a JPEG of the bitmap at this quality (1 to 100),
    // with the resolution when dpi > -1, the metadata's EXIF tags (updated for this picture:
    // orientation, ratings, GPS, pixel size, resolution) and its XMP, IPTC and ICC data.
    // LOAD_ERROR when encoding or an insertion failed.
    E_LOAD_RESULT SaveToJpgStream(const TBitmap32& bitmap, TTeskMetaData* MetaData,
        TPictureStream& Stream, int quality, float dpi) const;
    // The writers below append at the stream's end.
    E_LOAD_RESULT SaveToBmpStream(
        const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& Stream, float dpi) const;
    E_LOAD_RESULT SaveToGifStream(
        const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& Stream) const;
    E_LOAD_RESULT SaveToPngStream(
        const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& Stream) const;
    E_LOAD_RESULT SaveToTiffStream(
        const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& Stream, float dpi) const;

    // The file writers encode into memory and only then replace the file atomically (the
    // metadata, when given, also into the file's own stream). LOAD_ERROR, the old file
    // untouched, when encoding or writing failed.
    E_LOAD_RESULT SaveToJpgFile(const TBitmap32& bitmap, TTeskMetaData* MetaData,
        const std::string& filename, int quality, float dpi) const;
    E_LOAD_RESULT SaveToBmpFile(const TBitmap32& bitmap, TTeskMetaData* MetaData,
        const std::string& filename, float dpi) const;
    E_LOAD_RESULT SaveToGifFile(
        const TBitmap32& bitmap, TTeskMetaData* MetaData, const std::string& filename) const;
    E_LOAD_RESULT SaveToPngFile(
        const TBitmap32& bitmap, TTeskMetaData* MetaData, const std::string& filename) const;
    E_LOAD_RESULT SaveToTiffFile(const TBitmap32& bitmap, TTeskMetaData* MetaData,
        const std::string& filename, float dpi) const;
};

// The EXIF tags a picture written from `bitmap` carries: the metadata's tags with orientation,
// ratings, GPS (when changed), resolution (dpi > -1) and pixel size brought up to date, the
// ICC and thumbnail tags left out. Empty when the metadata has no EXIF.
TExifList ExifTagsForWriting(const TBitmap32& bitmap, TTeskMetaData& MetaData, float dpi);
// The rational nearest to `value` whose terms fit 32 bits (numerator, denominator).
void RationalApproximation(double value, std::int32_t& numerator, std::int32_t& denominator);
