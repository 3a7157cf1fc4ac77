/*
 * Recognises a picture by its leading bytes and hands the data to the matching decoder or size
 * reader. SniffFormat decides for both: DecodePicture and ReadHeaderSize each switch on its
 * answer, and ReadPictureSize asks for the header first and decodes the picture when that fails.
 * The two switches cover different formats: an icon has no header reader here and takes the
 * decoding path, while TIFF, JPEG 2000, PSD, PNM, PCX and Targa yield a size but are refused by
 * DecodePicture. ApplyOrientation and PlausibleSize stand apart from that path.
 */
#include "PictureCodecs.h"

#include <algorithm>

#include "PictureCodecs_TiffDir.h"
#include "StrUtils.h"
#include "U_Bitmap32.h"

namespace codec {

// These are not declared in PictureCodecs.h, so the parameters must be kept equal to the
// definitions by hand; a difference shows up only when linking.
bool ReadPngSize(std::string_view data, int& width, int& height);
bool ReadBmpSize(std::string_view data, int& width, int& height);
bool ReadGifSize(std::string_view data, int& width, int& height);
bool ReadWmfSize(std::string_view data, int& width, int& height);
bool ReadPsdSize(std::string_view data, int& width, int& height);
bool ReadPnmSize(std::string_view data, int& width, int& height);
bool ReadPcxSize(std::string_view data, int& width, int& height);
bool ReadTgaSize(std::string_view data, int& width, int& height);

namespace {

bool StartsWith(std::string_view data, std::string_view magic)
{
    // substr clips to the data's length, so data shorter than the signature simply compares
    // unequal.
    return data.substr(0, magic.size()) == magic;
}

// Does not check the length: the caller makes sure that at + 1 lies inside the data.
unsigned Le16(std::string_view d, std::size_t at)
{
    return static_cast<unsigned char>(d[at])
        | (unsigned { static_cast<unsigned char>(d[at + 1]) } << 8);
}

std::uint32_t Le32(std::string_view d, std::size_t at)
{
    return Le16(d, at) | (std::uint32_t { Le16(d, at + 2) } << 16);
}

// An icon or cursor directory whose entries all lie in the data, after the directory, with
// their reserved byte 0. A Targa's header read as a directory has no such entries.
bool PlausibleIconDirectory(std::string_view d)
{
    if (d.size() < 6)
        return false;
    const std::size_t count = Le16(d, 4);
    // Six bytes of header, then 16 per entry: with one entry the directory ends at 22, so no
    // picture may start before byte 22.
    const std::size_t entries = 6 + 16 * count;
    if (count == 0 || entries > d.size())
        return false;
    for (std::size_t e = 6; e < entries; e += 16) {
        // The offset is compared with the data's size before it is subtracted from it, otherwise
        // the unsigned difference could wrap and let a bad size through.
        const std::uint32_t size = Le32(d, e + 8), offset = Le32(d, e + 12);
        if (d[e + 3] != 0 || size == 0 || offset < entries || offset > d.size()
            || size > d.size() - offset)
            return false;
    }
    return true;
}

} // namespace

TPictureFormat SniffFormat(std::string_view d, std::string_view extension)
{
    if (StartsWith(d, "\xFF\xD8\xFF"))
        return TPictureFormat::Jpeg;
    if (StartsWith(d, "\x89PNG\r\n\x1a\n"))
        return TPictureFormat::Png;
    if (StartsWith(d, "GIF87a") || StartsWith(d, "GIF89a"))
        return TPictureFormat::Gif;
    if (StartsWith(d, "BM"))
        return TPictureFormat::Bmp;
    // The explicit length 4 is needed because these signatures contain zero bytes, at which a
    // plain literal would end. Data that fails the directory check falls through to the later
    // tests, where IsTga can still claim it.
    if ((StartsWith(d, std::string_view("\0\0\1\0", 4))
            || StartsWith(d, std::string_view("\0\0\2\0", 4)))
        && PlausibleIconDirectory(d) && !(IsTga(d) && platform::SameText(extension, ".tga")))
        return TPictureFormat::Ico;
    // A placeable metafile, or a plain one (memory or disk type, header of 9 words).
    if (StartsWith(d, "\xD7\xCD\xC6\x9A") || StartsWith(d, std::string_view("\1\0\x09\0", 4))
        || StartsWith(d, std::string_view("\2\0\x09\0", 4)))
        return TPictureFormat::Wmf;
    // The length test comes first because substr throws when its start lies beyond the data.
    if (d.size() >= 44 && StartsWith(d, std::string_view("\1\0\0\0", 4))
        && d.substr(40, 4) == " EMF")
        return TPictureFormat::Emf;
    if (IsTiff(d))
        return TPictureFormat::Tiff;
    if (IsJpeg2000(d))
        return TPictureFormat::Jpeg2000;
    if (IsPsd(d))
        return TPictureFormat::Psd;
    if (IsPnm(d))
        return TPictureFormat::Pnm;
    if (IsPcx(d))
        return TPictureFormat::Pcx;
    if (IsTga(d))
        return TPictureFormat::Tga;
    return TPictureFormat::Unknown;
}

bool ApplyOrientation(TBitmap32& bitmap, int orientation)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    switch (orientation) {
    case 2: // mirrored left to right
        for (int y = 0; y < h; ++y)
            std::reverse(bitmap.ScanLine(y), bitmap.ScanLine(y) + w);
        return true;
    case 3:
        bitmap.Rotate180();
        return true;
    case 4: // mirrored top to bottom
        // Half the rows are enough, since each swap settles two; with 5 rows the middle one, row
        // 2, stays where it is.
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(
                bitmap.ScanLine(y), bitmap.ScanLine(y) + w, bitmap.ScanLine(h - 1 - y));
        return true;
    case 6: // a failed quarter turn leaves the picture as it was
        bitmap.Rotate90();
        return w == h || bitmap.Width() == h;
    case 8:
        bitmap.Rotate270();
        return w == h || bitmap.Width() == h;
    case 5: // rows stored as columns: (x, y) shows at (y, x)
    case 7: { // and across the other diagonal: at (h - 1 - y, w - 1 - x)
        // Width and height change places, so the result is built in a second bitmap, and the
        // original is replaced only once that is filled. In a picture 3 wide and 2 high, pixel (2,
        // 0) goes to (0, 2) for orientation 5 and to (1, 0) for 7.
        TBitmap32 turned;
        if (!turned.SetSize(h, w))
            return false;
        // Reading along a row writes down a column; small tiles keep the rows in use on both sides
        // within the processor's cache.
        constexpr int kTile = 64; // both pictures walked in runs
        for (int ty = 0; ty < h; ty += kTile)
            for (int tx = 0; tx < w; tx += kTile)
                for (int y = ty; y < std::min(h, ty + kTile); ++y) {
                    const TColor32* row = bitmap.ScanLine(y);
                    for (int x = tx; x < std::min(w, tx + kTile); ++x) {
                        if (orientation == 5)
                            turned.ScanLine(x)[y] = row[x];
                        else
                            turned.ScanLine(w - 1 - x)[h - 1 - y] = row[x];
                    }
                }
        return bitmap.Assign(turned);
    }
    default:
        return true;
    }
}

