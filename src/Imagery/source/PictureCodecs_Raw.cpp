// Camera raw files through LibRaw (its thread-safe build: one processor object per call, so
// calls run on any thread at the same time). LibRaw reads the file's own structure with its
// own checks; what it hands back (sizes, buffers) is checked again before it is copied.
#include <libraw/libraw.h>

#include <cstring>
#include <memory>

#include "PictureCodecs.h"
#include "U_Bitmap32.h"

namespace codec {
namespace {

// Turns camera raw data into picture facts, a developed RGB raster, a 32-bit bitmap or the
// embedded thumbnail. Each entry point that takes file data gets its own LibRaw object from
// OpenRaw, so no state passes between calls. LibRaw wants a fixed order: open, set the parameters,
// unpack, process, then fetch the result as a memory image. DecodeRaw builds on DecodeRawRgb,
// while DecodeRawThumbnail takes a separate, shorter path without developing. Failures go through
// this helper, which adds LibRaw's own wording to the cause when a nonzero code is given.
bool Fail(std::string& error, const char* cause, int code = 0)
{
    error = cause;
    if (code != 0)
        error += std::string(": ") + libraw_strerror(code);
    return false;
}

// Opens the data in a new processor; null with the cause when LibRaw does not take it.
std::unique_ptr<LibRaw> OpenRaw(std::string_view data, std::string& error)
{
    if (data.size() < 16) {
        Fail(error, "the raw file is empty or cut short");
        return nullptr;
    }
    // The object goes on the heap because it is large and because ownership passes to the caller.
    // LibRaw keeps reading from the given buffer after opening, so `data` must outlive the
    // returned object.
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    // LibRaw only reads the buffer; its interface is not const.
    const int code = raw->open_buffer(const_cast<char*>(data.data()), data.size());
    if (code != LIBRAW_SUCCESS) {
        Fail(error, "not a camera raw file LibRaw reads", code);
        return nullptr;
    }
    return raw;
}

// Memory images are allocated by LibRaw and have to go back through its own release call, not
// delete. With this deleter each early return frees them.
struct MemImageFree {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using MemImage = std::unique_ptr<libraw_processed_image_t, MemImageFree>;

} // namespace

// The result is an Exif orientation from 1 to 8, the form ApplyOrientation is given below. Flip 6
// is 4 + 2, swap the axes and then mirror top to bottom, which is a quarter turn clockwise:
// orientation 6. Values outside 0 to 7 count as upright.
int RawFlipOrientation(int flip)
{
    // LibRaw keeps dcraw's turn: bit 4 swaps the axes, then 2 mirrors top to bottom and 1
    // left to right.
    static constexpr int kOrientation[8] = { 1, 2, 4, 3, 5, 8, 6, 7 };
    return flip >= 0 && flip < 8 ? kOrientation[flip] : 1;
}

// The test is a full LibRaw open of the data, so it costs more than a signature check; the cause
// of a refusal is dropped.
bool IsRawFile(std::string_view data)
{
    std::string error;
    return OpenRaw(data, error) != nullptr;
}

// Opening alone fills these fields, so nothing is unpacked or developed. The turn is reported in
// Flip and not applied to Width and Height. When opening fails, `info` keeps its former contents.
bool ReadRawInfo(std::string_view data, TRawInfo& info, std::string& error)
{
    std::unique_ptr<LibRaw> raw = OpenRaw(data, error);
    if (raw == nullptr)
        return false;
    const libraw_data_t& d = raw->imgdata;
    info = {};
    info.Width = d.sizes.width;
    info.Height = d.sizes.height;
    info.Flip = d.sizes.flip;
    info.Make = d.idata.make;
    info.Model = d.idata.model;
    info.IsoSpeed = d.other.iso_speed;
    info.Shutter = d.other.shutter;
    info.Aperture = d.other.aperture;
    info.FocalLength = d.other.focal_len;
    info.Timestamp = d.other.timestamp;
    info.Lens = d.lens.Lens;
    info.ThumbWidth = d.thumbnail.twidth;
    info.ThumbHeight = d.thumbnail.theight;
    info.HasThumbnail = d.thumbnail.tlength > 0;
    return true;
}

// Delivers tightly packed RGB triples of 8 or 16 bits per sample. `out` is written only at the
// end, so a failure leaves it unchanged.
bool DecodeRawRgb(
    std::string_view data, const TRawOptions& options, TRawRgb& out, std::string& error)
{
    std::unique_ptr<LibRaw> raw = OpenRaw(data, error);
    if (raw == nullptr)
        return false;
    // The parameters steer dcraw_process, so they must be set before it runs.
    libraw_output_params_t& p = raw->imgdata.params;
    p.use_camera_wb = options.CameraWhiteBalance ? 1 : 0;
    p.half_size = options.HalfSize ? 1 : 0;
    p.output_bps = options.SixteenBit ? 16 : 8;
    // -1 tells LibRaw to apply the turn the camera recorded; 0 keeps the picture as the sensor saw
    // it.
    p.user_flip = options.Upright ? -1 : 0;
    // Tested before unpack, which is where the large buffers and the long work begin.
    if (!PlausibleSize(raw->imgdata.sizes.width, raw->imgdata.sizes.height, data.size()))
        return Fail(error, "the raw picture's size is damaged or too large");
    int code = raw->unpack();
    if (code != LIBRAW_SUCCESS)
        return Fail(error, "the raw data cannot be read", code);
    code = raw->dcraw_process();
    if (code != LIBRAW_SUCCESS)
        return Fail(error, "the raw picture cannot be developed", code);
    MemImage image(raw->dcraw_make_mem_image(&code));
    if (image == nullptr)
        return Fail(error, "the developed picture cannot be taken", code);
    const unsigned bits = options.SixteenBit ? 16 : 8;
    // An 8-bit image of 6000 x 4000 must hold exactly 6000 * 4000 * 3 * 1 = 72000000 bytes. The
    // copy below trusts this figure, so any other layout is refused first.
    const std::size_t bytes = std::size_t(image->width) * image->height * 3 * (bits / 8);
    if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != bits
        || image->data_size != bytes || image->width == 0 || image->height == 0)
        return Fail(error, "the developed picture has an unexpected layout");
    // The size comes from the developed image, since halving or an upright turn makes it differ
    // from the size read at opening.
    out.Width = image->width;
    out.Height = image->height;
    out.Bits = bits;
    // Copies the bytes as LibRaw delivers them, with no swapping of 16-bit samples, before `image`
    // is freed on return.
    out.Pixels.assign(reinterpret_cast<const char*>(image->data), bytes);
    return true;
}

bool DecodeRaw(
    std::string_view data, const TRawOptions& options, TBitmap32& bitmap, std::string& error)
{
    TRawOptions eight = options;
    // The loop below steps three bytes per pixel, so 8-bit samples are forced whatever the caller
    // asked for.
    eight.SixteenBit = false;
    TRawRgb rgb;
    if (!DecodeRawRgb(data, eight, rgb, error))
        return false;
    TBitmap32 out;
    if (!out.SetSize(rgb.Width, rgb.Height))
        return Fail(error, "not enough memory for the picture");
    const auto* p = reinterpret_cast<const std::uint8_t*>(rgb.Pixels.data());
    TColor32* dst = out.Bits();
    // One running index covers the whole picture, which relies on the bitmap's rows lying top down
    // without gaps, like those of the RGB data.
    for (std::size_t i = 0, n = std::size_t(rgb.Width) * rgb.Height; i < n; ++i, p += 3)
        dst[i] = 0xFF000000u | (TColor32 { p[0] } << 16) | (TColor32 { p[1] } << 8) | p[2];
    if (!bitmap.Assign(out))
        return Fail(error, "not enough memory for the picture");
    return true;
}

// Handles both kinds of thumbnail: a complete JPEG stream, passed to DecodeJpeg, or plain RGB
// triples, copied here. The turn is applied to either in one place at the end.
bool DecodeRawThumbnail(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    std::unique_ptr<LibRaw> raw = OpenRaw(data, error);
    if (raw == nullptr)
        return false;
    int code = raw->unpack_thumb();
    if (code != LIBRAW_SUCCESS)
        return Fail(error, "the raw file holds no thumbnail", code);
    MemImage image(raw->dcraw_make_mem_thumb(&code));
    if (image == nullptr)
        return Fail(error, "the raw file's thumbnail cannot be taken", code);
    const std::string_view bytes(reinterpret_cast<const char*>(image->data), image->data_size);
    TBitmap32 out;
    if (image->type == LIBRAW_IMAGE_JPEG) {
        if (!DecodeJpeg(bytes, out, error))
            return false;
    } else {
        // Extra bytes behind the triples are tolerated here, unlike in DecodeRawRgb; too few are
        // not. In the JPEG case the layout fields are not consulted at all.
        const std::size_t need = std::size_t(image->width) * image->height * 3;
        if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 8
            || image->data_size < need || image->width == 0 || image->height == 0)
            return Fail(error, "the raw file's thumbnail has an unexpected layout");
        if (!out.SetSize(image->width, image->height))
            return Fail(error, "not enough memory for the picture");
        const auto* p = reinterpret_cast<const std::uint8_t*>(image->data);
        TColor32* dst = out.Bits();
        for (std::size_t i = 0, n = std::size_t(image->width) * image->height; i < n; ++i, p += 3)
            dst[i] = 0xFF000000u | (TColor32 { p[0] } << 16) | (TColor32 { p[1] } << 8) | p[2];
    }
    // Cameras store the thumbnail as the sensor saw it, like the raw data.
    if (!ApplyOrientation(out, RawFlipOrientation(raw->imgdata.sizes.flip)) || !bitmap.Assign(out))
        return Fail(error, "not enough memory for the picture");
    return true;
}

} // namespace codec
