// JPEG through libjpeg-turbo: decoded straight into the bitmap's rows as B, G, R, A
// (JCS_EXT_BGRA) and encoded straight from them, with no picture-sized buffer in between.
// libjpeg reports errors by longjmp; the calls that may jump live in RunDecode and RunEncode,
// whose frames hold no object with a destructor.
#include "PictureCodecs.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "U_Bitmap32.h"

namespace codec {
namespace {

struct JpegErrors {
    jpeg_error_mgr mgr {};
    std::jmp_buf jump {};
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void JumpOut(j_common_ptr c)
{
    auto* errors = reinterpret_cast<JpegErrors*>(c->err);
    c->err->format_message(c, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are passed over but one: data ending before the picture does is a damaged file,
// not a grey lower half.
void OnMessage(j_common_ptr c, int level)
{
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF)
        JumpOut(c);
}

void SilentOutput(j_common_ptr) { }

void InitErrors(JpegErrors& errors)
{
    jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = JumpOut;
    errors.mgr.emit_message = OnMessage;
    errors.mgr.output_message = SilentOutput;
}

// Owns a decompressor; destroying twice is harmless (libjpeg clears its memory pointer).
struct DecompressGuard {
    jpeg_decompress_struct info {};
    JpegErrors errors;
    DecompressGuard()
    {
        InitErrors(errors);
        info.err = &errors.mgr;
    }
    ~DecompressGuard() { jpeg_destroy_decompress(&info); }
    DecompressGuard(const DecompressGuard&) = delete;
    DecompressGuard& operator=(const DecompressGuard&) = delete;
};

struct CompressGuard {
    jpeg_compress_struct info {};
    JpegErrors errors;
    CompressGuard()
    {
        InitErrors(errors);
        info.err = &errors.mgr;
    }
    ~CompressGuard() { jpeg_destroy_compress(&info); }
    CompressGuard(const CompressGuard&) = delete;
    CompressGuard& operator=(const CompressGuard&) = delete;
};

enum DecodeCode { kDecoded, kFailed, kTooLarge, kNoMemory };

struct DecodeJob {
    std::string_view data;
    TBitmap32* bitmap = nullptr;
    std::vector<JSAMPROW>* rows = nullptr; // owned by the caller's frame
    std::vector<unsigned char>* scratch = nullptr; // one output row, caller's
    bool headerOnly = false;
    int scale = 1; // the DCT scaling: 1, 2, 4 or 8 (output = 1/scale)
    int width = 0, height = 0;
};

// Adobe writes CMYK inverted; other writers plain.
void CmykRowToBgra(const unsigned char* in, TColor32* out, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const unsigned r = c * k / 255, g = m * k / 255, b = y * k / 255;
        out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

// The bitmap's size for a decode at 1/scale: the picture's size divided and rounded down. The
// scaled output of libjpeg rounds up, so it may be a column and a row larger; the rest is
// left out.
void ScaledSize(const jpeg_decompress_struct& c, int scale, int& width, int& height)
{
    width = static_cast<int>(c.image_width) / scale;
    height = static_cast<int>(c.image_height) / scale;
}

// Reads the scaled rows one at a time through the scratch row: for CMYK pictures and for
// outputs wider or higher than the bitmap.
void ReadThroughScratch(jpeg_decompress_struct& c, DecodeJob& job, bool cmyk)
{
    TBitmap32& bitmap = *job.bitmap;
    job.scratch->resize(std::size_t { c.output_width } * 4);
    JSAMPROW row = job.scratch->data();
    const auto width = static_cast<JDIMENSION>(bitmap.Width());
    while (c.output_scanline < c.output_height) {
        const auto y = static_cast<int>(c.output_scanline);
        jpeg_read_scanlines(&c, &row, 1);
        if (y >= bitmap.Height())
            continue;
        if (cmyk)
            CmykRowToBgra(row, bitmap.ScanLine(y), width, c.saw_Adobe_marker != 0);
        else
            std::memcpy(bitmap.ScanLine(y), row, std::size_t { width } * 4);
    }
}

// The only frame libjpeg may jump out of.
int RunDecode(DecompressGuard& g, DecodeJob& job)
{
    jpeg_decompress_struct& c = g.info;
    if (setjmp(g.errors.jump) != 0)
        return kFailed;
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(job.data.data()),
        static_cast<unsigned long>(job.data.size()));
    jpeg_read_header(&c, TRUE);
    job.width = static_cast<int>(c.image_width);
    job.height = static_cast<int>(c.image_height);
    // The head of a file alone tells the size; only a decode needs the data to back it.
    if (job.headerOnly)
        return kDecoded;
    if (!PlausibleSize(c.image_width, c.image_height, job.data.size()))
        return kTooLarge;
    const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    c.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    c.scale_num = 1;
    c.scale_denom = static_cast<unsigned>(job.scale);
    int width = 0, height = 0;
    ScaledSize(c, job.scale, width, height);
    if (width <= 0 || height <= 0)
        return kTooLarge;
    jpeg_start_decompress(&c);
    if (!job.bitmap->SetSize(width, height))
        return kNoMemory;
    if (cmyk || c.output_width != static_cast<JDIMENSION>(width)
        || c.output_height != static_cast<JDIMENSION>(height)) {
        ReadThroughScratch(c, job, cmyk);
    } else {
        // Straight into the bitmap's rows.
        job.rows->resize(c.output_height);
        for (JDIMENSION y = 0; y < c.output_height; ++y)
            (*job.rows)[y] = reinterpret_cast<JSAMPROW>(job.bitmap->ScanLine(static_cast<int>(y)));
        while (c.output_scanline < c.output_height)
            jpeg_read_scanlines(
                &c, job.rows->data() + c.output_scanline, c.output_height - c.output_scanline);
    }
    jpeg_finish_decompress(&c);
    return kDecoded;
}

// ---- the destination: the output string itself, grown as libjpeg fills it ----

struct StringDestination {
    jpeg_destination_mgr pub {};
    std::string* out = nullptr;
    std::size_t base = 0; // where this picture starts in *out
    bool noMemory = false;
};

constexpr std::size_t kFirstOutputBlock = 256 * 1024;

void DestInit(j_compress_ptr c)
{
    auto* d = reinterpret_cast<StringDestination*>(c->dest);
    try {
        d->out->resize(d->base + kFirstOutputBlock);
    } catch (...) {
        d->noMemory = true;
    }
    if (d->noMemory)
        ERREXIT(c, JERR_OUT_OF_MEMORY);
    d->pub.next_output_byte = reinterpret_cast<JOCTET*>(d->out->data() + d->base);
    d->pub.free_in_buffer = kFirstOutputBlock;
}

boolean DestGrow(j_compress_ptr c)
{
    auto* d = reinterpret_cast<StringDestination*>(c->dest);
    const std::size_t used = d->out->size();
    try {
        d->out->resize(used + std::max<std::size_t>(used - d->base, kFirstOutputBlock));
    } catch (...) {
        d->noMemory = true;
    }
    if (d->noMemory)
        ERREXIT(c, JERR_OUT_OF_MEMORY);
    d->pub.next_output_byte = reinterpret_cast<JOCTET*>(d->out->data() + used);
    d->pub.free_in_buffer = d->out->size() - used;
    return TRUE;
}

void DestTerm(j_compress_ptr c)
{
    auto* d = reinterpret_cast<StringDestination*>(c->dest);
    d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

struct EncodeJob {
    const TBitmap32* bitmap = nullptr;
    StringDestination* dest = nullptr;
    std::vector<JSAMPROW>* rows = nullptr; // caller's
    int quality = 92;
    float dpi = -1;
    std::string_view exif;
};

// The only frame libjpeg may jump out of while encoding.
int RunEncode(CompressGuard& g, EncodeJob& job)
{
    jpeg_compress_struct& c = g.info;
    if (setjmp(g.errors.jump) != 0)
        return kFailed;
    jpeg_create_compress(&c);
    c.dest = &job.dest->pub;
    c.image_width = static_cast<JDIMENSION>(job.bitmap->Width());
    c.image_height = static_cast<JDIMENSION>(job.bitmap->Height());
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, job.quality, TRUE);
    if (job.dpi > -1) {
        const long dpi = std::lround(std::clamp(job.dpi, 0.0f, 65535.0f));
        c.density_unit = 1; // dots per inch
        c.X_density = c.Y_density = static_cast<UINT16>(dpi);
    }
    jpeg_start_compress(&c, TRUE);
    if (!job.exif.empty())
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(job.exif.data()),
            static_cast<unsigned>(job.exif.size()));
    while (c.next_scanline < c.image_height)
        jpeg_write_scanlines(
            &c, job.rows->data() + c.next_scanline, c.image_height - c.next_scanline);
    jpeg_finish_compress(&c);
    return kDecoded;
}

} // namespace

bool DecodeJpeg(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    return DecodeJpegScaled(data, 1, bitmap, error);
}

bool DecodeJpegScaled(std::string_view data, int scale, TBitmap32& bitmap, std::string& error)
{
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) {
        error = "no DCT scaling of 1/" + std::to_string(scale);
        return false;
    }
    DecompressGuard guard;
    std::vector<JSAMPROW> rows;
    std::vector<unsigned char> scratch;
    DecodeJob job { data, &bitmap, &rows, &scratch };
    job.scale = scale;
    const int code = RunDecode(guard, job);
    switch (code) {
    case kDecoded:
        return true;
    case kTooLarge:
        error = "declared size " + std::to_string(job.width) + " x " + std::to_string(job.height)
            + " is beyond what the file can hold";
        return false;
    case kNoMemory:
        error = "no memory for the picture";
        break;
    default:
        error = guard.errors.message;
        break;
    }
    bitmap.SetSize(0, 0);
    return false;
}

bool ReadJpegSize(std::string_view data, int& width, int& height)
{
    DecompressGuard guard;
    DecodeJob job { data };
    job.headerOnly = true;
    const int code = RunDecode(guard, job);
    width = job.width;
    height = job.height;
    return code == kDecoded && width > 0 && height > 0;
}

bool EncodeJpeg(const TBitmap32& bitmap, int quality, float dpi, std::string_view app1Exif,
    std::string& out, std::string& error)
{
    if (bitmap.Empty() || bitmap.Width() > JPEG_MAX_DIMENSION
        || bitmap.Height() > JPEG_MAX_DIMENSION) {
        error = "a JPEG cannot hold a picture of " + std::to_string(bitmap.Width()) + " x "
            + std::to_string(bitmap.Height());
        return false;
    }
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y)
        rows[static_cast<std::size_t>(y)]
            = reinterpret_cast<JSAMPROW>(const_cast<TColor32*>(bitmap.ScanLine(y)));
    StringDestination dest;
    dest.pub.init_destination = DestInit;
    dest.pub.empty_output_buffer = DestGrow;
    dest.pub.term_destination = DestTerm;
    dest.out = &out;
    dest.base = out.size();
    CompressGuard guard;
    EncodeJob job { &bitmap, &dest, &rows, std::clamp(quality, 1, 100), dpi, app1Exif };
    if (RunEncode(guard, job) == kDecoded)
        return true;
    error = dest.noMemory ? "no memory for the JPEG" : guard.errors.message;
    out.resize(dest.base);
    return false;
}

} // namespace codec