bool PlausibleSize(std::int64_t width, std::int64_t height, std::size_t fileBytes)
{
    // Limiting both sides to 31 bits first keeps the product below within 64 bits.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    const std::int64_t pixels = width * height;
    // Dividing the pixels avoids overflow in multiplying the file size. A declared 10000 x 10000
    // gives 100000000 / 16384 = 6103, so a file of fewer than 6103 bytes is refused.
    return pixels <= kMaxPicturePixels
        && pixels / kMaxPixelsPerFileByte <= static_cast<std::int64_t>(fileBytes);
}

bool DecodePicture(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    // Sniffs without a file extension, so data that passes as both cursor and Targa is taken as a
    // cursor here.
    switch (SniffFormat(data)) {
    case TPictureFormat::Jpeg:
        return DecodeJpeg(data, bitmap, error);
    case TPictureFormat::Png:
        return DecodePng(data, bitmap, error);
    case TPictureFormat::Gif:
        return DecodeGif(data, bitmap, error);
    case TPictureFormat::Bmp:
        return DecodeBmp(data, bitmap, error);
    case TPictureFormat::Ico:
        return DecodeIco(data, bitmap, error);
    case TPictureFormat::Wmf:
        return DecodeWmf(data, bitmap, error);
    case TPictureFormat::Emf:
        error = "enhanced metafiles are not read here";
        return false;
    default:
        error = data.empty() ? "the file is empty" : "not a picture format this loader reads";
        return false;
    }
}

bool ReadHeaderSize(std::string_view data, int& width, int& height, std::string_view extension)
{
    switch (SniffFormat(data, extension)) {
    case TPictureFormat::Jpeg:
        return ReadJpegSize(data, width, height);
    case TPictureFormat::Png:
        return ReadPngSize(data, width, height);
    case TPictureFormat::Gif:
        return ReadGifSize(data, width, height);
    case TPictureFormat::Bmp:
        return ReadBmpSize(data, width, height);
    case TPictureFormat::Wmf:
        return ReadWmfSize(data, width, height);
    case TPictureFormat::Tiff:
        return ReadTiffSize(TByteSource(data), width, height);
    case TPictureFormat::Jpeg2000:
        return ReadJpeg2000Size(data, width, height);
    case TPictureFormat::Psd:
        return ReadPsdSize(data, width, height);
    case TPictureFormat::Pnm:
        return ReadPnmSize(data, width, height);
    case TPictureFormat::Pcx:
        return ReadPcxSize(data, width, height);
    case TPictureFormat::Tga:
        return ReadTgaSize(data, width, height);
    default:
        return false;
    }
}

bool ReadPictureSize(std::string_view data, int& width, int& height, std::string_view extension)
{
    if (ReadHeaderSize(data, width, height, extension))
        return true;
    TBitmap32 picture;
    std::string error;
    // Reached for icons and for headers that could not be read; the decoded pixels are dropped and
    // only their size is kept.
    if (!DecodePicture(data, picture, error))
        return false;
    width = picture.Width();
    height = picture.Height();
    return true;
}

} // namespace codec
