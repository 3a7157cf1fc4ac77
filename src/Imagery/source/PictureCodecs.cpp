#include "PictureCodecs.h"

#include "U_Bitmap32.h"

namespace codec {

bool ReadPngSize(std::string_view data, int& width, int& height);
bool ReadBmpSize(std::string_view data, int& width, int& height);
bool ReadGifSize(std::string_view data, int& width, int& height);
bool ReadWmfSize(std::string_view data, int& width, int& height);

namespace {

bool StartsWith(std::string_view data, std::string_view magic)
{
    return data.substr(0, magic.size()) == magic;
}

} // namespace

TPictureFormat SniffFormat(std::string_view d)
{
    if (StartsWith(d, "\xFF\xD8\xFF"))
        return TPictureFormat::Jpeg;
    if (StartsWith(d, "\x89PNG\r\n\x1a\n"))
        return TPictureFormat::Png;
    if (StartsWith(d, "GIF87a") || StartsWith(d, "GIF89a"))
        return TPictureFormat::Gif;
    if (StartsWith(d, "BM"))
        return TPictureFormat::Bmp;
    if (StartsWith(d, std::string_view("\0\0\1\0", 4))
        || StartsWith(d, std::string_view("\0\0\2\0", 4)))
        return TPictureFormat::Ico;
    // A placeable metafile, or a plain one (memory or disk type, header of 9 words).
    if (StartsWith(d, "\xD7\xCD\xC6\x9A") || StartsWith(d, std::string_view("\1\0\x09\0", 4))
        || StartsWith(d, std::string_view("\2\0\x09\0", 4)))
        return TPictureFormat::Wmf;
    if (d.size() >= 44 && StartsWith(d, std::string_view("\1\0\0\0", 4))
        && d.substr(40, 4) == " EMF")
        return TPictureFormat::Emf;
    if (StartsWith(d, "II*\0") || StartsWith(d, "MM\0*"))
        return TPictureFormat::Tiff;
    return TPictureFormat::Unknown;
}

bool PlausibleSize(std::int64_t width, std::int64_t height, std::size_t fileBytes)
{
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    const std::int64_t pixels = width * height;
    return pixels <= kMaxPicturePixels
        && pixels / kMaxPixelsPerFileByte <= static_cast<std::int64_t>(fileBytes);
}

bool DecodePicture(std::string_view data, TBitmap32& bitmap, std::string& error)
{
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

bool ReadPictureSize(std::string_view data, int& width, int& height)
{
    switch (SniffFormat(data)) {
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
    default: {
        // Formats without a cheap header: decode.
        TBitmap32 picture;
        std::string error;
        if (!DecodePicture(data, picture, error))
            return false;
        width = picture.Width();
        height = picture.Height();
        return true;
    }
    }
}

} // namespace codec
