// The decoders and encoders behind the picture loader: each turns a whole file held in memory
// into a TBitmap32 (B, G, R, A, straight alpha) or a bitmap into a file's bytes. Pictures come
// from anywhere, so every declared size is checked against the limits below and against the
// bytes really there before anything is allocated. Each call keeps its state in locals: the
// functions run on any thread at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TBitmap32;

namespace codec {

// The most pixels a decoded picture may have (1 GiB of bitmap).
constexpr std::int64_t kMaxPicturePixels = std::int64_t { 1 } << 28;
// The most pixels one byte of a file may stand for. Compressed data cannot describe more
// (zlib tops out near 1032:1 on 1-bit rows; a flat JPEG block costs some bits), so a larger
// declared size is a damaged or hostile file, refused before the decoder allocates for it.
constexpr std::int64_t kMaxPixelsPerFileByte = 16384;
// The largest picture file read into memory.
constexpr std::size_t kMaxPictureFileBytes = std::size_t { 1 } << 30;

enum class TPictureFormat : std::uint8_t { Unknown, Jpeg, Png, Gif, Bmp, Ico, Wmf, Emf, Tiff };

// The format the first bytes show, whatever the file's name says.
TPictureFormat SniffFormat(std::string_view data);
// False for a size that is empty, above kMaxPicturePixels or above what `fileBytes` can hold.
bool PlausibleSize(std::int64_t width, std::int64_t height, std::size_t fileBytes);

// Decoders: true with the bitmap sized and filled; false (bitmap untouched) with a cause.
bool DecodeJpeg(std::string_view data, TBitmap32& bitmap, std::string& error);
// A JPEG decoded at 1/scale (1, 2, 4 or 8) through libjpeg's DCT scaling, into a bitmap of the
// picture's size divided by scale and rounded down.
bool DecodeJpegScaled(std::string_view data, int scale, TBitmap32& bitmap, std::string& error);
// The thumbnail a JPEG's JFIF segments carry (uncompressed in JFIF, or in a JFXX extension as
// JPEG, palette or RGB); false when the file has none or it is damaged.
bool DecodeJfifThumbnail(std::string_view data, TBitmap32& bitmap, std::string& error);
bool DecodePng(std::string_view data, TBitmap32& bitmap, std::string& error);
bool DecodeGif(std::string_view data, TBitmap32& bitmap, std::string& error);
bool DecodeBmp(std::string_view data, TBitmap32& bitmap, std::string& error);
bool DecodeIco(std::string_view data, TBitmap32& bitmap, std::string& error);
bool DecodeWmf(std::string_view data, TBitmap32& bitmap, std::string& error);
// Decodes by the sniffed format.
bool DecodePicture(std::string_view data, TBitmap32& bitmap, std::string& error);
// The pixel size from the header alone; false when it cannot be read.
bool ReadPictureSize(std::string_view data, int& width, int& height);
bool ReadJpegSize(std::string_view data, int& width, int& height);

// Encoders: append the file's bytes to `out`; false (out as it was) with a cause. A dpi of
// -1 or less leaves the resolution unset; `app1Exif` is the data of an EXIF APP1 segment to
// write right after the JFIF header (empty: none).
bool EncodeJpeg(const TBitmap32& bitmap, int quality, float dpi, std::string_view app1Exif,
    std::string& out, std::string& error);
bool EncodePng(const TBitmap32& bitmap, std::string& out, std::string& error);
bool EncodeBmp(const TBitmap32& bitmap, float dpi, std::string& out, std::string& error);
bool EncodeGif(const TBitmap32& bitmap, std::string& out, std::string& error);
// TIFF tags the writer carries besides the pixels: the ASCII texts of the main directory.
struct TTiffTexts {
    std::string Description, Make, Model, Software, DateTime, Artist, Copyright;
    int Orientation = 0;
};
bool EncodeTiff(const TBitmap32& bitmap, float dpi, const TTiffTexts& texts, std::string& out,
    std::string& error);

} // namespace codec
