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

enum class TPictureFormat : std::uint8_t {
    Unknown,
    Jpeg,
    Png,
    Gif,
    Bmp,
    Ico,
    Wmf,
    Emf,
    Tiff,
    Jpeg2000,
    Psd,
    Pnm,
    Pcx,
    Tga,
};

// The format the first bytes show, whatever the file's name says: signatures first, then the
// formats whose headers can only be checked for sense. The name's extension (".TGA", any
// case) only settles a tie: a Targa of type 2 starts with the bytes of a cursor, and is one
// when its header makes sense and the cursor's directory does not, or the name says so.
TPictureFormat SniffFormat(std::string_view data, std::string_view extension = {});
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
// Turns and mirrors a picture stored with this EXIF or TIFF orientation (1 to 8) upright;
// other values leave it as it is. False (picture unchanged) when there is no memory for it.
bool ApplyOrientation(TBitmap32& bitmap, int orientation);
// Decodes by the sniffed format.
bool DecodePicture(std::string_view data, TBitmap32& bitmap, std::string& error);
// The pixel size from the header alone, as the decoder delivers the picture: JPEG, PNG, GIF,
// BMP, metafiles, TIFF, JPEG 2000, PSD, PNM, PCX and Targa. False for another format or a
// header that cannot be read. `extension` as for SniffFormat.
bool ReadHeaderSize(
    std::string_view data, int& width, int& height, std::string_view extension = {});
// As ReadHeaderSize, decoding the picture (the formats of DecodePicture) when that fails.
bool ReadPictureSize(
    std::string_view data, int& width, int& height, std::string_view extension = {});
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

// ---- the older and simpler formats, chosen by content ----

// True when the first bytes look like the format (TGA and CUT have no signature: their
// headers are checked for sense, and a CUT's rows are walked).
bool IsTiff(std::string_view data);
bool IsPsd(std::string_view data);
bool IsPnm(std::string_view data);
bool IsSgi(std::string_view data);
bool IsPcx(std::string_view data);
bool IsTga(std::string_view data);
bool IsCut(std::string_view data);
// The picture of directory `page` (0: the first) as libtiff reads it into RGBA.
bool DecodeTiff(std::string_view data, TBitmap32& bitmap, std::string& error, int page = 0);
// A Photoshop document's merged picture.
bool DecodePsd(std::string_view data, TBitmap32& bitmap, std::string& error);
// PBM, PGM and PPM, text or binary.
bool DecodePnm(std::string_view data, TBitmap32& bitmap, std::string& error);
bool DecodeSgi(std::string_view data, TBitmap32& bitmap, std::string& error);
bool DecodeTga(std::string_view data, TBitmap32& bitmap, std::string& error);
bool DecodePcx(std::string_view data, TBitmap32& bitmap, std::string& error);
// Dr. Halo CUT; its palette lives in a file of its own, so indices are shown as grey.
bool DecodeCut(std::string_view data, TBitmap32& bitmap, std::string& error);

// How a PNG file marks transparency: not at all, by one transparent colour (a tRNS colour,
// or a palette whose entries are either clear or opaque), or by alpha per pixel or per
// palette entry.
enum class TPngTransparency : std::uint8_t { None, Bit, Partial };
struct TPngTransparencyInfo {
    TPngTransparency Mode = TPngTransparency::None;
    int ColourType = 0; // of the header: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    std::uint32_t TransparentColour = 0; // opaque 0xFFRRGGBB, for TPngTransparency::Bit
};
// Reads the header, palette and transparency chunks; false when they cannot be found or the
// header's bit depth is not one its colour type allows.
bool ReadPngTransparency(std::string_view data, TPngTransparencyInfo& info);

// ---- camera raw files (LibRaw), JPEG 2000 (OpenJPEG), the catch-all (GraphicsMagick) ----

// What a raw file's header tells without developing it.
struct TRawInfo {
    int Width = 0, Height = 0; // of the full picture, before turning
    int Flip = 0; // LibRaw's turn: 0 none, 3 half a turn, 5 a quarter left, 6 a quarter right
    std::string Make, Model, Lens;
    float IsoSpeed = 0, Shutter = 0, Aperture = 0, FocalLength = 0;
    std::int64_t Timestamp = 0; // seconds since 1970, 0 when unknown
    int ThumbWidth = 0, ThumbHeight = 0;
    bool HasThumbnail = false;
};
struct TRawOptions {
    bool HalfSize = false; // develop at half width and height (fast)
    bool CameraWhiteBalance = true;
    bool Upright = false; // turn by the camera's orientation
    bool SixteenBit = false;
};
// A developed picture: rows of R, G, B samples without padding, 8 or 16 bits (native order).
struct TRawRgb {
    int Width = 0, Height = 0;
    unsigned Bits = 8;
    std::string Pixels;
};
// The EXIF orientation (1 to 8) of LibRaw's turn; a turn with 4 set swaps width and height.
int RawFlipOrientation(int flip);
bool IsRawFile(std::string_view data);
bool ReadRawInfo(std::string_view data, TRawInfo& info, std::string& error);
bool DecodeRawRgb(
    std::string_view data, const TRawOptions& options, TRawRgb& out, std::string& error);
bool DecodeRaw(
    std::string_view data, const TRawOptions& options, TBitmap32& bitmap, std::string& error);
// The camera's embedded thumbnail (a JPEG or a small bitmap), turned upright by the file's
// orientation as the developed picture is with Upright.
bool DecodeRawThumbnail(std::string_view data, TBitmap32& bitmap, std::string& error);

// A JP2 file or a bare JPEG 2000 codestream.
bool IsJpeg2000(std::string_view data);
bool DecodeJpeg2000(std::string_view data, TBitmap32& bitmap, std::string& error);
bool ReadJpeg2000Size(std::string_view data, int& width, int& height);

// GraphicsMagick, asked for exactly the named format (its coder name, such as "DCM"), never
// one it would guess from the bytes. MagickInit once at start-up, MagickDone at the end; the
// calls between are serialised, since some of its coders keep global state.
void MagickInit();
void MagickDone();
bool DecodeWithMagick(
    std::string_view data, const char* format, TBitmap32& bitmap, std::string& error);
bool ReadMagickSize(std::string_view data, const char* format, int& width, int& height);

} // namespace codec