// ---- the thumbnail of the JFIF segments ----

namespace codec {
namespace {

// RGB triplets (or palette indexes into `palette`) into a w x h bitmap.
bool ThumbnailFromSamples(
    std::string_view samples, std::string_view palette, int w, int h, TBitmap32& bitmap)
{
    const std::size_t perPixel = palette.empty() ? 3 : 1;
    if (w == 0 || h == 0 || samples.size() < perPixel * std::size_t(w) * std::size_t(h)
        || !bitmap.SetSize(w, h))
        return false;
    const auto* in = reinterpret_cast<const unsigned char*>(samples.data());
    const auto* pal = reinterpret_cast<const unsigned char*>(palette.data());
    for (int y = 0; y < h; ++y) {
        TColor32* row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x, in += perPixel) {
            const unsigned char* rgb = palette.empty() ? in : pal + 3 * std::size_t { *in };
            row[x] = 0xFF000000u | TColor32(rgb[0]) << 16 | TColor32(rgb[1]) << 8 | rgb[2];
        }
    }
    return true;
}

// One APP0 segment's data: a JFIF header with its thumbnail, or a JFXX extension.
bool ThumbnailOfApp0(std::string_view app0, TBitmap32& bitmap, std::string& error)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(app0[i]); };
    if (app0.substr(0, 5) == std::string_view("JFIF\0", 5) && app0.size() >= 14) {
        return ThumbnailFromSamples(app0.substr(14), {}, byte(12), byte(13), bitmap);
    }
    if (app0.substr(0, 5) != std::string_view("JFXX\0", 5) || app0.size() < 6)
        return false;
    const std::string_view ext = app0.substr(6);
    switch (byte(5)) {
    case 0x10: // a JPEG of its own
        return DecodeJpeg(ext, bitmap, error);
    case 0x11: // palette of 256 colours, one byte per pixel
        return ext.size() >= 2 + 768
            && ThumbnailFromSamples(ext.substr(2 + 768), ext.substr(2, 768),
                static_cast<unsigned char>(ext[0]), static_cast<unsigned char>(ext[1]), bitmap);
    case 0x13: // three bytes per pixel
        return ext.size() >= 2
            && ThumbnailFromSamples(ext.substr(2), {}, static_cast<unsigned char>(ext[0]),
                static_cast<unsigned char>(ext[1]), bitmap);
    default:
        return false;
    }
}

} // namespace

bool DecodeJfifThumbnail(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    if (data.substr(0, 2) != "\xFF\xD8") {
        error = "not a JPEG";
        return false;
    }
    // The segments before the picture data, each checked against the bytes there.
    std::size_t pos = 2;
    while (pos + 4 <= data.size() && static_cast<unsigned char>(data[pos]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(data[pos + 1]);
        if (marker == 0xDA || marker == 0xD9)
            break;
        const std::size_t length = std::size_t(static_cast<unsigned char>(data[pos + 2])) << 8
            | static_cast<unsigned char>(data[pos + 3]);
        if (length < 2 || length > data.size() - pos - 2)
            break;
        if (marker == 0xE0) {
            TBitmap32 thumb;
            if (ThumbnailOfApp0(data.substr(pos + 4, length - 2), thumb, error))
                return bitmap.Assign(thumb);
        }
        pos += 2 + length;
    }
    if (error.empty())
        error = "the file carries no JFIF thumbnail";
    return false;
}

} // namespace codec
